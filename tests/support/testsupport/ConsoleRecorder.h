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

// Installs a console for the life of the scope and records every line it completes, with
// its level and channel. The debug echo is captured too, so nothing reaches standard error.
class ConsoleRecorder {
public:
    ConsoleRecorder() : mpPrevious(GetConsole()) {
        mConsole.AddListener(new Listener(&mLines));
        SetConsole(&mConsole);
        DebugOutput::SetCapture(&mEcho);
    }
    ~ConsoleRecorder() {
        DebugOutput::SetCapture(nullptr);
        SetConsole(mpPrevious);
    }
    ConsoleRecorder(const ConsoleRecorder&) = delete;
    ConsoleRecorder& operator=(const ConsoleRecorder&) = delete;

    const std::vector<ConsoleLine>& Lines() const { return mLines; }
    void Clear() { mLines.clear(); }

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
