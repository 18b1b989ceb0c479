#include "platform/Clock.h"
#include "platform/ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(ManualClock, AdvanceMovesEveryCounterAndWrapsTheMilliseconds) {
    ManualClock clock(1000);
    clock.SetMilliseconds(0xFFFFFFFEu);
    clock.Advance(5);
    EXPECT_EQ(clock.GetMilliseconds(), 3u);
    EXPECT_EQ(clock.GetCycleCount(), 5 * ManualClock::kCyclesPerMillisecond);
    EXPECT_EQ(clock.GetPerformanceCounter(), 5u);
    EXPECT_EQ(clock.GetCalendarTime(), 0);
    clock.Advance(995);
    EXPECT_EQ(clock.GetCalendarTime(), 1); // whole seconds only, once gathered
}

TEST(Clock, InstalledClockReplacesTheSystemClockUntilRemoved) {
    ManualClock manual;
    manual.SetMilliseconds(123);
    Clock& system = Clock::Get();
    Clock::Set(&manual);
    EXPECT_EQ(&Clock::Get(), &manual);
    EXPECT_EQ(Clock::Get().GetMilliseconds(), 123u);
    Clock::Set(nullptr);
    EXPECT_EQ(&Clock::Get(), &system);
}

TEST(Clock, SystemCountersNeverGoBackwards) {
    Clock& clock = Clock::Get();
    EXPECT_GT(clock.GetPerformanceFrequency(), 0u);
    uint64_t cycles = clock.GetCycleCount();
    uint64_t counter = clock.GetPerformanceCounter();
    uint32_t milliseconds = clock.GetMilliseconds();
    for (int i = 0; i < 1000; ++i) {
        uint64_t nextCycles = clock.GetCycleCount();
        uint64_t nextCounter = clock.GetPerformanceCounter();
        ASSERT_GE(nextCycles, cycles);
        ASSERT_GE(nextCounter, counter);
        cycles = nextCycles;
        counter = nextCounter;
    }
    // Unsigned difference, as the frame timer takes it.
    EXPECT_LT(clock.GetMilliseconds() - milliseconds, 60000u);
    EXPECT_GT(clock.GetCalendarTime(), 1262304000); // after 2010
}

TEST(Clock, ThreadProcessorTimeCountsWorkButNotSleep) {
    const uint64_t beforeSleep = Clock::GetThreadCpuNanoseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint64_t afterSleep = Clock::GetThreadCpuNanoseconds();
    EXPECT_LT(afterSleep - beforeSleep, 50000000u); // far less than the 100 ms slept

    // Work until the thread has been charged for some: it only ever grows.
    uint64_t now = afterSleep;
    volatile uint64_t sink = 0;
    while (now - afterSleep < 2000000u) {
        for (int i = 0; i < 10000; ++i)
            sink = sink + static_cast<uint64_t>(i);
        const uint64_t next = Clock::GetThreadCpuNanoseconds();
        ASSERT_GE(next, now);
        now = next;
    }
}

} // namespace
