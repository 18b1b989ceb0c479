#include "dialog/DialogItem.h"

#include "meta/Meta.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Mode = DialogItem::EnumPlaybackMode;

MetaOpResult Perform(Mode& mode, MetaOperationId id, String& text) {
    return Meta::PerformOperation(&mode, GetMetaClassDescription<Mode>(), nullptr, id, &text);
}

} // namespace

TEST(DialogItemPlaybackMode, EachModeNameConvertsBothWays) {
    const struct {
        int value;
        const char* name;
    } cases[] = {
        {0, "sequential_looping"},
        {1, "sequential_repeat_final"},
        {2, "sequential_die_off"},
        {3, "shuffle_repeat_all"},
        {4, "shuffle_repeat_final"},
        {5, "shuffle_die_off"},
        {6, "first_then_shuffle_repeat_remaining"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mode mode;
        mode.mVal = c.value;
        String text;
        EXPECT_EQ(Perform(mode, eMetaOpToString, text), eMetaOp_Succeed);
        EXPECT_EQ(text, c.name);
        Mode parsed;
        parsed.mVal = -1;
        EXPECT_EQ(Perform(parsed, eMetaOpFromString, text), eMetaOp_Succeed);
        EXPECT_EQ(parsed.mVal, c.value);
    }
}

TEST(DialogItemPlaybackMode, IsStoredAsItsValueAlone) {
    ObjectStreams streams;
    Mode mode;
    mode.mVal = DialogItem::eFirstThenShuffleRepeatRemaining;
    const ObjectStreams::Written written = streams.Write(mode);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, std::string("\x06\x00\x00\x00", 4));
    Mode back;
    const ObjectStreams::Read read = streams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(back.mVal, DialogItem::eFirstThenShuffleRepeatRemaining);
}
