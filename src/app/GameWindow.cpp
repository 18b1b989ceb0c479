#include "app/GameWindow.h"

#include "app/AppHooks.h"
#include "app/Application.h"
#include "app/DisplaySettings.h"
#include "app/GameEngine.h"
#include "app/GameWindowModes.h"
#include "core/Symbol.h"
#include "core/math/Rect.h"
#include "meta/MathTypes.h"
#include "platform/WindowsConstants.h"
#include "propertyset/PropertySet.h"
#include "render/RenderDevice.h"
#include "resources/FileSysBase.h"

namespace {

GameWindow* gpGameWindow = nullptr;
bool gbCursorTracking = true;
WindowPoint gCursorDevicePos{-1, -1};

PropertySet* MainPrefs() {
    Handle<PropertySet>* prefs = GameEngine::GetPrefs();
    return prefs != nullptr ? prefs->GetObject() : nullptr;
}

// A float size as whole pixels; out of range (or not a number) counts as 0.
int32_t Pixels(float value) {
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(value);
}

void QueueMouseMove(float x, float y) {
    if (auto queue = GetAppHooks().mpQueueInputEvent; queue != nullptr)
        queue(GameWindow_PlayMode::kMouseMove, GameWindow_PlayMode::kEventPress, x, y, false);
}

} // namespace

GameWindow::GameWindow() {
    gpGameWindow = this;
    mpModeSwitcher = std::make_unique<GameWindow_GameMode>();
    mpMessageMap = mpModeSwitcher.get();
    mpModeSwitcher->Enter();
}

GameWindow::~GameWindow() {
    mpMessageMap = nullptr;
    mpModeSwitcher.reset();
    if (gpGameWindow == this)
        gpGameWindow = nullptr;
}

GameWindow* GameWindow::Get() {
    return gpGameWindow;
}

void GameWindow::ForgetWindow() {
    mpMessageMap = nullptr;
    mpModeSwitcher.reset();
    if (gpGameWindow == this)
        gpGameWindow = nullptr;
}

void GameWindow::SetCursorClientPos(int32_t x, int32_t y) {
    const Vector2 position = DeviceToScreenPos(x, y);
    QueueMouseMove(position.x, position.y);
}

void GameWindow::SetCursorTracking(bool on) {
    gbCursorTracking = on;
    if (GameWindow* window = gpGameWindow)
        window->EnableCursor(on);
}

bool GameWindow::IsCursorTracking() {
    return gbCursorTracking;
}

WindowPoint GameWindow::GetCursorDevicePos() {
    if (gbCursorTracking && gpGameWindow != nullptr)
        gpGameWindow->GetCursorClientPos(gCursorDevicePos);
    return gCursorDevicePos;
}

void GameWindow::SetCursorDevicePos(int32_t x, int32_t y) {
    gCursorDevicePos = WindowPoint{x, y};
    if (GameWindow* window = gpGameWindow)
        window->SetCursorClientPos(x, y);
}

Vector2 GameWindow::GetCursorPos() {
    if (gpGameWindow == nullptr)
        return Vector2{0.0f, 0.0f};
    const WindowPoint device = GetCursorDevicePos();
    return DeviceToScreenPos(device.mX, device.mY);
}

Vector2 GameWindow::DeviceToScreenPos(int32_t x, int32_t y) {
    GameWindow* window = gpGameWindow;
    if (window == nullptr)
        return Vector2{0.0f, 0.0f};
    const WindowRect client = window->GetClientRect();
    return Vector2{static_cast<float>(x) / static_cast<float>(client.Width()),
                   static_cast<float>(y) / static_cast<float>(client.Height())};
}

WindowPoint GameWindow::ScreenToDevicePos(const Vector2& position) {
    GameWindow* window = gpGameWindow;
    if (window == nullptr)
        return WindowPoint{0, 0};
    const WindowRect client = window->GetClientRect();
    return WindowPoint{Pixels(static_cast<float>(client.Width()) * position.x),
                       Pixels(static_cast<float>(client.Height()) * position.y)};
}

String GameWindow::GetWindowTitle() {
    const char* game = GameEngine::GetGameName();
    String title = game != nullptr && game[0] != '\0' ? game : kDefaultTitle;
    if (PropertySet* set = MainPrefs())
        set->GetKeyValue<String>(Symbol(kTitleKey), title, true);
    return title;
}

void GameWindow::RestoreWindowPosition() {
    auto* window = dynamic_cast<GameWindow_PC*>(gpGameWindow);
    PropertySet* prefs = MainPrefs();
    if (window == nullptr || prefs == nullptr)
        return;
    Rect position;
    if (prefs->GetKeyValue<Rect>(Symbol(kPositionKey), position, true))
        window->SetWindowPos(position.left, position.top);
}

void GameWindow::SaveWindowPosition() {
    auto* window = dynamic_cast<GameWindow_PC*>(gpGameWindow);
    PropertySet* prefs = MainPrefs();
    if (window == nullptr || prefs == nullptr)
        return;
    int32_t place[2] = {0, 0};
    window->GetWindowPos(place);
    prefs->SetKeyValue<Rect>(Symbol(kPositionKey), Rect{place[0], 0, place[1], 0}, true);
}

void GameWindow::ClientRectToScreen(WindowPoint& topLeft, WindowPoint& bottomRight) {
    GameWindow* window = gpGameWindow;
    if (window == nullptr || window->GetHWND() == kNoWindow)
        return;
    WindowSystem::Get().ClientToScreen(window->GetHWND(), &topLeft);
    WindowSystem::Get().ClientToScreen(window->GetHWND(), &bottomRight);
}

void GameWindow::UpdateMessageMap() {
    if (gpGameWindow != nullptr && gpGameWindow->mpMessageMap != nullptr)
        gpGameWindow->mpMessageMap->Update();
}

void GameWindow::NotifyRenderBegin() {
    if (gpGameWindow != nullptr && gpGameWindow->mpMessageMap != nullptr)
        gpGameWindow->mpMessageMap->OnRenderBegin();
}

void GameWindow::NotifyFramePresented() {
    if (gpGameWindow != nullptr && gpGameWindow->mpMessageMap != nullptr)
        gpGameWindow->mpMessageMap->OnFramePresented();
}

GameWindow_PC::~GameWindow_PC() {
    if (mWindow != kNoWindow) {
        WindowHandle window = mWindow;
        mWindow = kNoWindow;
        WindowSystem::Get().DestroyWindow(window);
    }
}

bool GameWindow_PC::Create() {
    WindowCreateParams params;
    params.mTitle = kCreationTitle;
    params.mClassStyle = Win32::kCsDblClks;
    params.mStyle = kStyle;
    params.mExStyle = kExStyle;
    params.mRect = kInitialRect;
    params.mpHandler = this;
    mWindow = WindowSystem::Get().CreateWindow(params);
    if (mWindow == kNoWindow)
        return false;
    RefreshClientRect();
    // Without the key the window keeps its first size: a client area of 0 x 0 helps nobody.
    Vector2 size;
    if (PropertySet* prefs = MainPrefs();
        prefs != nullptr && prefs->GetKeyValue<Vector2>(Symbol(kWindowSizeKey), size, true))
        SetClientSize(Pixels(size.x), Pixels(size.y));
    const String icon = GetIconFile();
    WindowSystem::Get().SetWindowIcon(mWindow, icon.c_str());
    return true;
}

String GameWindow_PC::GetIconFile() {
    String name = kIconFile;
    if (FileSysBase* files = FileSysBase::Get(); files != nullptr && files->CanResolvePath(&name))
        return String(kIconFile);
    return String(GameEngine::GetExecutablePath());
}

void GameWindow_PC::GetCursorClientPos(WindowPoint& out) {
    if (mWindow == kNoWindow)
        return;
    WindowPoint cursor = WindowSystem::Get().GetCursorPos();
    if (WindowSystem::Get().ScreenToClient(mWindow, &cursor))
        out = cursor;
}

void GameWindow_PC::ClipCursorToRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const WindowRect rect{left, top, right, bottom};
    WindowSystem::Get().ClipCursor(&rect);
}

void GameWindow_PC::ConfineCursor(bool on) {
    WindowSystem& system = WindowSystem::Get();
    if (!on) {
        system.ClipCursor(nullptr);
        return;
    }
    WindowRect window;
    if (!GetWindowRect(&window))
        return;
    if (GetDisplaySettings().mbForcedAspect) {
        Rect area;
        RenderDevice::GetViewport(&area);
        const WindowRect confined{window.mLeft + area.left, window.mTop + area.top, window.mLeft + area.right,
                                  window.mTop + area.bottom};
        system.ClipCursor(&confined);
        return;
    }
    system.ClipCursor(&window);
}

bool GameWindow_PC::IsActive() const {
    return mWindow != kNoWindow && WindowSystem::Get().GetActiveWindow() == mWindow;
}

WindowRect GameWindow_PC::GetClientRect() const {
    const RenderDisplayState& display = GetDisplaySettings();
    if (display.mbWindowed)
        return mClientRect;
    return WindowRect{0, 0, Pixels(display.mFullscreenSize.x), Pixels(display.mFullscreenSize.y)};
}

void GameWindow_PC::EnableCursor(bool /*enable*/) {}

void GameWindow_PC::SetCursorClientPos(int32_t x, int32_t y) {
    if (mWindow == kNoWindow)
        return;
    if (GetDisplaySettings().mbForcedAspect) {
        Rect area;
        RenderDevice::GetViewport(&area);
        x += area.left;
        y += area.top;
    }
    WindowPoint point{x, y};
    WindowSystem& system = WindowSystem::Get();
    if (system.ClientToScreen(mWindow, &point))
        system.SetCursorPos(point.mX, point.mY);
}

bool GameWindow_PC::GetWindowRect(WindowRect* rect) const {
    return mWindow != kNoWindow && WindowSystem::Get().GetWindowRect(mWindow, rect);
}

void GameWindow_PC::Show(int command) {
    if (mWindow != kNoWindow)
        WindowSystem::Get().ShowWindow(mWindow, command & 0xFF);
}

void GameWindow_PC::Destroy() {
    if (mWindow != kNoWindow && WindowSystem::Get().DestroyWindow(mWindow))
        mWindow = kNoWindow;
}

void GameWindow_PC::GetWindowPos(int32_t out[2]) const {
    WindowRect rect;
    if (!GetWindowRect(&rect))
        return;
    out[0] = rect.mLeft;
    out[1] = rect.mTop;
}

// Sizes the window, in place, so that its client area is rect's size.
void GameWindow_PC::ResizeToClientRect(WindowRect rect) {
    WindowSystem& system = WindowSystem::Get();
    const uint32_t style = system.GetWindowLong(mWindow, Win32::kGwlStyle);
    const uint32_t exStyle = system.GetWindowLong(mWindow, Win32::kGwlExStyle);
    if (!WindowSystem::AdjustWindowRectEx(&rect, style, false, exStyle))
        return;
    system.SetWindowPos(mWindow, Win32::kHwndTop, 0, 0, rect.Width(), rect.Height(),
                        Win32::kSwpNoMove | Win32::kSwpNoZOrder | Win32::kSwpNoActivate);
}

void GameWindow_PC::SetClientSize(int32_t width, int32_t height) {
    WindowSystem& system = WindowSystem::Get();
    WindowRect rect;
    if (mWindow == kNoWindow || !system.GetClientRect(mWindow, &rect))
        return;
    if (width != -1)
        rect.mRight = rect.mLeft + width;
    if (height != -1)
        rect.mBottom = rect.mTop + height;
    ResizeToClientRect(rect);
}

void GameWindow_PC::SetFullscreenClientSize(int32_t width, int32_t height) {
    if (mWindow == kNoWindow || width <= 0 || height <= 0)
        return;
    ResizeToClientRect(WindowRect{0, 0, width, height});
}

void GameWindow_PC::SetFocus() {
    if (mWindow != kNoWindow)
        WindowSystem::Get().SetFocus(mWindow);
}

void GameWindow_PC::SetWindowPos(int32_t x, int32_t y) {
    if (mWindow != kNoWindow)
        WindowSystem::Get().SetWindowPos(mWindow, Win32::kHwndNoTopmost, x, y, 0, 0,
                                         Win32::kSwpNoSize | Win32::kSwpNoActivate | Win32::kSwpNoRedraw);
}

void GameWindow_PC::UpdateTitle() {
    if (mWindow != kNoWindow)
        WindowSystem::Get().SetWindowText(mWindow, GetWindowTitle().c_str());
}

void GameWindow_PC::SetCapture() {
    if (mWindow != kNoWindow)
        WindowSystem::Get().SetCapture(mWindow);
}

void GameWindow_PC::SetWindowedStyles() {
    GameWindow* game = Get();
    const WindowHandle window = game != nullptr ? game->GetHWND() : kNoWindow;
    if (window == kNoWindow)
        return;
    WindowSystem& system = WindowSystem::Get();
    const uint32_t read = system.GetWindowLong(window, Win32::kGwlStyle);
    uint32_t style = read;
    bool added = false;
    if ((style & Win32::kWsBorder) == 0) {
        style |= Win32::kWsBorder;
        added = true;
    }
    // The caption is two bits; it is added only when neither was set.
    if ((read & Win32::kWsCaption) == 0) {
        style |= Win32::kWsCaption;
        added = true;
    }
    if ((style & Win32::kWsMinimizeBox) == 0) {
        style |= Win32::kWsMinimizeBox;
        added = true;
    }
    if ((style & Win32::kWsPopup) != 0) {
        style &= ~Win32::kWsPopup;
        added = true;
    }
    if (added)
        system.SetWindowLong(window, Win32::kGwlStyle, style);

    uint32_t exStyle = system.GetWindowLong(window, Win32::kGwlExStyle);
    bool changed = false;
    for (uint32_t bit : {Win32::kWsExAppWindow, Win32::kWsExWindowEdge}) {
        if ((exStyle & bit) == 0) {
            exStyle |= bit;
            changed = true;
        }
    }
    if ((exStyle & Win32::kWsExTopmost) != 0) {
        exStyle &= ~Win32::kWsExTopmost;
        changed = true;
    }
    if (changed)
        system.SetWindowLong(window, Win32::kGwlExStyle, exStyle);
}

void GameWindow_PC::SetFullscreenStyles() {
    GameWindow* game = Get();
    const WindowHandle window = game != nullptr ? game->GetHWND() : kNoWindow;
    if (window == kNoWindow)
        return;
    WindowSystem& system = WindowSystem::Get();
    uint32_t style = system.GetWindowLong(window, Win32::kGwlStyle);
    bool changed = false;
    for (uint32_t bits : {Win32::kWsBorder, Win32::kWsMinimizeBox, Win32::kWsCaption}) {
        if ((style & bits) != 0) {
            style &= ~bits;
            changed = true;
        }
    }
    if ((style & Win32::kWsPopup) == 0) {
        style |= Win32::kWsPopup;
        changed = true;
    }
    if (changed)
        system.SetWindowLong(window, Win32::kGwlStyle, style);

    uint32_t exStyle = system.GetWindowLong(window, Win32::kGwlExStyle);
    changed = false;
    for (uint32_t bit : {Win32::kWsExAppWindow, Win32::kWsExWindowEdge}) {
        if ((exStyle & bit) != 0) {
            exStyle &= ~bit;
            changed = true;
        }
    }
    if ((exStyle & Win32::kWsExTopmost) == 0) {
        exStyle |= Win32::kWsExTopmost;
        changed = true;
    }
    if (changed)
        system.SetWindowLong(window, Win32::kGwlExStyle, exStyle);
}

void GameWindow_PC::RefreshClientRect() {
    WindowRect client;
    if (mWindow != kNoWindow && WindowSystem::Get().GetClientRect(mWindow, &client))
        mClientRect = client;
}

void GameWindow_PC::OnExitSizeMove() {
    PropertySet* prefs = MainPrefs();
    if (prefs == nullptr)
        return;
    SaveWindowPosition();
    RefreshClientRect();
    Vector2 stored{0.0f, 0.0f};
    prefs->GetKeyValue<Vector2>(Symbol(kWindowSizeKey), stored, true);
    const Vector2 client{static_cast<float>(mClientRect.Width()), static_cast<float>(mClientRect.Height())};
    if (client.x == stored.x && client.y == stored.y)
        return;
    SetWindowSize(client);
}

bool GameWindow_PC::ProcessWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                         intptr_t& result, uint32_t mapId) {
    if (mapId != 0)
        return false;
    switch (message) {
    case Win32::kWmCreate:
        // The handle is known here before CreateWindow returns it.
        mWindow = window;
        UpdateTitle();
        result = 1;
        return true;
    case Win32::kWmDestroy:
        mWindow = kNoWindow;
        ForgetWindow();
        result = 1;
        return true;
    case Win32::kWmClose:
        // The default procedure destroys the window; the run loop ends after its pass.
        ForgetWindow();
        Application::SetQuitSeen();
        result = 0;
        return false;
    case Win32::kWmActivateApp:
        GameEngine::SetApplicationActive(wParam != 0);
        GameEngine::SetPaused(wParam == 0);
        result = 1;
        return true;
    case Win32::kWmSize:
        if (auto update = GetAppHooks().mpUpdateAllProjections; update != nullptr)
            update();
        RefreshClientRect();
        result = 1;
        return true;
    case Win32::kWmMove:
    case Win32::kWmSetCursor:
        result = 1;
        return true;
    case Win32::kWmExitSizeMove:
        OnExitSizeMove();
        result = 0;
        return true;
    case Win32::kWmSysKeyDown:
        if (wParam == static_cast<uintptr_t>(Win32::kVkReturn))
            ToggleWindowed(true);
        else if (wParam == static_cast<uintptr_t>(Win32::kVkF4))
            WindowSystem::Get().PostQuitMessage(1);
        result = 1;
        return true;
    case Win32::kWmPowerBroadcast:
        if (wParam == Win32::kPbtApmSuspend)
            GameEngine::SetPaused(true);
        else if (wParam == Win32::kPbtApmResumeSuspend)
            GameEngine::SetPaused(false);
        result = 1;
        return true;
    case Win32::kWmKeyDown:
        result = 0;
        break;
    default:
        break;
    }
    if (mpMessageMap != nullptr && mpMessageMap->ProcessWindowMessage(window, message, wParam, lParam, result, 0))
        return true;
    if (message == Win32::kWmDeviceChange) {
        result = 1;
        return true;
    }
    return false;
}
