#include "platform/PlatformProcess.h"

#include <climits>
#include <cstdio>
#include <unistd.h>

namespace PlatformProcess {

std::string GetExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

void ExitNow(int exitCode) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(exitCode);
}

} // namespace PlatformProcess
