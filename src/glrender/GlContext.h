#pragma once

#include <cstdint>
#include <memory>
#include <string>

class SdlWindowSystem;

// Where the OpenGL 3.3 core context of the GL render backend comes from: EGL without any
// surface (Mesa's surfaceless platform; tests and off-screen runs) or SDL2 on a window. The
// backend draws into a framebuffer of its own either way; a window context also shows it.
// Main thread only: the context is current on the thread that made it.
class GlContext {
public:
    virtual ~GlContext() = default;
    virtual bool MakeCurrent() = 0;
    // False once the window the context draws on is gone (its context is no longer current and
    // no GL call may be made).
    virtual bool IsAlive() const { return true; }
    // Whether presents can show the picture (a window); off-screen contexts have nothing to show.
    virtual bool HasWindow() const { return false; }
    // The window's drawable size in pixels; 0 x 0 off-screen.
    virtual void GetDrawableSize(std::int32_t* width, std::int32_t* height) {
        *width = 0;
        *height = 0;
    }
    // Shows what the default framebuffer holds.
    virtual void Swap() {}

    // An EGL context without surfaces; null, with the reason in *error, when EGL, the
    // surfaceless platform or a 3.3 core context cannot be had.
    static std::unique_ptr<GlContext> CreateSurfaceless(std::string* error);
    // A context on the window system's window (made with SetOpenGlWindows on); null, with the
    // reason, when SDL cannot make one.
    static std::unique_ptr<GlContext> CreateForWindow(SdlWindowSystem& windows, std::uint32_t window,
                                                      std::string* error);
};
