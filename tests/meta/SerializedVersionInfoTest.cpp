#include "meta/SerializedVersionInfo.h"

#include "TestFileSystem.h"
#include "core/Crc.h"
#include "core/Symbol.h"
#include "core/math/Vector2.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaHooks.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/StreamTestFiles.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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
// BlockedPair again, with the String member flagged kMetaMemberNoSizeBlock.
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
// BlockedPair plus a member flagged kMetaMemberNotSerialized and a member whose type is flagged
// kMetaClassNotSerialized.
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

// A type with its own operation eMetaOpSerializedVersionInfo.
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

// Types under the names of the engine's own, for version-file names.
struct NamedPropertySet {
    static void RegisterMetaClass(MetaClassDescription*) {}
};
struct NamedKeyInfo {
    static void RegisterMetaClass(MetaClassDescription*) {}
};
struct NamedStringSet {
    static void RegisterMetaClass(MetaClassDescription*) {}
};
struct NamedTexture {
    static void RegisterMetaClass(MetaClassDescription*) {}
};

} // namespace

META_TYPE_NAME(NamedPropertySet, "class PropertySet");
META_TYPE_NAME(NamedKeyInfo, "class PropertySet::KeyInfo");
META_TYPE_NAME(NamedStringSet, "class Set<class String,struct std::less<class String> >");
META_TYPE_NAME(NamedTexture, "class Z4Texture");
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

// Version files.

class SerializedVersionInfoFileTest : public SerializedVersionInfoTest {
protected:
    void SetUp() override {
        SerializedVersionInfo::ClearCache();
        RegisterMetaTypes();
    }
    void TearDown() override {
        SerializedVersionInfo::ClearCache();
        SerializedVersionInfoTest::TearDown();
    }

    template <class T> static String FileName(std::uint32_t crc, bool useCompilerName = false) {
        MetaClassDescription* d = GetMetaClassDescription<T>();
        return SerializedVersionInfo::GetFileName(d->GetHashLow(), d->GetHashHigh(), crc, useCompilerName);
    }
    template <class T> static SerializedVersionInfo* Retrieve(std::uint32_t crc) {
        MetaClassDescription* d = GetMetaClassDescription<T>();
        return SerializedVersionInfo::Retrieve(d->GetHashLow(), d->GetHashHigh(), crc);
    }
    // A version file of T's under its normalised name.
    template <class T> void Put(std::uint32_t crc, const std::string& body) {
        mFileSystem.mFiles[std::string(FileName<T>(crc))] = StreamFile({}, body);
    }

    std::vector<ConsoleLine> Lines() const { return mConsole.Lines(); }

    ConsoleRecorder mConsole;
    HintedMemoryFileSystem mFileSystem;
};

TEST_F(SerializedVersionInfoFileTest, FileNamesTakeTheTypeNameAndTheCrcInBaseThirtySix) {
    struct Case {
        const char* what;
        String name;
        const char* expected;
    };
    const Case cases[] = {
        {"plain class", FileName<NamedPropertySet>(0x12345678), "PropertySet(51u7i0).vers"},
        {"plain class, compiler's name", FileName<NamedPropertySet>(0x12345678, true), "PropertySet(51u7i0).vers"},
        {"nested class", FileName<NamedKeyInfo>(1), "PropertySet__KeyInfo(1).vers"},
        {"template", FileName<NamedStringSet>(0xDEADBEEF), "Set_String,less_String__(1ps9wxb).vers"},
        {"template, compiler's name", FileName<NamedStringSet>(0xDEADBEEF, true),
         "Set_String,struct_std__less_String___(1ps9wxb).vers"},
        {"CRC 0", FileName<NamedPropertySet>(0), "PropertySet(0).vers"},
        {"largest CRC", FileName<NamedPropertySet>(0xFFFFFFFF), "PropertySet(1z141z3).vers"},
        {"no such type", SerializedVersionInfo::GetFileName(0x12345, 0x6789, 1, false), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(std::string(c.name), c.expected);
    }
}

TEST_F(SerializedVersionInfoFileTest, RetrieveReadsFormatOneOnceAndKeepsIt) {
    const std::uint64_t hash = GetMetaClassDescription<BlockedPair>()->mHash;
    Put<BlockedPair>(77, VersionFileBody(hash, 77, 40, true,
                                         {{"mCount", Symbol("int").mCrc64, 4, false, 0x2144DF1C},
                                          {"mOld", Symbol("String").mCrc64, 28, true, 0xFFFFFFFF}}));
    SerializedVersionInfo* layout = Retrieve<BlockedPair>(77);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(std::string(layout->mFileName), "BlockedPair(25).vers");
    EXPECT_EQ(layout->mTypeSymbolCrc, hash);
    EXPECT_EQ(layout->mVersionCrc, 77u);
    EXPECT_EQ(layout->mSize, 40u);
    EXPECT_TRUE(layout->mbBlocked);
    ASSERT_EQ(layout->mMembers.size(), 2u);
    EXPECT_EQ(std::string(layout->mMembers[0].mName), "mCount");
    EXPECT_EQ(layout->mMembers[0].mTypeSymbolCrc, Symbol("int").mCrc64);
    EXPECT_EQ(layout->mMembers[0].mSize, 4u);
    EXPECT_FALSE(layout->mMembers[0].mbBlocked);
    EXPECT_EQ(layout->mMembers[0].mVersionCrc, 0x2144DF1Cu);
    EXPECT_EQ(std::string(layout->mMembers[1].mName), "mOld");
    EXPECT_TRUE(layout->mMembers[1].mbBlocked);
    EXPECT_EQ(layout->mMembers[1].mVersionCrc, 0xFFFFFFFFu);

    // Later requests are answered from the cache, even once the file is gone.
    const int opens = mFileSystem.mOpenCalls;
    mFileSystem.mFiles.clear();
    EXPECT_EQ(Retrieve<BlockedPair>(77), layout);
    EXPECT_EQ(mFileSystem.mOpenCalls, opens);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(SerializedVersionInfoFileTest, OnlyTheCharacterOneReadsAsBlocked) {
    const std::uint64_t hash = GetMetaClassDescription<BlockedPair>()->mHash;
    std::string body = LE32(0xFFFFFFFF) + LE32(1) + LE64(hash) + LE32(5) + LE32(8) + "\x01" + LE32(4);
    for (const char* blocked : {"1", "0", "\x01", "T"})
        body += Text("m") + LE64(0) + LE32(4) + blocked + LE32(0);
    Put<BlockedPair>(5, body);
    SerializedVersionInfo* layout = Retrieve<BlockedPair>(5);
    ASSERT_NE(layout, nullptr);
    EXPECT_FALSE(layout->mbBlocked);
    ASSERT_EQ(layout->mMembers.size(), 4u);
    EXPECT_TRUE(layout->mMembers[0].mbBlocked);
    EXPECT_FALSE(layout->mMembers[1].mbBlocked);
    EXPECT_FALSE(layout->mMembers[2].mbBlocked);
    EXPECT_FALSE(layout->mMembers[3].mbBlocked);
}

// Format 0 names types; the names are found directly or through the upgrade table, else 0.
TEST_F(SerializedVersionInfoFileTest, FormatZeroResolvesTypeNamesAndOlderFilesSkipTheirLeadingText) {
    GetMetaClassDescription<NamedTexture>();
    const std::string format0 = Text("BlockedPair") + LE32(6) + LE32(8) + "0" + LE32(3) +   //
                                Text("mA") + Text("int") + LE32(4) + "0" + LE32(1) +        //
                                Text("mB") + Text("D3DTexture") + LE32(4) + "1" + LE32(2) + //
                                Text("mC") + Text("NoSuchType") + LE32(4) + "1" + LE32(3);
    struct Case {
        const char* what;
        std::uint32_t crc;
        std::string body;
    };
    const Case cases[] = {
        {"marked format 0", 6, LE32(0xFFFFFFFF) + LE32(0) + format0},
        {"no marker: a leading text", 7, Text("written by an old tool") + format0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put<BlockedPair>(c.crc, c.body);
        SerializedVersionInfo* layout = Retrieve<BlockedPair>(c.crc);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->mTypeSymbolCrc, GetMetaClassDescription<BlockedPair>()->mHash);
        EXPECT_EQ(layout->mVersionCrc, 6u);
        ASSERT_EQ(layout->mMembers.size(), 3u);
        EXPECT_EQ(layout->mMembers[0].mTypeSymbolCrc, Symbol("int").mCrc64);
        EXPECT_EQ(layout->mMembers[1].mTypeSymbolCrc, Symbol("Z4Texture").mCrc64);
        EXPECT_EQ(layout->mMembers[2].mTypeSymbolCrc, 0u);
        EXPECT_EQ(layout->mMembers[2].mVersionCrc, 3u);
    }
}

TEST_F(SerializedVersionInfoFileTest, UnknownFormatReadsNoTypeFields) {
    Put<BlockedPair>(9, LE32(0xFFFFFFFF) + LE32(2) + LE32(9) + LE32(12) + "1" + LE32(1) + Text("mA") + LE32(4) + "0" +
                            LE32(11));
    SerializedVersionInfo* layout = Retrieve<BlockedPair>(9);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->mTypeSymbolCrc, GetMetaClassDescription<BlockedPair>()->mHash);
    ASSERT_EQ(layout->mMembers.size(), 1u);
    EXPECT_EQ(layout->mMembers[0].mTypeSymbolCrc, 0u);
    EXPECT_EQ(layout->mMembers[0].mSize, 4u);
    EXPECT_EQ(layout->mMembers[0].mVersionCrc, 11u);
}

TEST_F(SerializedVersionInfoFileTest, MissingFileAnswersNullOnEveryRequest) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        mConsole.Clear();
        EXPECT_EQ(Retrieve<NamedStringSet>(0xDEADBEEF), nullptr);
        // Not found under the normalised name, so opened under the compiler's.
        EXPECT_EQ(
            Lines(),
            (std::vector<ConsoleLine>{
                {0, "", "MetaStream::Open: Unable to open \"Set_String,struct_std__less_String___(1ps9wxb).vers\"."}}));
    }
    // Present under the compiler's name only: found there.
    mFileSystem.mFiles["Set_String,struct_std__less_String___(1ps9wxb).vers"] =
        StreamFile({}, VersionFileBody(GetMetaClassDescription<NamedStringSet>()->mHash, 0xDEADBEEF, 4, true, {}));
    SerializedVersionInfo* layout = Retrieve<NamedStringSet>(0xDEADBEEF);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(std::string(layout->mFileName), "Set_String,struct_std__less_String___(1ps9wxb).vers");
}

// Every count and length is checked against the bytes left; a damaged file is not kept, so a
// repaired one is read on the next request.
TEST_F(SerializedVersionInfoFileTest, DamagedFileAnswersNullAndIsReadAgainOnceRepaired) {
    const std::uint64_t hash = GetMetaClassDescription<BlockedPair>()->mHash;
    const std::string whole = VersionFileBody(hash, 3, 8, true, {{"mCount", Symbol("int").mCrc64, 4, false}});
    struct Case {
        const char* what;
        std::string body;
        std::string line;
    };
    const Case cases[] = {
        {"member count beyond the bytes left",
         LE32(0xFFFFFFFF) + LE32(1) + LE64(hash) + LE32(3) + LE32(8) + "1" + LE32(100000000) + whole.substr(29),
         "SerializedVersionInfo: \"BlockedPair(3).vers\" lists 100000000 members in 27 bytes."},
        {"leading text beyond the bytes left", LE32(5000) + "short",
         "SerializedVersionInfo: \"BlockedPair(3).vers\" starts with a text of 5000 bytes in 5."},
        {"member name beyond the bytes left", whole.substr(0, 29) + LE32(1000) + std::string(20, 'm'),
         "MetaStream: \"mem/BlockedPair(3).vers\": a string of 1000 bytes does not fit the 20 bytes left at offset "
         "0x29."},
        {"cut inside a member", whole.substr(0, whole.size() - 3), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mConsole.Clear();
        Put<BlockedPair>(3, c.body);
        EXPECT_EQ(Retrieve<BlockedPair>(3), nullptr);
        ASSERT_EQ(Lines().size(), 1u);
        if (!c.line.empty()) {
            EXPECT_EQ(Lines()[0], (ConsoleLine{0, "FileSystem", c.line}));
        }
    }
    Put<BlockedPair>(3, whole);
    SerializedVersionInfo* layout = Retrieve<BlockedPair>(3);
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->mMembers.size(), 1u);
    EXPECT_EQ(std::string(layout->mMembers[0].mName), "mCount");
}

TEST_F(SerializedVersionInfoFileTest, SaveWritesFormatOneIntoTheToolFoldersMetaFolderOnce) {
    TestTempFolder folder;
    std::filesystem::create_directory(folder / "Meta");
    TestFileSystem disk;
    disk.Mount(folder.Path());
    TestFileSystem::Folder* meta = disk.Mount(folder / "Meta");

    SerializedVersionInfo* current = Layout<BlockedPair>();
    const std::string name(FileName<BlockedPair>(current->mVersionCrc));
    EXPECT_TRUE(current->Save());
    ASSERT_TRUE(folder.Exists("Meta/" + name));
    EXPECT_FALSE(folder.Exists(name));

    SerializedVersionInfo* read = Retrieve<BlockedPair>(current->mVersionCrc);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mTypeSymbolCrc, current->mTypeSymbolCrc);
    EXPECT_EQ(read->mVersionCrc, current->mVersionCrc);
    EXPECT_EQ(read->mSize, current->mSize);
    EXPECT_EQ(read->mbBlocked, current->mbBlocked);
    ASSERT_EQ(read->mMembers.size(), current->mMembers.size());
    for (std::size_t i = 0; i < read->mMembers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read->mMembers[i].mName, current->mMembers[i].mName);
        EXPECT_EQ(read->mMembers[i].mTypeSymbolCrc, current->mMembers[i].mTypeSymbolCrc);
        EXPECT_EQ(read->mMembers[i].mSize, current->mMembers[i].mSize);
        EXPECT_EQ(read->mMembers[i].mbBlocked, current->mMembers[i].mbBlocked);
        EXPECT_EQ(read->mMembers[i].mVersionCrc, current->mMembers[i].mVersionCrc);
    }

    // A file of that name anywhere in the mounted folders is left alone.
    const int replaces = meta->mReplaces;
    EXPECT_FALSE(current->Save());
    EXPECT_EQ(meta->mReplaces, replaces);
}

TEST_F(SerializedVersionInfoFileTest, SaveThatCannotOpenItsFileSaysSo) {
    FileSystemAccess* installed = GetFileSystemAccess();
    SetFileSystemAccess(nullptr);
    EXPECT_FALSE(Layout<BlockedPair>()->Save());
    SetFileSystemAccess(installed);
    const std::string name(FileName<BlockedPair>(Layout<BlockedPair>()->mVersionCrc));
    EXPECT_EQ(
        Lines().back(),
        (ConsoleLine{0, "FileSystem", "SerializedVersionInfo::Save: Unable to open \"" + name + "\" for writing."}));
}

} // namespace
