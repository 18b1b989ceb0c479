#pragma once

#include <string>

// The platform's debug output: where the console echoes its low-level lines. Text goes to
// standard error unless a capture is installed (tests use one to read what was written).
// Writes from several threads do not interleave within one call.
namespace DebugOutput {

// Writes the text as it is, with no newline added.
void Write(const char* text);

// Formats with printf rules into 1024 bytes and writes the result.
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While a capture is installed, everything written is appended to it instead of going to
// standard error. The capture is read by its owner only when no other thread writes.
void SetCapture(std::string* capture);

} // namespace DebugOutput
