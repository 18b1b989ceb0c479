#include "app/GameWindow.h"

#include "app/Application.h"
#include "app/GameEngine.h"
#include "core/Symbol.h"
#include "platform/WindowsConstants.h"

namespace {

GameWindow* gpGameWindow = nullptr;

} // namespace

GameWindow::GameWindow() {
    gpGameWindow = this;
}

GameWindow::~GameWindow() {
    if (mWindow != kNoWindow) {
        WindowHandle window = mWindow;
        mWindow = kNoWindow;
        WindowSystem::Get().DestroyWindow(window);
    }
    if (gpGameWindow == this)
        gpGameWindow = nullptr;
}

GameWindow* GameWindow::Get() {
    return gpGameWindow;
}

bool GameWindow::Create() {
    WindowCreateParams params;
    params.mTitle = kCreationTitle;
    params.mClassStyle = Win32::kCsDblClks;
    params.mStyle = kStyle;
    params.mExStyle = kExStyle;
    params.mRect = kInitialRect;
    params.mpHandler = this;
    mWindow = WindowSystem::Get().CreateWindow(params);
    return mWindow != kNoWindow;
}

bool GameWindow::IsActive() const {
    return mWindow != kNoWindow && WindowSystem::Get().GetActiveWindow() == mWindow;
}

void GameWindow::Show(int command) {
    if (mWindow != kNoWindow)
        WindowSystem::Get().ShowWindow(mWindow, command & 0xFF);
}

void GameWindow::Destroy() {
    if (mWindow != kNoWindow)
        WindowSystem::Get().DestroyWindow(mWindow);
}

void GameWindow::UpdateTitle() {
    if (mWindow != kNoWindow)
        WindowSystem::Get().SetWindowText(mWindow, GetWindowTitle().c_str());
}

String GameWindow::GetWindowTitle() {
    String title = kDefaultTitle;
    Handle<PropertySet>* prefs = GameEngine::GetPrefs();
    if (PropertySet* set = prefs != nullptr ? prefs->GetObject() : nullptr)
        set->GetKeyValue<String>(Symbol(kTitleKey), title, true);
    return title;
}

Vector2 GameWindow::GetCursorPos() {
    GameWindow* window = gpGameWindow;
    if (window == nullptr || window->mWindow == kNoWindow)
        return Vector2{0.0f, 0.0f};
    WindowSystem& system = WindowSystem::Get();
    WindowPoint cursor = system.GetCursorPos();
    WindowRect client;
    if (!system.ScreenToClient(window->mWindow, &cursor) || !system.GetClientRect(window->mWindow, &client))
        return Vector2{0.0f, 0.0f};
    return Vector2{static_cast<float>(cursor.mX) / static_cast<float>(client.Width()),
                   static_cast<float>(cursor.mY) / static_cast<float>(client.Height())};
}

void GameWindow::Forget() {
    mWindow = kNoWindow;
    if (gpGameWindow == this)
        gpGameWindow = nullptr;
}

bool GameWindow::ProcessWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t /*lParam*/,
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
        Forget();
        result = 1;
        return true;
    case Win32::kWmClose:
        // The default procedure destroys the window; the run loop ends after its pass.
        Forget();
        Application::SetQuitSeen();
        result = 0;
        return false;
    case Win32::kWmActivateApp:
        GameEngine::SetApplicationActive(wParam != 0);
        GameEngine::SetPaused(wParam == 0);
        result = 1;
        return true;
    case Win32::kWmPowerBroadcast:
        if (wParam == Win32::kPbtApmSuspend)
            GameEngine::SetPaused(true);
        else if (wParam == Win32::kPbtApmResumeSuspend)
            GameEngine::SetPaused(false);
        result = 1;
        return true;
    case Win32::kWmSysKeyDown:
        // Alt+Enter switches the display mode once the display settings exist.
        if (wParam == static_cast<uintptr_t>(Win32::kVkF4))
            WindowSystem::Get().PostQuitMessage(1);
        result = 1;
        return true;
    case Win32::kWmSize:
    case Win32::kWmMove:
    case Win32::kWmSetCursor:
    case Win32::kWmDeviceChange:
        result = 1;
        return true;
    default:
        return false;
    }
}
