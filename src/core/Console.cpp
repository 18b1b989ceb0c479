#include "core/Console.h"

#include "platform/DebugOutput.h"

#include <cstdarg>
#include <cstdio>

// Minimal console until the line ring and listeners land: lines are echoed as they come.
namespace {
ConsoleBase* gpConsole = nullptr;
}

ConsoleBase::ConsoleBase() : std::ostream(nullptr) {}
ConsoleBase::~ConsoleBase() = default;

void ConsoleBase::Print(const char* text) {
    if (text != nullptr && mLevel <= mEchoLevel)
        DebugOutput::Write(text);
}

void ConsoleBase::Printf(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Print(buffer);
}

ConsoleBase* GetConsole() { return gpConsole; }
void SetConsole(ConsoleBase* console) { gpConsole = console; }

void ConsoleLog(int level, const char* channel, const char* format, ...) {
    ConsoleBase* console = gpConsole;
    if (console == nullptr)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    console->mLevel = level;
    console->mpChannel = channel;
    console->Print(buffer);
}
