#pragma once

#include <SDL.h>

#include <string>

// SDL2, loaded when the first window system, audio device or game-controller source opens instead of when the process
// starts: a run without a window never maps it, nor the many libraries it pulls in (audio servers, X11, Wayland,
// codecs), whose loading was a large part of a headless start. The entry points are SDL's own, called through this
// table.
#define QF_SDL_FUNCTIONS(X)                                                                                            \
    X(CloseAudioDevice)                                                                                                \
    X(CreateRenderer)                                                                                                  \
    X(CreateTexture)                                                                                                   \
    X(CreateWindow)                                                                                                    \
    X(DestroyRenderer)                                                                                                 \
    X(DestroyTexture)                                                                                                  \
    X(DestroyWindow)                                                                                                   \
    X(GameControllerClose)                                                                                             \
    X(GameControllerGetAttached)                                                                                       \
    X(GameControllerGetAxis)                                                                                           \
    X(GameControllerGetButton)                                                                                         \
    X(GameControllerGetJoystick)                                                                                       \
    X(GameControllerOpen)                                                                                              \
    X(GameControllerUpdate)                                                                                            \
    X(GetCurrentAudioDriver)                                                                                           \
    X(GetCurrentVideoDriver)                                                                                           \
    X(GetDesktopDisplayMode)                                                                                           \
    X(GetDisplayBounds)                                                                                                \
    X(GetDisplayMode)                                                                                                  \
    X(GetError)                                                                                                        \
    X(GetGlobalMouseState)                                                                                             \
    X(GetKeyboardFocus)                                                                                                \
    X(GetMouseFocus)                                                                                                   \
    X(GetNumDisplayModes)                                                                                              \
    X(GetNumVideoDisplays)                                                                                             \
    X(GetRendererOutputSize)                                                                                           \
    X(GetWindowDisplayIndex)                                                                                           \
    X(GetWindowFlags)                                                                                                  \
    X(GetWindowID)                                                                                                     \
    X(GetWindowPosition)                                                                                               \
    X(GetWindowSize)                                                                                                   \
    X(GetWindowTitle)                                                                                                  \
    X(GL_CreateContext)                                                                                                \
    X(GL_DeleteContext)                                                                                                \
    X(GL_GetDrawableSize)                                                                                              \
    X(GL_MakeCurrent)                                                                                                  \
    X(GL_SetAttribute)                                                                                                 \
    X(GL_SetSwapInterval)                                                                                              \
    X(GL_SwapWindow)                                                                                                   \
    X(HideWindow)                                                                                                      \
    X(InitSubSystem)                                                                                                   \
    X(IsGameController)                                                                                                \
    X(JoystickClose)                                                                                                   \
    X(JoystickGetAttached)                                                                                             \
    X(JoystickGetAxis)                                                                                                 \
    X(JoystickGetButton)                                                                                               \
    X(JoystickGetHat)                                                                                                  \
    X(JoystickNameForIndex)                                                                                            \
    X(JoystickNumAxes)                                                                                                 \
    X(JoystickNumButtons)                                                                                              \
    X(JoystickNumHats)                                                                                                 \
    X(JoystickOpen)                                                                                                    \
    X(JoystickUpdate)                                                                                                  \
    X(LogSetOutputFunction)                                                                                            \
    X(NumJoysticks)                                                                                                    \
    X(OpenAudioDevice)                                                                                                 \
    X(PauseAudioDevice)                                                                                                \
    X(PollEvent)                                                                                                       \
    X(QuitSubSystem)                                                                                                   \
    X(RenderClear)                                                                                                     \
    X(RenderCopy)                                                                                                      \
    X(RenderPresent)                                                                                                   \
    X(SetHintWithPriority)                                                                                             \
    X(SetRenderDrawColor)                                                                                              \
    X(SetWindowFullscreen)                                                                                             \
    X(SetWindowPosition)                                                                                               \
    X(SetWindowSize)                                                                                                   \
    X(SetWindowTitle)                                                                                                  \
    X(ShowCursor)                                                                                                      \
    X(ShowWindow)                                                                                                      \
    X(UpdateTexture)                                                                                                   \
    X(WarpMouseInWindow)

struct SdlLibrary {
#define QF_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    QF_SDL_FUNCTIONS(QF_SDL_MEMBER)
#undef QF_SDL_MEMBER

    // Loads the library once (the first call; later calls answer what it gave). Null, with the
    // reason in error when given, when it or one of its entry points cannot be found. Safe
    // from any thread.
    static const SdlLibrary* Load(std::string* error);
    // The loaded library; null before a Load that succeeded.
    static const SdlLibrary* Loaded();
};

// Only for code that runs once a window exists, which needs the library loaded.
inline const SdlLibrary& Sdl() {
    return *SdlLibrary::Loaded();
}
