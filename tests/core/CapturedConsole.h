#pragma once

#include "core/Console.h"
#include "platform/DebugOutput.h"

#include <string>

// Installs a console for the life of the scope and collects what it echoes to the platform
// debug output (lines of level 0 and below).
class CapturedConsole {
public:
    CapturedConsole() : mpPrevious(GetConsole()) {
        SetConsole(&mConsole);
        DebugOutput::SetCapture(&mText);
    }
    ~CapturedConsole() {
        DebugOutput::SetCapture(nullptr);
        SetConsole(mpPrevious);
    }
    CapturedConsole(const CapturedConsole&) = delete;
    CapturedConsole& operator=(const CapturedConsole&) = delete;

    const std::string& Text() const { return mText; }
    void Clear() { mText.clear(); }

private:
    ConsoleBase mConsole;
    std::string mText;
    ConsoleBase* mpPrevious;
};
