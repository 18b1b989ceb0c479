#include "platform/Semaphore.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Semaphore, CountsReleasesAndAcquisitions) {
    Semaphore semaphore(1);
    EXPECT_TRUE(semaphore.TryAcquire());
    EXPECT_FALSE(semaphore.TryAcquire());
    EXPECT_TRUE(semaphore.Release(2));
    semaphore.Acquire();
    EXPECT_TRUE(semaphore.TryAcquire());
    EXPECT_FALSE(semaphore.TryAcquire());
}

TEST(Semaphore, RefusesReleasesPastTheMaximum) {
    Semaphore semaphore(0, 3);
    EXPECT_TRUE(semaphore.Release(3));
    EXPECT_FALSE(semaphore.Release(1));
    EXPECT_FALSE(semaphore.Release(0));
    EXPECT_FALSE(semaphore.Release(-1));
    int taken = 0;
    while (semaphore.TryAcquire())
        ++taken;
    EXPECT_EQ(taken, 3);
    Semaphore defaults;
    EXPECT_TRUE(defaults.Release(0xFFFF));
    EXPECT_FALSE(defaults.Release(1));
}

TEST(Semaphore, AcquireWaitsForARelease) {
    Semaphore semaphore;
    std::thread waiter([&] { semaphore.Acquire(); });
    EXPECT_TRUE(semaphore.Release(1));
    waiter.join();
    EXPECT_FALSE(semaphore.TryAcquire());
}

} // namespace
