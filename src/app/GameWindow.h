#pragma once

#include "core/String.h"
#include "core/math/Vector2.h"
#include "platform/WindowSystem.h"

#include <cstdint>

// The game window: the one top-level window of the window system that the render device draws
// into and input arrives from. It is made once per process and kept across engine restarts.
//
// So far the least the engine cycle needs: creation with its class, place and styles, the title,
// showing, destroying, activation and power messages (which pause and resume the engine), the
// quit keys, the cursor position in client units and the mouse-outside flag. Message modes,
// sizes remembered in the preferences and the display switches are not here yet.
//
// Main thread only.
class GameWindow final : public WindowMessageHandler {
public:
    static constexpr const char* kDefaultTitle = "Quillfen Games";
    static constexpr const char* kCreationTitle = "Game Window";
    static constexpr const char* kTitleKey = "Game Window Name";
    static constexpr WindowRect kInitialRect{30, 30, 830, 480};
    static constexpr uint32_t kStyle = 0x008A0000;   // border, system menu, minimise box
    static constexpr uint32_t kExStyle = 0x00000008; // topmost

    GameWindow();
    ~GameWindow() override;
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // The window, while it exists: null from its destruction (or closing) on.
    static GameWindow* Get();

    // Makes the window; false when the window system refuses it.
    bool Create();
    // kNoWindow once the window is gone.
    WindowHandle GetHWND() const { return mWindow; }
    // Whether it is the window system's active window.
    bool IsActive() const;
    // A show command of the window system (Win32::kSw...).
    void Show(int command);
    // Destroys the window; the object stays, without a window.
    void Destroy();
    void UpdateTitle();

    bool IsMouseOutside() const { return mbMouseOutside; }
    void SetMouseOutside(bool outside) { mbMouseOutside = outside; }

    // "Quillfen Games", or "Game Window Name" of the main preferences when they hold it.
    static String GetWindowTitle();
    // The cursor in client units (0..1 across the client area); (0, 0) without a window.
    static Vector2 GetCursorPos();

    bool ProcessWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                              intptr_t& result, uint32_t mapId) override;

private:
    void Forget();

    WindowHandle mWindow = kNoWindow;
    bool mbMouseOutside = false;
};
