#pragma once

#include "core/FunctionBase.h"

class MetaClassDescription;

// A console listener that writes every completed line of level mMaxLevel or below to the
// platform's debug output (standard error), one line per message: "[Channel] text", or the
// bare text for a line without a channel. The application's console carries one, so the log
// reaches the terminal with its channels. While a sound capture is installed (AudioCapture::Get)
// each written line is also marked in it.
class ConsoleLineWriter : public FunctionBase {
public:
    explicit ConsoleLineWriter(int maxLevel = kDefaultMaxLevel) : mMaxLevel(maxLevel) {}

    // Level 0 carries ordinary messages and errors; 1 and above are the engine's diagnostic
    // detail, written only when asked for (kVerboseMaxLevel).
    static constexpr int kDefaultMaxLevel = 0;
    static constexpr int kVerboseMaxLevel = 5;

    bool Equals(const FunctionBase& other) const override { return &other == this; }
    // value is a TextBuffer::Line.
    void Call1(const void* value, MetaClassDescription* type) override;

    int mMaxLevel;
};
