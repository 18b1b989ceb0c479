// The application console's line writer: one channelled line per message on standard error.
#include "app/ConsoleLineWriter.h"

#include "core/Console.h"
#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A console carrying only the writer, installed for the test, with the output captured.
class ConsoleLineWriterTest : public testing::Test {
protected:
    void SetUp() override {
        mConsole.mEchoLevel = -1;
        mConsole.AddListener(new ConsoleLineWriter(1));
        mpPrevious = GetConsole();
        SetConsole(&mConsole);
        DebugOutput::SetCapture(&mOutput);
    }
    void TearDown() override {
        DebugOutput::SetCapture(nullptr);
        SetConsole(mpPrevious);
    }

    ConsoleBase mConsole;
    ConsoleBase* mpPrevious = nullptr;
    std::string mOutput;
};

TEST_F(ConsoleLineWriterTest, WritesEachLineOnceWithItsChannelUpToItsLevel) {
    struct Case {
        int level;
        const char* channel;
        const char* message;
        const char* written;
    };
    const Case cases[] = {
        {0, "FileSystem", "Archive refused\n", "[FileSystem] Archive refused\n"},
        {1, nullptr, "Game data mounted\n", "Game data mounted\n"},
        {0, "", "Empty channel\n", "Empty channel\n"},
        {2, "Cache", "Loaded: a.prop\n", ""},
        {0, "ScriptError", "two\nlines\n", "[ScriptError] two\n[ScriptError] lines\n"},
        {0, nullptr, "no newline yet", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        mOutput.clear();
        ConsoleLog(c.level, c.channel, "%s", c.message);
        EXPECT_EQ(mOutput, c.written);
    }
    // The unfinished line goes out with the channel in force when it ends.
    mOutput.clear();
    ConsoleLog(0, "Render", " now\n");
    EXPECT_EQ(mOutput, "[Render] no newline yet now\n");
}

// A zero byte that reaches the console (through the stream, which takes every character) stays
// inside its line: the whole line is written, the zero shown as "\0", and the next message is
// a line of its own.
TEST_F(ConsoleLineWriterTest, AZeroByteInsideALineIsShownAndTheLineIsWrittenWhole) {
    mConsole.mLevel = 0;
    mConsole.mpChannel = "ScriptOutput";
    static_cast<std::ostream&>(mConsole).write("a\0b\n", 4);
    static_cast<std::ostream&>(mConsole).write("\0\n", 2);
    ConsoleLog(0, "FileSystem", "next\n");
    EXPECT_EQ(mOutput, "[ScriptOutput] a\\0b\n[ScriptOutput] \\0\n[FileSystem] next\n");
}

} // namespace
