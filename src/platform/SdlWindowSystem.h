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
// A window shows its renderer's picture fitted between bars (PictureRect.h), so the pointer is
// reported in the picture's pixels: the window's point is taken to its drawable's pixels (a
// high-density display has more of them), then into the picture's rectangle, clamped to its edge
// over the bars. The client area of a record is the picture. A size or display change moves the
// cursor to what is now under the resting pointer, and a window shown under it (on X) takes it.
// SetCursorPos moves the user's pointer (only over a window that has the pointer or the
// keyboard), and the cursor's display counter shows or hides it. A full-screen record makes the
// screen its own size, as a display mode would.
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
    // The size of the picture the window shows (the renderer's back buffer); 0 x 0 takes the
    // record's client size. The cursor moves to what is now under the pointer.
    void SetPictureSize(WindowHandle window, int32_t width, int32_t height);
    // The client point (picture pixel) under a point of the SDL window, in the SDL window's own
    // coordinates; false without such a window.
    bool WindowPointToClient(WindowHandle window, int32_t x, int32_t y, WindowPoint* client) const;
    // The SDL window's point over the middle of a client point.
    bool ClientToWindowPoint(WindowHandle window, const WindowPoint& client, int32_t* x, int32_t* y) const;

    bool GetDisplayAdapter(DisplayAdapterInfo* adapter) const override;

protected:
    void PumpDeviceEvents() override;
    void OnWindowChanged(const WindowRecord& record) override;
    void OnWindowDestroyed(WindowHandle window) override;
    void OnCursorPlaced(const WindowPoint& screen) override;
    void OnCursorShownChanged(bool shown) override;

private:
    WindowHandle HandleOf(uint32_t sdlWindowId) const;
    void HandleEvent(const SDL_Event& event);
    void MoveCursorTo(WindowHandle window, int32_t x, int32_t y);
    // The cursor to what now lies under the pointer resting over the window.
    void RemapPointer(WindowHandle window);
    // A window just shown under a resting pointer hears of it only with the events the next pump
    // brings, after the frame drawn first: the cursor goes where the pointer is now, when the
    // driver knows it.
    void FindRestingPointer(WindowHandle window);
    // The picture's rectangle in the drawable, the picture's size and the drawable's pixels per
    // window unit.
    struct Layout {
        WindowRect mShown;
        int32_t mPictureWidth = 0;
        int32_t mPictureHeight = 0;
        double mScaleX = 1.0;
        double mScaleY = 1.0;
    };
    bool GetLayout(WindowHandle window, Layout* layout) const;
    void UpdateScreenRect();

    bool mbOpen = false;
    bool mbOpenGlWindows = false;
    // Set while an SDL event is turned into record changes, so they are not sent back to SDL.
    bool mbApplyingEvent = false;
    std::map<WindowHandle, SDL_Window*> mSdlWindows;
    std::map<WindowHandle, WindowPoint> mPictureSizes;
    // Where the pointer rests, in its window's coordinates; kNoWindow while it is over none.
    WindowHandle mPointerWindow = kNoWindow;
    WindowPoint mPointer;
};
