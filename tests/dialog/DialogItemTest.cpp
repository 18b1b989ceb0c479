#include "dialog/DialogItem.h"

#include "meta/Meta.h"
#include "meta/MetaConversion.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/EnumWrappers.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

TEST(DialogItemPlaybackMode, ListsItsModesFromZeroAndRefusesTheEmptyText) {
    ExpectEnumWrapper(GetMetaClassDescription<Mode>(), "DialogItem::EnumPlaybackMode",
                      {{"first_then_shuffle_repeat_remaining", 6},
                       {"shuffle_die_off", 5},
                       {"shuffle_repeat_final", 4},
                       {"shuffle_repeat_all", 3},
                       {"sequential_die_off", 2},
                       {"sequential_repeat_final", 1},
                       {"sequential_looping", 0}});
    std::int32_t value = 1;
    ConsoleRecorder console;
    EXPECT_EQ(EnumFromText<Mode>(String(), value), eMetaOp_Fail);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(
        console.Lines(),
        (std::vector<ConsoleLine>{{0, "", "MetaOperation_FromString: EnumPlaybackMode - Enum value \"\" not found!"}}));
}

TEST(DialogItemPlaybackMode, UnknownValuesAndNamesInAnotherCaseFailWithTheirMessages) {
    ConsoleRecorder console;
    Mode mode;
    mode.mVal = 7;
    String text("untouched");
    EXPECT_EQ(Perform(mode, eMetaOpToString, text), eMetaOp_Fail);
    EXPECT_EQ(text, "untouched");

    Mode parsed;
    parsed.mVal = 2;
    String name("Sequential_Looping");
    EXPECT_EQ(Perform(parsed, eMetaOpFromString, name), eMetaOp_Fail);
    EXPECT_EQ(parsed.mVal, 2);
    EXPECT_EQ(
        console.Lines(),
        (std::vector<ConsoleLine>{
            {0, "", "MetaOperation_Totring: EnumPlaybackMode - Value \"7\" not found!"},
            {0, "", "MetaOperation_FromString: EnumPlaybackMode - Enum value \"Sequential_Looping\" not found!"}}));
}

TEST(DialogItemPlaybackMode, ConvertsFromAnInt) {
    Mode mode;
    int value = DialogItem::eShuffleRepeatAll;
    Meta::ConvertFrom request{&value, GetMetaClassDescription<int>()};
    EXPECT_EQ(Meta::PerformOperation(&mode, GetMetaClassDescription<Mode>(), nullptr, eMetaOpConvertFrom, &request),
              eMetaOp_Succeed);
    EXPECT_EQ(mode.mVal, DialogItem::eShuffleRepeatAll);
}
