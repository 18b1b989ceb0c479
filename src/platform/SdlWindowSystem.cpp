#include "platform/SdlWindowSystem.h"
#include "platform/PictureRect.h"
#include "platform/PlatformDrivers.h"
#include "platform/SdlLibrary.h"

#include "platform/WindowsConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// The user's SDL_VIDEODRIVER stands. Otherwise the driver follows the display that is there:
// without one SDL would fall back to drawing off screen, where a player sees nothing, and its
// display-server probes print lines of their own.
bool ChooseVideoDriver(std::string* error) {
    if (IsSet("SDL_VIDEODRIVER"))
        return true;
    const char* driver = IsSet("DISPLAY") ? "x11" : IsSet("WAYLAND_DISPLAY") ? "wayland" : nullptr;
    if (driver == nullptr) {
        if (error != nullptr)
            *error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    Sdl().SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_NORMAL);
    return true;
}

bool IsFullscreenStyle(const WindowRecord& record) {
    return (record.mStyle & Win32::kWsPopup) != 0 && (record.mExStyle & Win32::kWsExTopmost) != 0;
}

WindowRect Union(const WindowRect& a, const WindowRect& b) {
    if (a.Width() <= 0 || a.Height() <= 0)
        return b;
    if (b.Width() <= 0 || b.Height() <= 0)
        return a;
    return WindowRect{std::min(a.mLeft, b.mLeft), std::min(a.mTop, b.mTop), std::max(a.mRight, b.mRight),
                      std::max(a.mBottom, b.mBottom)};
}

// What every display covers together; empty when SDL knows of none.
WindowRect DisplaysRect() {
    WindowRect all;
    const int count = Sdl().GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        if (Sdl().GetDisplayBounds(i, &bounds) == 0 && bounds.w > 0 && bounds.h > 0)
            all = Union(all, WindowRect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h});
    }
    return all;
}

// The bounds of the display the window is on (the first one when SDL cannot tell).
bool WindowDisplayBounds(SDL_Window* window, SDL_Rect* bounds) {
    int display = Sdl().GetWindowDisplayIndex(window);
    if (display < 0)
        display = 0;
    return Sdl().GetDisplayBounds(display, bounds) == 0 && bounds->w > 0 && bounds->h > 0;
}

} // namespace

SdlWindowSystem::SdlWindowSystem() = default;

SdlWindowSystem::~SdlWindowSystem() {
    for (auto& [handle, window] : mSdlWindows)
        Sdl().DestroyWindow(window);
    mSdlWindows.clear();
    if (mbOpen)
        Sdl().QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlWindowSystem::Open(std::string* error) {
    if (mbOpen)
        return true;
    if (SdlLibrary::Load(error) == nullptr)
        return false;
    if (!ChooseVideoDriver(error))
        return false;
    if (Sdl().InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error != nullptr)
            *error = Sdl().GetError();
        return false;
    }
    mbOpen = true;
    const char* driver = Sdl().GetCurrentVideoDriver();
    PlatformDrivers::SetVideo(driver != nullptr ? driver : "");
    UpdateScreenRect();
    return true;
}

SDL_Window* SdlWindowSystem::GetSdlWindow(WindowHandle window) const {
    auto it = mSdlWindows.find(window);
    return it != mSdlWindows.end() ? it->second : nullptr;
}

WindowHandle SdlWindowSystem::HandleOf(uint32_t sdlWindowId) const {
    for (const auto& [handle, window] : mSdlWindows) {
        if (Sdl().GetWindowID(window) == sdlWindowId)
            return handle;
    }
    return kNoWindow;
}

void SdlWindowSystem::SetPictureSize(WindowHandle window, int32_t width, int32_t height) {
    const WindowPoint size{std::max(width, 0), std::max(height, 0)};
    auto it = mPictureSizes.find(window);
    if (it != mPictureSizes.end() && it->second == size)
        return;
    mPictureSizes[window] = size;
    RemapPointer(window);
}

bool SdlWindowSystem::GetLayout(WindowHandle window, Layout* layout) const {
    SDL_Window* sdl = GetSdlWindow(window);
    if (sdl == nullptr)
        return false;
    int width = 0;
    int height = 0;
    Sdl().GetWindowSize(sdl, &width, &height);
    int drawableWidth = 0;
    int drawableHeight = 0;
    Sdl().GL_GetDrawableSize(sdl, &drawableWidth, &drawableHeight);
    if (drawableWidth <= 0 || drawableHeight <= 0) {
        drawableWidth = width;
        drawableHeight = height;
    }
    auto picture = mPictureSizes.find(window);
    if (picture != mPictureSizes.end() && picture->second.mX > 0 && picture->second.mY > 0) {
        layout->mPictureWidth = picture->second.mX;
        layout->mPictureHeight = picture->second.mY;
    } else {
        WindowRect client;
        if (!GetClientRect(window, &client))
            return false;
        layout->mPictureWidth = client.Width();
        layout->mPictureHeight = client.Height();
    }
    layout->mShown = FitPictureRect(drawableWidth, drawableHeight, layout->mPictureWidth, layout->mPictureHeight);
    layout->mScaleX = width > 0 ? static_cast<double>(drawableWidth) / width : 1.0;
    layout->mScaleY = height > 0 ? static_cast<double>(drawableHeight) / height : 1.0;
    return true;
}

bool SdlWindowSystem::WindowPointToClient(WindowHandle window, int32_t x, int32_t y, WindowPoint* client) const {
    Layout layout;
    if (!GetLayout(window, &layout))
        return false;
    // The middle of the window's pixel, in the drawable's pixels.
    *client = AreaToPicturePixel(layout.mShown, layout.mPictureWidth, layout.mPictureHeight, (x + 0.5) * layout.mScaleX,
                                 (y + 0.5) * layout.mScaleY);
    return true;
}

bool SdlWindowSystem::ClientToWindowPoint(WindowHandle window, const WindowPoint& client, int32_t* x,
                                          int32_t* y) const {
    Layout layout;
    if (!GetLayout(window, &layout))
        return false;
    double areaX = 0.0;
    double areaY = 0.0;
    PicturePixelToArea(layout.mShown, layout.mPictureWidth, layout.mPictureHeight, client.mX, client.mY, &areaX,
                       &areaY);
    *x = static_cast<int32_t>(std::floor(areaX / layout.mScaleX));
    *y = static_cast<int32_t>(std::floor(areaY / layout.mScaleY));
    return true;
}

void SdlWindowSystem::UpdateScreenRect() {
    // Every display, and every shown window wherever it lies: a full-screen window may be larger
    // than its display (a display mode would have made it the screen), and a window may lie
    // where SDL knows of no display (an X screen it does not list). The user's pointer reaches
    // all of that, so the cursor must too.
    WindowRect screen = DisplaysRect();
    for (const auto& [handle, window] : mSdlWindows) {
        const WindowRecord* record = FindWindow(handle);
        if (record != nullptr && record->mbVisible)
            screen = Union(screen, record->mRect);
    }
    if (screen.Width() > 0 && screen.Height() > 0 && !(screen == GetScreenRect()))
        SetScreenRect(screen);
}

void SdlWindowSystem::OnCursorPlaced(const WindowPoint& screen) {
    if (!mbOpen)
        return;
    for (const auto& [handle, window] : mSdlWindows) {
        const WindowRecord* record = FindWindow(handle);
        WindowPoint client = screen;
        WindowRect area;
        if (record == nullptr || !record->mbVisible || !ScreenToClient(handle, &client) ||
            !GetClientRect(handle, &area) || !area.Contains(client.mX, client.mY))
            continue;
        // The user's pointer is moved only over a window the user is at.
        if (Sdl().GetMouseFocus() != window && Sdl().GetKeyboardFocus() != window)
            return;
        int32_t x = 0;
        int32_t y = 0;
        if (ClientToWindowPoint(handle, client, &x, &y)) {
            Sdl().WarpMouseInWindow(window, x, y);
            mPointerWindow = handle;
            mPointer = WindowPoint{x, y};
        }
        return;
    }
}

void SdlWindowSystem::OnCursorShownChanged(bool shown) {
    if (mbOpen)
        Sdl().ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlWindowSystem::GetDisplayAdapter(DisplayAdapterInfo* adapter) const {
    if (!mbOpen || adapter == nullptr)
        return false;
    const char* driver = Sdl().GetCurrentVideoDriver();
    adapter->mName = driver != nullptr ? driver : "";
    return true;
}

void SdlWindowSystem::OnWindowChanged(const WindowRecord& record) {
    if (!mbOpen || mbApplyingEvent)
        return;
    WindowRect client;
    if (!GetClientRect(record.mHandle, &client))
        return;
    WindowPoint origin{0, 0};
    ClientToScreen(record.mHandle, &origin);
    const int width = client.Width() > 0 ? client.Width() : 1;
    const int height = client.Height() > 0 ? client.Height() : 1;
    SDL_Window* window = GetSdlWindow(record.mHandle);
    if (window == nullptr) {
        // Only a sizing frame lets the user resize, as the style says.
        uint32_t flags = SDL_WINDOW_HIDDEN;
        if ((record.mStyle & Win32::kWsThickFrame) != 0)
            flags |= SDL_WINDOW_RESIZABLE;
        window = nullptr;
        if (mbOpenGlWindows)
            window = Sdl().CreateWindow(record.mTitle.c_str(), origin.mX, origin.mY, width, height,
                                        flags | SDL_WINDOW_OPENGL);
        if (window == nullptr)
            window = Sdl().CreateWindow(record.mTitle.c_str(), origin.mX, origin.mY, width, height, flags);
        if (window == nullptr)
            return;
        mSdlWindows[record.mHandle] = window;
    }
    if (record.mTitle != Sdl().GetWindowTitle(window))
        Sdl().SetWindowTitle(window, record.mTitle.c_str());
    const bool fullscreen = IsFullscreenStyle(record);
    const bool isFullscreen = (Sdl().GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (fullscreen && !isFullscreen) {
        // Without a window manager (a bare X server) the flag alone changes nothing: the window
        // is also placed over the whole of the display it is on.
        SDL_Rect display;
        if (WindowDisplayBounds(window, &display)) {
            Sdl().SetWindowPosition(window, display.x, display.y);
            Sdl().SetWindowSize(window, display.w, display.h);
        }
    }
    if (!fullscreen && isFullscreen) {
        // While full screen these only set the place and size SDL gives the window back when
        // it leaves full screen, which would otherwise be the display's (set above).
        Sdl().SetWindowPosition(window, origin.mX, origin.mY);
        Sdl().SetWindowSize(window, width, height);
    }
    if (fullscreen != isFullscreen)
        Sdl().SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullscreen) {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        Sdl().GetWindowPosition(window, &x, &y);
        Sdl().GetWindowSize(window, &w, &h);
        if (x != origin.mX || y != origin.mY)
            Sdl().SetWindowPosition(window, origin.mX, origin.mY);
        if (w != width || h != height)
            Sdl().SetWindowSize(window, width, height);
    }
    const bool shown = (Sdl().GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
    if (record.mbVisible && !shown) {
        Sdl().ShowWindow(window);
        FindRestingPointer(record.mHandle);
    } else if (!record.mbVisible && shown) {
        Sdl().HideWindow(window);
    }
    UpdateScreenRect();
}

void SdlWindowSystem::FindRestingPointer(WindowHandle window) {
    // Only X reports the pointer itself; other drivers answer what their events said so far.
    const char* driver = Sdl().GetCurrentVideoDriver();
    SDL_Window* sdl = GetSdlWindow(window);
    if (sdl == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0)
        return;
    int screenX = 0;
    int screenY = 0;
    Sdl().GetGlobalMouseState(&screenX, &screenY);
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Sdl().GetWindowPosition(sdl, &x, &y);
    Sdl().GetWindowSize(sdl, &width, &height);
    if (screenX >= x && screenX < x + width && screenY >= y && screenY < y + height)
        MoveCursorTo(window, screenX - x, screenY - y);
}

void SdlWindowSystem::OnWindowDestroyed(WindowHandle window) {
    auto it = mSdlWindows.find(window);
    if (it == mSdlWindows.end())
        return;
    Sdl().DestroyWindow(it->second);
    mSdlWindows.erase(it);
    mPictureSizes.erase(window);
    if (mPointerWindow == window)
        mPointerWindow = kNoWindow;
    UpdateScreenRect();
}

void SdlWindowSystem::PumpDeviceEvents() {
    if (!mbOpen)
        return;
    SDL_Event event;
    while (Sdl().PollEvent(&event) != 0)
        HandleEvent(event);
}

void SdlWindowSystem::MoveCursorTo(WindowHandle window, int32_t x, int32_t y) {
    if (window == kNoWindow)
        return;
    mPointerWindow = window;
    mPointer = WindowPoint{x, y};
    WindowPoint point;
    if (WindowPointToClient(window, x, y, &point) && ClientToScreen(window, &point))
        InjectMouseMove(point.mX, point.mY);
}

void SdlWindowSystem::RemapPointer(WindowHandle window) {
    if (window != kNoWindow && window == mPointerWindow)
        MoveCursorTo(window, mPointer.mX, mPointer.mY);
}

void SdlWindowSystem::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (const int key = VirtualKeyOf(event.key.keysym.sym); key != 0)
            InjectKey(key, event.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION:
        MoveCursorTo(HandleOf(event.motion.windowID), event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = 0;
        if (event.button.button == SDL_BUTTON_LEFT)
            button = Win32::kVkLButton;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            button = Win32::kVkRButton;
        else if (event.button.button == SDL_BUTTON_MIDDLE)
            button = Win32::kVkMButton;
        if (button == 0)
            break;
        MoveCursorTo(HandleOf(event.button.windowID), event.button.x, event.button.y);
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        InjectMouseButton(button, down, down && event.button.clicks == 2);
        break;
    }
    case SDL_MOUSEWHEEL: {
        const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (notches != 0)
            InjectMouseWheel(notches * Win32::kWheelDelta);
        break;
    }
    case SDL_WINDOWEVENT: {
        const WindowHandle window = HandleOf(event.window.windowID);
        if (window == kNoWindow)
            break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            SetActiveWindow(window);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (GetActiveWindow() == window)
                SetActiveWindow(kNoWindow);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            PostMessage(window, Win32::kWmClose, 0, 0);
            break;
        case SDL_WINDOWEVENT_LEAVE: {
            if (mPointerWindow == window)
                mPointerWindow = kNoWindow;
            // Somewhere off the client area, so tracked leaves are reported.
            WindowRect rect;
            if (GetWindowRect(window, &rect))
                InjectMouseMove(rect.mRight + 1, rect.mBottom + 1);
            break;
        }
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            // Another display may have another density: the same place holds other pixels.
            RemapPointer(window);
            break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            const WindowRecord* record = FindWindow(window);
            if (record == nullptr || IsFullscreenStyle(*record)) {
                RemapPointer(window);
                break;
            }
            // SDL reports the client area; the record keeps the whole window.
            SDL_Window* sdl = GetSdlWindow(window);
            int x = 0;
            int y = 0;
            int w = 0;
            int h = 0;
            Sdl().GetWindowPosition(sdl, &x, &y);
            Sdl().GetWindowSize(sdl, &w, &h);
            WindowRect rect{x, y, x + w, y + h};
            AdjustWindowRectEx(&rect, record->mStyle, false, record->mExStyle);
            if (!(rect == record->mRect)) {
                mbApplyingEvent = true;
                InjectUserMoveSize(window, rect);
                mbApplyingEvent = false;
                UpdateScreenRect();
            }
            RemapPointer(window);
            break;
        }
        default:
            break;
        }
        break;
    }
    case SDL_DISPLAYEVENT:
        // A display came, went or turned.
        UpdateScreenRect();
        break;
    case SDL_QUIT:
        BroadcastMessage(Win32::kWmClose, 0, 0);
        break;
    default:
        break;
    }
}

int SdlWindowSystem::VirtualKeyOf(int32_t sdlKey) {
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z)
        return Win32::kVkA + (sdlKey - SDLK_a);
    if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9)
        return Win32::kVk0 + (sdlKey - SDLK_0);
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12)
        return Win32::kVkF1 + (sdlKey - SDLK_F1);
    if (sdlKey >= SDLK_F13 && sdlKey <= SDLK_F24)
        return Win32::kVkF13 + (sdlKey - SDLK_F13);
    if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9)
        return Win32::kVkNumpad0 + 1 + (sdlKey - SDLK_KP_1);
    switch (sdlKey) {
    case SDLK_RETURN:
        return Win32::kVkReturn;
    case SDLK_ESCAPE:
        return Win32::kVkEscape;
    case SDLK_BACKSPACE:
        return Win32::kVkBack;
    case SDLK_TAB:
        return Win32::kVkTab;
    case SDLK_SPACE:
        return Win32::kVkSpace;
    case SDLK_PAUSE:
        return Win32::kVkPause;
    case SDLK_CAPSLOCK:
        return Win32::kVkCapital;
    case SDLK_PAGEUP:
        return Win32::kVkPrior;
    case SDLK_PAGEDOWN:
        return Win32::kVkNext;
    case SDLK_END:
        return Win32::kVkEnd;
    case SDLK_HOME:
        return Win32::kVkHome;
    case SDLK_LEFT:
        return Win32::kVkLeft;
    case SDLK_UP:
        return Win32::kVkUp;
    case SDLK_RIGHT:
        return Win32::kVkRight;
    case SDLK_DOWN:
        return Win32::kVkDown;
    case SDLK_PRINTSCREEN:
        return Win32::kVkSnapshot;
    case SDLK_INSERT:
        return Win32::kVkInsert;
    case SDLK_DELETE:
        return Win32::kVkDelete;
    case SDLK_HELP:
        return Win32::kVkHelp;
    case SDLK_LGUI:
        return Win32::kVkLWin;
    case SDLK_RGUI:
        return Win32::kVkRWin;
    case SDLK_APPLICATION:
        return Win32::kVkApps;
    case SDLK_KP_0:
        return Win32::kVkNumpad0;
    case SDLK_KP_MULTIPLY:
        return Win32::kVkMultiply;
    case SDLK_KP_PLUS:
        return Win32::kVkAdd;
    case SDLK_KP_MINUS:
        return Win32::kVkSubtract;
    case SDLK_KP_PERIOD:
        return Win32::kVkDecimal;
    case SDLK_KP_DIVIDE:
        return Win32::kVkDivide;
    case SDLK_KP_ENTER:
        return Win32::kVkReturn;
    case SDLK_NUMLOCKCLEAR:
        return Win32::kVkNumLock;
    case SDLK_SCROLLLOCK:
        return Win32::kVkScroll;
    case SDLK_LSHIFT:
        return Win32::kVkLShift;
    case SDLK_RSHIFT:
        return Win32::kVkRShift;
    case SDLK_LCTRL:
        return Win32::kVkLControl;
    case SDLK_RCTRL:
        return Win32::kVkRControl;
    case SDLK_LALT:
        return Win32::kVkLMenu;
    case SDLK_RALT:
        return Win32::kVkRMenu;
    case SDLK_SEMICOLON:
        return Win32::kVkOem1;
    case SDLK_EQUALS:
        return Win32::kVkOemPlus;
    case SDLK_COMMA:
        return Win32::kVkOemComma;
    case SDLK_MINUS:
        return Win32::kVkOemMinus;
    case SDLK_PERIOD:
        return Win32::kVkOemPeriod;
    case SDLK_SLASH:
        return Win32::kVkOem2;
    case SDLK_BACKQUOTE:
        return Win32::kVkOem3;
    case SDLK_LEFTBRACKET:
        return Win32::kVkOem4;
    case SDLK_BACKSLASH:
        return Win32::kVkOem5;
    case SDLK_RIGHTBRACKET:
        return Win32::kVkOem6;
    case SDLK_QUOTE:
        return Win32::kVkOem7;
    default:
        return 0;
    }
}
