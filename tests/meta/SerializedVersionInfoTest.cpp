#include "meta/SerializedVersionInfo.h"

#include "core/Crc.h"
#include "core/Symbol.h"
#include "core/Vector2.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The CRC the layout builder must produce, written out from its definition: the blocked
// word, then per member its name and its type's CRC, little-endian.
class ExpectedCrc {
public:
    explicit ExpectedCrc(bool blocked) { Word(blocked ? 0xFFFFFFFFu : 0u); }
    ExpectedCrc& Member(const std::string& name, std::uint32_t typeCrc) {
        mCrc = CRC32(mCrc, name.data(), name.size());
        return Word(typeCrc);
    }
    std::uint32_t Value() const { return mCrc; }

private:
    ExpectedCrc& Word(std::uint32_t word) {
        const unsigned char bytes[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                        static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
        mCrc = CRC32(mCrc, bytes, 4);
        return *this;
    }
    std::uint32_t mCrc = 0;
};

constexpr std::uint32_t kUnblockedEmptyCrc = 0x2144DF1C;
constexpr std::uint32_t kBlockedEmptyCrc = 0xFFFFFFFF;

// Same members, one blocked, one not.
struct BlockedPair {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<BlockedPair> b(d);
        b.Member<&BlockedPair::mCount>("mCount");
        b.Member<&BlockedPair::mName>("mName");
    }
    int mCount = 0;
    String mName;
};
struct UnblockedPair {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<UnblockedPair> b(d);
        b.Flags(kMetaClassNoSizeBlock);
        b.Member<&UnblockedPair::mCount>("mCount");
        b.Member<&UnblockedPair::mName>("mName");
    }
    int mCount = 0;
    String mName;
};
// BlockedPair again, with the String member flagged 0x2.
struct PairWithUnblockedName {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<PairWithUnblockedName> b(d);
        b.Member<&PairWithUnblockedName::mCount>("mCount");
        b.Member<&PairWithUnblockedName::mName>("mName", kMetaMemberNoSizeBlock);
    }
    int mCount = 0;
    String mName;
};

struct Hidden {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Hidden>(d).Flags(kMetaClassNotSerialized);
    }
    int mValue = 0;
};
// BlockedPair plus a member flagged 0x1 and a member whose type is flagged 0x1.
struct PairWithSkipped {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<PairWithSkipped> b(d);
        b.Member<&PairWithSkipped::mCount>("mCount");
        b.Member<&PairWithSkipped::mCache>("mCache", kMetaMemberNotSerialized);
        b.Member<&PairWithSkipped::mName>("mName");
        b.Member<&PairWithSkipped::mHidden>("mHidden");
    }
    int mCount = 0;
    float mCache = 0.0f;
    String mName;
    Hidden mHidden;
};

// A nested layout, and the same outer type over a nested type with one member renamed.
struct Inner {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Inner>(d).Member<&Inner::mValue>("mValue");
    }
    int mValue = 0;
};
struct InnerRenamed {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<InnerRenamed>(d).Member<&InnerRenamed::mValue>("mAmount");
    }
    int mValue = 0;
};
struct Outer {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Outer> b(d);
        b.Member<&Outer::mInner>("mInner");
        b.Member<&Outer::mLabel>("mLabel");
    }
    Inner mInner;
    String mLabel;
};
struct OuterOverRenamed {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<OuterOverRenamed> b(d);
        b.Member<&OuterOverRenamed::mInner>("mInner");
        b.Member<&OuterOverRenamed::mLabel>("mLabel");
    }
    InnerRenamed mInner;
    String mLabel;
};

// A type with its own operation 21.
int gOwnBuilderCalls = 0;
struct OwnLayout {
    static MetaOpResult Build(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
        ++gOwnBuilderCalls;
        static_cast<SerializedVersionInfo*>(userData)->mVersionCrc = 0x1234;
        return eMetaOp_Succeed;
    }
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<OwnLayout> b(d);
        b.Member<&OwnLayout::mValue>("mValue");
        b.Operation<eMetaOpSerializedVersionInfo>(&Build);
    }
    int mValue = 0;
};

} // namespace

META_TYPE_NAME(BlockedPair, "struct BlockedPair");
META_TYPE_NAME(UnblockedPair, "struct UnblockedPair");
META_TYPE_NAME(PairWithUnblockedName, "struct PairWithUnblockedName");
META_TYPE_NAME(Hidden, "struct Hidden");
META_TYPE_NAME(PairWithSkipped, "struct PairWithSkipped");
META_TYPE_NAME(Inner, "struct Inner");
META_TYPE_NAME(InnerRenamed, "struct InnerRenamed");
META_TYPE_NAME(Outer, "struct Outer");
META_TYPE_NAME(OuterOverRenamed, "struct OuterOverRenamed");
META_TYPE_NAME(OwnLayout, "struct OwnLayout");

namespace {

class SerializedVersionInfoTest : public ::testing::Test {
protected:
    void TearDown() override { MetaClassDescription::FreeAll(); }

    template <class T> static SerializedVersionInfo* Layout() { return GetMetaClassDescription<T>()->GetVersionInfo(); }
};

TEST_F(SerializedVersionInfoTest, VersionCrcsOfTheIntrinsicAndSmallValueTypes) {
    struct Case {
        const char* name;
        SerializedVersionInfo* layout;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"int", Layout<int>(), kUnblockedEmptyCrc},
        {"bool", Layout<bool>(), kUnblockedEmptyCrc},
        {"float", Layout<float>(), kUnblockedEmptyCrc},
        {"unsigned long", Layout<ulong32>(), kUnblockedEmptyCrc},
        {"unsigned __int64", Layout<std::uint64_t>(), kUnblockedEmptyCrc},
        {"String", Layout<String>(), kBlockedEmptyCrc},
        {"Vector2", Layout<Vector2>(), 0x6DFC6C4C},
        {"Symbol", Layout<Symbol>(), 0x8472F3D3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.layout, nullptr);
        EXPECT_EQ(c.layout->mVersionCrc, c.crc);
    }
}

TEST_F(SerializedVersionInfoTest, LayoutListsTheStoredMembersInChainOrder) {
    const SerializedVersionInfo* layout = Layout<Vector2>();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->mTypeSymbolCrc, Symbol("Vector2").mCrc64);
    EXPECT_EQ(layout->mSize, 8u);
    EXPECT_FALSE(layout->mbBlocked);
    EXPECT_TRUE(layout->mFileName.empty());
    ASSERT_EQ(layout->mMembers.size(), 2u);
    const char* names[] = {"x", "y"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const SerializedVersionInfo::MemberDesc& member = layout->mMembers[static_cast<std::size_t>(i)];
        EXPECT_EQ(std::string(member.mName), names[i]);
        EXPECT_EQ(member.mTypeSymbolCrc, Symbol("float").mCrc64);
        EXPECT_EQ(member.mSize, 4u);
        EXPECT_FALSE(member.mbBlocked);
        EXPECT_EQ(member.mVersionCrc, kUnblockedEmptyCrc);
    }

    const SerializedVersionInfo* pair = Layout<BlockedPair>();
    ASSERT_NE(pair, nullptr);
    EXPECT_TRUE(pair->mbBlocked);
    ASSERT_EQ(pair->mMembers.size(), 2u);
    EXPECT_FALSE(pair->mMembers[0].mbBlocked); // int carries 0x2
    EXPECT_TRUE(pair->mMembers[1].mbBlocked);  // String does not
    EXPECT_EQ(pair->mMembers[1].mVersionCrc, kBlockedEmptyCrc);
    EXPECT_EQ(pair->mVersionCrc,
              ExpectedCrc(true).Member("mCount", kUnblockedEmptyCrc).Member("mName", kBlockedEmptyCrc).Value());
}

TEST_F(SerializedVersionInfoTest, BlockedAndUnblockedTypesWithTheSameMembersDiffer) {
    const std::uint32_t blocked = Layout<BlockedPair>()->mVersionCrc;
    const std::uint32_t unblocked = Layout<UnblockedPair>()->mVersionCrc;
    EXPECT_NE(blocked, unblocked);
    EXPECT_EQ(unblocked,
              ExpectedCrc(false).Member("mCount", kUnblockedEmptyCrc).Member("mName", kBlockedEmptyCrc).Value());
}

TEST_F(SerializedVersionInfoTest, AMembersOwnNoSizeBlockFlagChangesOnlyItsStoredBlockedFlag) {
    const SerializedVersionInfo* plain = Layout<BlockedPair>();
    const SerializedVersionInfo* flagged = Layout<PairWithUnblockedName>();
    EXPECT_EQ(flagged->mVersionCrc, plain->mVersionCrc);
    ASSERT_EQ(flagged->mMembers.size(), 2u);
    EXPECT_FALSE(flagged->mMembers[1].mbBlocked);
    EXPECT_EQ(flagged->mMembers[1].mVersionCrc, plain->mMembers[1].mVersionCrc);
}

TEST_F(SerializedVersionInfoTest, MembersNotSerializedAndMembersOfUnserializedTypesAreLeftOut) {
    const SerializedVersionInfo* layout = Layout<PairWithSkipped>();
    ASSERT_EQ(layout->mMembers.size(), 2u);
    EXPECT_EQ(std::string(layout->mMembers[0].mName), "mCount");
    EXPECT_EQ(std::string(layout->mMembers[1].mName), "mName");
    EXPECT_EQ(layout->mVersionCrc, Layout<BlockedPair>()->mVersionCrc);
}

TEST_F(SerializedVersionInfoTest, ATypeNotSerializedKeepsAnEmptyCachedLayout) {
    MetaClassDescription* hidden = GetMetaClassDescription<Hidden>();
    SerializedVersionInfo record;
    EXPECT_EQ(Meta::MetaOperation_BuildVersionInfo(nullptr, hidden, nullptr, &record), eMetaOp_NotHandled);
    SerializedVersionInfo* cached = hidden->GetVersionInfo();
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->mVersionCrc, 0u);
    EXPECT_EQ(cached->mTypeSymbolCrc, 0u);
    EXPECT_TRUE(cached->mMembers.empty());
    EXPECT_EQ(hidden->GetVersionInfo(), cached);
}

TEST_F(SerializedVersionInfoTest, RenamingANestedMemberChangesTheOuterCrc) {
    const std::uint32_t inner = Layout<Inner>()->mVersionCrc;
    EXPECT_EQ(Layout<Outer>()->mVersionCrc,
              ExpectedCrc(true).Member("mInner", inner).Member("mLabel", kBlockedEmptyCrc).Value());
    EXPECT_NE(Layout<InnerRenamed>()->mVersionCrc, inner);
    EXPECT_NE(Layout<OuterOverRenamed>()->mVersionCrc, Layout<Outer>()->mVersionCrc);
    // The member type's layout was built on the way and cached.
    EXPECT_NE(GetMetaClassDescription<Inner>()->mpSerializedVersionInfo, nullptr);
}

TEST_F(SerializedVersionInfoTest, ATypesOwnOperation21BuildsItsLayoutOnce) {
    gOwnBuilderCalls = 0;
    SerializedVersionInfo* layout = Layout<OwnLayout>();
    EXPECT_EQ(layout->mVersionCrc, 0x1234u);
    EXPECT_EQ(Layout<OwnLayout>(), layout);
    EXPECT_EQ(gOwnBuilderCalls, 1);
    EXPECT_EQ(Meta::GetDefaultOperation(eMetaOpSerializedVersionInfo), &Meta::MetaOperation_BuildVersionInfo);
}

TEST_F(SerializedVersionInfoTest, FreeAllReleasesTheCachedLayouts) {
    // The sanitizer's leak check fails the test if a cached record is not freed.
    Layout<Outer>();
    Layout<Vector2>();
    MetaClassDescription::FreeAll();
    MetaClassDescription* outer = GetMetaClassDescription<Outer>();
    EXPECT_EQ(outer->mpSerializedVersionInfo, nullptr);
    EXPECT_EQ(
        outer->GetVersionInfo()->mVersionCrc,
        ExpectedCrc(true).Member("mInner", Layout<Inner>()->mVersionCrc).Member("mLabel", kBlockedEmptyCrc).Value());
}

} // namespace
