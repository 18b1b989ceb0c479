#include "media/FfmpegLibrary.h"

#include "platform/SharedLibrary.h"

#include <atomic>
#include <mutex>

namespace {

#define QF_FFMPEG_TEXT(x) #x
#define QF_FFMPEG_SONAME(stem, major) "lib" stem ".so." QF_FFMPEG_TEXT(major)
// The libraries the headers were built against, by their major versions.
constexpr const char* kLibraryNames[] = {
    QF_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), QF_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    QF_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), QF_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR)};
enum FfmpegPart { eFfmpegUtil, eFfmpegCodec, eFfmpegFormat, eFfmpegScale, kFfmpegPartCount };

struct FfmpegLoadState {
    FfmpegLibrary mLibrary;
    bool mbTried = false;
    bool mbLoaded = false;
    std::string mError;
    std::mutex mMutex; // movies open on the main thread, their sound is decoded by the sound system's
    // Read on every call into the libraries: no lock once they are loaded.
    std::atomic<const FfmpegLibrary*> mpLoaded{nullptr};
};

FfmpegLoadState& FfmpegState() {
    static FfmpegLoadState sState;
    return sState;
}

} // namespace

const FfmpegLibrary* FfmpegLibrary::Load(std::string* error) {
    FfmpegLoadState& state = FfmpegState();
    const std::lock_guard<std::mutex> lock(state.mMutex);
    if (!state.mbTried) {
        state.mbTried = true;
        // Kept for the life of the process: codecs may keep threads of their own.
        void* libraries[kFfmpegPartCount] = {};
        bool found = true;
        for (int i = 0; i < kFfmpegPartCount && found; ++i) {
            libraries[i] = OpenSharedLibrary(kLibraryNames[i], state.mError);
            found = libraries[i] != nullptr;
        }
        if (found) {
#define QF_FFMPEG_FIND(library, name)                                                                                  \
    found = FindSharedLibraryEntry(libraries[eFfmpeg##library], kLibraryNames[eFfmpeg##library], #name,                \
                                   state.mLibrary.name, state.mError) &&                                               \
            found;
            QF_FFMPEG_FUNCTIONS(QF_FFMPEG_FIND)
#undef QF_FFMPEG_FIND
        }
        state.mbLoaded = found;
        if (found)
            state.mpLoaded.store(&state.mLibrary, std::memory_order_release);
    }
    if (!state.mbLoaded && error != nullptr)
        *error = state.mError;
    return state.mbLoaded ? &state.mLibrary : nullptr;
}

const FfmpegLibrary* FfmpegLibrary::Loaded() {
    return FfmpegState().mpLoaded.load(std::memory_order_acquire);
}
