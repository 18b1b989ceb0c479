#pragma once

#include "core/memory/ThreadMemory.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A worker thread: an entry function and its argument, started on demand. Thread-safe except
// that one thread owns the object and calls Start and the destructor.
class Thread {
public:
    using EntryFunction = int (*)(void* argument);

    // Waits without a time-out.
    static constexpr uint32_t kInfinite = 0xFFFFFFFF;

    // Takes the next index; the thread is not started.
    Thread(EntryFunction entry, void* argument);
    // Waits for a started thread's entry to return, so nothing outlives the object it runs on.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when the thread was started before (even if it has ended) or cannot be created.
    bool Start();
    // 1 when the thread was never started, has ended, or ends within the time; 0 on time-out.
    int Wait(uint32_t milliseconds);
    // Waits for every started, running worker within one shared time limit: 1 when they all end
    // in time (or none is running), 0 on time-out.
    static int WaitForAll(const std::vector<std::unique_ptr<Thread>>& workers, uint32_t milliseconds);
    static void Sleep(uint32_t milliseconds);

    // From a process-wide counter that starts at 2 and wraps modulo 32; only a label.
    int32_t GetIndex() const { return mIndex; }
    bool IsStarted() const { return mThread.joinable(); }
    // True from a successful start until the entry returns.
    bool IsRunning();
    // The entry's result once it has returned; 0 before.
    int GetExitCode();

private:
    void EntryPoint();

    std::thread mThread;
    int32_t mIndex;
    EntryFunction mEntry;
    void* mpArgument;
    // Kept with the thread for the thread's own use; nothing in the engine uses it yet.
    ThreadMemory mMemory;
    std::mutex mMutex;
    std::condition_variable mEnded;
    bool mbRunning = false;
    int mExitCode = 0;
};
