#include "platform/MessageBox.h"

#include "platform/WindowsConstants.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Win32;

class RecordingSink : public MessageBox::Sink {
public:
    int Show(const char* text, const char* caption, uint32_t flags) override {
        mShown += std::string(caption) + "|" + text + "|" + std::to_string(flags) + "\n";
        return kIdRetry;
    }
    std::string mShown;
};

TEST(MessageBox, AnInstalledSinkGetsEveryBoxAndAnswersForIt) {
    RecordingSink sink;
    MessageBox::SetSink(&sink);
    EXPECT_EQ(MessageBox::Show("Could not load game data!\n", "Error", kMbTaskModal), kIdRetry);
    EXPECT_EQ(MessageBox::Show(nullptr, nullptr, kMbOk), kIdRetry);
    MessageBox::SetSink(nullptr);
    EXPECT_EQ(sink.mShown, "Error|Could not load game data!\n|8192\n||0\n");
    EXPECT_EQ(MessageBox::GetSink(), nullptr);
}

TEST(MessageBox, AHeadlessBoxIsOneLineOnStandardErrorAnsweredWithTheDefaultButton) {
    testing::internal::CaptureStderr();
    const int answer = MessageBox::Show("Unfortunately, this error cannot be recovered.", "Error", kMbTaskModal);
    MessageBox::Show("two\nlines\n", "Quillfen Games", kMbYesNo | kMbDefButton2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: Unfortunately, this error cannot be recovered.\nQuillfen Games: two\nlines\n");
    EXPECT_EQ(answer, kIdOk);
}

TEST(MessageBox, TheDefaultAnswerIsTheButtonTheFlagsMakeDefault) {
    struct Case {
        uint32_t flags;
        int answer;
    };
    const Case cases[] = {
        {kMbOk, kIdOk},
        {kMbOk | kMbDefButton2, kIdOk},
        {kMbOkCancel, kIdOk},
        {kMbOkCancel | kMbDefButton2, kIdCancel},
        {kMbAbortRetryIgnore | kMbDefButton3, kIdIgnore},
        {kMbYesNoCancel | kMbIconQuestion, kIdYes},
        {kMbYesNoCancel | kMbDefButton3, kIdCancel},
        {kMbYesNo | kMbDefButton2, kIdNo},
        {kMbRetryCancel, kIdRetry},
        {0xE, kIdOk}, // no such button set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(MessageBox::GetDefaultAnswer(c.flags | kMbTaskModal), c.answer);
    }
}

} // namespace
