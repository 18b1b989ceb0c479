#include "media/StringFilter.h"

#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <vector>

TEST(StringFilter, DescriptionNameHashAndMember) {
    MetaClassDescription* d = GetMetaClassDescription<StringFilter>();
    EXPECT_STREQ(d->mpTypeInfoName, "class StringFilter");
    EXPECT_EQ(d->mHash, Symbol("StringFilter").GetCRC());
    EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 0u);
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{"mFilterStrings", "Set<String,less<String>>", 0}}));
    EXPECT_TRUE(OperationsOf(d).empty());
}

TEST(StringFilter, TheTypesCopyHasASetOfItsOwn) {
    MetaClassDescription* d = GetMetaClassDescription<StringFilter>();
    auto* made = static_cast<StringFilter*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->mFilterStrings.empty());
    made->mFilterStrings.insert(String("alpha"));

    alignas(StringFilter) unsigned char memory[sizeof(StringFilter)];
    d->CopyConstruct(memory, made);
    auto* copy = reinterpret_cast<StringFilter*>(memory);
    copy->mFilterStrings.insert(String("beta"));
    EXPECT_EQ(made->mFilterStrings.size(), 1u);
    d->Delete(made); // the copy's strings must outlive the original's
    EXPECT_EQ(copy->mFilterStrings.count(String("alpha")), 1u);
    d->Destroy(copy);
}

TEST(StringFilter, IsStoredAsItsSetInOrderInsideABlock) {
    ObjectStreams streams;
    StringFilter filter;
    filter.mFilterStrings.insert(String("beta"));
    filter.mFilterStrings.insert(String("alpha"));
    const ObjectStreams::Written written = streams.Write(filter);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, Block(LE32(2) + Text("alpha") + Text("beta")));

    StringFilter back;
    EXPECT_EQ(streams.ReadBack(back, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(back.mFilterStrings, filter.mFilterStrings);
}
