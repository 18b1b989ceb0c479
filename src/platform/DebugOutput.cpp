#include "platform/DebugOutput.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::string* gpCapture = nullptr;
// Archive readers report on their own threads while the console echoes on others.
std::mutex gCaptureLock;
} // namespace

namespace DebugOutput {

void Write(const char* text) {
    if (text == nullptr)
        return;
    std::lock_guard<std::mutex> lock(gCaptureLock);
    if (gpCapture != nullptr) {
        gpCapture->append(text);
        return;
    }
    std::fputs(text, stderr);
}

void Printf(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Write(buffer);
}

void SetCapture(std::string* capture) {
    std::lock_guard<std::mutex> lock(gCaptureLock);
    gpCapture = capture;
}

} // namespace DebugOutput
