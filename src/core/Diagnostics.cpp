#include "core/Diagnostics.h"

#include "core/Console.h"
#include "core/CoreHooks.h"
#include "core/CycleTimer.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"

#include <cstdarg>
#include <cstdio>
#include <locale>
#include <sstream>

namespace {

struct ScriptGCStats {
    int32_t mCallCount = 0;
    uint64_t mLastReportCycles = Clock::Get().GetCycleCount();
    int32_t mTotalObjects = 0;
    float mTotalSeconds = 0.0f;
    float mAverageObjects = 0.0f;
    float mAverageSeconds = 0.0f;
};

ScriptGCStats& GetScriptGCStats() {
    static ScriptGCStats stats;
    return stats;
}

// Stamps the previous report at process start rather than at the first report.
const bool gbStatsStamped = [] {
    GetScriptGCStats();
    return true;
}();

} // namespace

void LogScriptGCStats(int32_t objectsFreed) {
    (void)gbStatsStamped;
    ScriptGCStats& stats = GetScriptGCStats();
    ++stats.mCallCount;
    float seconds = static_cast<float>(CycleTimer::SecondsSince(stats.mLastReportCycles));
    stats.mLastReportCycles = Clock::Get().GetCycleCount();

    // Wrapping addition: a long session's total must not overflow into undefined behaviour.
    stats.mTotalObjects =
        static_cast<int32_t>(static_cast<uint32_t>(stats.mTotalObjects) + static_cast<uint32_t>(objectsFreed));
    stats.mTotalSeconds += seconds;
    stats.mAverageObjects = static_cast<float>(stats.mTotalObjects) / static_cast<float>(stats.mCallCount);
    stats.mAverageSeconds = stats.mTotalSeconds / static_cast<float>(stats.mCallCount);

    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << "Script GC: num objs freed: " << objectsFreed << " (avg: " << stats.mAverageObjects
         << "), time since last: " << seconds << " (avg: " << stats.mAverageSeconds << ")\n";
    ConsoleLog(0, nullptr, "%s", line.str().c_str());
}

void ResetScriptGCStats() {
    ScriptGCStats& stats = GetScriptGCStats();
    stats.mCallCount = 0;
    stats.mTotalObjects = 0;
    stats.mTotalSeconds = 0.0f;
    stats.mAverageObjects = 0.0f;
    stats.mAverageSeconds = 0.0f;
}

int ReportAssert(int value1, int value2, const char* format, ...) {
    char message[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    const char* title = "Enountered Assert";
    int (*reporter)(const char*, int, int, const char*) = GetCoreHooks().mpReportAssert;
    if (reporter != nullptr)
        return reporter(title, value1, value2, message);
    DebugOutput::Printf("%s: %s\n", title, message);
    return 0;
}

void ProfileMarker(const char* /*label*/) {}
