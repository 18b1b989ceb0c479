#include "chore/ActingOverridablePropOwner.h"

#include "ChoreTestSupport.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <vector>

using ActingOverridablePropOwnerTest = ChoreCacheTest;

TEST_F(ActingOverridablePropOwnerTest, DescriptionHasOneMemberAndItsOwnSerialise) {
    MetaClassDescription* d = GetMetaClassDescription<ActingOverridablePropOwner>();
    EXPECT_STREQ(d->mpTypeInfoName, "class ActingOverridablePropOwner");
    EXPECT_EQ(d->mHash, Symbol("ActingOverridablePropOwner").GetCRC());
    EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 0u);
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{"mOverridableValues", "PropertySet", 0}}));
    EXPECT_EQ(OperationsOf(d), (std::vector<int>{20}));
}

// The overriding values come back key for key; a cut-short read fails.
TEST_F(ActingOverridablePropOwnerTest, OverridingValuesRoundTripAndACutShortReadFails) {
    ActingOverridablePropOwner owner;
    owner.mOverridableValues.SetKeyValue(Symbol("Walk Speed"), 2.5f, true);
    owner.mOverridableValues.SetKeyValue(Symbol("Style"), String("calm"), true);
    const ObjectStreams::Written written = mStreams.Write(owner);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    ActingOverridablePropOwner back;
    const ObjectStreams::Read read = mStreams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(read.mConsumed, written.mFile.mBody.size());
    float speed = 0.0f;
    String style;
    EXPECT_TRUE(back.mOverridableValues.GetKeyValue(Symbol("Walk Speed"), speed, false));
    EXPECT_TRUE(back.mOverridableValues.GetKeyValue(Symbol("Style"), style, false));
    EXPECT_EQ(speed, 2.5f);
    EXPECT_EQ(style, "calm");

    ActingOverridablePropOwner cut;
    const ObjectStreams::Read truncated =
        mStreams.ReadInto(cut, written.mFile.mBody.substr(0, written.mFile.mBody.size() - 3), written.mFile.mClasses);
    EXPECT_EQ(truncated.mResult, eMetaOp_Fail);
    EXPECT_NE(truncated.mErrorFlags, 0u);
}
