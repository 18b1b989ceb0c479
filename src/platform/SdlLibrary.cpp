#include "platform/SdlLibrary.h"

#include "platform/DebugOutput.h"
#include "platform/PlatformDrivers.h"
#include "platform/SharedLibrary.h"

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>

namespace {

constexpr const char kSdlLibraryName[] = "libSDL2-2.0.so.0";

struct SdlLoadState {
    SdlLibrary mLibrary;
    bool mbTried = false;
    bool mbLoaded = false;
    std::string mError;
    std::mutex mMutex; // windows open on the main thread, audio devices from the sound system's
};

SdlLoadState& SdlState() {
    static SdlLoadState sState;
    return sState;
}

void SdlLogLine(void* /*user*/, int /*category*/, SDL_LogPriority /*priority*/, const char* message) {
    if (PlatformDrivers::IsLogVerbose() && message != nullptr)
        DebugOutput::Printf("SDL: %s\n", message);
}

// ALSA's error handler is variadic and printf-like; its default writes "ALSA lib ..." to
// standard error for every device SDL probes.
void AlsaErrorLine(const char* file, int line, const char* function, int error, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void AlsaErrorLine(const char* file, int line, const char* function, int error, const char* format, ...) {
    if (!PlatformDrivers::IsLogVerbose() || format == nullptr)
        return;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (error != 0)
        DebugOutput::Printf("ALSA: %s:%d (%s): %s (error %d)\n", file != nullptr ? file : "?", line,
                            function != nullptr ? function : "?", text, error);
    else
        DebugOutput::Printf("ALSA: %s:%d (%s): %s\n", file != nullptr ? file : "?", line,
                            function != nullptr ? function : "?", text);
}

// The sound library SDL opens on its own is the same instance as this one, so its handler
// applies to SDL's probes too. Without ALSA there is nothing to quiet.
void QuietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr)
        return;
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler != nullptr)
        setHandler(&AlsaErrorLine);
    // Kept open: the handler must outlive every ALSA call SDL makes.
}

} // namespace

const SdlLibrary* SdlLibrary::Load(std::string* error) {
    SdlLoadState& state = SdlState();
    const std::lock_guard<std::mutex> lock(state.mMutex);
    if (!state.mbTried) {
        state.mbTried = true;
        // Kept for the life of the process: SDL cannot be unloaded under its own threads.
        if (void* library = OpenSharedLibrary(kSdlLibraryName, state.mError)) {
            bool found = true;
#define QF_SDL_FIND(name)                                                                                              \
    found = FindSharedLibraryEntry(library, kSdlLibraryName, "SDL_" #name, state.mLibrary.name, state.mError) && found;
            QF_SDL_FUNCTIONS(QF_SDL_FIND)
#undef QF_SDL_FIND
            state.mbLoaded = found;
            if (found) {
                state.mLibrary.LogSetOutputFunction(&SdlLogLine, nullptr);
                QuietAlsa();
            }
        }
    }
    if (!state.mbLoaded && error != nullptr)
        *error = state.mError;
    return state.mbLoaded ? &state.mLibrary : nullptr;
}

const SdlLibrary* SdlLibrary::Loaded() {
    SdlLoadState& state = SdlState();
    const std::lock_guard<std::mutex> lock(state.mMutex);
    return state.mbLoaded ? &state.mLibrary : nullptr;
}
