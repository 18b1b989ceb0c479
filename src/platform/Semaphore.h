#pragma once

#include <condition_variable>
#include <mutex>

// A counting semaphore with a ceiling. Thread-safe.
class Semaphore {
public:
    static constexpr int kDefaultMaximum = 0xFFFF;

    explicit Semaphore(int initialCount = 0, int maximumCount = kDefaultMaximum);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Adds count and wakes as many waiters. Refused (false, nothing changes) when count is
    // not positive or the total would pass the maximum.
    bool Release(int count = 1);
    // Blocks until the count is positive, then takes one.
    void Acquire();
    // Takes one when the count is positive; never blocks.
    bool TryAcquire();

private:
    std::mutex mMutex;
    std::condition_variable mAvailable;
    int mCount;
    int mMaximum;
};
