#include "platform/Event.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Event, StaysSignalledUntilReset) {
    Event event;
    EXPECT_FALSE(event.IsSet());
    event.Set();
    EXPECT_TRUE(event.IsSet());
    event.Wait(); // returns at once, and keeps the event set
    EXPECT_TRUE(event.IsSet());
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    Event initiallySet(true);
    EXPECT_TRUE(initiallySet.IsSet());
}

TEST(Event, SetReleasesEveryWaiter) {
    Event event;
    std::thread first([&] { event.Wait(); });
    std::thread second([&] { event.Wait(); });
    event.Set();
    first.join();
    second.join();
    EXPECT_TRUE(event.IsSet());
}

} // namespace
