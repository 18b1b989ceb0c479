#pragma once

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>

// Another program racing the engine: a thread that exchanges two names in one folder (a real
// folder and a symbolic link that leads out of it, say) with renameat2's RENAME_EXCHANGE, again
// and again, until it is stopped or has made maxSwaps exchanges. Whatever the engine checked a
// moment before, the name then leads to either place. Stop (or the destructor) puts the names
// back as they were.
class LinkSwapper {
public:
    LinkSwapper(std::string first, std::string second, long maxSwaps)
        : mFirst(std::move(first)), mSecond(std::move(second)), mMaxSwaps(maxSwaps), mThread([this] { Run(); }) {}
    ~LinkSwapper() { Stop(); }
    LinkSwapper(const LinkSwapper&) = delete;
    LinkSwapper& operator=(const LinkSwapper&) = delete;

    // Stops the exchanges, puts the names back and answers how many were made.
    long Stop() {
        mbStop.store(true);
        if (mThread.joinable())
            mThread.join();
        if (mSwaps.load() % 2 != 0 && Exchange())
            mSwaps.fetch_sub(1);
        return mTotal;
    }
    bool IsDone() const { return mbDone.load(); }

private:
    bool Exchange() { return renameat2(AT_FDCWD, mFirst.c_str(), AT_FDCWD, mSecond.c_str(), RENAME_EXCHANGE) == 0; }

    void Run() {
        for (long attempt = 0; attempt < mMaxSwaps && !mbStop.load(); ++attempt) {
            if (Exchange()) {
                ++mSwaps;
                ++mTotal;
            }
            // A pause now and then keeps the flood of change notices from starving the engine.
            if (attempt % 64 == 63)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        mbDone.store(true);
    }

    std::string mFirst;
    std::string mSecond;
    long mMaxSwaps;
    std::atomic<long> mSwaps{0}; // exchanges not yet undone
    long mTotal = 0;             // written by the thread, read after the join
    std::atomic<bool> mbStop{false};
    std::atomic<bool> mbDone{false};
    std::thread mThread;
};
