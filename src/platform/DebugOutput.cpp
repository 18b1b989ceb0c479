#include "platform/DebugOutput.h"

#include <cstdarg>
#include <cstdio>

namespace {
std::string* gpCapture = nullptr;
}

namespace DebugOutput {

void Write(const char* text) {
    if (text == nullptr)
        return;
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
    gpCapture = capture;
}

} // namespace DebugOutput
