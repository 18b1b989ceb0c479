#include "meta/UIDTypes.h"

#include "core/Symbol.h"
#include "meta/MetaClassDescription_Typed.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

TEST(UIDTypes, NamesHashesAndMembers) {
    struct Case {
        MetaClassDescription* mpDescription;
        const char* mName;
        const char* mNormalised;
        std::vector<MemberInfo> mMembers;
    };
    const Case cases[] = {
        {GetMetaClassDescription<UID::Generator>(),
         "class UID::Generator",
         "UID::Generator",
         {{"miNextUniqueID", "int", 0}}},
        {GetMetaClassDescription<UID::Owner>(), "class UID::Owner", "UID::Owner", {{"miUniqueID", "int", 0x20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_STREQ(c.mpDescription->mpTypeInfoName, c.mName);
        EXPECT_EQ(c.mpDescription->mHash, Symbol(c.mNormalised).GetCRC());
        EXPECT_EQ(c.mpDescription->mFlags & ~kMetaClassInitialized, 0u);
        EXPECT_EQ(MembersOf(c.mpDescription), c.mMembers);
        EXPECT_TRUE(OperationsOf(c.mpDescription).empty());
        EXPECT_EQ(c.mpDescription->mpTypedEntries->mpCastToConcreteObject, nullptr);
    }
}

TEST(UIDTypes, NewRecordsStartAtTheFirstIdAndAtNoId) {
    auto* generator = static_cast<UID::Generator*>(GetMetaClassDescription<UID::Generator>()->New());
    auto* owner = static_cast<UID::Owner*>(GetMetaClassDescription<UID::Owner>()->New());
    ASSERT_NE(generator, nullptr);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(generator->miNextUniqueID, 1);
    EXPECT_EQ(owner->miUniqueID, -1);
    GetMetaClassDescription<UID::Generator>()->Delete(generator);
    GetMetaClassDescription<UID::Owner>()->Delete(owner);
}

TEST(UIDTypes, AnIdIsStoredAsItsNumber) {
    ObjectStreams streams;
    UID::Owner owner;
    owner.miUniqueID = 0x01020304;
    const ObjectStreams::Written written = streams.Write(owner);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(0x01020304));
    UID::Owner back;
    EXPECT_EQ(streams.ReadBack(back, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(back.miUniqueID, 0x01020304);
}
