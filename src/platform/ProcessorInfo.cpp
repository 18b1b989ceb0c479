#include "platform/ProcessorInfo.h"

#include <sched.h>
#include <thread>

namespace ProcessorInfo {

int GetProcessorCount() {
    // The affinity mask is what a container or taskset actually grants us.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

} // namespace ProcessorInfo
