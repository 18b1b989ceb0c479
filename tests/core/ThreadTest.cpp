#include "core/Thread.h"

#include "platform/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

struct Gate {
    Event mOpen;
    std::atomic<int> mRuns{0};
};

// Counts the run, then blocks until the gate opens.
int WaitAtGate(void* argument) {
    Gate& gate = *static_cast<Gate*>(argument);
    ++gate.mRuns;
    gate.mOpen.Wait();
    return 42;
}

TEST(Thread, RunsTheEntryWithItsArgumentAndKeepsItsResult) {
    Gate gate;
    gate.mOpen.Set();
    Thread thread(&WaitAtGate, &gate);
    ASSERT_TRUE(thread.Start());
    EXPECT_EQ(thread.Wait(Thread::kInfinite), 1);
    EXPECT_EQ(gate.mRuns.load(), 1);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetExitCode(), 42);
}

TEST(Thread, StartsOnlyOnce) {
    Gate gate;
    gate.mOpen.Set();
    Thread thread(&WaitAtGate, &gate);
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.Start());
    thread.Wait(Thread::kInfinite);
    EXPECT_FALSE(thread.Start()); // also after it has ended
    EXPECT_EQ(gate.mRuns.load(), 1);
}

TEST(Thread, WaitTimesOutWhileRunningAndSucceedsOnceEnded) {
    Gate gate;
    Thread thread(&WaitAtGate, &gate);
    EXPECT_EQ(thread.Wait(0), 1); // not started: nothing to wait for
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(thread.Wait(0), 0);
    EXPECT_EQ(thread.Wait(1), 0);
    gate.mOpen.Set();
    EXPECT_EQ(thread.Wait(Thread::kInfinite), 1);
    EXPECT_EQ(thread.Wait(0), 1);
}

TEST(Thread, WaitForAllSkipsUnstartedWorkersAndTimesOutOnARunningOne) {
    Gate gate;
    std::vector<std::unique_ptr<Thread>> workers;
    for (int i = 0; i < 3; ++i)
        workers.push_back(std::make_unique<Thread>(&WaitAtGate, &gate));
    EXPECT_EQ(Thread::WaitForAll(workers, 0), 1); // none started
    ASSERT_TRUE(workers[0]->Start());
    ASSERT_TRUE(workers[2]->Start());
    EXPECT_EQ(Thread::WaitForAll(workers, 0), 0);
    EXPECT_EQ(Thread::WaitForAll(workers, 2), 0);
    gate.mOpen.Set();
    EXPECT_EQ(Thread::WaitForAll(workers, Thread::kInfinite), 1);
    EXPECT_EQ(gate.mRuns.load(), 2);
}

TEST(Thread, DestroyingAStartedThreadWaitsForItsEntry) {
    Gate gate;
    auto thread = std::make_unique<Thread>(&WaitAtGate, &gate);
    ASSERT_TRUE(thread->Start());
    std::thread opener([&gate] { gate.mOpen.Set(); });
    thread.reset(); // returns only after the entry has returned, so the object is not used late
    EXPECT_EQ(gate.mRuns.load(), 1);
    opener.join();
}

TEST(Thread, IndicesAdvanceByOneModulo32) {
    std::vector<std::unique_ptr<Thread>> threads;
    for (int i = 0; i < 34; ++i)
        threads.push_back(std::make_unique<Thread>(&WaitAtGate, nullptr));
    int first = threads[0]->GetIndex();
    for (int i = 0; i < 34; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(threads[static_cast<size_t>(i)]->GetIndex(), (first + i) % 32);
    }
}

} // namespace
