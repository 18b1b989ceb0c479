#pragma once

#include "platform/WindowSystem.h"

#include <cstdint>
#include <map>
#include <string>

struct SDL_Window;
union SDL_Event;

// The window system with a display, on SDL2: every window record has an SDL window that mirrors
// its title, place, client size, visibility and display mode (a topmost popup fills the
// display), and SDL's events become the window system's input (keys as virtual keys, the mouse
// in screen pixels, the wheel in wheel units, focus as activation, the close button as
// kWmClose, a user's move or resize as kWmExitSizeMove after the change).
//
// Open first; while it is not open (no video driver) it behaves as the headless system.
// SDL_VIDEODRIVER chooses the driver ("dummy" and "offscreen" need no display). Main thread only.
class SdlWindowSystem final : public WindowSystem {
public:
    SdlWindowSystem();
    ~SdlWindowSystem() override;

    // Starts SDL's video; false, with SDL's reason in *error, when there is no display.
    bool Open(std::string* error);
    bool IsOpen() const { return mbOpen; }
    // The SDL window of a record; null when there is none.
    SDL_Window* GetSdlWindow(WindowHandle window) const;
    // Whether windows made from now on can hold an OpenGL context; one that cannot be made so
    // is made without.
    void SetOpenGlWindows(bool openGl) { mbOpenGlWindows = openGl; }
    // The virtual key of an SDL key code, 0 when it has none.
    static int VirtualKeyOf(int32_t sdlKey);

    bool GetDisplayAdapter(DisplayAdapterInfo* adapter) const override;

protected:
    void PumpDeviceEvents() override;
    void OnWindowChanged(const WindowRecord& record) override;
    void OnWindowDestroyed(WindowHandle window) override;

private:
    WindowHandle HandleOf(uint32_t sdlWindowId) const;
    void HandleEvent(const SDL_Event& event);
    void MoveCursorTo(WindowHandle window, int32_t x, int32_t y);

    bool mbOpen = false;
    bool mbOpenGlWindows = false;
    // Set while an SDL event is turned into record changes, so they are not sent back to SDL.
    bool mbApplyingEvent = false;
    std::map<WindowHandle, SDL_Window*> mSdlWindows;
};
