#pragma once

#include "platform/MessageQueue.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

// A rectangle in pixels; right and bottom lie just outside it.
struct WindowRect {
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;

    int32_t Width() const { return mRight - mLeft; }
    int32_t Height() const { return mBottom - mTop; }
    bool Contains(int32_t x, int32_t y) const { return x >= mLeft && x < mRight && y >= mTop && y < mBottom; }
    bool operator==(const WindowRect&) const = default;
};

struct WindowPoint {
    int32_t mX = 0;
    int32_t mY = 0;
    bool operator==(const WindowPoint&) const = default;
};

// The procedure of one window: what the engine's window object answers for each message.
class WindowMessageHandler {
public:
    virtual ~WindowMessageHandler() = default;
    // True when the message was handled, with result set; an unhandled message goes to the
    // window system's default procedure. The window system always passes map id 0. The handler
    // may call back into the window system (destroy its window, send messages).
    virtual bool ProcessWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                      intptr_t& result, uint32_t mapId) = 0;
};

// The graphics adapter the windows are shown with, as the device reports it.
struct DisplayAdapterInfo {
    std::string mName;
    uint32_t mVideoMemoryBytes = 0;
    uint32_t mDedicatedVideoMemoryBytes = 0;
};

struct WindowCreateParams {
    std::string mTitle;
    uint32_t mClassStyle = 0; // Win32::kCsDblClks asks for double clicks
    uint32_t mStyle = 0;
    uint32_t mExStyle = 0;
    WindowRect mRect; // the whole window, in screen pixels
    // Not owned; it must outlive the window.
    WindowMessageHandler* mpHandler = nullptr;
};

// What the window system keeps of one window.
struct WindowRecord {
    WindowHandle mHandle = kNoWindow;
    std::string mTitle;
    uint32_t mClassStyle = 0;
    uint32_t mStyle = 0;
    uint32_t mExStyle = 0;
    WindowRect mRect; // the whole window, in screen pixels
    bool mbVisible = false;
    bool mbTrackLeave = false;  // a leave report is pending (Win32::kTmeLeave)
    bool mbMouseInside = false; // the cursor was last seen over the client area
    bool mbDestroying = false;
    std::string mIconFile; // where the big and small icons come from; empty: none
    WindowMessageHandler* mpHandler = nullptr;
};

// The windows, their message queue, the keyboard and the cursor, shaped like the old system's
// window calls (numbers from platform/WindowsConstants.h). This class is the headless backend in
// full: windows are records with no pixels, input arrives through the Inject calls, and the
// frame metrics are fixed (kFrameBorder...). A device backend derives from it, turns its events
// into Inject calls in PumpDeviceEvents and mirrors the records it is told about.
//
// Main thread only, except PostMessage and PostQuitMessage, which any thread may call.
class WindowSystem {
public:
    // Frame metrics of the headless backend, per side: a thin border, a dialog frame, a sizing
    // frame, and the caption and menu bars above the client area.
    static constexpr int32_t kFrameBorder = 1;
    static constexpr int32_t kFrameDialog = 3;
    static constexpr int32_t kFrameSizing = 4;
    static constexpr int32_t kCaptionHeight = 20;
    static constexpr int32_t kMenuHeight = 20;
    // No device can wake a headless wait, only a post from another thread; so it waits this long
    // at most.
    static constexpr uint32_t kHeadlessWaitMilliseconds = 100;

    // The installed system, or a headless one that lives as long as the process.
    static WindowSystem& Get();
    // Installs a system; null restores the headless one. The caller keeps ownership.
    static void Set(WindowSystem* system);

    WindowSystem();
    virtual ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // Windows.
    // Sends kWmCreate (a result of -1 refuses the window: it is destroyed and kNoWindow returned),
    // then kWmSize and kWmMove; shows the window when the style holds kWsVisible. A top-level
    // window that is neither a popup nor a child gets a caption (kWsCaption), as the old system
    // gave one.
    WindowHandle CreateWindow(const WindowCreateParams& params);
    // Deactivates the window when it is active, sends kWmDestroy, drops focus and capture, and
    // forgets it. False for an unknown window or one already being destroyed.
    bool DestroyWindow(WindowHandle window);
    bool IsWindow(WindowHandle window) const;
    const WindowRecord* FindWindow(WindowHandle window) const;

    // Messages.
    // Hands the message to the window's handler at once; unhandled, to DefWindowProc. 0 for an
    // unknown window.
    intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    bool PostQuitMessage(int exitCode);
    // Lets the backend turn pending device events into messages, then takes the oldest message
    // (see MessageQueue). Removing a key or button message brings the synchronous key state
    // (GetKeyState) up to it.
    bool PeekMessage(WindowMessage* message, bool remove);
    // Returns when a message is queued; headless after kHeadlessWaitMilliseconds at most.
    void WaitMessage();
    // Character messages are never made: nothing in the engine reads them. True for a key
    // message, as the old call answered.
    bool TranslateMessage(const WindowMessage& message) const;
    // SendMessage to the message's window; 0 for a message without one (kWmQuit).
    intptr_t DispatchMessage(const WindowMessage& message);
    // The default procedure: kWmClose destroys the window, Alt+F4 (kWmSysKeyDown of kVkF4) sends
    // kWmClose; everything else answers 0.
    intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    MessageQueue& GetQueue() { return mQueue; }

    // Place, size, styles, title, visibility.
    bool GetWindowRect(WindowHandle window, WindowRect* rect) const;
    // (0, 0, client width, client height): the window less its frame for its current styles.
    bool GetClientRect(WindowHandle window, WindowRect* rect) const;
    // Grows a client rectangle into the window rectangle that holds it, by the headless metrics.
    static bool AdjustWindowRectEx(WindowRect* rect, uint32_t style, bool hasMenu, uint32_t exStyle);
    // Moves and sizes (Win32::kSwp... flags), with kHwndTopmost / kHwndNoTopmost setting or
    // clearing kWsExTopmost; sends kWmMove and kWmSize when they changed. Sizes below 0 become 0.
    bool SetWindowPos(WindowHandle window, int insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                      uint32_t flags);
    // kGwlStyle or kGwlExStyle; the previous value (0 for an unknown window or index).
    uint32_t GetWindowLong(WindowHandle window, int index) const;
    uint32_t SetWindowLong(WindowHandle window, int index, uint32_t value);
    bool SetWindowText(WindowHandle window, const std::string& text);
    std::string GetWindowText(WindowHandle window) const;
    // The big and small icons from the file (an icon file or a program holding icons).
    bool SetWindowIcon(WindowHandle window, const std::string& file);
    // Win32::kSw... commands; the window's previous visibility. Showing activates the window
    // except for the no-activate commands; hiding the active window deactivates it. Sends
    // kWmShowWindow when the visibility changes.
    bool ShowWindow(WindowHandle window, int command);
    bool IsWindowVisible(WindowHandle window) const;
    bool ScreenToClient(WindowHandle window, WindowPoint* point) const;
    bool ClientToScreen(WindowHandle window, WindowPoint* point) const;

    // Activation, focus and capture; each setter answers the previous window.
    WindowHandle GetActiveWindow() const { return mActive; }
    // The old active window gets kWmActivate (kWaInactive), the new one kWmActivate (kWaActive)
    // and the focus; kWmActivateApp goes out when the application as a whole gains or loses
    // activation (to or from no active window). kNoWindow stands for another application.
    WindowHandle SetActiveWindow(WindowHandle window);
    WindowHandle GetFocus() const { return mFocus; }
    // Sends kWmKillFocus and kWmSetFocus.
    WindowHandle SetFocus(WindowHandle window);
    WindowHandle GetCapture() const { return mCapture; }
    WindowHandle SetCapture(WindowHandle window);
    bool ReleaseCapture();

    // The cursor. The screen is what every display covers together; it may begin left of or
    // above 0, 0 (a display beside the first one).
    WindowRect GetScreenRect() const { return mScreen; }
    void SetScreenSize(int32_t width, int32_t height);
    void SetScreenRect(const WindowRect& screen);
    WindowPoint GetCursorPos() const { return mCursor; }
    // Moves the cursor inside the confinement, as a device move does (a kWmMouseMove follows); a
    // device backend moves the pointer the user sees there too (OnCursorPlaced).
    bool SetCursorPos(int32_t x, int32_t y);
    // Confines the cursor to the rectangle (clipped to the screen); null releases it.
    bool ClipCursor(const WindowRect* rect);
    // The confinement, or the screen when there is none.
    WindowRect GetClipCursor() const;
    // The display counter of the cursor: +1 or -1, the new count; shown while it is 0 or more. A
    // device backend shows or hides the pointer the user sees as the count crosses 0.
    int ShowCursor(bool show);
    bool IsCursorShown() const { return mCursorCount >= 0; }
    // kTmeLeave: one kWmMouseLeave when the cursor leaves the window's client area (at once when
    // it is outside now); with kTmeCancel the request is dropped.
    bool TrackMouseEvent(uint32_t flags, WindowHandle window);

    // The keyboard. The high bit (0x8000) is set while the key is down.
    // GetKeyState follows the messages taken off the queue; its low bit toggles with each press.
    int16_t GetKeyState(int virtualKey) const;
    // The device state now; the low bit tells the key was pressed since the previous query of
    // that key, which the query clears.
    int16_t GetAsyncKeyState(int virtualKey);

    // Input from the device, or from tests. Keys go to the focus window (else the active one)
    // as kWmKeyDown / kWmKeyUp, or kWmSysKeyDown / kWmSysKeyUp while Alt is down, with the old
    // lParam bits; a key held down again is an automatic repeat. A left or right Shift, Control
    // or Alt is reported as the plain key.
    void InjectKey(int virtualKey, bool down);
    // The cursor moves (inside the confinement); the capture window or the visible window under
    // it gets kWmMouseMove in client pixels; tracked windows it left get kWmMouseLeave.
    void InjectMouseMove(int32_t x, int32_t y);
    // kVkLButton, kVkRButton or kVkMButton at the cursor. A double click is reported only to a
    // window whose class asks for it (kCsDblClks), otherwise as a press. Pressing activates the
    // window clicked.
    void InjectMouseButton(int button, bool down, bool doubleClick = false);
    // A wheel turn in wheel units (kWheelDelta per notch, positive away from the user), to the
    // focus window (else the active one), with the cursor's screen position.
    void InjectMouseWheel(int delta);
    // The user ends moving or sizing the window: it takes the rectangle (kWmMove, kWmSize as they
    // change), then gets kWmExitSizeMove.
    void InjectUserMoveSize(WindowHandle window, const WindowRect& rect);
    // Posts a message to every window (power and device notices).
    void BroadcastMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // The graphics adapter; headless there is none (false, *adapter unchanged).
    virtual bool GetDisplayAdapter(DisplayAdapterInfo* /*adapter*/) const { return false; }

protected:
    // A device backend turns its pending events into Inject calls here.
    virtual void PumpDeviceEvents() {}
    // A record changed (place, size, styles, title, visibility) or went away.
    virtual void OnWindowChanged(const WindowRecord& /*record*/) {}
    virtual void OnWindowDestroyed(WindowHandle /*window*/) {}
    // SetCursorPos put the cursor at this screen point.
    virtual void OnCursorPlaced(const WindowPoint& /*screen*/) {}
    // The display counter crossed 0.
    virtual void OnCursorShownChanged(bool /*shown*/) {}

private:
    WindowRecord* Find(WindowHandle window);
    WindowRect ClientRectOnScreen(const WindowRecord& record) const;
    WindowHandle MouseTarget() const;
    uintptr_t MouseKeyFlags() const;
    void PostMouseMessage(WindowHandle window, uint32_t message, uintptr_t wParam);
    void ReportMouseLeaves(WindowHandle except);
    void UpdateSyncKeyState(const WindowMessage& message);
    void SetSyncKey(int virtualKey, bool down);

    MessageQueue mQueue;
    std::map<WindowHandle, std::unique_ptr<WindowRecord>> mWindows;
    WindowHandle mNextHandle = 1;
    WindowHandle mActive = kNoWindow;
    WindowHandle mFocus = kNoWindow;
    WindowHandle mCapture = kNoWindow;
    WindowRect mScreen{0, 0, 1920, 1080};
    WindowPoint mCursor;
    bool mbClipped = false;
    WindowRect mClip;
    int mCursorCount = 0;
    std::array<uint8_t, 256> mAsyncKeys{}; // bit 0x80 down, bit 0x01 pressed since queried
    std::array<uint8_t, 256> mSyncKeys{};  // bit 0x80 down, bit 0x01 toggled
};
