#pragma once

#include "core/LinkedList.h"
#include "core/String.h"

#include <cstdint>
#include <map>

// A named performance counter with the calls it made into other counters. Every counter is in
// a process-wide list from construction to destruction. Main thread only.
class PerfCounter : public ListNode<PerfCounter> {
public:
    struct ChildCallInfo {
        uint64_t mStartCycles = 0;
        int32_t mCallCount = 0;
        float mTotalSeconds = 0.0f;
    };

    explicit PerfCounter(const char* name);
    ~PerfCounter();
    PerfCounter(const PerfCounter&) = delete;
    PerfCounter& operator=(const PerfCounter&) = delete;

    const String& GetName() const { return mName; }

    // The record of calls into child, created (stamped with the cycle counter) on first use.
    ChildCallInfo& GetChildCallInfo(PerfCounter* child);
    // Counts one call into child that took the given seconds.
    void AddChildCall(PerfCounter* child, float seconds);

    // Writes one console line per child (indented four spaces per nesting level: name, " : ",
    // seconds, " (", calls, ")"), each followed by the child's own report, then the time not
    // spent in children as "Other: " when there are children and totalSeconds is above 0.0001.
    // A child already being reported further up (a recursive call) is listed, not expanded.
    void PrintReport(float totalSeconds) const;

    static LinkedList<PerfCounter>& GetAllCounters();

private:
    String mName;
    // Ordered by the callee's address, as the report lists them.
    std::map<PerfCounter*, ChildCallInfo> mChildCalls;
};
