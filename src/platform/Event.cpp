#include "platform/Event.h"

void Event::Set() {
    std::lock_guard<std::mutex> lock(mMutex);
    mbSignalled = true;
    mSignalled.notify_all();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(mMutex);
    mbSignalled = false;
}

void Event::Wait() {
    std::unique_lock<std::mutex> lock(mMutex);
    mSignalled.wait(lock, [this] { return mbSignalled; });
}

bool Event::IsSet() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mbSignalled;
}
