#include "meta/MetaEnum.h"

#include "dialog/DialogItem.h"
#include "dlg/data/DlgNodeCriteria.h"
#include "media/MovieCaptureInfo.h"
#include "meta/EnumBase.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaConversion.h"
#include "meta/MetaEnumWrapper.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/SerializedVersionInfo.h"
#include "motion/NavCam.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/StreamTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class TestGait : std::int32_t { eWalk = 1, eRun = 2 };

// A record with wrapper-typed members beside plain int members that carry names.
struct TestCriteria {
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<TestCriteria> b(description);
        b.Member<&TestCriteria::mTestType>("mTestType");
        b.Member<&TestCriteria::mThreshold>("mThreshold");
        b.EnumMember<&TestCriteria::mPlayback>("mPlayback", {{"eSequential", 1}, {"eShuffle", 2}});
        b.EnumMember<&TestCriteria::meGait>("meGait", {{"eWalk", 1}, {"eRun", 2}}, kMetaMemberSetOnly20);
        b.EnumMember<&TestCriteria::mFormat>("mFormat");
    }
    DlgNodeCriteria::EnumTestT mTestType;
    DlgNodeCriteria::EnumThresholdT mThreshold;
    int mPlayback = 1;
    TestGait meGait = TestGait::eWalk;
    int mFormat = 0;
};

// Two members listing the same names, each with a list of its own.
struct TestIdle {
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<TestIdle> b(description);
        b.EnumMember<&TestIdle::mTime>("mTime", {{"eUseDefaults", 1}, {"eOverride", 2}});
        b.EnumMember<&TestIdle::mStyle>("mStyle", {{"eUseDefaults", 1}, {"eOverride", 2}});
    }
    int mTime = 1;
    int mStyle = 1;
};

} // namespace

META_TYPE_NAME(TestCriteria, "struct TestCriteria");
META_TYPE_NAME(TestIdle, "struct TestIdle");

namespace {

using NamedValues = std::vector<std::pair<std::string, std::int32_t>>;

// A member's list from the head, guarded against a list linked into itself.
NamedValues ListOf(const MetaMemberDescription* member) {
    NamedValues values;
    for (const MetaEnumValue* v = member->mpEnumValues; v != nullptr && values.size() < 64; v = v->mpNext)
        values.emplace_back(v->mpName != nullptr ? v->mpName : "(null)", v->mValue);
    return values;
}

template <class W> String ToText(std::int32_t value, const char* before = "unchanged") {
    W wrapper;
    wrapper.mVal = value;
    String text(before);
    Meta::PerformOperation(&wrapper, GetMetaClassDescription<W>(), nullptr, eMetaOpToString, &text);
    return text;
}

// Operation 10 of W on a wrapper holding value; value receives what the wrapper holds after.
template <class W> MetaOpResult FromText(const String& text, std::int32_t& value) {
    W wrapper;
    wrapper.mVal = value;
    String source(text);
    const MetaOpResult result =
        Meta::PerformOperation(&wrapper, GetMetaClassDescription<W>(), nullptr, eMetaOpFromString, &source);
    value = wrapper.mVal;
    return result;
}

class MetaEnumWrapperTest : public ::testing::Test {
protected:
    void SetUp() override { MetaClassDescription::FreeAll(); }
    void TearDown() override { MetaClassDescription::FreeAll(); }
};

struct WrapperCase {
    const char* mpLabel;
    MetaClassDescription* (*mpGetter)();
    NamedValues mHeadFirst;
};

TEST_F(MetaEnumWrapperTest, EachWrapperHasItsValueMemberThenTheEmptyBaseAndListsItsValuesLastFirst) {
    const std::vector<WrapperCase> cases = {
        {"NavCam::EnumMode",
         &MetaClassDescription_Typed<NavCam::EnumMode>::GetMetaClassDescription,
         {{"eDynamicConversationCamera", 8},
          {"eScenePosition", 7},
          {"eAnimation_Pos_ProceduralLookAt", 6},
          {"eAnimation_Time", 5},
          {"eAnimation_Track", 4},
          {"eOrbit", 3},
          {"eLookAt", 2},
          {"eNone", 1}}},
        {"MovieCaptureInfo::EnumCompressorType",
         &MetaClassDescription_Typed<MovieCaptureInfo::EnumCompressorType>::GetMetaClassDescription,
         {{"IV50", 5}, {"MSVC", 4}, {"IV32", 3}, {"CVID", 2}, {"Uncompressed", 1}}},
        {"DlgNodeCriteria::EnumTestT",
         &MetaClassDescription_Typed<DlgNodeCriteria::EnumTestT>::GetMetaClassDescription,
         {{"eForbidden", 2}, {"eRequired", 1}}},
        {"DlgNodeCriteria::EnumThresholdT",
         &MetaClassDescription_Typed<DlgNodeCriteria::EnumThresholdT>::GetMetaClassDescription,
         {{"eAll", 2}, {"eAny", 1}}},
        {"DlgNodeCriteria::EnumDefaultResultT",
         &MetaClassDescription_Typed<DlgNodeCriteria::EnumDefaultResultT>::GetMetaClassDescription,
         {{"eDefaultToNotPass", 2}, {"eDefaultToPass", 1}}},
        {"DialogItem::EnumPlaybackMode",
         &MetaClassDescription_Typed<DialogItem::EnumPlaybackMode>::GetMetaClassDescription,
         {{"first_then_shuffle_repeat_remaining", 6},
          {"shuffle_die_off", 5},
          {"shuffle_repeat_final", 4},
          {"shuffle_repeat_all", 3},
          {"sequential_die_off", 2},
          {"sequential_repeat_final", 1},
          {"sequential_looping", 0}}},
    };
    for (const WrapperCase& c : cases) {
        SCOPED_TRACE(c.mpLabel);
        MetaClassDescription* d = c.mpGetter();
        EXPECT_EQ(d->GetTypeName(), c.mpLabel);
        EXPECT_EQ(d->mFlags & 0x8008u, 0x8008u);
        EXPECT_EQ(d->mFlags & kMetaClassNoSizeBlock, 0u);
        EXPECT_EQ(d->mClassSize, 4u);
        MetaMemberDescription* value = d->mpFirstMember;
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value->mpName, "mVal");
        EXPECT_EQ(value->mFlags, kMetaMemberEnumValues);
        EXPECT_EQ(value->mOffset, 0);
        EXPECT_EQ(value->GetMemberType(), GetMetaClassDescription<int>());
        EXPECT_EQ(ListOf(value), c.mHeadFirst);
        MetaMemberDescription* base = value->mpNextMember;
        ASSERT_NE(base, nullptr);
        EXPECT_STREQ(base->mpName, "Baseclass_EnumBase");
        EXPECT_EQ(base->mFlags, kMetaMemberBaseClass);
        EXPECT_EQ(base->GetMemberType(), GetMetaClassDescription<EnumBase>());
        EXPECT_EQ(base->mpNextMember, nullptr);
        // Stored layouts know only the value.
        SerializedVersionInfo* layout = d->GetVersionInfo();
        ASSERT_NE(layout, nullptr);
        ASSERT_EQ(layout->mMembers.size(), 1u);
        EXPECT_EQ(layout->mMembers[0].mName, "mVal");
    }
}

TEST_F(MetaEnumWrapperTest, ListsAreBuiltAgainAfterTheRegistryIsFreed) {
    MetaMemberDescription* before = GetMetaClassDescription<NavCam::EnumMode>()->mpFirstMember;
    const NamedValues first = ListOf(before);
    MetaClassDescription::FreeAll();
    EXPECT_EQ(before->mpEnumValues, nullptr);
    EXPECT_EQ(ListOf(GetMetaClassDescription<NavCam::EnumMode>()->mpFirstMember), first);
}

TEST_F(MetaEnumWrapperTest, RegisteringAgainKeepsTheListIntact) {
    MetaClassDescription* d = GetMetaClassDescription<DlgNodeCriteria::EnumTestT>();
    ConsoleRecorder console;
    DlgNodeCriteria::EnumTestT::RegisterMetaClass(d);
    EXPECT_EQ(ListOf(d->mpFirstMember), (NamedValues{{"eForbidden", 2}, {"eRequired", 1}}));
    EXPECT_EQ(d->mpFirstMember->mpNextMember->mpNextMember, nullptr);
}

TEST_F(MetaEnumWrapperTest, ANameConvertsToItsValue) {
    NavCam::EnumMode mode;
    mode.mVal = NavCam::eNone;
    String text("eLookAt");
    EXPECT_EQ(
        Meta::PerformOperation(&mode, GetMetaClassDescription<NavCam::EnumMode>(), nullptr, eMetaOpFromString, &text),
        eMetaOp_Succeed);
    EXPECT_EQ(mode.mVal, 2);
}

TEST_F(MetaEnumWrapperTest, TextThatIsNotExactlyANameFailsAndKeepsTheValue) {
    for (const char* text : {"elookat", " eLookAt", "eLookAt ", "eLookAtX", "ELOOKAT", ""}) {
        SCOPED_TRACE(text);
        NavCam::EnumMode mode;
        mode.mVal = NavCam::eOrbit;
        String source(text);
        ConsoleRecorder console;
        EXPECT_EQ(Meta::PerformOperation(&mode, GetMetaClassDescription<NavCam::EnumMode>(), nullptr, eMetaOpFromString,
                                         &source),
                  eMetaOp_Fail);
        EXPECT_EQ(mode.mVal, NavCam::eOrbit);
        EXPECT_EQ(console.Lines(), (std::vector<ConsoleLine>{{0, "",
                                                              "MetaOperation_FromString: EnumMode - Enum value \"" +
                                                                  std::string(text) + "\" not found!"}}));
    }
}

TEST_F(MetaEnumWrapperTest, TheEmptyTextFailsForEveryWrapper) {
    const std::vector<std::pair<MetaOpResult (*)(const String&, std::int32_t&), std::string>> wrappers = {
        {&FromText<NavCam::EnumMode>, "EnumMode"},
        {&FromText<MovieCaptureInfo::EnumCompressorType>, "EnumCompressorType"},
        {&FromText<DlgNodeCriteria::EnumTestT>, "EnumTestT"},
        {&FromText<DlgNodeCriteria::EnumThresholdT>, "EnumThresholdT"},
        {&FromText<DlgNodeCriteria::EnumDefaultResultT>, "EnumDefaultResultT"},
        {&FromText<DialogItem::EnumPlaybackMode>, "EnumPlaybackMode"},
    };
    for (const auto& [fromText, shortName] : wrappers) {
        SCOPED_TRACE(shortName);
        std::int32_t value = 1;
        ConsoleRecorder console;
        EXPECT_EQ(fromText(String(), value), eMetaOp_Fail);
        EXPECT_EQ(value, 1);
        EXPECT_EQ(console.Lines(),
                  (std::vector<ConsoleLine>{
                      {0, "", "MetaOperation_FromString: " + shortName + " - Enum value \"\" not found!"}}));
    }
}

TEST_F(MetaEnumWrapperTest, AValueConvertsToItsName) {
    EXPECT_EQ(ToText<NavCam::EnumMode>(2), "eLookAt");
    EXPECT_EQ(ToText<NavCam::EnumMode>(8), "eDynamicConversationCamera");
    EXPECT_EQ(ToText<DlgNodeCriteria::EnumDefaultResultT>(1), "eDefaultToPass");
    EXPECT_EQ(ToText<DialogItem::EnumPlaybackMode>(0), "sequential_looping");
    EXPECT_EQ(ToText<DialogItem::EnumPlaybackMode>(6), "first_then_shuffle_repeat_remaining");
}

TEST_F(MetaEnumWrapperTest, AValueWithoutANameFailsWithTheEnginesToTextLine) {
    for (std::int32_t value : {9, 0, -1}) {
        SCOPED_TRACE(value);
        ConsoleRecorder console;
        NavCam::EnumMode mode;
        mode.mVal = value;
        String text("unchanged");
        EXPECT_EQ(
            Meta::PerformOperation(&mode, GetMetaClassDescription<NavCam::EnumMode>(), nullptr, eMetaOpToString, &text),
            eMetaOp_Fail);
        EXPECT_EQ(text, "unchanged");
        EXPECT_EQ(console.Lines(), (std::vector<ConsoleLine>{{0, "",
                                                              "MetaOperation_Totring: EnumMode - Value \"" +
                                                                  std::to_string(value) + "\" not found!"}}));
    }
}

TEST_F(MetaEnumWrapperTest, AnIntConvertsInWithoutARangeCheck) {
    MetaClassDescription* compressor = GetMetaClassDescription<MovieCaptureInfo::EnumCompressorType>();
    for (std::int32_t value : {5, 77}) {
        SCOPED_TRACE(value);
        MovieCaptureInfo::EnumCompressorType type;
        type.mVal = 1;
        int source = value;
        Meta::ConvertFrom from{&source, GetMetaClassDescription<int>()};
        EXPECT_EQ(Meta::PerformOperation(&type, compressor, nullptr, eMetaOpConvertFrom, &from), eMetaOp_Succeed);
        EXPECT_EQ(type.mVal, value);
    }
    EXPECT_EQ(ToText<MovieCaptureInfo::EnumCompressorType>(5), "IV50");
}

TEST_F(MetaEnumWrapperTest, OtherSourcesGoToTheDefaultConversion) {
    // The default takes a wrapper into an int through its EnumBase, and has nothing for a float.
    NavCam::EnumMode mode;
    mode.mVal = NavCam::eScenePosition;
    int target = 0;
    Meta::ConvertFrom fromWrapper{&mode, GetMetaClassDescription<NavCam::EnumMode>()};
    EXPECT_EQ(
        Meta::PerformOperation(&target, GetMetaClassDescription<int>(), nullptr, eMetaOpConvertFrom, &fromWrapper),
        eMetaOp_Succeed);
    EXPECT_EQ(target, 7);

    float number = 3.0f;
    Meta::ConvertFrom fromFloat{&number, GetMetaClassDescription<float>()};
    EXPECT_EQ(Meta::PerformOperation(&mode, GetMetaClassDescription<NavCam::EnumMode>(), nullptr, eMetaOpConvertFrom,
                                     &fromFloat),
              eMetaOp_Fail);
    EXPECT_EQ(mode.mVal, 7);
}

TEST(MetaEnumShortTypeName, IsTheLastPartOfTheQualifiedName) {
    static_assert(MetaEnum::ShortTypeName(MetaName{"struct NavCam::EnumMode"}).view() == "EnumMode");
    static_assert(MetaEnum::ShortTypeName(MetaName{"struct A::B::EnumX"}).view() == "EnumX");
    static_assert(MetaEnum::ShortTypeName(MetaName{"struct Mode"}).view() == "Mode");
    static_assert(MetaEnum::ShortTypeName(MetaName{"Mode"}).view() == "Mode");
    EXPECT_STREQ(MetaEnumWrapper<DlgNodeCriteria::EnumDefaultResultT>::kShortName.c_str(), "EnumDefaultResultT");
}

class MetaEnumMemberTest : public ::testing::Test {
protected:
    void SetUp() override { MetaClassDescription::FreeAll(); }
    void TearDown() override { MetaClassDescription::FreeAll(); }
};

TEST_F(MetaEnumMemberTest, AnEnumeratedMemberIsAnIntWithItsOwnListLastValueFirst) {
    MetaClassDescription* d = GetMetaClassDescription<TestCriteria>();
    MetaMemberDescription* playback = d->FindMember("mPlayback");
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(playback->mFlags, kMetaMemberEnumValues);
    EXPECT_EQ(playback->GetMemberType(), GetMetaClassDescription<int>());
    EXPECT_EQ(ListOf(playback), (NamedValues{{"eShuffle", 2}, {"eSequential", 1}}));

    // A C++ enum of int's size is registered as int; other flags stay beside 0x40.
    MetaMemberDescription* gait = d->FindMember("meGait");
    ASSERT_NE(gait, nullptr);
    EXPECT_EQ(gait->mFlags, kMetaMemberEnumValues | kMetaMemberSetOnly20);
    EXPECT_EQ(gait->GetMemberType(), GetMetaClassDescription<int>());
    EXPECT_EQ(ListOf(gait), (NamedValues{{"eRun", 2}, {"eWalk", 1}}));

    MetaMemberDescription* format = d->FindMember("mFormat");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->mFlags, kMetaMemberEnumValues);
    EXPECT_EQ(format->mpEnumValues, nullptr);
}

TEST_F(MetaEnumMemberTest, MembersWithTheSameNamesKeepSeparateLists) {
    MetaClassDescription* d = GetMetaClassDescription<TestIdle>();
    MetaMemberDescription* time = d->FindMember("mTime");
    MetaMemberDescription* style = d->FindMember("mStyle");
    ASSERT_NE(time, nullptr);
    ASSERT_NE(style, nullptr);
    const NamedValues expected{{"eOverride", 2}, {"eUseDefaults", 1}};
    EXPECT_EQ(ListOf(time), expected);
    EXPECT_EQ(ListOf(style), expected);
    for (const MetaEnumValue* a = time->mpEnumValues; a != nullptr; a = a->mpNext) {
        for (const MetaEnumValue* b = style->mpEnumValues; b != nullptr; b = b->mpNext)
            EXPECT_NE(a, b);
    }
}

TEST_F(MetaEnumMemberTest, LookupsFindExactNamesAndValuesFromTheHead) {
    MetaMemberDescription* mode = GetMetaClassDescription<NavCam::EnumMode>()->mpFirstMember;
    const MetaEnumValue* orbit = MetaEnum::FindName(mode, "eOrbit");
    ASSERT_NE(orbit, nullptr);
    EXPECT_EQ(orbit->mValue, 3);
    EXPECT_EQ(MetaEnum::FindName(mode, "eorbit"), nullptr);
    EXPECT_EQ(MetaEnum::FindName(mode, std::string_view("eOrbit\0", 7)), nullptr);
    const MetaEnumValue* track = MetaEnum::FindValue(mode, 4);
    ASSERT_NE(track, nullptr);
    EXPECT_STREQ(track->mpName, "eAnimation_Track");
    EXPECT_EQ(MetaEnum::FindValue(mode, 0), nullptr);
    EXPECT_EQ(MetaEnum::FindValue(nullptr, 1), nullptr);
}

TEST_F(MetaEnumMemberTest, AnEnumeratedMemberConvertsToTextAsItsNumber) {
    TestCriteria record;
    record.mPlayback = 2;
    MetaMemberDescription* playback = GetMetaClassDescription<TestCriteria>()->FindMember("mPlayback");
    String text;
    EXPECT_EQ(Meta::PerformOperation(&record.mPlayback, playback->GetMemberType(), playback, eMetaOpToString, &text),
              eMetaOp_Succeed);
    EXPECT_EQ(text, "2");
}

class MetaEnumStreamTest : public ::testing::Test {
protected:
    void SetUp() override { MetaClassDescription::FreeAll(); }
    void TearDown() override { MetaClassDescription::FreeAll(); }

    MemoryFileSystem mFiles;
};

TEST_F(MetaEnumStreamTest, WrapperMembersAreSizeBlocksAroundTheirValueAndPlainOnesBareInts) {
    TestCriteria record;
    record.mTestType.mVal = 2;
    record.mThreshold.mVal = 1;
    record.mPlayback = 2;
    record.meGait = TestGait::eRun;
    record.mFormat = -7;
    {
        MetaStream stream;
        ASSERT_TRUE(stream.Open("mem/criteria.bin", MetaStream::eModeWrite));
        EXPECT_EQ(Meta::PerformSerialize(&record, GetMetaClassDescription<TestCriteria>(), nullptr, stream),
                  eMetaOp_Succeed);
        ASSERT_TRUE(stream.Close());
    }
    const StreamContents written = ReadStreamFile("criteria.bin");
    ASSERT_TRUE(written.mbRead);
    EXPECT_EQ(written.mBody, Block(LE32(2)) + Block(LE32(1)) + LE32(2) + LE32(2) + LE32(0xFFFFFFF9));

    TestCriteria back;
    MetaStream in;
    ASSERT_TRUE(in.Open("criteria.bin", MetaStream::eModeRead));
    EXPECT_EQ(Meta::PerformSerialize(&back, GetMetaClassDescription<TestCriteria>(), nullptr, in), eMetaOp_Succeed);
    EXPECT_EQ(in.GetErrorFlags(), 0u);
    EXPECT_EQ(back.mTestType.mVal, 2);
    EXPECT_EQ(back.mThreshold.mVal, 1);
    EXPECT_EQ(back.mPlayback, 2);
    EXPECT_EQ(back.meGait, TestGait::eRun);
    EXPECT_EQ(back.mFormat, -7);
}

} // namespace
