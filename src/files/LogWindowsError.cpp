#include "files/LogWindowsError.h"

#include "core/Console.h"
#include "platform/WindowsError.h"

#include <string>

void LogWindowsError() {
    LogWindowsError(WindowsError::GetLast());
}

void LogWindowsError(uint32_t code) {
    const std::string line = WindowsError::FormatLogLine(code);
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "%s", line.c_str());
}
