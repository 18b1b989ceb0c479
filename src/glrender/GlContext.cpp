#include "glrender/GlContext.h"

#include "platform/SdlLibrary.h"
#include "platform/SdlWindowSystem.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace {

class SurfacelessContext final : public GlContext {
public:
    // The display stays initialised for the process: terminating it unloads the driver, and
    // the next context would load it again.
    ~SurfacelessContext() override {
        if (mDisplay == EGL_NO_DISPLAY)
            return;
        eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (mContext != EGL_NO_CONTEXT)
            eglDestroyContext(mDisplay, mContext);
    }

    bool Open(std::string* error) {
        if (!epoxy_has_egl()) {
            *error = "no EGL library";
            return false;
        }
        const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (extensions == nullptr || !epoxy_extension_in_string(extensions, "EGL_MESA_platform_surfaceless") ||
            !epoxy_extension_in_string(extensions, "EGL_EXT_platform_base")) {
            *error = "EGL offers no surfaceless platform";
            return false;
        }
        mDisplay = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0;
        EGLint minor = 0;
        if (mDisplay == EGL_NO_DISPLAY || !eglInitialize(mDisplay, &major, &minor)) {
            mDisplay = EGL_NO_DISPLAY;
            *error = "the surfaceless EGL display does not start";
            return false;
        }
        if (!eglBindAPI(EGL_OPENGL_API)) {
            *error = "EGL has no desktop OpenGL";
            return false;
        }
        const EGLint attributes[] = {
            EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        mContext = eglCreateContext(mDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (mContext == EGL_NO_CONTEXT) {
            *error = "no OpenGL 3.3 core context";
            return false;
        }
        if (!MakeCurrent()) {
            *error = "the context cannot be made current";
            return false;
        }
        return true;
    }

    bool MakeCurrent() override {
        return eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mContext) == EGL_TRUE;
    }

private:
    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLContext mContext = EGL_NO_CONTEXT;
};

class WindowContext final : public GlContext {
public:
    WindowContext(SdlWindowSystem& windows, std::uint32_t handle, SDL_Window* window)
        : mWindows(windows), mHandle(handle), mpWindow(window) {}
    ~WindowContext() override {
        if (mContext != nullptr)
            Sdl().GL_DeleteContext(mContext);
    }

    bool Open(std::string* error) {
        Sdl().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        Sdl().GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        Sdl().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        Sdl().GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        mContext = Sdl().GL_CreateContext(mpWindow);
        if (mContext == nullptr) {
            *error = Sdl().GetError();
            return false;
        }
        // Presents wait for the display's refresh where the driver allows it.
        Sdl().GL_SetSwapInterval(1);
        return true;
    }

    bool MakeCurrent() override { return IsAlive() && Sdl().GL_MakeCurrent(mpWindow, mContext) == 0; }
    bool IsAlive() const override { return mWindows.GetSdlWindow(mHandle) == mpWindow; }
    bool HasWindow() const override { return true; }
    void GetDrawableSize(std::int32_t* width, std::int32_t* height) override {
        int w = 0;
        int h = 0;
        Sdl().GL_GetDrawableSize(mpWindow, &w, &h);
        *width = w;
        *height = h;
    }
    void Swap() override { Sdl().GL_SwapWindow(mpWindow); }

private:
    SdlWindowSystem& mWindows;
    std::uint32_t mHandle;
    SDL_Window* mpWindow;
    SDL_GLContext mContext = nullptr;
};

} // namespace

std::unique_ptr<GlContext> GlContext::CreateSurfaceless(std::string* error) {
    auto context = std::make_unique<SurfacelessContext>();
    std::string reason;
    if (!context->Open(&reason)) {
        if (error != nullptr)
            *error = reason;
        return nullptr;
    }
    return context;
}

std::unique_ptr<GlContext> GlContext::CreateForWindow(SdlWindowSystem& windows, std::uint32_t window,
                                                      std::string* error) {
    std::string reason = "no window";
    SDL_Window* sdl = SdlLibrary::Loaded() != nullptr ? windows.GetSdlWindow(window) : nullptr;
    if (sdl != nullptr) {
        auto context = std::make_unique<WindowContext>(windows, window, sdl);
        if (context->Open(&reason))
            return context;
    }
    if (error != nullptr)
        *error = reason;
    return nullptr;
}
