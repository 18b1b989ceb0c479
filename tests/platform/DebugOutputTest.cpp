#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>

TEST(DebugOutput, CaptureReceivesTextInsteadOfStandardError) {
    std::string captured;
    DebugOutput::SetCapture(&captured);
    DebugOutput::Write("abc\n");
    DebugOutput::Printf("%s-%d\n", "x", 7);
    DebugOutput::SetCapture(nullptr);
    EXPECT_EQ(captured, "abc\nx-7\n");
}

TEST(DebugOutput, PrintfCutsAt1023Characters) {
    std::string captured;
    std::string longText(2000, 'z');
    DebugOutput::SetCapture(&captured);
    DebugOutput::Printf("%s", longText.c_str());
    DebugOutput::SetCapture(nullptr);
    EXPECT_EQ(captured.size(), 1023u);
}
