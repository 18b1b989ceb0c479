#include "core/Thread.h"

#include "platform/Sleep.h"

#include <atomic>
#include <chrono>
#include <system_error>

namespace {
std::atomic<uint32_t> gNextThreadIndex{2};
}

Thread::Thread(EntryFunction entry, void* argument)
    : mIndex(static_cast<int32_t>(gNextThreadIndex.fetch_add(1) % 32)), mEntry(entry), mpArgument(argument) {}

Thread::~Thread() {
    if (mThread.joinable())
        mThread.join();
}

bool Thread::Start() {
    if (mThread.joinable())
        return false;
    // Running is set before the thread exists: a thread that ends at once must not be left
    // marked as running.
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mbRunning = true;
    }
    try {
        mThread = std::thread(&Thread::EntryPoint, this);
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(mMutex);
        mbRunning = false;
        return false;
    }
    return true;
}

void Thread::EntryPoint() {
    // Per-thread slots (TlsPtr) start empty on a new thread by themselves; nothing to clear.
    int result = mEntry(mpArgument);
    std::lock_guard<std::mutex> lock(mMutex);
    mExitCode = result;
    mbRunning = false;
    mEnded.notify_all();
}

int Thread::Wait(uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(mMutex);
    if (milliseconds == kInfinite) {
        mEnded.wait(lock, [this] { return !mbRunning; });
        return 1;
    }
    return mEnded.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !mbRunning; }) ? 1 : 0;
}

int Thread::WaitForAll(const std::vector<std::unique_ptr<Thread>>& workers, uint32_t milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (const std::unique_ptr<Thread>& worker : workers) {
        if (worker == nullptr || !worker->IsStarted())
            continue;
        std::unique_lock<std::mutex> lock(worker->mMutex);
        auto ended = [&worker] { return !worker->mbRunning; };
        if (milliseconds == kInfinite)
            worker->mEnded.wait(lock, ended);
        else if (!worker->mEnded.wait_until(lock, deadline, ended))
            return 0;
    }
    return 1;
}

void Thread::Sleep(uint32_t milliseconds) {
    SleepMilliseconds(milliseconds);
}

bool Thread::IsRunning() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mbRunning;
}

int Thread::GetExitCode() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mExitCode;
}
