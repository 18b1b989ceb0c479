#include "chore/PhonemeTable.h"

#include "ChoreTestSupport.h"
#include "animation/Animation.h"
#include "chore/Chore.h"
#include "core/Symbol.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "resources/Handle.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using PhonemeTableTest = ChoreCacheTest;

TEST(PhonemeTable, IsFoundByItsExtensionOnceRegistered) {
    MetaClassDescription* description = GetMetaClassDescription<PhonemeTable>();
    EXPECT_EQ(MetaClassDescription::FindByExtension("ptable"), description);
    EXPECT_EQ(MetaClassDescription::FindByExtension("PTable"), description);
    EXPECT_EQ(MemberNames(description), (std::vector<std::string>{"mName", "mAnimations"}));
    EXPECT_EQ(description->mpFirstMember->mpNextMember->GetMemberType()->GetTypeName(),
              "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>");
    EXPECT_EQ(MemberNames(GetMetaClassDescription<PhonemeTable::PhonemeEntry>()),
              (std::vector<std::string>{"mAnimation", "mRelativePriority"}));
}

TEST_F(PhonemeTableTest, EntriesSurviveAWriteAndARead) {
    PhonemeTable table;
    table.mName = "bob.ptable";
    PhonemeTable::PhonemeEntry& ah = table.mAnimations[Symbol("AH")];
    ah.mAnimation.SetAnimation(Handle<Animation>(String("mouth_ah.anm")));
    ah.mRelativePriority = -2;
    PhonemeTable::PhonemeEntry& oo = table.mAnimations[Symbol("OO")];
    oo.mAnimation.SetChore(Handle<Chore>(String("mouth_oo.chore")));
    oo.mRelativePriority = 5;

    const ObjectStreams::Written written = mStreams.Write(table);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    PhonemeTable back;
    const ObjectStreams::Read read = mStreams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(read.mConsumed, written.mFile.mBody.size());
    EXPECT_EQ(back.mName, "bob.ptable");
    ASSERT_EQ(back.mAnimations.size(), 2u);
    EXPECT_EQ(back.mAnimations[Symbol("AH")].mAnimation, ah.mAnimation);
    EXPECT_EQ(back.mAnimations[Symbol("AH")].mRelativePriority, -2);
    EXPECT_EQ(back.mAnimations[Symbol("OO")].mAnimation.GetName(), "mouth_oo.chore");
    EXPECT_EQ(back.mAnimations[Symbol("OO")].mRelativePriority, 5);
}

TEST_F(PhonemeTableTest, CopiesAndNewEntriesComeFromTheRegistry) {
    MetaClassDescription* entryType = GetMetaClassDescription<PhonemeTable::PhonemeEntry>();
    auto* entry = static_cast<PhonemeTable::PhonemeEntry*>(entryType->New());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->mAnimation.IsEmpty());
    EXPECT_FALSE(entry->mAnimation.IsLocked());
    EXPECT_EQ(entry->mRelativePriority, 0);
    entryType->Delete(entry);

    MetaClassDescription* tableType = GetMetaClassDescription<PhonemeTable>();
    PhonemeTable table;
    table.mAnimations[Symbol("M")].mAnimation.SetAnimation(Handle<Animation>(String("m.anm")));
    String name("voice.ptable");
    EXPECT_EQ(Meta::PerformOperation(&table, tableType, nullptr, eMetaOpSetObjectName, &name), eMetaOp_Succeed);
    auto* copy = static_cast<PhonemeTable*>(tableType->New());
    ASSERT_NE(copy, nullptr);
    tableType->Destroy(copy);
    tableType->CopyConstruct(copy, &table);
    EXPECT_EQ(copy->mName, "voice.ptable");
    EXPECT_EQ(copy->mAnimations[Symbol("M")].mAnimation.GetName(), "m.anm");
    tableType->Delete(copy);
}

} // namespace
