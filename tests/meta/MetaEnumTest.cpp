#include "meta/MetaEnum.h"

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
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/EnumWrappers.h"
#include "testsupport/StreamTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Wrappers shaped as the engine's own: a camera mode whose values start at 1, a compressor list,
// three criteria lists held as members, and playback modes that start at 0. The engine's
// wrappers are checked in the suites of their libraries.
namespace {

struct TestCamera {
    enum {
        eNone = 1,
        eLookAt = 2,
        eOrbit = 3,
        eAnimation_Track = 4,
        eAnimation_Time = 5,
        eAnimation_Pos_ProceduralLookAt = 6,
        eScenePosition = 7,
        eDynamicConversationCamera = 8,
    };
    struct EnumMode : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = 0;
    };
};

struct TestCapture {
    struct EnumCompressorType : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = 0;
    };
};

struct TestChecks {
    struct EnumTestT : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = 0;
    };
    struct EnumThresholdT : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = 0;
    };
    struct EnumDefaultResultT : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = 0;
    };
};

struct TestPlayback {
    struct EnumPlaybackMode : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = 0;
    };
};

} // namespace

META_TYPE_NAME(TestCamera::EnumMode, "struct TestCamera::EnumMode");
META_TYPE_NAME(TestCapture::EnumCompressorType, "struct TestCapture::EnumCompressorType");
META_TYPE_NAME(TestChecks::EnumTestT, "struct TestChecks::EnumTestT");
META_TYPE_NAME(TestChecks::EnumThresholdT, "struct TestChecks::EnumThresholdT");
META_TYPE_NAME(TestChecks::EnumDefaultResultT, "struct TestChecks::EnumDefaultResultT");
META_TYPE_NAME(TestPlayback::EnumPlaybackMode, "struct TestPlayback::EnumPlaybackMode");

namespace {

void TestCamera::EnumMode::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumMode>::Register(description,
                                        {{"eNone", eNone},
                                         {"eLookAt", eLookAt},
                                         {"eOrbit", eOrbit},
                                         {"eAnimation_Track", eAnimation_Track},
                                         {"eAnimation_Time", eAnimation_Time},
                                         {"eAnimation_Pos_ProceduralLookAt", eAnimation_Pos_ProceduralLookAt},
                                         {"eScenePosition", eScenePosition},
                                         {"eDynamicConversationCamera", eDynamicConversationCamera}});
}

void TestCapture::EnumCompressorType::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumCompressorType>::Register(
        description, {{"Uncompressed", 1}, {"CVID", 2}, {"IV32", 3}, {"MSVC", 4}, {"IV50", 5}});
}

void TestChecks::EnumTestT::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumTestT>::Register(description, {{"eRequired", 1}, {"eForbidden", 2}});
}

void TestChecks::EnumThresholdT::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumThresholdT>::Register(description, {{"eAny", 1}, {"eAll", 2}});
}

void TestChecks::EnumDefaultResultT::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumDefaultResultT>::Register(description, {{"eDefaultToPass", 1}, {"eDefaultToNotPass", 2}});
}

void TestPlayback::EnumPlaybackMode::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumPlaybackMode>::Register(description, {{"sequential_looping", 0},
                                                              {"sequential_repeat_final", 1},
                                                              {"sequential_die_off", 2},
                                                              {"shuffle_repeat_all", 3},
                                                              {"shuffle_repeat_final", 4},
                                                              {"shuffle_die_off", 5},
                                                              {"first_then_shuffle_repeat_remaining", 6}});
}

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
    TestChecks::EnumTestT mTestType;
    TestChecks::EnumThresholdT mThreshold;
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

using NamedValues = EnumValues;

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
        {"TestCamera::EnumMode",
         &MetaClassDescription_Typed<TestCamera::EnumMode>::GetMetaClassDescription,
         {{"eDynamicConversationCamera", 8},
          {"eScenePosition", 7},
          {"eAnimation_Pos_ProceduralLookAt", 6},
          {"eAnimation_Time", 5},
          {"eAnimation_Track", 4},
          {"eOrbit", 3},
          {"eLookAt", 2},
          {"eNone", 1}}},
        {"TestCapture::EnumCompressorType",
         &MetaClassDescription_Typed<TestCapture::EnumCompressorType>::GetMetaClassDescription,
         {{"IV50", 5}, {"MSVC", 4}, {"IV32", 3}, {"CVID", 2}, {"Uncompressed", 1}}},
        {"TestChecks::EnumTestT",
         &MetaClassDescription_Typed<TestChecks::EnumTestT>::GetMetaClassDescription,
         {{"eForbidden", 2}, {"eRequired", 1}}},
        {"TestChecks::EnumThresholdT",
         &MetaClassDescription_Typed<TestChecks::EnumThresholdT>::GetMetaClassDescription,
         {{"eAll", 2}, {"eAny", 1}}},
        {"TestChecks::EnumDefaultResultT",
         &MetaClassDescription_Typed<TestChecks::EnumDefaultResultT>::GetMetaClassDescription,
         {{"eDefaultToNotPass", 2}, {"eDefaultToPass", 1}}},
        {"TestPlayback::EnumPlaybackMode",
         &MetaClassDescription_Typed<TestPlayback::EnumPlaybackMode>::GetMetaClassDescription,
         {{"first_then_shuffle_repeat_remaining", 6},
          {"shuffle_die_off", 5},
          {"shuffle_repeat_final", 4},
          {"shuffle_repeat_all", 3},
          {"sequential_die_off", 2},
          {"sequential_repeat_final", 1},
          {"sequential_looping", 0}}},
    };
    for (const WrapperCase& c : cases)
        ExpectEnumWrapper(c.mpGetter(), c.mpLabel, c.mHeadFirst);
}

TEST_F(MetaEnumWrapperTest, ListsAreBuiltAgainAfterTheRegistryIsFreed) {
    MetaMemberDescription* before = GetMetaClassDescription<TestCamera::EnumMode>()->mpFirstMember;
    const NamedValues first = EnumValuesOf(before);
    MetaClassDescription::FreeAll();
    EXPECT_EQ(before->mpEnumValues, nullptr);
    EXPECT_EQ(EnumValuesOf(GetMetaClassDescription<TestCamera::EnumMode>()->mpFirstMember), first);
}

TEST_F(MetaEnumWrapperTest, RegisteringAgainKeepsTheListIntact) {
    MetaClassDescription* d = GetMetaClassDescription<TestChecks::EnumTestT>();
    ConsoleRecorder console;
    TestChecks::EnumTestT::RegisterMetaClass(d);
    EXPECT_EQ(EnumValuesOf(d->mpFirstMember), (NamedValues{{"eForbidden", 2}, {"eRequired", 1}}));
    EXPECT_EQ(d->mpFirstMember->mpNextMember->mpNextMember, nullptr);
}

TEST_F(MetaEnumWrapperTest, ANameConvertsToItsValue) {
    TestCamera::EnumMode mode;
    mode.mVal = TestCamera::eNone;
    String text("eLookAt");
    EXPECT_EQ(Meta::PerformOperation(&mode, GetMetaClassDescription<TestCamera::EnumMode>(), nullptr, eMetaOpFromString,
                                     &text),
              eMetaOp_Succeed);
    EXPECT_EQ(mode.mVal, 2);
}

TEST_F(MetaEnumWrapperTest, TextThatIsNotExactlyANameFailsAndKeepsTheValue) {
    for (const char* text : {"elookat", " eLookAt", "eLookAt ", "eLookAtX", "ELOOKAT", ""}) {
        SCOPED_TRACE(text);
        TestCamera::EnumMode mode;
        mode.mVal = TestCamera::eOrbit;
        String source(text);
        ConsoleRecorder console;
        EXPECT_EQ(Meta::PerformOperation(&mode, GetMetaClassDescription<TestCamera::EnumMode>(), nullptr,
                                         eMetaOpFromString, &source),
                  eMetaOp_Fail);
        EXPECT_EQ(mode.mVal, TestCamera::eOrbit);
        EXPECT_EQ(console.Lines(), (std::vector<ConsoleLine>{{0, "",
                                                              "MetaOperation_FromString: EnumMode - Enum value \"" +
                                                                  std::string(text) + "\" not found!"}}));
    }
}

TEST_F(MetaEnumWrapperTest, TheEmptyTextFailsForEveryWrapper) {
    const std::vector<std::pair<MetaOpResult (*)(const String&, std::int32_t&), std::string>> wrappers = {
        {&EnumFromText<TestCamera::EnumMode>, "EnumMode"},
        {&EnumFromText<TestCapture::EnumCompressorType>, "EnumCompressorType"},
        {&EnumFromText<TestChecks::EnumTestT>, "EnumTestT"},
        {&EnumFromText<TestChecks::EnumThresholdT>, "EnumThresholdT"},
        {&EnumFromText<TestChecks::EnumDefaultResultT>, "EnumDefaultResultT"},
        {&EnumFromText<TestPlayback::EnumPlaybackMode>, "EnumPlaybackMode"},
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
    EXPECT_EQ(EnumToText<TestCamera::EnumMode>(2), "eLookAt");
    EXPECT_EQ(EnumToText<TestCamera::EnumMode>(8), "eDynamicConversationCamera");
    EXPECT_EQ(EnumToText<TestChecks::EnumDefaultResultT>(1), "eDefaultToPass");
    EXPECT_EQ(EnumToText<TestPlayback::EnumPlaybackMode>(0), "sequential_looping");
    EXPECT_EQ(EnumToText<TestPlayback::EnumPlaybackMode>(6), "first_then_shuffle_repeat_remaining");
}

TEST_F(MetaEnumWrapperTest, AValueWithoutANameFailsWithTheEnginesToTextLine) {
    for (std::int32_t value : {9, 0, -1}) {
        SCOPED_TRACE(value);
        ConsoleRecorder console;
        TestCamera::EnumMode mode;
        mode.mVal = value;
        String text("unchanged");
        EXPECT_EQ(Meta::PerformOperation(&mode, GetMetaClassDescription<TestCamera::EnumMode>(), nullptr,
                                         eMetaOpToString, &text),
                  eMetaOp_Fail);
        EXPECT_EQ(text, "unchanged");
        EXPECT_EQ(console.Lines(), (std::vector<ConsoleLine>{{0, "",
                                                              "MetaOperation_Totring: EnumMode - Value \"" +
                                                                  std::to_string(value) + "\" not found!"}}));
    }
}

TEST_F(MetaEnumWrapperTest, AnIntConvertsInWithoutARangeCheck) {
    MetaClassDescription* compressor = GetMetaClassDescription<TestCapture::EnumCompressorType>();
    for (std::int32_t value : {5, 77}) {
        SCOPED_TRACE(value);
        TestCapture::EnumCompressorType type;
        type.mVal = 1;
        int source = value;
        Meta::ConvertFrom from{&source, GetMetaClassDescription<int>()};
        EXPECT_EQ(Meta::PerformOperation(&type, compressor, nullptr, eMetaOpConvertFrom, &from), eMetaOp_Succeed);
        EXPECT_EQ(type.mVal, value);
    }
    EXPECT_EQ(EnumToText<TestCapture::EnumCompressorType>(5), "IV50");
}

TEST_F(MetaEnumWrapperTest, OtherSourcesGoToTheDefaultConversion) {
    // The default takes a wrapper into an int through its EnumBase, and has nothing for a float.
    TestCamera::EnumMode mode;
    mode.mVal = TestCamera::eScenePosition;
    int target = 0;
    Meta::ConvertFrom fromWrapper{&mode, GetMetaClassDescription<TestCamera::EnumMode>()};
    EXPECT_EQ(
        Meta::PerformOperation(&target, GetMetaClassDescription<int>(), nullptr, eMetaOpConvertFrom, &fromWrapper),
        eMetaOp_Succeed);
    EXPECT_EQ(target, 7);

    float number = 3.0f;
    Meta::ConvertFrom fromFloat{&number, GetMetaClassDescription<float>()};
    EXPECT_EQ(Meta::PerformOperation(&mode, GetMetaClassDescription<TestCamera::EnumMode>(), nullptr,
                                     eMetaOpConvertFrom, &fromFloat),
              eMetaOp_Fail);
    EXPECT_EQ(mode.mVal, 7);
}

TEST(MetaEnumShortTypeName, IsTheLastPartOfTheQualifiedName) {
    static_assert(MetaEnum::ShortTypeName(MetaName{"struct TestCamera::EnumMode"}).view() == "EnumMode");
    static_assert(MetaEnum::ShortTypeName(MetaName{"struct A::B::EnumX"}).view() == "EnumX");
    static_assert(MetaEnum::ShortTypeName(MetaName{"struct Mode"}).view() == "Mode");
    static_assert(MetaEnum::ShortTypeName(MetaName{"Mode"}).view() == "Mode");
    EXPECT_STREQ(MetaEnumWrapper<TestChecks::EnumDefaultResultT>::kShortName.c_str(), "EnumDefaultResultT");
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
    EXPECT_EQ(EnumValuesOf(playback), (NamedValues{{"eShuffle", 2}, {"eSequential", 1}}));

    // A C++ enum of int's size is registered as int; other flags stay beside 0x40.
    MetaMemberDescription* gait = d->FindMember("meGait");
    ASSERT_NE(gait, nullptr);
    EXPECT_EQ(gait->mFlags, kMetaMemberEnumValues | kMetaMemberSetOnly20);
    EXPECT_EQ(gait->GetMemberType(), GetMetaClassDescription<int>());
    EXPECT_EQ(EnumValuesOf(gait), (NamedValues{{"eRun", 2}, {"eWalk", 1}}));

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
    EXPECT_EQ(EnumValuesOf(time), expected);
    EXPECT_EQ(EnumValuesOf(style), expected);
    for (const MetaEnumValue* a = time->mpEnumValues; a != nullptr; a = a->mpNext) {
        for (const MetaEnumValue* b = style->mpEnumValues; b != nullptr; b = b->mpNext)
            EXPECT_NE(a, b);
    }
}

TEST_F(MetaEnumMemberTest, LookupsFindExactNamesAndValuesFromTheHead) {
    MetaMemberDescription* mode = GetMetaClassDescription<TestCamera::EnumMode>()->mpFirstMember;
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
