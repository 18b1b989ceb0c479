#pragma once

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// While it lives, and after a grace period, opens the writing end of each named pipe now and
// then: an open of a reading end that blocks (the fault a test looks for) then returns, and
// the test fails on its assertions instead of hanging. Opens nothing when no reader waits.
class PipeWatchdog {
public:
    explicit PipeWatchdog(std::vector<std::string> pipes,
                          std::chrono::milliseconds grace = std::chrono::milliseconds(2000))
        : mPipes(std::move(pipes)), mThread([this, grace] { Run(grace); }) {}
    ~PipeWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mbStop = true;
        }
        mWake.notify_all();
        mThread.join();
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    // Whether a reader was found waiting and let go.
    bool Released() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mbReleased;
    }

private:
    void Run(std::chrono::milliseconds grace) {
        std::unique_lock<std::mutex> lock(mMutex);
        if (mWake.wait_for(lock, grace, [this] { return mbStop; }))
            return;
        while (!mWake.wait_for(lock, std::chrono::milliseconds(50), [this] { return mbStop; })) {
            for (const std::string& pipe : mPipes) {
                // Without a reader this fails at once (ENXIO).
                const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    close(fd);
                    mbReleased = true;
                }
            }
        }
    }

    std::vector<std::string> mPipes;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mbStop = false;
    bool mbReleased = false;
    std::thread mThread;
};
