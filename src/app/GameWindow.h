#pragma once

#include "core/String.h"
#include "core/math/Vector2.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <memory>

class CGameWinMessageMap;
class GameWindow_GameMode;

// The game window: the one top-level window of the window system that the render device draws
// into and input arrives from. It is made once per process and kept across engine restarts.
// `GameWindow` is the engine's view of it (cursor, client rectangle, the current message map);
// `GameWindow_PC` the window on the platform's window system (messages, place, size, styles,
// title, icons).
//
// The static operations answer neutral values (positions (0, 0), nothing changed) while there
// is no game window. Main thread only.
class GameWindow {
public:
    static constexpr const char* kDefaultTitle = "Quillfen Games";
    static constexpr const char* kCreationTitle = "Game Window";
    static constexpr const char* kTitleKey = "Game Window Name";
    static constexpr const char* kWindowSizeKey = "Window Size";
    static constexpr const char* kPositionKey = "Game Window Position";
    static constexpr const char* kIconFile = "Tessary.ico";
    static constexpr WindowRect kInitialRect{30, 30, 830, 480};
    static constexpr uint32_t kStyle = 0x008A0000;   // border, system menu, minimise box
    static constexpr uint32_t kExStyle = 0x00000008; // topmost

    // Makes the mode switcher the current message map and enters it (play mode).
    GameWindow();
    virtual ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // The window, while it exists: null from its destruction (or closing) on.
    static GameWindow* Get();

    // The cursor in client pixels.
    virtual void GetCursorClientPos(WindowPoint& out) { (void)out; }
    // Confines the cursor to a screen rectangle; to the window (or its drawing area while
    // letterboxed), or nowhere.
    virtual void ClipCursorToRect(int32_t /*left*/, int32_t /*top*/, int32_t /*right*/, int32_t /*bottom*/) {}
    virtual void ConfineCursor(bool /*on*/) {}
    virtual WindowHandle GetHWND() const { return kNoWindow; }
    virtual bool IsActive() const { return true; }
    // The cached client rectangle (full screen: the remembered full-screen size).
    virtual WindowRect GetClientRect() const { return mClientRect; }
    virtual void EnableCursor(bool /*enable*/) {}
    // Queues a mouse move at the position in client units.
    virtual void SetCursorClientPos(int32_t x, int32_t y);
    // A show command of the window system (Win32::kSw...), its low byte.
    virtual void Show(int /*command*/) {}
    // Destroys the window; the object stays, without a window.
    virtual void Destroy() {}

    bool IsMouseOutside() const { return mbMouseOutside; }
    void SetMouseOutside(bool outside) { mbMouseOutside = outside; }
    CGameWinMessageMap* GetMessageMap() const { return mpMessageMap; }
    GameWindow_GameMode* GetModeSwitcher() const { return mpModeSwitcher.get(); }

    // While tracking is on (the start), every cursor query first reads the window's cursor.
    static void SetCursorTracking(bool on);
    static bool IsCursorTracking();
    static WindowPoint GetCursorDevicePos();
    static void SetCursorDevicePos(int32_t x, int32_t y);
    // The cursor in client units (0..1 across the client area); (0, 0) without a window.
    static Vector2 GetCursorPos();
    static Vector2 DeviceToScreenPos(int32_t x, int32_t y);
    static WindowPoint ScreenToDevicePos(const Vector2& position);
    // "Game Window Name" of the main preferences when they hold it, else the game's name
    // (GameEngine::SetGameName) when it has one, else "Quillfen Games".
    static String GetWindowTitle();
    // Moves the window to "Game Window Position" when the preferences hold it.
    static void RestoreWindowPosition();
    // Stores the window's left and top as "Game Window Position" (right and bottom 0).
    static void SaveWindowPosition();
    // Both corners from client to screen coordinates.
    static void ClientRectToScreen(WindowPoint& topLeft, WindowPoint& bottomRight);
    // The frame notifications, to the current message map.
    static void UpdateMessageMap();
    static void NotifyRenderBegin();
    static void NotifyFramePresented();

protected:
    // The window went: the switcher with its modes goes (without leaving the mode), and the
    // global pointer is cleared.
    void ForgetWindow();

    CGameWinMessageMap* mpMessageMap = nullptr;
    std::unique_ptr<GameWindow_GameMode> mpModeSwitcher;
    WindowRect mClientRect;
    bool mbMouseOutside = true;
};

// The game window on the platform's window system. Messages the window keeps for itself (the
// quit keys, activation, power, size and move) are handled here; every other message goes to
// the current message map, then to the window system's default procedure.
class GameWindow_PC final : public GameWindow, public WindowMessageHandler {
public:
    GameWindow_PC() = default;
    ~GameWindow_PC() override;

    // Makes the window (its title set as it is created), sizes its client area to "Window
    // Size" when the preferences hold it, and gives it its icons. False when the window system
    // refuses it.
    bool Create();
    // "Tessary.ico" when the file system resolves it, else the executable.
    static String GetIconFile();

    void GetCursorClientPos(WindowPoint& out) override;
    void ClipCursorToRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void ConfineCursor(bool on) override;
    WindowHandle GetHWND() const override { return mWindow; }
    bool IsActive() const override;
    WindowRect GetClientRect() const override;
    void EnableCursor(bool enable) override;
    void SetCursorClientPos(int32_t x, int32_t y) override;

    bool GetWindowRect(WindowRect* rect) const;
    void Show(int command) override;
    void Destroy() override;
    // Left and top of the window on the screen.
    void GetWindowPos(int32_t out[2]) const;
    // The client area's size (-1 keeps that side), the window kept where it is.
    void SetClientSize(int32_t width, int32_t height);
    // Full screen: the window's client area (it has no frame then) width x height, where it is.
    void SetFullscreenClientSize(int32_t width, int32_t height);
    void SetFocus();
    // Moves the window (no resize, no activation) behind every topmost window.
    void SetWindowPos(int32_t x, int32_t y);
    void UpdateTitle();
    void SetCapture();

    // Styles of the game window for windowed and for full-screen display; each writes a style
    // word only when a bit changes.
    static void SetWindowedStyles();
    static void SetFullscreenStyles();

    bool ProcessWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                              intptr_t& result, uint32_t mapId) override;

private:
    void ResizeToClientRect(WindowRect rect);
    void RefreshClientRect();
    void OnExitSizeMove();

    WindowHandle mWindow = kNoWindow;
};
