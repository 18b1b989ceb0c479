#include "language/TextAlignmentType.h"

#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

MetaOpResult FromText(TextAlignmentType& alignment, const char* text) {
    String source(text);
    return Meta::PerformOperation(&alignment, GetMetaClassDescription<TextAlignmentType>(), nullptr, eMetaOpFromString,
                                  &source);
}

} // namespace

TEST(TextAlignmentType, DescriptionNameHashMemberAndOperations) {
    MetaClassDescription* d = GetMetaClassDescription<TextAlignmentType>();
    EXPECT_STREQ(d->mpTypeInfoName, "class TextAlignmentType");
    EXPECT_EQ(d->mHash, Symbol("TextAlignmentType").GetCRC());
    EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 0u);
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{"mAlignmentType", "int", 0}}));
    EXPECT_EQ(OperationsOf(d), (std::vector<int>{4, 34, 10}));
    TextAlignmentType alignment;
    for (MetaOperationId id : {eMetaOpReserved4, eMetaOpReserved34}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Meta::PerformOperation(&alignment, d, nullptr, id, nullptr), eMetaOp_Succeed);
    }
}

TEST(TextAlignmentType, IsZeroWhenNewAndCopiesItsWord) {
    MetaClassDescription* d = GetMetaClassDescription<TextAlignmentType>();
    auto* made = static_cast<TextAlignmentType*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mAlignmentType, 0);
    made->mAlignmentType = 16;
    alignas(TextAlignmentType) unsigned char memory[sizeof(TextAlignmentType)];
    d->CopyConstruct(memory, made);
    EXPECT_EQ(reinterpret_cast<TextAlignmentType*>(memory)->mAlignmentType, 16);
    d->Delete(made);
}

TEST(TextAlignmentType, EachNameGivesItsBit) {
    const std::vector<std::pair<const char*, int>> names = {
        {"None", 0}, {"Left Justified", 1}, {"Centered", 2}, {"Right Justified", 4},
        {"Top", 8},  {"Middle", 16},        {"Bottom", 32}};
    for (const auto& [name, value] : names) {
        SCOPED_TRACE(name);
        ConsoleRecorder console;
        TextAlignmentType alignment;
        alignment.mAlignmentType = -1;
        EXPECT_EQ(FromText(alignment, name), eMetaOp_Succeed);
        EXPECT_EQ(alignment.mAlignmentType, value);
        EXPECT_TRUE(console.Lines().empty());
    }
}

TEST(TextAlignmentType, AnUnknownNameIsReportedFailsAndKeepsTheValue) {
    for (const char* text : {"centered", "Centered ", "Left", ""}) {
        SCOPED_TRACE(text);
        ConsoleRecorder console;
        TextAlignmentType alignment;
        alignment.mAlignmentType = 8;
        EXPECT_EQ(FromText(alignment, text), eMetaOp_Fail);
        EXPECT_EQ(alignment.mAlignmentType, 8);
        EXPECT_EQ(console.Lines(),
                  (std::vector<ConsoleLine>{
                      {0, "", "Attempt to set unknown text alignment type \"" + std::string(text) + "\""}}));
    }
}

TEST(TextAlignmentType, IsStoredAsItsWord) {
    ObjectStreams streams;
    TextAlignmentType alignment;
    alignment.mAlignmentType = 32;
    const ObjectStreams::Written written = streams.Write(alignment);
    EXPECT_EQ(written.mFile.mBody, LE32(32));
    TextAlignmentType back;
    EXPECT_EQ(streams.ReadBack(back, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(back.mAlignmentType, 32);
}
