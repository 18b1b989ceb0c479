#pragma once

#include <condition_variable>
#include <mutex>

// A manual-reset event: once set it stays signalled, releasing every waiter, until Reset.
// All operations are thread-safe. Set wakes the waiters while holding the event's lock, so a
// waiter that returns may destroy the event at once.
class Event {
public:
    explicit Event(bool signalled = false) : mbSignalled(signalled) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Blocks until the event is signalled.
    void Wait();
    // Whether the event is signalled now; never blocks.
    bool IsSet();

private:
    std::mutex mMutex;
    std::condition_variable mSignalled;
    bool mbSignalled;
};
