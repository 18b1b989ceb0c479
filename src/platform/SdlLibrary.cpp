#include "platform/SdlLibrary.h"

#include "platform/SharedLibrary.h"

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
