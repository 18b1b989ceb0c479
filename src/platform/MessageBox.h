#pragma once

#include <cstdint>
#include <string>

// Message boxes. The engine shows a few (fatal errors, the assertion box, start-up failures),
// each a text, a caption and the old system's flags (Win32::kMb...). Where a box goes is the
// installed sink's affair: the window backend shows a real one, the application's sink writes it
// to the console. Without a sink the box is headless: "caption: text" on standard error, and the
// answer is the default button, as if the user had pressed Enter.
namespace MessageBox {

class Sink {
public:
    virtual ~Sink() = default;
    // The button pressed: Win32::kIdOk, kIdCancel, ...
    virtual int Show(const char* text, const char* caption, uint32_t flags) = 0;
};

// Safe from any thread; the sink must be too. Null texts count as empty.
int Show(const char* text, const char* caption, uint32_t flags);

// Installs a sink; null restores the headless box. The caller keeps ownership.
void SetSink(Sink* sink);
Sink* GetSink();

// The headless box: the line it writes (the text ends with one newline) and its answer.
std::string FormatHeadless(const char* text, const char* caption);
int GetDefaultAnswer(uint32_t flags);
// Writes FormatHeadless to standard error and answers GetDefaultAnswer.
int ShowHeadless(const char* text, const char* caption, uint32_t flags);

} // namespace MessageBox
