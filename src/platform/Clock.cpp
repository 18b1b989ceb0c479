#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace {

// Cycles and performance ticks are both nanoseconds of the steady clock, so calibrating one
// against the other gives exactly 1e-9 seconds per cycle.
class SystemClock final : public Clock {
public:
    uint32_t GetMilliseconds() override { return static_cast<uint32_t>(Nanoseconds() / 1000000u); }
    uint64_t GetCycleCount() override { return Nanoseconds(); }
    uint64_t GetPerformanceCounter() override { return Nanoseconds(); }
    uint64_t GetPerformanceFrequency() override { return 1000000000u; }
    int64_t GetCalendarTime() override {
        using namespace std::chrono;
        return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    }

private:
    static uint64_t Nanoseconds() {
        using namespace std::chrono;
        return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
    }
};

std::atomic<Clock*> gpInstalledClock{nullptr};

Clock& GetSystemClock() {
    static SystemClock clock;
    return clock;
}

} // namespace

Clock& Clock::Get() {
    Clock* installed = gpInstalledClock.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : GetSystemClock();
}

void Clock::Set(Clock* clock) {
    gpInstalledClock.store(clock, std::memory_order_release);
}

uint64_t Clock::GetThreadCpuNanoseconds() {
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}
