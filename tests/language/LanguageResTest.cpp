#include "language/LanguageRes.h"

#include "language/LanguageDB.h"
#include "language/LanguageHooks.h"
#include "meta/MetaClassDescription_Typed.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using FlagNames = std::vector<std::pair<std::string, std::uint32_t>>;

FlagNames FlagNamesOf(MetaClassDescription* description, const char* member) {
    FlagNames names;
    for (MetaFlagDescription* f = description->FindMember(String(member))->mpFlagNames; f != nullptr; f = f->mpNext)
        names.emplace_back(f->mpName, f->mMask);
    return names;
}

LanguageResLocal Local(const char* prefix, const char* text, std::uint32_t info) {
    LanguageResLocal local;
    local.mPrefix = prefix;
    local.mText = text;
    local.mLocalInfo.mFlags = Flags(info);
    return local;
}

class LanguageResTest : public testing::Test {
protected:
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    ObjectStreams mStreams;
};

} // namespace

TEST_F(LanguageResTest, DescriptionListsTheStoredMembersInTheirOrder) {
    MetaClassDescription* d = GetMetaClassDescription<LanguageRes>();
    EXPECT_STREQ(d->mpTypeInfoName, "class LanguageRes");
    EXPECT_EQ(d->mHash, Symbol("LanguageRes").GetCRC());
    EXPECT_STREQ(d->mpExt, "lang");
    EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, kMetaClassSetOnly8);
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{"mID", "unsignedlong", 0},
                                                     {"mIDAlias", "unsignedlong", 0},
                                                     {"mhAnimation", "Handle<Animation>", 0},
                                                     {"mhVoiceData", "Handle<SoundData>", 0},
                                                     {"mLocalData", "DCArray<LanguageResLocal>", 0},
                                                     {"mLengthOverride", "float", 0},
                                                     {"mResolvedLocalData", "LanguageResLocal", 0},
                                                     {"mFlags", "Flags", kMetaMemberFlagNames}}));
    EXPECT_EQ(FlagNamesOf(d, "mFlags"), (FlagNames{{"No Anim", 32},
                                                   {"Is Silent", 16},
                                                   {"Is Voiced", 8},
                                                   {"Hide Subtitles", 4},
                                                   {"Lipsync ignore text", 2},
                                                   {"Synthesized", 1}}));
    EXPECT_EQ(OperationsOf(d), (std::vector<int>{18, 19, 2, 15, 11, 3, 25, 44, 0, 27, 26}));
    EXPECT_EQ(
        MembersOf(GetMetaClassDescription<LanguageResLocal>()),
        (std::vector<MemberInfo>{{"mPrefix", "String", 0}, {"mText", "String", 0}, {"mLocalInfo", "LocalizeInfo", 0}}));
    EXPECT_EQ(MembersOf(GetMetaClassDescription<LocalizeInfo>()), (std::vector<MemberInfo>{{"mFlags", "Flags", 0}}));

    LanguageRes record;
    for (MetaOperationId id : {eMetaOpScriptLock, eMetaOpScriptUnlock, eMetaOpReserved2}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Meta::PerformOperation(&record, d, nullptr, id, nullptr), eMetaOp_Succeed);
    }
    // No dialog holds the record, so there is nothing to lock.
    for (MetaOperationId id : {eMetaOpLock, eMetaOpUnlock}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Meta::PerformOperation(&record, d, nullptr, id, nullptr), eMetaOp_Succeed);
    }
}

TEST_F(LanguageResTest, TheRegistryMakesNoRecordButBuildsAndCopiesThem) {
    MetaClassDescription* d = GetMetaClassDescription<LanguageRes>();
    EXPECT_EQ(d->New(), nullptr);
    LanguageRes source;
    source.mID = 12;
    source.mUnknown1 = 5;
    source.mUnknown2 = 6;
    source.mLocalData.AppendElement(Local("GUARD", "Halt!", 1));
    alignas(LanguageRes) unsigned char memory[sizeof(LanguageRes)];
    d->CopyConstruct(memory, &source);
    auto* copy = reinterpret_cast<LanguageRes*>(memory);
    EXPECT_EQ(copy->mID, 12u);
    EXPECT_EQ(copy->mUnknown1, 5u);
    EXPECT_EQ(copy->mUnknown2, 6u);
    ASSERT_EQ(copy->mLocalData.GetSize(), 1);
    EXPECT_EQ(copy->mLocalData[0].mText, "Halt!");
    d->Destroy(copy);
}

// Ids first, flags last; the handles by their names; locals as a count and then each.
TEST_F(LanguageResTest, ARecordReadsBackEveryStoredMember) {
    LanguageRes record;
    record.mID = 0x00201005;
    record.mIDAlias = 0x00201006;
    record.mhAnimation.SetObject(String("line.anm"));
    record.mhVoiceData.SetObject(String("line.wav"));
    record.mLocalData.AppendElement(Local("GUARD", "Halt!", 1));
    record.mLocalData.AppendElement(Local("GUARD", "Halt, you!", 0x101));
    record.mLengthOverride = 2.5f;
    record.mResolvedLocalData = Local("", "resolved", 2);
    record.mFlags = Flags(LanguageRes::eIsSilent | LanguageRes::eNoAnim);
    const ObjectStreams::Written written = mStreams.Write(record);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string& body = written.mFile.mBody;
    EXPECT_EQ(body.substr(0, 8), LE32(0x00201005) + LE32(0x00201006));
    EXPECT_EQ(body.substr(body.size() - 4), LE32(0x30));

    LanguageRes back;
    const ObjectStreams::Read read = mStreams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(read.mConsumed, body.size());
    EXPECT_EQ(back.mID, 0x00201005u);
    EXPECT_EQ(back.mIDAlias, 0x00201006u);
    EXPECT_EQ(back.mhAnimation.GetObjectName(), "line.anm");
    EXPECT_EQ(back.mhVoiceData.GetObjectName(), "line.wav");
    ASSERT_EQ(back.mLocalData.GetSize(), 2);
    EXPECT_EQ(back.mLocalData[1].mPrefix, "GUARD");
    EXPECT_EQ(back.mLocalData[1].mText, "Halt, you!");
    EXPECT_EQ(back.mLocalData[1].mLocalInfo.mFlags, Flags(0x101));
    EXPECT_EQ(back.mLengthOverride, 2.5f);
    EXPECT_EQ(back.mResolvedLocalData.mText, "resolved");
    EXPECT_EQ(back.mFlags, Flags(0x30));

    // A record cut short leaves the stream failed.
    for (std::size_t length : {std::size_t{4}, body.size() / 2, body.size() - 1}) {
        SCOPED_TRACE(length);
        LanguageRes cut;
        EXPECT_NE(mStreams.ReadInto(cut, body.substr(0, length), written.mFile.mClasses).mErrorFlags, 0u);
    }
}

TEST_F(LanguageResTest, ClearingEmptiesTheRecordAndTheFileNameIsTheUnsignedId) {
    LanguageRes record;
    record.mID = 0x80000001u;
    EXPECT_EQ(record.GetFileName(), "2147483649.lang");
    record.mIDAlias = 3;
    record.mFlags = Flags(LanguageRes::eIsVoiced);
    record.mhAnimation.SetObject(String("line.anm"));
    record.mLocalData.AppendElement(Local("A", "b", 1));
    record.mResolvedLocalData = Local("A", "b", 1);
    record.mLengthOverride = 3.0f;
    record.Clear();
    EXPECT_EQ(record.mID, 0u);
    EXPECT_EQ(record.mIDAlias, 0u);
    EXPECT_EQ(record.mFlags, Flags());
    EXPECT_TRUE(record.mhAnimation.GetObjectName().empty());
    EXPECT_EQ(record.mLocalData.GetSize(), 0);
    EXPECT_TRUE(record.mResolvedLocalData.mText.empty());
    EXPECT_EQ(record.mResolvedLocalData.mLocalInfo, LocalizeInfo());
    EXPECT_EQ(record.mLengthOverride, 0.0f);
    EXPECT_EQ(record.GetFileName(), "0.lang");
}

namespace {

constexpr std::uint32_t kEnglishInfo = 1;
constexpr std::uint32_t kGermanInfo = 2;
constexpr std::uint32_t kFlagA = 0x100;
constexpr std::uint32_t kFlagB = 0x200;

} // namespace

// The best local: the right language, flags a subset of the request's, the most flags, the
// earliest on ties.
TEST_F(LanguageResTest, TheBestLocalHasTheMostFlagsThatTheRequestHolds) {
    LanguageRes record;
    record.mLocalData.AppendElement(Local("", "plain", kEnglishInfo));
    record.mLocalData.AppendElement(Local("", "with A", kEnglishInfo | kFlagA));
    record.mLocalData.AppendElement(Local("", "with B", kEnglishInfo | kFlagB));
    record.mLocalData.AppendElement(Local("", "german", kGermanInfo));
    struct Case {
        std::uint32_t mRequest;
        const char* mBest;  // "" for none
        const char* mExact; // "" for none
    };
    const Case cases[] = {
        {kEnglishInfo | kFlagA | kFlagB, "with A", ""},
        {kEnglishInfo | kFlagB, "with B", "with B"},
        {kEnglishInfo, "plain", "plain"},
        {kGermanInfo | kFlagA, "german", ""},
        {3, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mRequest);
        EXPECT_EQ(record.GetText(LocalizeInfo(c.mRequest), false), c.mBest);
        EXPECT_EQ(record.GetText(LocalizeInfo(c.mRequest), true), c.mExact);
    }
    EXPECT_EQ(record.GetPrefix(LocalizeInfo(kEnglishInfo), false), "");
}

TEST_F(LanguageResTest, AResolvedRecordAnswersItsResolvedLocal) {
    LanguageRes record;
    record.mFlags = Flags(LanguageRes::eResolved);
    record.mLocalData.AppendElement(Local("", "ignored", kEnglishInfo));
    record.mResolvedLocalData = Local("NARRATOR", "resolved", kGermanInfo);
    EXPECT_EQ(record.FindLocalBest(LocalizeInfo(kEnglishInfo)), &record.mResolvedLocalData);
    EXPECT_EQ(record.FindLocalExact(LocalizeInfo(kEnglishInfo)), nullptr);
    EXPECT_EQ(record.FindLocalExact(LocalizeInfo(kGermanInfo)), &record.mResolvedLocalData);
    EXPECT_EQ(record.GetOrAddLocal(LocalizeInfo(kEnglishInfo | kFlagA), true), nullptr);
    EXPECT_EQ(record.mLocalData.GetSize(), 1);
}

TEST_F(LanguageResTest, GetOrAddLocalAppendsAnEmptyLocalOnlyWhenAsked) {
    LanguageRes record;
    EXPECT_EQ(record.GetOrAddLocal(LocalizeInfo(kEnglishInfo), false), nullptr);
    LanguageResLocal* added = record.GetOrAddLocal(LocalizeInfo(kEnglishInfo | kFlagA), true);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->mLocalInfo.mFlags.mFlags, kEnglishInfo | kFlagA);
    EXPECT_EQ(added->mText, "");
    EXPECT_EQ(record.GetOrAddLocal(LocalizeInfo(kEnglishInfo | kFlagA), true), &record.mLocalData[0]);
    EXPECT_EQ(record.mLocalData.GetSize(), 1);
}

// Growing the array through its container slot must give usable, empty locals.
TEST_F(LanguageResTest, ResizingTheLocalsBuildsEmptyLocals) {
    DCArray<LanguageResLocal> locals;
    locals.AppendElement(Local("A", "first", kEnglishInfo));
    static_cast<ContainerInterface&>(locals).Resize(3);
    ASSERT_EQ(locals.GetSize(), 3);
    EXPECT_EQ(locals[0].mText, "first");
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(locals[i].mPrefix, "");
        EXPECT_EQ(locals[i].mText, "");
        EXPECT_EQ(locals[i].mLocalInfo.mFlags.mFlags, 0u);
        locals[i].mText = "filled";
    }
}

TEST_F(LanguageResTest, TheLengthIsTheOverrideElseTheTimedTextEstimate) {
    LanguageRes record;
    record.mLocalData.AppendElement(Local("", std::string(40, 'x').c_str(), kEnglishInfo));
    // Without preferences the defaults hold: max(1.0, 0.075 per letter).
    EXPECT_FLOAT_EQ(record.GetLength(LocalizeInfo(kEnglishInfo)), 3.0f);
    EXPECT_FLOAT_EQ(record.GetLength(LocalizeInfo(kGermanInfo)), 1.0f);
    record.mLengthOverride = 2.5f;
    EXPECT_FLOAT_EQ(record.GetLength(LocalizeInfo(kEnglishInfo)), 2.5f);
}

namespace {

float gResVoiceLength = 0.0f;

class LanguageResVoiceTest : public LanguageResTest {
protected:
    LanguageResVoiceTest() : mSavedHooks(GetLanguageHooks()) {
        LanguageHooks hooks = mSavedHooks;
        hooks.mpGetVoiceLength = [](const Handle<SoundData>&) { return gResVoiceLength; };
        SetLanguageHooks(hooks);
    }
    ~LanguageResVoiceTest() override { SetLanguageHooks(mSavedHooks); }

    void CacheVoice(const char* name, float length) {
        mpCache->AddCachedObject<SoundData>(String(name),
                                            static_cast<SoundData*>(MetaClassDescription_Typed<SoundData>::New()));
        gResVoiceLength = length;
    }

    LanguageHooks mSavedHooks;
};

} // namespace

// "<id>.lang" names the record in a loaded database; the cache only points at it, keeps it while
// it lives and lets go of it when its database goes, whichever of the two goes first.
TEST_F(LanguageResVoiceTest, ARecordLoadsByItsNameAndTheCacheLetsGoWhenItsDatabaseGoes) {
    ConsoleRecorder console;
    auto database = std::make_unique<LanguageDB>();
    LanguageRes& record = database->mLanguageResources[4198401];
    record.mID = 4198401;
    Handle<LanguageRes> line(String("4198401.lang"));
    ASSERT_EQ(line.GetObject(), &record);
    HandleObjectInfo* info = line.GetObjectInfo();
    EXPECT_EQ(record.mpCacheRecord, info);
    EXPECT_TRUE(info->TestFlags(HandleObjectInfo::kFlagPersistent));
    // A copy is not what the cache holds: dropping it changes nothing.
    {
        const LanguageRes copy(record);
        EXPECT_EQ(copy.mpCacheRecord, nullptr);
    }
    EXPECT_EQ(info->GetObject(), &record);

    database.reset();
    EXPECT_EQ(info->GetObject(), nullptr);
    EXPECT_FALSE(info->TestFlags(HandleObjectInfo::kFlagPersistent));
    // Another database with the line: the same handle finds it there.
    LanguageDB again;
    again.mLanguageResources[4198401].mID = 4198401;
    EXPECT_EQ(line.GetObject(), &again.mLanguageResources[4198401]);
    EXPECT_EQ(console.Echo().find("Warning"), std::string::npos) << console.Echo();

    Handle<LanguageRes> missing(String("4198499.lang"));
    EXPECT_EQ(missing.GetObject(), nullptr);
    EXPECT_NE(console.Echo().find("Warning, attempting to load non-existent language resource with id: 4198499\n"),
              std::string::npos)
        << console.Echo();

    // The cache going first: the database then has no record to let go.
    line.Clear();
    missing.Clear();
    mpCache.reset();
    HandleObjectInfo::DeleteDeadRecords();
    EXPECT_EQ(again.mLanguageResources[4198401].mpCacheRecord, nullptr);
}
