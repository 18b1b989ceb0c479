#include "platform/Semaphore.h"

Semaphore::Semaphore(int initialCount, int maximumCount)
    : mCount(initialCount < 0 ? 0 : initialCount), mMaximum(maximumCount) {}

bool Semaphore::Release(int count) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (count <= 0 || count > mMaximum - mCount)
        return false;
    mCount += count;
    if (count == 1)
        mAvailable.notify_one();
    else
        mAvailable.notify_all();
    return true;
}

void Semaphore::Acquire() {
    std::unique_lock<std::mutex> lock(mMutex);
    mAvailable.wait(lock, [this] { return mCount > 0; });
    --mCount;
}

bool Semaphore::TryAcquire() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mCount <= 0)
        return false;
    --mCount;
    return true;
}
