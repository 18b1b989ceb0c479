#pragma once

#include <string>

// The process itself: where its executable lies and how it ends at once.
namespace PlatformProcess {

// The full path of the running executable; empty when the system cannot tell.
std::string GetExecutablePath();

// Ends the process at once with the code: standard output and error are flushed, but no exit
// handler, no static destructor and no shut-down step runs. Safe from any thread.
[[noreturn]] void ExitNow(int exitCode);

} // namespace PlatformProcess
