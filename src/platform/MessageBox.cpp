#include "platform/MessageBox.h"

#include "platform/WindowsConstants.h"

#include <atomic>
#include <cstdio>

namespace MessageBox {

namespace {
std::atomic<Sink*> gpSink{nullptr};
}

int Show(const char* text, const char* caption, uint32_t flags) {
    if (text == nullptr)
        text = "";
    if (caption == nullptr)
        caption = "";
    if (Sink* sink = gpSink.load())
        return sink->Show(text, caption, flags);
    return ShowHeadless(text, caption, flags);
}

void SetSink(Sink* sink) {
    gpSink.store(sink);
}

Sink* GetSink() {
    return gpSink.load();
}

std::string FormatHeadless(const char* text, const char* caption) {
    std::string line = caption != nullptr ? caption : "";
    line += ": ";
    line += text != nullptr ? text : "";
    if (line.back() != '\n')
        line += '\n';
    return line;
}

int GetDefaultAnswer(uint32_t flags) {
    // The first button is the default unless the flags name another.
    static constexpr int kButtons[][3] = {
        {Win32::kIdOk, Win32::kIdOk, Win32::kIdOk},           // kMbOk
        {Win32::kIdOk, Win32::kIdCancel, Win32::kIdOk},       // kMbOkCancel
        {Win32::kIdAbort, Win32::kIdRetry, Win32::kIdIgnore}, // kMbAbortRetryIgnore
        {Win32::kIdYes, Win32::kIdNo, Win32::kIdCancel},      // kMbYesNoCancel
        {Win32::kIdYes, Win32::kIdNo, Win32::kIdYes},         // kMbYesNo
        {Win32::kIdRetry, Win32::kIdCancel, Win32::kIdRetry}, // kMbRetryCancel
    };
    const uint32_t type = flags & Win32::kMbTypeMask;
    if (type >= sizeof kButtons / sizeof kButtons[0])
        return Win32::kIdOk;
    uint32_t button = 0;
    if ((flags & Win32::kMbDefButtonMask) == Win32::kMbDefButton2)
        button = 1;
    else if ((flags & Win32::kMbDefButtonMask) == Win32::kMbDefButton3)
        button = 2;
    return kButtons[type][button];
}

int ShowHeadless(const char* text, const char* caption, uint32_t flags) {
    const std::string line = FormatHeadless(text, caption);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return GetDefaultAnswer(flags);
}

} // namespace MessageBox
