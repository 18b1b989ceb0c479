// The span helpers of line texts and the silent command of stage directions.
#include "language/LineText.h"

#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Collected(const char* text, const char* open, const char* close,
                                   std::vector<Range>* spans = nullptr) {
    DCArray<String> out;
    out.AddNewElement(); // emptied first
    DCArray<Range> ranges;
    CollectDelimitedText(String(text), out, open, close, &ranges);
    if (spans != nullptr)
        spans->assign(ranges.begin(), ranges.end());
    return std::vector<std::string>(out.begin(), out.end());
}

} // namespace

TEST(LineTextTest, CollectingGivesTheContentsOfClosedSpansOnly) {
    const struct {
        const char* mText;
        const char* mOpen;
        const char* mClose;
        std::vector<std::string> mContents;
        std::vector<Range> mSpans;
    } cases[] = {
        {"a {x} b {y", "{", "}", {"x"}, {{2, 4}}},
        {"{}", "{", "}", {""}, {{0, 1}}},
        {"Over there. {look at Bob} I mean it. {s 2.5}", "{", "}", {"look at Bob", "s 2.5"}, {{12, 24}, {37, 43}}},
        {"} {a {b} c}", "{", "}", {"a {b"}, {{2, 7}}},
        {"Hi <<ID:12>> and <<id:4>>", "<<", ">>", {"ID:12", "id:4"}, {{3, 11}, {17, 24}}},
        {"[A]b[C]", "[a", "]", {""}, {{0, 2}}},
        {"no spans", "{", "}", {}, {}},
        {"", "{", "}", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mText);
        std::vector<Range> spans;
        EXPECT_EQ(Collected(c.mText, c.mOpen, c.mClose, &spans), c.mContents);
        EXPECT_EQ(spans, c.mSpans);
    }
    EXPECT_TRUE(Collected("a {x}", nullptr, "}").empty());
}

TEST(LineTextTest, DisplayTextLosesRemarksAndDirections) {
    const struct {
        const char* mText;
        const char* mShown;
    } cases[] = {
        {"Hello [grin] there. {look at Bob} Bye", "Hello there.  Bye"},
        {"{s 2} ", ""},
        {"  plain\r\n", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mText);
        String text(c.mText);
        StripBracketedText(text);
        EXPECT_EQ(text, c.mShown);
    }
}

TEST(LineTextTest, OnlyTheSilentCommandGivesALineLength) {
    const struct {
        const char* mDirection;
        bool mSilent;
        bool mHasLength;
        float mLength;
    } cases[] = {
        {"s 2.5", true, true, 2.5f},
        {"S 2", true, true, 2.0f},
        {"s", true, false, 0.0f},
        {"s 2 please", true, true, 2.0f},
        {"s,,  4", true, true, 4.0f},
        {"s 0.00", true, false, 0.0f}, // no number for the grammar
        {"s 0", true, true, 0.0f},
        {"s -1", true, true, -1.0f},
        {"s 2s", true, true, 2.0f},
        {"s\t2", false, false, 0.0f}, // a tab does not separate
        {"pause 2", false, false, 0.0f},
        {"stop s 2", false, false, 0.0f},
        {"look at Bob", false, false, 0.0f},
        {"Pause s 3", true, true, 3.0f}, // "Pause" is only its own word, skipped
        {"", false, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mDirection);
        bool hasLength = true;
        float length = 0.0f;
        EXPECT_EQ(ReadSilentDirection(String(c.mDirection), String("GUARD"), hasLength, length), c.mSilent);
        EXPECT_EQ(hasLength, c.mHasLength);
        if (c.mHasLength) {
            EXPECT_FLOAT_EQ(length, c.mLength);
        }
    }
    // The parser's buffer holds 511 characters: a longer direction is not read.
    bool hasLength = false;
    float length = 0.0f;
    std::string longest = "s 3" + std::string(kMaxStageDirectionLength - 3, ' ');
    EXPECT_TRUE(ReadSilentDirection(String(longest), String(), hasLength, length));
    EXPECT_FALSE(ReadSilentDirection(String(longest + " "), String(), hasLength, length));
}

TEST(LineTextTest, ARangeIsStoredAsTwoBareIntegers) {
    MetaClassDescription* d = GetMetaClassDescription<Range>();
    EXPECT_STREQ(d->mpTypeInfoName, "struct Range");
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{"min", "int", 0}, {"max", "int", 0}}));
    ObjectStreams streams;
    Range range{3, -7};
    const ObjectStreams::Written written = streams.Write(range);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(3) + LE32(static_cast<std::uint32_t>(-7)));
    Range back;
    EXPECT_EQ(streams.ReadBack(back, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(back, range);
}
