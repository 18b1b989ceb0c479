// The idle slot defaults and their transition settings: descriptions, defaults, copies and
// stored forms.
#include "animation/IdleSlotDefaults.h"
#include "animation/IdleTransitionSettings.h"

#include "core/Crc.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One transition as a member: its size block around the time and the style.
std::string StoredTransition(float time, int style) {
    return Block(F32(time) + LE32(static_cast<std::uint32_t>(style)));
}

} // namespace

TEST(IdleDescriptions, NamesHashesMembersAndOperations) {
    struct Case {
        MetaClassDescription* mpDescription;
        const char* mName;
        const char* mNormalised;
        std::vector<MemberInfo> mMembers;
        std::vector<int> mOperations;
    };
    const Case cases[] = {
        {GetMetaClassDescription<IdleTransitionSettings>(),
         "class IdleTransitionSettings",
         "IdleTransitionSettings",
         {{"mTransitionTime", "float", 0}, {"mTransitionStyleDummy", "int", 0}},
         {4, 46, 34, 20, 15}},
        {GetMetaClassDescription<IdleSlotDefaults>(),
         "class IdleSlotDefaults",
         "IdleSlotDefaults",
         {{"mTransitionInDefault", "IdleTransitionSettings", 0},
          {"mTransitionDefault", "IdleTransitionSettings", 0},
          {"mTransitionOutDefault", "IdleTransitionSettings", 0},
          {"mBasePriority", "int", 0},
          {"mSlotFriendlyName", "Symbol", 0}},
         {18, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        MetaClassDescription* d = c.mpDescription;
        EXPECT_STREQ(d->mpTypeInfoName, c.mName);
        EXPECT_EQ(d->mHash, Symbol(c.mNormalised).GetCRC());
        EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 0u);
        EXPECT_EQ(MembersOf(d), c.mMembers);
        EXPECT_EQ(OperationsOf(d), c.mOperations);
        for (int id : c.mOperations) {
            if (id == eMetaOpSerialize || id == eMetaOpObjectState)
                continue;
            SCOPED_TRACE(id);
            EXPECT_EQ(d->FindOperation(static_cast<MetaOperationId>(id))(nullptr, d, nullptr, nullptr),
                      eMetaOp_Succeed);
        }
    }
}

TEST(IdleSlotDefaults, ANewRecordHasPriorityOneHundredAndQuarterSecondEaseTransitions) {
    MetaClassDescription* d = GetMetaClassDescription<IdleSlotDefaults>();
    auto* made = static_cast<IdleSlotDefaults*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mBasePriority, 100);
    EXPECT_TRUE(made->mSlotFriendlyName.IsEmpty());
    for (const IdleTransitionSettings* t :
         {&made->mTransitionInDefault, &made->mTransitionDefault, &made->mTransitionOutDefault}) {
        EXPECT_EQ(t->mTransitionTime, 0.25f);
        EXPECT_EQ(t->mTransitionStyle, 4);
    }
    d->Delete(made);
}

TEST(IdleSlotDefaults, ANewRecordIsStoredAsThreeTransitionsThePriorityAndAnEmptyName) {
    ObjectStreams streams;
    IdleSlotDefaults defaults;
    const ObjectStreams::Written written = streams.Write(defaults);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string transition("\x0C\x00\x00\x00"  // block size
                                 "\x00\x00\x80\x3E"  // 0.25
                                 "\x04\x00\x00\x00", // style 4
                                 12);
    EXPECT_EQ(written.mFile.mBody, transition + transition + transition + std::string("\x64\x00\x00\x00", 4) +
                                       std::string(8, '\0') + LE32(0)); // the Symbol and its empty debug text
}

TEST(IdleSlotDefaults, ReadsBackEveryTransitionStyleThroughItsCarrier) {
    ObjectStreams streams;
    IdleSlotDefaults defaults;
    defaults.mTransitionInDefault = {0.5f, 2, 0};
    defaults.mTransitionDefault = {1.0f, 3, 0};
    defaults.mTransitionOutDefault = {0.0f, 1, 0};
    defaults.mBasePriority = -7;
    defaults.mSlotFriendlyName = Symbol("Idle Slot 3");
    const ObjectStreams::Written written = streams.Write(defaults);
    EXPECT_EQ(written.mFile.mBody, StoredTransition(0.5f, 2) + StoredTransition(1.0f, 3) + StoredTransition(0.0f, 1) +
                                       LE32(static_cast<std::uint32_t>(-7)) + LE64(Symbol("Idle Slot 3").GetCRC()) +
                                       LE32(0));

    IdleSlotDefaults back;
    const ObjectStreams::Read read = streams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(back.mTransitionInDefault.mTransitionStyle, 2);
    EXPECT_EQ(back.mTransitionDefault.mTransitionStyle, 3);
    EXPECT_EQ(back.mTransitionOutDefault.mTransitionStyle, 1);
    EXPECT_EQ(back.mTransitionDefault.mTransitionTime, 1.0f);
    EXPECT_EQ(back.mBasePriority, -7);
    EXPECT_EQ(back.mSlotFriendlyName, Symbol("Idle Slot 3"));
}

TEST(IdleSlotDefaults, ACopyIsTheRecordBitForBit) {
    IdleSlotDefaults source;
    source.mSlotFriendlyName = Symbol::FromCRC(0x8000000000000001ull);
    source.mTransitionOutDefault = {2.0f, 3, 99};
    source.mBasePriority = 5;
    MetaClassDescription* d = GetMetaClassDescription<IdleSlotDefaults>();
    alignas(IdleSlotDefaults) unsigned char memory[sizeof(IdleSlotDefaults)];
    std::memset(memory, 0xCD, sizeof memory);
    d->CopyConstruct(memory, &source);
    const auto* copy = reinterpret_cast<const IdleSlotDefaults*>(memory);
    EXPECT_EQ(copy->mSlotFriendlyName.mCrc64, 0x8000000000000001ull);
    EXPECT_EQ(copy->mTransitionOutDefault.mTransitionTime, 2.0f);
    EXPECT_EQ(copy->mTransitionOutDefault.mTransitionStyle, 3);
    EXPECT_EQ(copy->mTransitionOutDefault.mTransitionStyleDummy, 99);
    EXPECT_EQ(copy->mBasePriority, 5);
}

TEST(IdleTransitionSettings, IsStoredAsTheTimeThenTheStyle) {
    ObjectStreams streams;
    IdleTransitionSettings settings;
    settings.mTransitionStyle = 3;
    settings.mTransitionStyleDummy = 77; // overwritten by the style before the walk
    const ObjectStreams::Written written = streams.Write(settings);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, F32(0.25f) + LE32(3));

    IdleTransitionSettings back;
    back.mTransitionStyle = 9;
    EXPECT_EQ(streams.ReadBack(back, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(back.mTransitionStyle, 3);
    EXPECT_EQ(back.mTransitionStyleDummy, 3);
    EXPECT_EQ(back.mTransitionTime, 0.25f);
}

TEST(IdleTransitionSettings, ItsStateIsTheStyleThenTheTime) {
    IdleTransitionSettings settings;
    settings.mTransitionTime = 1.5f;
    settings.mTransitionStyle = 2;
    settings.mTransitionStyleDummy = 12345; // not part of the state
    Meta::ObjectState state;
    state.mCRC = 0x1234;
    EXPECT_EQ(Meta::PerformOperation(&settings, GetMetaClassDescription<IdleTransitionSettings>(), nullptr,
                                     eMetaOpObjectState, &state),
              eMetaOp_Succeed);
    const std::string bytes = LE32(2) + F32(1.5f);
    EXPECT_EQ(state.mCRC, CRC32(0x1234, bytes.data(), bytes.size()));
}

TEST(IdleTransitionSettings, TheTypesCopyCopiesAllThreeWords) {
    IdleTransitionSettings source{0.75f, 2, 42};
    MetaClassDescription* d = GetMetaClassDescription<IdleTransitionSettings>();
    alignas(IdleTransitionSettings) unsigned char memory[sizeof(IdleTransitionSettings)];
    d->CopyConstruct(memory, &source);
    const auto* copy = reinterpret_cast<const IdleTransitionSettings*>(memory);
    EXPECT_EQ(copy->mTransitionTime, 0.75f);
    EXPECT_EQ(copy->mTransitionStyle, 2);
    EXPECT_EQ(copy->mTransitionStyleDummy, 42);
}
