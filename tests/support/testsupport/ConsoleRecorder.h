#pragma once

#include "core/Console.h"
#include "core/FunctionBase.h"
#include "core/TextBuffer.h"
#include "platform/DebugOutput.h"

#include <ostream>
#include <string>
#include <vector>

// One console line as listeners receive it.
struct ConsoleLine {
    int level;
    std::string channel; // empty for no channel
    std::string text;

    bool operator==(const ConsoleLine&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ConsoleLine& line) {
        return out << "{" << line.level << ", \"" << line.channel << "\", \"" << line.text << "\"}";
    }
};

// Installs a console for the life of the scope and records every line it completes, with its
// level and channel, and the text it echoes to the platform debug output (lines at or below its
// echo level), so nothing reaches standard error. The previous console comes back afterwards.
class ConsoleRecorder {
public:
    ConsoleRecorder() : mpPrevious(GetConsole()) {
        mConsole.AddListener(new Listener(&mLines));
        SetConsole(&mConsole);
        DebugOutput::SetCapture(&mEcho);
    }
    // A console that echoes every line up to echoLevel.
    explicit ConsoleRecorder(int echoLevel) : ConsoleRecorder() { mConsole.mEchoLevel = echoLevel; }
    ~ConsoleRecorder() {
        DebugOutput::SetCapture(nullptr);
        SetConsole(mpPrevious);
    }
    ConsoleRecorder(const ConsoleRecorder&) = delete;
    ConsoleRecorder& operator=(const ConsoleRecorder&) = delete;

    const std::vector<ConsoleLine>& Lines() const { return mLines; }
    // What the console echoed, each line ending in '\n'.
    const std::string& Echo() const { return mEcho; }
    ConsoleBase& Console() { return mConsole; }
    void Clear() {
        mLines.clear();
        mEcho.clear();
    }

    // The lines recorded on one channel.
    std::vector<ConsoleLine> LinesOn(const std::string& channel) const {
        std::vector<ConsoleLine> lines;
        for (const ConsoleLine& line : mLines) {
            if (line.channel == channel)
                lines.push_back(line);
        }
        return lines;
    }
    bool HasLine(const ConsoleLine& wanted) const {
        for (const ConsoleLine& line : mLines) {
            if (line == wanted)
                return true;
        }
        return false;
    }
    // A line of the level on any channel, given as the engine prints it: the recorded text has
    // no '\n'.
    bool HasLine(int level, std::string text) const {
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        for (const ConsoleLine& line : mLines) {
            if (line.level == level && line.text == text)
                return true;
        }
        return false;
    }
    bool HasLineContaining(const std::string& part) const {
        for (const ConsoleLine& line : mLines) {
            if (line.text.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    class Listener : public FunctionBase {
    public:
        explicit Listener(std::vector<ConsoleLine>* lines) : mpLines(lines) {}
        bool Equals(const FunctionBase& other) const override { return &other == this; }
        void Call1(const void* value, MetaClassDescription* /*type*/) override {
            const auto* line = static_cast<const TextBuffer::Line*>(value);
            const char* channel = line->GetChannel();
            mpLines->push_back({line->GetLevel(), channel != nullptr ? channel : "", line->GetText()});
        }

    private:
        std::vector<ConsoleLine>* mpLines;
    };

    ConsoleBase mConsole;
    std::vector<ConsoleLine> mLines;
    std::string mEcho;
    ConsoleBase* mpPrevious;
};
