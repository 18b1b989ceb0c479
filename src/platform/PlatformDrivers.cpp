#include "platform/PlatformDrivers.h"

#include <atomic>
#include <mutex>

namespace {

struct Drivers {
    std::mutex mMutex;
    std::string mVideo;
    std::string mRenderer;
    std::string mAudio;
};

Drivers& State() {
    static Drivers sDrivers;
    return sDrivers;
}

void Set(std::string Drivers::*field, const std::string& name) {
    Drivers& state = State();
    const std::lock_guard<std::mutex> lock(state.mMutex);
    state.*field = name;
}

// Not in Drivers: the libraries' log callbacks may ask after that object is destroyed at exit,
// and a trivial global outlives every caller.
constinit std::atomic<bool> sbLogVerbose{false};

const char* OrNone(const std::string& name) {
    return name.empty() ? "none" : name.c_str();
}

} // namespace

namespace PlatformDrivers {

void SetVideo(const std::string& name) {
    Set(&Drivers::mVideo, name);
}

void SetRenderer(const std::string& name) {
    Set(&Drivers::mRenderer, name);
}

void SetAudio(const std::string& name) {
    Set(&Drivers::mAudio, name);
}

std::string Describe() {
    Drivers& state = State();
    const std::lock_guard<std::mutex> lock(state.mMutex);
    return std::string("video ") + OrNone(state.mVideo) + ", renderer " + OrNone(state.mRenderer) + ", audio " +
           OrNone(state.mAudio);
}

} // namespace PlatformDrivers

namespace PlatformDrivers {

void SetLogVerbose(bool verbose) {
    sbLogVerbose.store(verbose, std::memory_order_relaxed);
}

bool IsLogVerbose() {
    return sbLogVerbose.load(std::memory_order_relaxed);
}

} // namespace PlatformDrivers
