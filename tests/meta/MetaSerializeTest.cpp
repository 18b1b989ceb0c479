#include "meta/MetaSerialize.h"

#include "core/Symbol.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaHooks.h"
#include "meta/MetaStream.h"
#include "meta/SerializedVersionInfo.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/StreamTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Two numbers; no serialise of its own and no flag kMetaClassNoSizeBlock, so as a member it is blocked.
struct Inner {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Inner> b(d);
        b.Member<&Inner::mA>("mA");
        b.Member<&Inner::mB>("mB");
    }
    int mA = 0;
    float mB = 0.0f;
};

struct Outer {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Outer> b(d);
        b.Member<&Outer::mCount>("mCount");
        b.Member<&Outer::mName>("mName");
        b.Member<&Outer::mInner>("mInner");
    }
    int mCount = 0;
    String mName;
    Inner mInner;
};

// Left out as a whole.
struct Unsaved {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Unsaved> b(d);
        b.Flags(kMetaClassNotSerialized);
        b.Member<&Unsaved::mValue>("mValue");
    }
    int mValue = 0;
};

// A member left out, a blocked type's member written without its block, and a base.
struct Base {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Base> b(d);
        b.Member<&Base::mId>("mId");
    }
    int mId = 0;
};
struct Mixed : Base {
    static void RegisterMetaClass(MetaClassDescription* d);
    int mSkipped = 5;
    String mBare;
    int mLast = 0;
};

// Current forms of types whose files hold older layouts.
struct Renamed {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Renamed> b(d);
        b.Member<&Renamed::mCount>("mCount");
        b.Member<&Renamed::mNewName>("mNewName");
        b.Member<&Renamed::mTail>("mTail");
    }
    int mCount = 0;
    String mNewName = "constructed";
    int mTail = 0;
};

struct Retyped {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Retyped> b(d);
        b.Member<&Retyped::m>("m");
        b.Member<&Retyped::mAfter>("mAfter");
    }
    float m = 2.5f;
    int mAfter = 0;
};

struct Widened {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Widened> b(d);
        b.Member<&Widened::m>("m");
    }
    ulong32 m = 0;
};

struct Shrunk {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Shrunk> b(d);
        b.Member<&Shrunk::mKept>("mKept");
    }
    int mKept = 0;
};

// An unblocked member of a blocked type: the one kind whose read size is checked against the
// stored layout when reading an older layout.
struct Packed {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Packed> b(d);
        b.Member<&Packed::mInner>("mInner", kMetaMemberNoSizeBlock);
        b.Member<&Packed::mTail>("mTail");
    }
    Inner mInner;
    int mTail = 0;
};

// A type whose objects link to another of the same type through data, as containers of records
// do: Link writes a flag and, when set, the next Chain.
struct Chain;
struct Link {
    static void RegisterMetaClass(MetaClassDescription* d);
    Chain* mpNext = nullptr;
};
struct Chain {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Chain> b(d);
        b.Member<&Chain::mValue>("mValue");
        b.Member<&Chain::mLink>("mLink");
    }
    ~Chain() {
        // Iteratively, so long chains do not recurse in their destructors.
        Chain* next = mLink.mpNext;
        mLink.mpNext = nullptr;
        while (next != nullptr) {
            Chain* following = next->mLink.mpNext;
            next->mLink.mpNext = nullptr;
            delete next;
            next = following;
        }
    }
    int mValue = 0;
    Link mLink;
};

// Counts live objects, so a test sees a half-built object deleted.
struct Tracked {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Tracked> b(d);
        b.Member<&Tracked::mValue>("mValue");
        b.Member<&Tracked::mName>("mName");
    }
    static int sLive;
    Tracked() { ++sLive; }
    Tracked(const Tracked& other) : mValue(other.mValue), mName(other.mName) { ++sLive; }
    ~Tracked() { --sLive; }
    int mValue = 0;
    String mName;
};
int Tracked::sLive = 0;

// A type whose description cannot create objects.
struct Uncreatable {
    static void RegisterMetaClass(MetaClassDescription* d) {
        static const MetaTypedEntries kEntries = {};
        MetaClassBuilder<Uncreatable> b(d);
        b.TypedEntries(&kEntries);
        b.Member<&Uncreatable::mValue>("mValue");
    }
    int mValue = 0;
};

} // namespace

META_TYPE_NAME(Inner, "struct Inner");
META_TYPE_NAME(Outer, "struct Outer");
META_TYPE_NAME(Unsaved, "struct Unsaved");
META_TYPE_NAME(Base, "struct Base");
META_TYPE_NAME(Mixed, "struct Mixed");
META_TYPE_NAME(Renamed, "struct Renamed");
META_TYPE_NAME(Retyped, "struct Retyped");
META_TYPE_NAME(Widened, "struct Widened");
META_TYPE_NAME(Shrunk, "struct Shrunk");
META_TYPE_NAME(Packed, "struct Packed");
META_TYPE_NAME(Link, "struct Link");
META_TYPE_NAME(Chain, "struct Chain");
META_TYPE_NAME(Tracked, "struct Tracked");
META_TYPE_NAME(Uncreatable, "struct Uncreatable");

namespace {

void Mixed::RegisterMetaClass(MetaClassDescription* d) {
    MetaClassBuilder<Mixed> b(d);
    b.BaseClass<Base>();
    b.Member<&Mixed::mSkipped>("mSkipped", kMetaMemberNotSerialized);
    b.Member<&Mixed::mBare>("mBare", kMetaMemberNoSizeBlock);
    b.Member<&Mixed::mLast>("mLast");
}

MetaOpResult SerializeLink(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* link = static_cast<Link*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    int present = link->mpNext != nullptr ? 1 : 0;
    Meta::PerformSerialize(&present, GetMetaClassDescription<int>(), nullptr, *stream);
    if (present == 0)
        return eMetaOp_Succeed;
    if (link->mpNext == nullptr)
        link->mpNext = new Chain();
    return Meta::PerformSerialize(link->mpNext, GetMetaClassDescription<Chain>(), nullptr, *stream);
}

void Link::RegisterMetaClass(MetaClassDescription* d) {
    MetaClassBuilder<Link> b(d);
    b.Flags(kMetaClassNoSizeBlock);
    b.Operation<eMetaOpSerialize>(&SerializeLink);
}

// Version CRCs of older layouts; each test uses its own so cached layouts never mix.
constexpr std::uint32_t kOldCrc = 0x0BAD0001;

template <class T> std::uint64_t HashOf() {
    return GetMetaClassDescription<T>()->mHash;
}

class MetaSerializeTest : public ::testing::Test {
protected:
    // As at start-up: stored layouts name the intrinsic types by hash.
    void SetUp() override {
        SerializedVersionInfo::ClearCache();
        RegisterMetaTypes();
    }
    void TearDown() override {
        SetMetaHooks(mPreviousHooks);
        SerializedVersionInfo::ClearCache();
        MetaClassDescription::FreeAll();
    }

    template <class T> StreamContents Write(T& object) {
        MetaStream stream;
        EXPECT_TRUE(stream.Open("mem/out.bin", MetaStream::eModeWrite));
        mResult = Meta::PerformSerialize(&object, GetMetaClassDescription<T>(), nullptr, stream);
        EXPECT_TRUE(stream.Close());
        return ReadStreamFile("out.bin");
    }

    // Reads object from "in.bin" made of the classes and body; keeps the stream's error flags
    // and position.
    template <class T> MetaOpResult Read(T& object, const std::vector<StreamClass>& classes, const std::string& body) {
        mFileSystem.mFiles["in.bin"] = StreamFile(classes, body);
        MetaStream stream;
        EXPECT_TRUE(stream.Open("in.bin", MetaStream::eModeRead));
        mReadStart = stream.GetPos();
        if (mpHandler != nullptr)
            stream.AddMissingMemberHandler(mpHandler, this);
        const MetaOpResult result = Meta::PerformSerialize(&object, GetMetaClassDescription<T>(), nullptr, stream);
        mErrorFlags = stream.GetErrorFlags();
        mBytesRead = stream.GetPos() - mReadStart;
        return result;
    }

    // Places the version file of T's layout with the CRC.
    template <class T>
    void PutVersionFile(std::uint32_t crc, const std::vector<StoredMember>& members, bool blocked = true) {
        MetaClassDescription* d = GetMetaClassDescription<T>();
        const String name = SerializedVersionInfo::GetFileName(d->GetHashLow(), d->GetHashHigh(), crc, false);
        mFileSystem.mFiles[std::string(name)] =
            StreamFile({}, VersionFileBody(d->mHash, crc, d->mClassSize, blocked, members));
    }

    std::vector<ConsoleLine> Lines() const { return mConsole.Lines(); }

    // Records each member offered; when asked to, consumes it by reading two bytes, less than a
    // blocked member holds (the block's end is found anyway).
    static bool RecordingHandler(MetaStream* stream, const SerializedVersionInfo::MemberDesc* member, void* userData) {
        auto* test = static_cast<MetaSerializeTest*>(userData);
        test->mHandled.push_back(std::string(member->mName));
        if (!test->mbHandlerConsumes)
            return false;
        std::uint8_t bytes[2];
        stream->ReadData(bytes, 2);
        return true;
    }

    ConsoleRecorder mConsole;
    HintedMemoryFileSystem mFileSystem;
    MetaOpResult mResult = eMetaOp_NotHandled;
    std::uint32_t mErrorFlags = 0;
    std::uint32_t mReadStart = 0;
    std::uint32_t mBytesRead = 0;
    MetaStream::MissingMemberHandler mpHandler = nullptr;
    std::vector<std::string> mHandled;
    bool mbHandlerConsumes = false;
    const MetaHooks mPreviousHooks = GetMetaHooks();
};

StoredMember kIntMember(const char* name) {
    return {name, HashOf<int>(), 4, false};
}

TEST_F(MetaSerializeTest, DefaultsOfSerialiseAndLoadAreThisWalkAndThisLoad) {
    EXPECT_EQ(Meta::GetDefaultOperation(eMetaOpSerialize), &Meta::MetaOperation_Serialize);
    EXPECT_EQ(Meta::GetDefaultOperation(eMetaOpLoad), &Meta::MetaOperation_LoadDefault);
}

// An int unblocked, then a String in a block, then the nested object's members in a block.
TEST_F(MetaSerializeTest, IntStringAndNestedObjectWriteTheirBytesAndBlocks) {
    Outer outer;
    outer.mCount = 3;
    outer.mName = "abc";
    outer.mInner.mA = -1;
    outer.mInner.mB = 0.5f;
    const StreamContents written = Write(outer);
    EXPECT_EQ(mResult, eMetaOp_Succeed);
    const std::string expected = LE32(3) +                            // mCount
                                 Block(Text("abc")) +                 // mName: size 11, length 3, "abc"
                                 Block(LE32(0xFFFFFFFF) + F32(0.5f)); // mInner: size 12, mA, mB
    EXPECT_EQ(written.mBody, expected);
    EXPECT_EQ(written.mBody.substr(4, 4), LE32(11));
    // The layouts of the default-serialised types, in the order first met; numbers and String
    // write none.
    EXPECT_EQ(written.mClasses, (std::vector<StreamClass>{CurrentClass(GetMetaClassDescription<Outer>()),
                                                          CurrentClass(GetMetaClassDescription<Inner>())}));

    Outer read;
    EXPECT_EQ(Read(read, written.mClasses, written.mBody), eMetaOp_Succeed);
    EXPECT_EQ(mErrorFlags, 0u);
    EXPECT_EQ(read.mCount, 3);
    EXPECT_EQ(std::string(read.mName), "abc");
    EXPECT_EQ(read.mInner.mA, -1);
    EXPECT_EQ(read.mInner.mB, 0.5f);
    EXPECT_EQ(mBytesRead, expected.size());
}

TEST_F(MetaSerializeTest, AReadCutShortAnywhereAnswersFailure) {
    Outer outer;
    outer.mCount = 3;
    outer.mName = "abc";
    outer.mInner.mA = -1;
    outer.mInner.mB = 0.5f;
    const StreamContents written = Write(outer);
    ASSERT_EQ(mResult, eMetaOp_Succeed);
    // Every cut: inside the unblocked int, a block size, the text, the nested numbers.
    for (std::size_t cut = 0; cut < written.mBody.size(); ++cut) {
        SCOPED_TRACE(cut);
        mConsole.Clear();
        Outer read;
        EXPECT_EQ(Read(read, written.mClasses, written.mBody.substr(0, cut)), eMetaOp_Fail);
        EXPECT_EQ(mErrorFlags, kMetaStreamErrorFailed);
        EXPECT_EQ(Lines().size(), 1u);
    }
    Outer whole;
    EXPECT_EQ(Read(whole, written.mClasses, written.mBody), eMetaOp_Succeed);
}

TEST_F(MetaSerializeTest, TypeLeftOutWritesNothingAndAnswersNotHandled) {
    Unsaved unsaved;
    unsaved.mValue = 9;
    const StreamContents written = Write(unsaved);
    EXPECT_EQ(mResult, eMetaOp_NotHandled);
    EXPECT_TRUE(written.mBody.empty());
    EXPECT_TRUE(written.mClasses.empty());
}

TEST_F(MetaSerializeTest, MemberLeftOutIsSkippedBothWaysAndMemberFlagTwoDropsTheBlock) {
    Mixed mixed;
    mixed.mId = 7;
    mixed.mSkipped = 100;
    mixed.mBare = "xy";
    mixed.mLast = 8;
    const StreamContents written = Write(mixed);
    // The base's members inside the base member's block; mBare without a block.
    EXPECT_EQ(written.mBody, Block(LE32(7)) + Text("xy") + LE32(8));

    Mixed read;
    EXPECT_EQ(Read(read, written.mClasses, written.mBody), eMetaOp_Succeed);
    EXPECT_EQ(read.mId, 7);
    EXPECT_EQ(read.mSkipped, 5);
    EXPECT_EQ(std::string(read.mBare), "xy");
    EXPECT_EQ(read.mLast, 8);
}

TEST_F(MetaSerializeTest, TypeMissingFromTheClassTableFailsWithOneLine) {
    Outer outer;
    outer.mCount = 42;
    const std::string body = LE32(1) + Block(Text("x")) + Block(LE32(2) + F32(1.0f));
    EXPECT_EQ(Read(outer, {CurrentClass(GetMetaClassDescription<Inner>())}, body), eMetaOp_Fail);
    EXPECT_EQ(mErrorFlags, kMetaStreamErrorFailed);
    EXPECT_EQ(outer.mCount, 42);
    EXPECT_EQ(mBytesRead, 0u);
    EXPECT_EQ(Lines(), (std::vector<ConsoleLine>{{0, "", "(\"in.bin\") Version information \"Outer\" not found."}}));

    // A second object of the type in the same stream adds no line.
    mFileSystem.mFiles["in.bin"] = StreamFile({}, body);
    MetaStream stream;
    ASSERT_TRUE(stream.Open("in.bin", MetaStream::eModeRead));
    mConsole.Clear();
    Meta::PerformSerialize(&outer, GetMetaClassDescription<Outer>(), nullptr, stream);
    Meta::PerformSerialize(&outer, GetMetaClassDescription<Outer>(), nullptr, stream);
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(MetaSerializeTest, NestedTypeMissingFromTheClassTableFailsTheWholeRead) {
    Outer outer;
    const std::string body = LE32(1) + Block(Text("x")) + Block(LE32(2) + F32(1.0f)) + "tail";
    EXPECT_EQ(Read(outer, {CurrentClass(GetMetaClassDescription<Outer>())}, body), eMetaOp_Fail);
    EXPECT_EQ(mErrorFlags, kMetaStreamErrorFailed);
    EXPECT_EQ(outer.mCount, 1);
    EXPECT_EQ(outer.mInner.mA, 0);
    // The nested object's block is left whole.
    EXPECT_EQ(mBytesRead, body.size() - 4);
    EXPECT_EQ(Lines(), (std::vector<ConsoleLine>{{0, "", "(\"in.bin\") Version information \"Inner\" not found."}}));
}

TEST_F(MetaSerializeTest, RenamedMemberIsSkippedByItsBlockAndTheNewOneKeepsItsValue) {
    PutVersionFile<Renamed>(kOldCrc,
                            {kIntMember("mCount"), {"mOldName", HashOf<String>(), 28, true}, kIntMember("mTail")});
    Renamed renamed;
    const std::string body = LE32(5) + Block(Text("hello")) + LE32(9);
    EXPECT_EQ(Read(renamed, {{HashOf<Renamed>(), kOldCrc}}, body), eMetaOp_Succeed);
    EXPECT_EQ(mErrorFlags, 0u);
    EXPECT_EQ(renamed.mCount, 5);
    EXPECT_EQ(std::string(renamed.mNewName), "constructed");
    EXPECT_EQ(renamed.mTail, 9);
    EXPECT_EQ(mBytesRead, body.size());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(MetaSerializeTest, IntMemberNowFloatIsReportedAndFailsToConvert) {
    PutVersionFile<Retyped>(kOldCrc + 1, {kIntMember("m"), kIntMember("mAfter")});
    Retyped retyped;
    const std::string body = LE32(7) + LE32(9);
    EXPECT_EQ(Read(retyped, {{HashOf<Retyped>(), kOldCrc + 1}}, body), eMetaOp_Fail);
    EXPECT_EQ(mErrorFlags, 0u);
    EXPECT_EQ(retyped.m, 2.5f);
    EXPECT_EQ(retyped.mAfter, 9);
    EXPECT_EQ(mBytesRead, 8u);
    EXPECT_EQ(Lines(), (std::vector<ConsoleLine>{{2, "", "(\"in.bin\") The type of m has changed."}}));
}

TEST_F(MetaSerializeTest, ChangedMemberTypeIsReadAsTheOldTypeAndConverted) {
    PutVersionFile<Widened>(kOldCrc + 2, {kIntMember("m")});
    Widened widened;
    EXPECT_EQ(Read(widened, {{HashOf<Widened>(), kOldCrc + 2}}, LE32(0xFFFFFFFF)), eMetaOp_Succeed);
    EXPECT_EQ(static_cast<std::uint32_t>(widened.m), 0xFFFFFFFFu);
    EXPECT_EQ(mErrorFlags, 0u);
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(MetaSerializeTest, GoneUnblockedMemberIsSkippedByItsStoredSize) {
    PutVersionFile<Shrunk>(kOldCrc + 3, {{"mGone", HashOf<std::uint64_t>(), 8, false}, kIntMember("mKept")});
    Shrunk shrunk;
    const std::string body = LE64(0x1111111122222222ull) + LE32(3);
    EXPECT_EQ(Read(shrunk, {{HashOf<Shrunk>(), kOldCrc + 3}}, body), eMetaOp_Succeed);
    EXPECT_EQ(shrunk.mKept, 3);
    EXPECT_EQ(mBytesRead, 12u);
    EXPECT_EQ(mErrorFlags, 0u);
}

TEST_F(MetaSerializeTest, StoredMemberOfAnUnknownTypeIsReportedAndSkipped) {
    PutVersionFile<Shrunk>(kOldCrc + 4, {{"mKept", Symbol("NoSuchType").mCrc64, 4, true}});
    Shrunk shrunk;
    shrunk.mKept = 77;
    EXPECT_EQ(Read(shrunk, {{HashOf<Shrunk>(), kOldCrc + 4}}, Block("abcdef")), eMetaOp_Succeed);
    EXPECT_EQ(shrunk.mKept, 77);
    EXPECT_EQ(mBytesRead, 10u);
    EXPECT_EQ(mErrorFlags, 0u);
    EXPECT_EQ(Lines(), (std::vector<ConsoleLine>{{2, "", "(\"in.bin\") The type of mKept has changed."}}));
}

TEST_F(MetaSerializeTest, MissingMemberHandlerIsOfferedEachGoneMember) {
    PutVersionFile<Shrunk>(
        kOldCrc + 5,
        {{"mNote", HashOf<String>(), 28, true}, {"mFlag", HashOf<unsigned short>(), 2, false}, kIntMember("mKept")});
    const std::string body = Block(Text("note")) + "\xAA\xBB" + LE32(6);
    for (bool consumes : {true, false}) {
        SCOPED_TRACE(consumes);
        mHandled.clear();
        mbHandlerConsumes = consumes;
        mpHandler = &MetaSerializeTest::RecordingHandler;
        Shrunk shrunk;
        EXPECT_EQ(Read(shrunk, {{HashOf<Shrunk>(), kOldCrc + 5}}, body), eMetaOp_Succeed);
        EXPECT_EQ(mHandled, (std::vector<std::string>{"mNote", "mFlag"}));
        EXPECT_EQ(shrunk.mKept, 6);
        EXPECT_EQ(mErrorFlags, 0u);
    }
}

TEST_F(MetaSerializeTest, UnblockedMemberThatReadsOtherThanItsStoredSizeFailsTheStream) {
    const std::uint64_t innerHash = HashOf<Inner>();
    // Stored as 12 bytes; Inner's two numbers take 8.
    PutVersionFile<Packed>(kOldCrc + 6, {{"mInner", innerHash, 12, false}, kIntMember("mTail")});
    Packed packed;
    const std::string body = LE32(1) + F32(2.0f) + LE32(3);
    EXPECT_EQ(Read(packed, {{HashOf<Packed>(), kOldCrc + 6}, CurrentClass(GetMetaClassDescription<Inner>())}, body),
              eMetaOp_Fail);
    EXPECT_EQ(mErrorFlags, kMetaStreamErrorFailed);
    EXPECT_EQ(packed.mInner.mA, 1);
    EXPECT_EQ(packed.mTail, 3); // reading goes on
    EXPECT_EQ(Lines(),
              (std::vector<ConsoleLine>{
                  {0, "", "(\"in.bin\") Member \"mInner\" of \"Packed\" took 8 bytes where its layout gives 12."}}));
}

TEST_F(MetaSerializeTest, OlderLayoutOfANestedTypeIsReadThroughItsOwnVersionFile) {
    const std::uint64_t innerHash = HashOf<Inner>();
    PutVersionFile<Inner>(kOldCrc + 7, {{"mGone", HashOf<int>(), 4, false}, kIntMember("mA")});
    PutVersionFile<Outer>(kOldCrc + 8, {kIntMember("mCount"), {"mInner", innerHash, 8, true}});
    Outer outer;
    outer.mName = "untouched";
    outer.mInner.mB = 4.0f;
    const std::string body = LE32(1) + Block(LE32(99) + LE32(2));
    EXPECT_EQ(Read(outer, {{HashOf<Outer>(), kOldCrc + 8}, {innerHash, kOldCrc + 7}}, body), eMetaOp_Succeed);
    EXPECT_EQ(mErrorFlags, 0u);
    EXPECT_EQ(outer.mCount, 1);
    EXPECT_EQ(std::string(outer.mName), "untouched");
    EXPECT_EQ(outer.mInner.mA, 2);
    EXPECT_EQ(outer.mInner.mB, 4.0f);
}

TEST_F(MetaSerializeTest, OlderLayoutWithoutItsVersionFileFailsWithoutTouchingTheObject) {
    Shrunk shrunk;
    shrunk.mKept = 12;
    EXPECT_EQ(Read(shrunk, {{HashOf<Shrunk>(), kOldCrc + 9}}, LE32(5)), eMetaOp_Fail);
    EXPECT_EQ(shrunk.mKept, 12);
    EXPECT_EQ(mBytesRead, 0u);
    // The file is looked for under the normalised name, then opened under the compiler's.
    MetaClassDescription* d = GetMetaClassDescription<Shrunk>();
    const std::string name(SerializedVersionInfo::GetFileName(d->GetHashLow(), d->GetHashHigh(), kOldCrc + 9, true));
    EXPECT_EQ(name.substr(0, 14), "struct_Shrunk(");
    // Without the old layout nothing says where the object ends: the stream fails, so a load
    // never reports an object read from misplaced bytes as a success.
    EXPECT_EQ(mErrorFlags, kMetaStreamErrorFailed);
    char version[16];
    std::snprintf(version, sizeof version, "%08X", kOldCrc + 9);
    EXPECT_EQ(Lines(), (std::vector<ConsoleLine>{{0, "", "MetaStream::Open: Unable to open \"" + name + "\"."},
                                                 {0, "",
                                                  "(\"in.bin\") Older layout of \"Shrunk\" (version " +
                                                      std::string(version) + ") not found; it cannot be read."}}));
}

// Files without size blocks hold the same members without their sizes.
TEST_F(MetaSerializeTest, FileWithoutSectionsIsReadWithoutBlocks) {
    mFileSystem.mbSections = false;
    Outer outer;
    const std::string body = LE32(4) + Text("name") + LE32(5) + F32(6.0f);
    EXPECT_EQ(Read(outer,
                   {CurrentClass(GetMetaClassDescription<Outer>()), CurrentClass(GetMetaClassDescription<Inner>())},
                   body),
              eMetaOp_Succeed);
    EXPECT_EQ(mErrorFlags, 0u);
    EXPECT_EQ(outer.mCount, 4);
    EXPECT_EQ(std::string(outer.mName), "name");
    EXPECT_EQ(outer.mInner.mA, 5);
    EXPECT_EQ(outer.mInner.mB, 6.0f);
    EXPECT_EQ(mBytesRead, body.size());
}

TEST_F(MetaSerializeTest, GoneBlockedMemberInAFileWithoutSectionsFailsTheStream) {
    mFileSystem.mbSections = false;
    PutVersionFile<Shrunk>(kOldCrc + 10, {{"mNote", HashOf<String>(), 28, true}, kIntMember("mKept")});
    Shrunk shrunk;
    EXPECT_EQ(Read(shrunk, {{HashOf<Shrunk>(), kOldCrc + 10}}, Text("note") + LE32(6)), eMetaOp_Fail);
    EXPECT_EQ(mErrorFlags, kMetaStreamErrorFailed);
    EXPECT_EQ(Lines(), (std::vector<ConsoleLine>{
                           {0, "",
                            "(\"in.bin\") Member \"mNote\" of \"Shrunk\" is gone and cannot be skipped without size "
                            "blocks."}}));
}

TEST_F(MetaSerializeTest, UpdateLoadingHookRunsAtEveryLevelOfTheDefault) {
    static int sCalls;
    sCalls = 0;
    MetaHooks hooks = GetMetaHooks();
    hooks.mpUpdateLoading = [] { ++sCalls; };
    SetMetaHooks(hooks);
    Outer outer;
    const StreamContents written = Write(outer);
    EXPECT_EQ(sCalls, 2); // Outer and Inner; the numbers and String have their own serialise
    Read(outer, written.mClasses, written.mBody);
    EXPECT_EQ(sCalls, 4);
}

TEST_F(MetaSerializeTest, NestingBeyondTheLimitFailsWithOneLineAndNoCrash) {
    struct Case {
        int links;
        bool fails;
    };
    for (const Case& c : {Case{Meta::kMaxSerializeDepth - 1, false}, Case{Meta::kMaxSerializeDepth + 40, true}}) {
        SCOPED_TRACE(c.links);
        Chain chain;
        Chain* last = &chain;
        for (int i = 0; i < c.links; ++i) {
            last->mLink.mpNext = new Chain();
            last = last->mLink.mpNext;
            last->mValue = i + 1;
        }
        const StreamContents written = Write(chain); // writing is not limited
        EXPECT_EQ(mResult, eMetaOp_Succeed);
        mConsole.Clear();

        Chain read;
        EXPECT_EQ(Read(read, written.mClasses, written.mBody), c.fails ? eMetaOp_Fail : eMetaOp_Succeed);
        EXPECT_EQ(mErrorFlags, c.fails ? kMetaStreamErrorFailed : 0u);
        if (c.fails) {
            EXPECT_EQ(Lines(), (std::vector<ConsoleLine>{
                                   {0, "", "(\"in.bin\") \"Chain\" is nested more than 256 levels deep."}}));
        } else {
            EXPECT_TRUE(Lines().empty());
            int count = 0;
            for (Chain* link = read.mLink.mpNext; link != nullptr; link = link->mLink.mpNext)
                EXPECT_EQ(link->mValue, ++count);
            EXPECT_EQ(count, c.links);
        }
    }
}

// Loading a whole resource.

class MetaLoadDefaultTest : public MetaSerializeTest {
protected:
    MetaOpResult Load(const std::string& name) {
        mRequest.mFileName = String(name.c_str());
        mRequest.mpObject = reinterpret_cast<void*>(1); // overwritten
        mRequest.mbLoaded = true;
        return Meta::PerformOperation(nullptr, GetMetaClassDescription<Tracked>(), nullptr, eMetaOpLoad, &mRequest);
    }
    void TearDown() override {
        if (mRequest.mpObject != nullptr && mRequest.mpObject != reinterpret_cast<void*>(1))
            GetMetaClassDescription<Tracked>()->Delete(mRequest.mpObject);
        EXPECT_EQ(Tracked::sLive, 0);
        MetaSerializeTest::TearDown();
    }

    std::string TrackedFile(const std::string& body) {
        return StreamFile({CurrentClass(GetMetaClassDescription<Tracked>())}, body);
    }

    Meta::LoadRequest mRequest;
};

TEST_F(MetaLoadDefaultTest, FileOfTheTypeGivesAFilledObject) {
    const std::string body = LE32(12) + Block(Text("twelve"));
    mFileSystem.mFiles["one.trk"] = TrackedFile(body);
    EXPECT_EQ(Load("some/folder/one.trk"), eMetaOp_Succeed);
    ASSERT_NE(mRequest.mpObject, nullptr);
    EXPECT_TRUE(mRequest.mbLoaded);
    EXPECT_EQ(mRequest.mBytesConsumed, static_cast<std::int32_t>(body.size()));
    const auto* tracked = static_cast<const Tracked*>(mRequest.mpObject);
    EXPECT_EQ(tracked->mValue, 12);
    EXPECT_EQ(std::string(tracked->mName), "twelve");
    EXPECT_EQ(Tracked::sLive, 1);
}

TEST_F(MetaLoadDefaultTest, FileThatIsNoMetaStreamLoadsNothing) {
    mFileSystem.mFiles["bad.trk"] = "this is text";
    EXPECT_EQ(Load("bad.trk"), eMetaOp_Fail);
    EXPECT_EQ(mRequest.mpObject, nullptr);
    EXPECT_FALSE(mRequest.mbLoaded);
    EXPECT_EQ(Tracked::sLive, 0);
}

// A file that cannot be opened is a failed load, not an empty success.
TEST_F(MetaLoadDefaultTest, FileThatCannotBeOpenedFailsWithTheOpenLineOnly) {
    EXPECT_EQ(Load("missing.trk"), eMetaOp_Fail);
    EXPECT_EQ(mRequest.mpObject, nullptr);
    EXPECT_FALSE(mRequest.mbLoaded);
    EXPECT_EQ(Lines(), (std::vector<ConsoleLine>{{0, "", "MetaStream::Open: Unable to open \"missing.trk\"."}}));
}

TEST_F(MetaLoadDefaultTest, StreamLeftFailedDeletesTheHalfBuiltObject) {
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"cut short", TrackedFile(LE32(12) + LE32(50) + LE32(6) + "twe")},
        {"type not listed", StreamFile({}, LE32(12) + Block(Text("twelve")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mConsole.Clear();
        mFileSystem.mFiles["cut.trk"] = c.file;
        EXPECT_EQ(Load("cut.trk"), eMetaOp_Fail);
        EXPECT_EQ(mRequest.mpObject, nullptr);
        EXPECT_FALSE(mRequest.mbLoaded);
        EXPECT_EQ(Tracked::sLive, 0);
        EXPECT_EQ(Lines().size(), 1u);
    }
}

TEST_F(MetaLoadDefaultTest, TypeThatCannotCreateObjectsLoadsNothing) {
    mFileSystem.mFiles["u.bin"] = StreamFile({CurrentClass(GetMetaClassDescription<Uncreatable>())}, LE32(1));
    Meta::LoadRequest request;
    request.mFileName = "u.bin";
    EXPECT_EQ(Meta::MetaOperation_LoadDefault(nullptr, GetMetaClassDescription<Uncreatable>(), nullptr, &request),
              eMetaOp_Fail);
    EXPECT_EQ(request.mpObject, nullptr);
    EXPECT_EQ(Lines(),
              (std::vector<ConsoleLine>{{0, "", "(\"u.bin\") An object of \"Uncreatable\" cannot be created."}}));
}

} // namespace
