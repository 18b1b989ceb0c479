#include "platform/WindowSystem.h"

#include "platform/WindowsConstants.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<WindowSystem*> gpInstalled{nullptr};

constexpr uint8_t kKeyDown = 0x80;
constexpr uint8_t kKeyPressedOrToggled = 0x01;

bool IsValidKey(int virtualKey) {
    return virtualKey > 0 && virtualKey < Win32::kVirtualKeyCount;
}

// The left and right Shift, Control and Alt keys are reported as the plain keys.
int PlainKey(int virtualKey) {
    if (virtualKey >= Win32::kVkLShift && virtualKey <= Win32::kVkRMenu)
        return Win32::kVkShift + (virtualKey - Win32::kVkLShift) / 2;
    return virtualKey;
}

// The left key stands for a plain modifier that is injected as such.
int SidedKey(int virtualKey) {
    if (virtualKey >= Win32::kVkShift && virtualKey <= Win32::kVkMenu)
        return Win32::kVkLShift + (virtualKey - Win32::kVkShift) * 2;
    return virtualKey;
}

int ButtonKeyOf(uint32_t message) {
    switch (message) {
    case Win32::kWmLButtonDown:
    case Win32::kWmLButtonUp:
    case Win32::kWmLButtonDblClk:
        return Win32::kVkLButton;
    case Win32::kWmRButtonDown:
    case Win32::kWmRButtonUp:
    case Win32::kWmRButtonDblClk:
        return Win32::kVkRButton;
    case Win32::kWmMButtonDown:
    case Win32::kWmMButtonUp:
    case Win32::kWmMButtonDblClk:
        return Win32::kVkMButton;
    default:
        return 0;
    }
}

bool IsKeyMessage(uint32_t message) {
    return message == Win32::kWmKeyDown || message == Win32::kWmKeyUp || message == Win32::kWmSysKeyDown ||
           message == Win32::kWmSysKeyUp;
}

} // namespace

WindowSystem& WindowSystem::Get() {
    if (WindowSystem* installed = gpInstalled.load())
        return *installed;
    static WindowSystem headless;
    return headless;
}

void WindowSystem::Set(WindowSystem* system) {
    gpInstalled.store(system);
}

WindowSystem::WindowSystem() = default;
WindowSystem::~WindowSystem() = default;

WindowRecord* WindowSystem::Find(WindowHandle window) {
    auto it = mWindows.find(window);
    return it != mWindows.end() ? it->second.get() : nullptr;
}

const WindowRecord* WindowSystem::FindWindow(WindowHandle window) const {
    auto it = mWindows.find(window);
    return it != mWindows.end() ? it->second.get() : nullptr;
}

bool WindowSystem::IsWindow(WindowHandle window) const {
    return FindWindow(window) != nullptr;
}

WindowHandle WindowSystem::CreateWindow(const WindowCreateParams& params) {
    auto record = std::make_unique<WindowRecord>();
    record->mHandle = mNextHandle++;
    record->mTitle = params.mTitle;
    record->mClassStyle = params.mClassStyle;
    record->mStyle = params.mStyle & ~Win32::kWsVisible;
    if ((record->mStyle & (Win32::kWsPopup | Win32::kWsChild)) == 0)
        record->mStyle |= Win32::kWsCaption;
    record->mExStyle = params.mExStyle;
    record->mRect = params.mRect;
    record->mRect.mRight = std::max(record->mRect.mRight, record->mRect.mLeft);
    record->mRect.mBottom = std::max(record->mRect.mBottom, record->mRect.mTop);
    record->mpHandler = params.mpHandler;
    const WindowHandle window = record->mHandle;
    mWindows.emplace(window, std::move(record));

    if (SendMessage(window, Win32::kWmCreate, 0, 0) == -1) {
        DestroyWindow(window);
        return kNoWindow;
    }
    WindowRect client;
    if (GetClientRect(window, &client))
        SendMessage(window, Win32::kWmSize, Win32::kSizeRestored, MakeMessageParam(client.mRight, client.mBottom));
    if (const WindowRecord* created = FindWindow(window)) {
        const WindowRect onScreen = ClientRectOnScreen(*created);
        SendMessage(window, Win32::kWmMove, 0, MakeMessageParam(onScreen.mLeft, onScreen.mTop));
    }
    if (WindowRecord* created = Find(window)) {
        OnWindowChanged(*created);
        if ((params.mStyle & Win32::kWsVisible) != 0)
            ShowWindow(window, Win32::kSwShow);
    }
    return IsWindow(window) ? window : kNoWindow;
}

bool WindowSystem::DestroyWindow(WindowHandle window) {
    WindowRecord* record = Find(window);
    if (record == nullptr || record->mbDestroying)
        return false;
    record->mbDestroying = true;
    if (mActive == window)
        SetActiveWindow(kNoWindow);
    if (mFocus == window)
        mFocus = kNoWindow;
    if (mCapture == window)
        mCapture = kNoWindow;
    SendMessage(window, Win32::kWmDestroy, 0, 0);
    // The handler may have moved focus or capture back meanwhile.
    if (mFocus == window)
        mFocus = kNoWindow;
    if (mCapture == window)
        mCapture = kNoWindow;
    mWindows.erase(window);
    OnWindowDestroyed(window);
    return true;
}

intptr_t WindowSystem::SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return 0;
    if (WindowMessageHandler* handler = record->mpHandler) {
        intptr_t result = 0;
        if (handler->ProcessWindowMessage(window, message, wParam, lParam, result, 0))
            return result;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

bool WindowSystem::PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowMessage posted;
    posted.mWindow = window;
    posted.mMessage = message;
    posted.mWParam = wParam;
    posted.mLParam = lParam;
    return mQueue.Post(posted);
}

bool WindowSystem::PostQuitMessage(int exitCode) {
    return mQueue.PostQuit(exitCode);
}

bool WindowSystem::PeekMessage(WindowMessage* message, bool remove) {
    PumpDeviceEvents();
    if (!mQueue.Peek(message, remove))
        return false;
    if (remove)
        UpdateSyncKeyState(*message);
    return true;
}

void WindowSystem::WaitMessage() {
    PumpDeviceEvents();
    mQueue.Wait(kHeadlessWaitMilliseconds);
}

bool WindowSystem::TranslateMessage(const WindowMessage& message) const {
    return IsKeyMessage(message.mMessage);
}

intptr_t WindowSystem::DispatchMessage(const WindowMessage& message) {
    if (message.mWindow == kNoWindow)
        return 0;
    return SendMessage(message.mWindow, message.mMessage, message.mWParam, message.mLParam);
}

intptr_t WindowSystem::DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case Win32::kWmClose:
        DestroyWindow(window);
        return 0;
    case Win32::kWmSysKeyDown:
        if (wParam == static_cast<uintptr_t>(Win32::kVkF4) &&
            (static_cast<uintptr_t>(lParam) & Win32::kKeyContextBit) != 0)
            SendMessage(window, Win32::kWmClose, 0, 0);
        return 0;
    default:
        return 0;
    }
}

bool WindowSystem::GetWindowRect(WindowHandle window, WindowRect* rect) const {
    const WindowRecord* record = FindWindow(window);
    if (record == nullptr)
        return false;
    *rect = record->mRect;
    return true;
}

bool WindowSystem::AdjustWindowRectEx(WindowRect* rect, uint32_t style, bool hasMenu, uint32_t /*exStyle*/) {
    if (rect == nullptr)
        return false;
    int32_t frame = 0;
    if ((style & Win32::kWsThickFrame) != 0)
        frame = kFrameSizing;
    else if ((style & Win32::kWsDlgFrame) != 0)
        frame = kFrameDialog;
    else if ((style & Win32::kWsBorder) != 0)
        frame = kFrameBorder;
    int32_t above = frame;
    if ((style & Win32::kWsCaption) == Win32::kWsCaption)
        above += kCaptionHeight;
    if (hasMenu)
        above += kMenuHeight;
    rect->mLeft -= frame;
    rect->mRight += frame;
    rect->mTop -= above;
    rect->mBottom += frame;
    return true;
}

WindowRect WindowSystem::ClientRectOnScreen(const WindowRecord& record) const {
    // The frame is what AdjustWindowRectEx adds around an empty client rectangle.
    WindowRect frame;
    AdjustWindowRectEx(&frame, record.mStyle, false, record.mExStyle);
    WindowRect client;
    client.mLeft = record.mRect.mLeft - frame.mLeft;
    client.mTop = record.mRect.mTop - frame.mTop;
    client.mRight = std::max(client.mLeft, record.mRect.mRight - frame.mRight);
    client.mBottom = std::max(client.mTop, record.mRect.mBottom - frame.mBottom);
    return client;
}

bool WindowSystem::GetClientRect(WindowHandle window, WindowRect* rect) const {
    const WindowRecord* record = FindWindow(window);
    if (record == nullptr)
        return false;
    const WindowRect onScreen = ClientRectOnScreen(*record);
    *rect = WindowRect{0, 0, onScreen.Width(), onScreen.Height()};
    return true;
}

bool WindowSystem::SetWindowPos(WindowHandle window, int insertAfter, int32_t x, int32_t y, int32_t width,
                                int32_t height, uint32_t flags) {
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return false;
    const WindowRect before = record->mRect;
    const WindowRect clientBefore = ClientRectOnScreen(*record);
    WindowRect after = before;
    if ((flags & Win32::kSwpNoMove) == 0) {
        after.mRight = x + before.Width();
        after.mBottom = y + before.Height();
        after.mLeft = x;
        after.mTop = y;
    }
    if ((flags & Win32::kSwpNoSize) == 0) {
        after.mRight = after.mLeft + std::max(width, 0);
        after.mBottom = after.mTop + std::max(height, 0);
    }
    if ((flags & Win32::kSwpNoZOrder) == 0) {
        if (insertAfter == Win32::kHwndTopmost)
            record->mExStyle |= Win32::kWsExTopmost;
        else if (insertAfter == Win32::kHwndNoTopmost)
            record->mExStyle &= ~Win32::kWsExTopmost;
    }
    record->mRect = after;
    const WindowRect clientAfter = ClientRectOnScreen(*record);
    OnWindowChanged(*record);
    if (clientAfter.mLeft != clientBefore.mLeft || clientAfter.mTop != clientBefore.mTop)
        SendMessage(window, Win32::kWmMove, 0, MakeMessageParam(clientAfter.mLeft, clientAfter.mTop));
    if (clientAfter.Width() != clientBefore.Width() || clientAfter.Height() != clientBefore.Height())
        SendMessage(window, Win32::kWmSize, Win32::kSizeRestored,
                    MakeMessageParam(clientAfter.Width(), clientAfter.Height()));
    if ((flags & Win32::kSwpNoActivate) == 0 && IsWindow(window) && mActive != window)
        SetActiveWindow(window);
    return true;
}

uint32_t WindowSystem::GetWindowLong(WindowHandle window, int index) const {
    const WindowRecord* record = FindWindow(window);
    if (record == nullptr)
        return 0;
    if (index == Win32::kGwlStyle)
        return record->mStyle | (record->mbVisible ? Win32::kWsVisible : 0u);
    if (index == Win32::kGwlExStyle)
        return record->mExStyle;
    return 0;
}

uint32_t WindowSystem::SetWindowLong(WindowHandle window, int index, uint32_t value) {
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return 0;
    const uint32_t previous = GetWindowLong(window, index);
    if (index == Win32::kGwlStyle) {
        // Visibility is changed by ShowWindow only.
        record->mStyle = value & ~Win32::kWsVisible;
    } else if (index == Win32::kGwlExStyle) {
        record->mExStyle = value;
    } else {
        return 0;
    }
    OnWindowChanged(*record);
    return previous;
}

bool WindowSystem::SetWindowText(WindowHandle window, const std::string& text) {
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return false;
    record->mTitle = text;
    OnWindowChanged(*record);
    return true;
}

bool WindowSystem::SetWindowIcon(WindowHandle window, const std::string& file) {
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return false;
    record->mIconFile = file;
    OnWindowChanged(*record);
    return true;
}

std::string WindowSystem::GetWindowText(WindowHandle window) const {
    const WindowRecord* record = FindWindow(window);
    return record != nullptr ? record->mTitle : std::string();
}

bool WindowSystem::ShowWindow(WindowHandle window, int command) {
    WindowRecord* record = Find(window);
    if (record == nullptr)
        return false;
    const bool wasVisible = record->mbVisible;
    const bool show = command != Win32::kSwHide;
    if (show != wasVisible) {
        record->mbVisible = show;
        OnWindowChanged(*record);
        SendMessage(window, Win32::kWmShowWindow, show ? 1 : 0, 0);
    }
    const bool activate = command != Win32::kSwHide && command != Win32::kSwShowNoActivate &&
                          command != Win32::kSwShowNa && command != Win32::kSwShowMinNoActive &&
                          command != Win32::kSwMinimize && command != Win32::kSwShowMinimized;
    if (activate && IsWindow(window))
        SetActiveWindow(window);
    else if (!show && mActive == window)
        SetActiveWindow(kNoWindow);
    return wasVisible;
}

bool WindowSystem::IsWindowVisible(WindowHandle window) const {
    const WindowRecord* record = FindWindow(window);
    return record != nullptr && record->mbVisible;
}

bool WindowSystem::ScreenToClient(WindowHandle window, WindowPoint* point) const {
    const WindowRecord* record = FindWindow(window);
    if (record == nullptr || point == nullptr)
        return false;
    const WindowRect client = ClientRectOnScreen(*record);
    point->mX -= client.mLeft;
    point->mY -= client.mTop;
    return true;
}

bool WindowSystem::ClientToScreen(WindowHandle window, WindowPoint* point) const {
    const WindowRecord* record = FindWindow(window);
    if (record == nullptr || point == nullptr)
        return false;
    const WindowRect client = ClientRectOnScreen(*record);
    point->mX += client.mLeft;
    point->mY += client.mTop;
    return true;
}

WindowHandle WindowSystem::SetActiveWindow(WindowHandle window) {
    const WindowHandle previous = mActive;
    if (window != kNoWindow && !IsWindow(window))
        return previous;
    if (window == previous)
        return previous;
    mActive = window;
    if (previous != kNoWindow) {
        SendMessage(previous, Win32::kWmActivate, Win32::kWaInactive, static_cast<intptr_t>(window));
        if (window == kNoWindow)
            SendMessage(previous, Win32::kWmActivateApp, 0, 0);
    }
    if (window != kNoWindow && mActive == window) {
        if (previous == kNoWindow)
            SendMessage(window, Win32::kWmActivateApp, 1, 0);
        SendMessage(window, Win32::kWmActivate, Win32::kWaActive, static_cast<intptr_t>(previous));
        if (mActive == window)
            SetFocus(window);
    } else if (window == kNoWindow) {
        SetFocus(kNoWindow);
    }
    return previous;
}

WindowHandle WindowSystem::SetFocus(WindowHandle window) {
    const WindowHandle previous = mFocus;
    if (window != kNoWindow && !IsWindow(window))
        return previous;
    if (window == previous)
        return previous;
    mFocus = window;
    if (previous != kNoWindow)
        SendMessage(previous, Win32::kWmKillFocus, window, 0);
    if (window != kNoWindow && mFocus == window)
        SendMessage(window, Win32::kWmSetFocus, previous, 0);
    return previous;
}

WindowHandle WindowSystem::SetCapture(WindowHandle window) {
    const WindowHandle previous = mCapture;
    if (window == kNoWindow || IsWindow(window))
        mCapture = window;
    return previous;
}

bool WindowSystem::ReleaseCapture() {
    mCapture = kNoWindow;
    return true;
}

void WindowSystem::SetScreenSize(int32_t width, int32_t height) {
    SetScreenRect(WindowRect{0, 0, width, height});
}

void WindowSystem::SetScreenRect(const WindowRect& screen) {
    mScreen = WindowRect{screen.mLeft, screen.mTop, std::max(screen.mRight, screen.mLeft + 1),
                         std::max(screen.mBottom, screen.mTop + 1)};
    if (mbClipped)
        ClipCursor(&mClip);
    mCursor.mX = std::clamp(mCursor.mX, mScreen.mLeft, mScreen.mRight - 1);
    mCursor.mY = std::clamp(mCursor.mY, mScreen.mTop, mScreen.mBottom - 1);
}

bool WindowSystem::SetCursorPos(int32_t x, int32_t y) {
    InjectMouseMove(x, y);
    OnCursorPlaced(mCursor);
    return true;
}

bool WindowSystem::ClipCursor(const WindowRect* rect) {
    if (rect == nullptr) {
        mbClipped = false;
        return true;
    }
    WindowRect clip;
    clip.mLeft = std::clamp(rect->mLeft, mScreen.mLeft, mScreen.mRight - 1);
    clip.mTop = std::clamp(rect->mTop, mScreen.mTop, mScreen.mBottom - 1);
    clip.mRight = std::clamp(rect->mRight, clip.mLeft + 1, mScreen.mRight);
    clip.mBottom = std::clamp(rect->mBottom, clip.mTop + 1, mScreen.mBottom);
    mClip = clip;
    mbClipped = true;
    const WindowPoint inside{std::clamp(mCursor.mX, clip.mLeft, clip.mRight - 1),
                             std::clamp(mCursor.mY, clip.mTop, clip.mBottom - 1)};
    if (!(inside == mCursor))
        InjectMouseMove(inside.mX, inside.mY);
    return true;
}

WindowRect WindowSystem::GetClipCursor() const {
    return mbClipped ? mClip : mScreen;
}

int WindowSystem::ShowCursor(bool show) {
    const bool wasShown = IsCursorShown();
    mCursorCount += show ? 1 : -1;
    if (IsCursorShown() != wasShown)
        OnCursorShownChanged(!wasShown);
    return mCursorCount;
}

bool WindowSystem::TrackMouseEvent(uint32_t flags, WindowHandle window) {
    WindowRecord* record = Find(window);
    if (record == nullptr || (flags & Win32::kTmeLeave) == 0)
        return false;
    if ((flags & Win32::kTmeCancel) != 0) {
        record->mbTrackLeave = false;
        return true;
    }
    if (!ClientRectOnScreen(*record).Contains(mCursor.mX, mCursor.mY)) {
        record->mbTrackLeave = false;
        PostMessage(window, Win32::kWmMouseLeave, 0, 0);
        return true;
    }
    record->mbTrackLeave = true;
    return true;
}

int16_t WindowSystem::GetKeyState(int virtualKey) const {
    if (!IsValidKey(virtualKey))
        return 0;
    const uint8_t state = mSyncKeys[static_cast<size_t>(virtualKey)];
    return static_cast<int16_t>(((state & kKeyDown) != 0 ? 0x8000 : 0) | (state & kKeyPressedOrToggled));
}

int16_t WindowSystem::GetAsyncKeyState(int virtualKey) {
    if (!IsValidKey(virtualKey))
        return 0;
    uint8_t& state = mAsyncKeys[static_cast<size_t>(virtualKey)];
    const int16_t answer =
        static_cast<int16_t>(((state & kKeyDown) != 0 ? 0x8000 : 0) | (state & kKeyPressedOrToggled));
    state &= static_cast<uint8_t>(~kKeyPressedOrToggled);
    return answer;
}

void WindowSystem::SetSyncKey(int virtualKey, bool down) {
    if (!IsValidKey(virtualKey))
        return;
    uint8_t& state = mSyncKeys[static_cast<size_t>(virtualKey)];
    if (down && (state & kKeyDown) == 0)
        state ^= kKeyPressedOrToggled;
    state = static_cast<uint8_t>(down ? (state | kKeyDown) : (state & ~kKeyDown));
}

void WindowSystem::UpdateSyncKeyState(const WindowMessage& message) {
    if (IsKeyMessage(message.mMessage)) {
        const bool down = message.mMessage == Win32::kWmKeyDown || message.mMessage == Win32::kWmSysKeyDown;
        const int key = static_cast<int>(message.mWParam & 0xFF);
        SetSyncKey(key, down);
        return;
    }
    if (const int button = ButtonKeyOf(message.mMessage)) {
        const bool up = message.mMessage == Win32::kWmLButtonUp || message.mMessage == Win32::kWmRButtonUp ||
                        message.mMessage == Win32::kWmMButtonUp;
        SetSyncKey(button, !up);
    }
}

void WindowSystem::InjectKey(int virtualKey, bool down) {
    if (!IsValidKey(virtualKey))
        return;
    const int plain = PlainKey(virtualKey);
    const int sided = plain == virtualKey ? SidedKey(virtualKey) : virtualKey;
    const bool wasDown = (mAsyncKeys[static_cast<size_t>(plain)] & kKeyDown) != 0;
    for (int key : {plain, sided}) {
        uint8_t& state = mAsyncKeys[static_cast<size_t>(key)];
        state = static_cast<uint8_t>(down ? (state | kKeyDown | kKeyPressedOrToggled) : (state & ~kKeyDown));
    }
    // The sided keys have no messages of their own, so their synchronous state follows here.
    if (sided != plain)
        SetSyncKey(sided, down);

    const bool altDown = (mAsyncKeys[Win32::kVkMenu] & kKeyDown) != 0;
    const bool system = altDown || plain == Win32::kVkMenu || plain == Win32::kVkF10;
    uint32_t lParam = 1;
    if (altDown)
        lParam |= Win32::kKeyContextBit;
    if (wasDown)
        lParam |= Win32::kKeyPreviousBit;
    if (!down)
        lParam |= Win32::kKeyPreviousBit | Win32::kKeyTransitionBit;
    const uint32_t message =
        down ? (system ? Win32::kWmSysKeyDown : Win32::kWmKeyDown) : (system ? Win32::kWmSysKeyUp : Win32::kWmKeyUp);
    const WindowHandle target = mFocus != kNoWindow ? mFocus : mActive;
    if (target != kNoWindow)
        PostMessage(target, message, static_cast<uintptr_t>(plain), static_cast<intptr_t>(lParam));
}

WindowHandle WindowSystem::MouseTarget() const {
    if (mCapture != kNoWindow)
        return mCapture;
    // The newest visible window under the cursor.
    for (auto it = mWindows.rbegin(); it != mWindows.rend(); ++it) {
        const WindowRecord& record = *it->second;
        if (record.mbVisible && ClientRectOnScreen(record).Contains(mCursor.mX, mCursor.mY))
            return record.mHandle;
    }
    return kNoWindow;
}

uintptr_t WindowSystem::MouseKeyFlags() const {
    uintptr_t flags = 0;
    if ((mAsyncKeys[Win32::kVkLButton] & kKeyDown) != 0)
        flags |= Win32::kMkLButton;
    if ((mAsyncKeys[Win32::kVkRButton] & kKeyDown) != 0)
        flags |= Win32::kMkRButton;
    if ((mAsyncKeys[Win32::kVkMButton] & kKeyDown) != 0)
        flags |= Win32::kMkMButton;
    if ((mAsyncKeys[Win32::kVkShift] & kKeyDown) != 0)
        flags |= Win32::kMkShift;
    if ((mAsyncKeys[Win32::kVkControl] & kKeyDown) != 0)
        flags |= Win32::kMkControl;
    return flags;
}

void WindowSystem::PostMouseMessage(WindowHandle window, uint32_t message, uintptr_t wParam) {
    WindowPoint point = mCursor;
    ScreenToClient(window, &point);
    PostMessage(window, message, wParam, MakeMessageParam(point.mX, point.mY));
}

void WindowSystem::ReportMouseLeaves(WindowHandle except) {
    for (auto& [handle, record] : mWindows) {
        const bool inside = ClientRectOnScreen(*record).Contains(mCursor.mX, mCursor.mY) && handle == except;
        if (record->mbMouseInside && !inside && record->mbTrackLeave) {
            record->mbTrackLeave = false;
            PostMessage(handle, Win32::kWmMouseLeave, 0, 0);
        }
        record->mbMouseInside = inside;
    }
}

void WindowSystem::InjectMouseMove(int32_t x, int32_t y) {
    const WindowRect bounds = GetClipCursor();
    mCursor.mX = std::clamp(x, bounds.mLeft, bounds.mRight - 1);
    mCursor.mY = std::clamp(y, bounds.mTop, bounds.mBottom - 1);
    const WindowHandle target = MouseTarget();
    ReportMouseLeaves(target);
    if (target != kNoWindow)
        PostMouseMessage(target, Win32::kWmMouseMove, MouseKeyFlags());
}

void WindowSystem::InjectMouseButton(int button, bool down, bool doubleClick) {
    uint32_t pressMessage = 0;
    uint32_t releaseMessage = 0;
    uint32_t doubleMessage = 0;
    switch (button) {
    case Win32::kVkLButton:
        pressMessage = Win32::kWmLButtonDown;
        releaseMessage = Win32::kWmLButtonUp;
        doubleMessage = Win32::kWmLButtonDblClk;
        break;
    case Win32::kVkRButton:
        pressMessage = Win32::kWmRButtonDown;
        releaseMessage = Win32::kWmRButtonUp;
        doubleMessage = Win32::kWmRButtonDblClk;
        break;
    case Win32::kVkMButton:
        pressMessage = Win32::kWmMButtonDown;
        releaseMessage = Win32::kWmMButtonUp;
        doubleMessage = Win32::kWmMButtonDblClk;
        break;
    default:
        return;
    }
    uint8_t& state = mAsyncKeys[static_cast<size_t>(button)];
    state = static_cast<uint8_t>(down ? (state | kKeyDown | kKeyPressedOrToggled) : (state & ~kKeyDown));
    const WindowHandle target = MouseTarget();
    if (target == kNoWindow)
        return;
    if (down && mActive != target)
        SetActiveWindow(target);
    const WindowRecord* record = FindWindow(target);
    if (record == nullptr)
        return;
    uint32_t message = releaseMessage;
    if (down)
        message = doubleClick && (record->mClassStyle & Win32::kCsDblClks) != 0 ? doubleMessage : pressMessage;
    PostMouseMessage(target, message, MouseKeyFlags());
}

void WindowSystem::InjectMouseWheel(int delta) {
    const WindowHandle target = mFocus != kNoWindow ? mFocus : mActive;
    if (target == kNoWindow)
        return;
    const int clamped = std::clamp(delta, -32768, 32767);
    PostMessage(target, Win32::kWmMouseWheel,
                static_cast<uintptr_t>(MakeMessageParam(static_cast<int>(MouseKeyFlags()), clamped)),
                MakeMessageParam(mCursor.mX, mCursor.mY));
}

void WindowSystem::InjectUserMoveSize(WindowHandle window, const WindowRect& rect) {
    if (!SetWindowPos(window, Win32::kHwndTop, rect.mLeft, rect.mTop, rect.Width(), rect.Height(),
                      Win32::kSwpNoZOrder | Win32::kSwpNoActivate))
        return;
    SendMessage(window, Win32::kWmExitSizeMove, 0, 0);
}

void WindowSystem::BroadcastMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    for (const auto& [handle, record] : mWindows)
        PostMessage(handle, message, wParam, lParam);
}
