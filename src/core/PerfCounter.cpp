#include "core/PerfCounter.h"

#include "core/Console.h"
#include "platform/Clock.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace {
// Grows by four per nesting level while reports print.
int gReportIndent = 0;
// The counters whose reports are printing, outermost first.
std::vector<const PerfCounter*> gReporting;
} // namespace

LinkedList<PerfCounter>& PerfCounter::GetAllCounters() {
    static LinkedList<PerfCounter> counters;
    return counters;
}

PerfCounter::PerfCounter(const char* name) : mName(name != nullptr ? name : "") {
    GetAllCounters().AddTail(this);
}

PerfCounter::~PerfCounter() {
    GetAllCounters().Remove(this);
}

PerfCounter::ChildCallInfo& PerfCounter::GetChildCallInfo(PerfCounter* child) {
    auto found = mChildCalls.find(child);
    if (found != mChildCalls.end())
        return found->second;
    ChildCallInfo info;
    info.mStartCycles = Clock::Get().GetCycleCount();
    return mChildCalls.emplace(child, info).first->second;
}

void PerfCounter::AddChildCall(PerfCounter* child, float seconds) {
    ChildCallInfo& info = GetChildCallInfo(child);
    ++info.mCallCount;
    info.mTotalSeconds += seconds;
}

void PerfCounter::PrintReport(float totalSeconds) const {
    gReporting.push_back(this);
    gReportIndent += 4;
    float childSeconds = 0.0f;
    for (const auto& [child, info] : mChildCalls) {
        // The console's own stream formatting: default float form, C locale.
        std::ostringstream line;
        line.imbue(std::locale::classic());
        line << std::string(static_cast<size_t>(gReportIndent), ' ') << child->mName << " : " << info.mTotalSeconds
             << " (" << info.mCallCount << ")\n";
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "%s", line.str().c_str());
        // A counter that calls itself, directly or through others, is listed but not expanded
        // again: that would never end.
        if (std::find(gReporting.begin(), gReporting.end(), child) == gReporting.end())
            child->PrintReport(info.mTotalSeconds);
        childSeconds += info.mTotalSeconds;
    }
    if (!mChildCalls.empty() && totalSeconds > 0.0001f) {
        std::ostringstream line;
        line.imbue(std::locale::classic());
        line << std::string(static_cast<size_t>(gReportIndent), ' ') << "Other: " << (totalSeconds - childSeconds)
             << "\n";
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "%s", line.str().c_str());
    }
    gReportIndent -= 4;
    gReporting.pop_back();
}
