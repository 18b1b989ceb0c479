#include "platform/ProcessorInfo.h"

#include <fstream>
#include <sched.h>
#include <thread>

namespace ProcessorInfo {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The name comes in the first processor's block, within its first few dozen lines.
constexpr int kMaxLinesRead = 256;

} // namespace

int GetProcessorCount() {
    // The affinity mask is what a container or taskset actually grants us.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

bool ParseProcessorName(std::string_view cpuinfo, std::string* name) {
    size_t start = 0;
    while (start < cpuinfo.size()) {
        size_t end = cpuinfo.find('\n', start);
        if (end == std::string_view::npos)
            end = cpuinfo.size();
        const std::string_view line = cpuinfo.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && Trim(line.substr(0, colon)) == "model name") {
            const std::string_view value = Trim(line.substr(colon + 1));
            if (value.empty())
                return false;
            *name = std::string(value);
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool GetProcessorName(std::string* name) {
    std::ifstream in("/proc/cpuinfo", std::ios::binary);
    if (!in)
        return false;
    std::string line;
    for (int i = 0; i < kMaxLinesRead && std::getline(in, line); ++i) {
        if (ParseProcessorName(line, name))
            return true;
    }
    return false;
}

} // namespace ProcessorInfo
