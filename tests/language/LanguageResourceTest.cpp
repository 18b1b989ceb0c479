#include "language/LanguageResource.h"

#include "core/Crc.h"
#include "language/LanguageHooks.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "playback/PlaybackConstants.h"
#include "playback/PlaybackController.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using FlagNames = std::vector<std::pair<std::string, std::uint32_t>>;
using Database = Map<int, LanguageResource>;

class LanguageResourceTest : public testing::Test {
protected:
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    ObjectStreams mStreams;
};

LanguageResource Line(int id, const char* prefix, const char* text) {
    LanguageResource line;
    line.SetId(id);
    line.SetPrefix(String(prefix));
    line.SetText(String(text));
    return line;
}

class CountedLipsync : public LanguageLipsyncAnimation {
public:
    explicit CountedLipsync(int& deleted) : mDeleted(deleted) {}
    ~CountedLipsync() override { ++mDeleted; }
    int& mDeleted;
};

} // namespace

TEST_F(LanguageResourceTest, DescriptionListsTheMembersWithTheLipSyncObjectNotStored) {
    MetaClassDescription* d = GetMetaClassDescription<LanguageResource>();
    EXPECT_STREQ(d->mpTypeInfoName, "class LanguageResource");
    EXPECT_EQ(d->mHash, Symbol("LanguageResource").GetCRC());
    EXPECT_STREQ(d->mpExt, "langres");
    EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 0u);
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{"mId", "int", 0},
                                                     {"mPrefix", "String", 0},
                                                     {"mText", "String", 0},
                                                     {"mhAnimation", "Handle<Animation>", 0},
                                                     {"mhVoiceData", "Handle<SoundData>", 0},
                                                     {"mShared", "bool", 0},
                                                     {"mAllowSharing", "bool", 0},
                                                     {"mbNoAnim", "bool", 0},
                                                     {"mpLipsyncAnimation", "Ptr<PtrBase>", 0},
                                                     {"mFlags", "Flags", kMetaMemberFlagNames}}));
    FlagNames names;
    for (MetaFlagDescription* f = d->FindMember(String("mFlags"))->mpFlagNames; f != nullptr; f = f->mpNext)
        names.emplace_back(f->mpName, f->mMask);
    EXPECT_EQ(names, (FlagNames{{"Is Silent", 16},
                                {"Is Voiced", 8},
                                {"Hide Subtitles", 4},
                                {"Lipsync ignore text", 2},
                                {"Synthesized", 1}}));
    EXPECT_EQ(OperationsOf(d), (std::vector<int>{18, 19, 2, 20, 11, 25, 44, 3}));
    EXPECT_EQ(d->New(), nullptr);
}

TEST_F(LanguageResourceTest, ReadingSetsTheIdAndSoTheResourceNameAndModifiedBit) {
    int deleted = 0; // outlives the line, whose lip sync object counts into it when freed
    LanguageResource line = Line(17, "GUARD", "Halt!");
    line.mhVoiceData.SetObject(String("17.wav"));
    line.SetShared(true);
    line.SetFlags(Flags(LanguageResource::eIsVoiced));
    line.mpLipsyncAnimation = new CountedLipsync(deleted);
    const ObjectStreams::Written written = mStreams.Write(line);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string& body = written.mFile.mBody;
    // mId is a bare int; mFlags (no size block) closes the record.
    EXPECT_EQ(body.substr(0, 4), LE32(17));
    EXPECT_EQ(body.substr(body.size() - 4), LE32(8));

    LanguageResource back;
    const ObjectStreams::Read read = mStreams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(read.mConsumed, body.size());
    EXPECT_EQ(back.GetId(), 17);
    EXPECT_EQ(back.GetResourceName(), "17.langres");
    EXPECT_TRUE(back.IsModified());
    EXPECT_EQ(back.mPrefix, "GUARD");
    EXPECT_EQ(back.mText, "Halt!");
    EXPECT_EQ(back.mhVoiceData.GetObjectName(), "17.wav");
    EXPECT_TRUE(back.mShared);
    EXPECT_TRUE(back.mAllowSharing);
    EXPECT_FALSE(back.mbNoAnim);
    EXPECT_EQ(back.mpLipsyncAnimation.Get(), nullptr);
    EXPECT_TRUE(back == line);
    EXPECT_EQ(deleted, 0);
}

TEST_F(LanguageResourceTest, TextIsNormalisedToLineFeedsAndTrimmed) {
    const struct {
        const char* mText;
        const char* mExpected;
    } cases[] = {
        {"a\r\nb\rc  ", "a\nb\nc"}, {" \t\r\nline\r\n", "line"}, {"a\r\r\nb", "a\n\nb"}, {"\r\n", ""},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mText);
        LanguageResource line;
        line.SetText(String(c.mText));
        EXPECT_EQ(line.mText, c.mExpected);
        EXPECT_TRUE(line.IsModified());
    }
    LanguageResource line;
    line.SetPrefix(String("\t GUARD \r\n"));
    EXPECT_EQ(line.mPrefix, "GUARD");
}

TEST_F(LanguageResourceTest, CopiesTakeTheStoredFieldsButNotTheLipSyncObject) {
    int deleted = 0;
    {
        LanguageResource line = Line(5, "A", "text");
        line.mpLipsyncAnimation = new CountedLipsync(deleted);
        line.mLengthOverride = 2.0f;
        LanguageResource copy(line);
        EXPECT_TRUE(copy == line);
        EXPECT_EQ(copy.GetResourceName(), "5.langres");
        EXPECT_EQ(copy.mLengthOverride, 2.0f);
        EXPECT_EQ(copy.mpLipsyncAnimation.Get(), nullptr);

        // The length override and change flags do not count for equality.
        copy.mLengthOverride = 9.0f;
        copy.SetModified(false);
        EXPECT_TRUE(copy == line);
        copy.SetNoAnim(true);
        EXPECT_FALSE(copy == line);
    }
    EXPECT_EQ(deleted, 1); // the owner deleted it once
}

TEST_F(LanguageResourceTest, ADatabaseMapStoresRecordsByAscendingId) {
    Database lines;
    lines[30] = Line(30, "B", "second");
    lines[4] = Line(4, "A", "first");
    const ObjectStreams::Written written = mStreams.Write(lines);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody.substr(0, 8), LE32(2) + LE32(4));

    Database back;
    const ObjectStreams::Read read = mStreams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[4].mText, "first");
    EXPECT_EQ(back[30].GetResourceName(), "30.langres");
    EXPECT_EQ(back[30].mPrefix, "B");
}

namespace {

float gVoiceLength = 0.0f;

class LanguageResourceLengthTest : public LanguageResourceTest {
protected:
    LanguageResourceLengthTest() : mSavedHooks(GetLanguageHooks()) {}
    ~LanguageResourceLengthTest() override { SetLanguageHooks(mSavedHooks); }

    void CacheVoice(const char* name, float length) {
        mpCache->AddCachedObject<SoundData>(String(name),
                                            static_cast<SoundData*>(MetaClassDescription_Typed<SoundData>::New()));
        gVoiceLength = length;
        LanguageHooks hooks = GetLanguageHooks();
        hooks.mpGetVoiceLength = [](const Handle<SoundData>&) { return gVoiceLength; };
        SetLanguageHooks(hooks);
    }

    LanguageHooks mSavedHooks;
};

} // namespace

// The length operation answers the line's own length (the typed suite over both records has the
// cases).
TEST_F(LanguageResourceLengthTest, TheLengthOperationAnswersTheLinesLength) {
    CacheVoice("17.wav", 6.0f);
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent);
        LanguageResource line = Line(17, "GUARD", "Nods. {s 2.5}");
        line.SetFlags(Flags(silent ? LanguageResource::eIsSilent : 0u));
        float viaOperation = 0.0f;
        EXPECT_EQ(Meta::PerformOperation(&line, GetMetaClassDescription<LanguageResource>(), nullptr, eMetaOpGetLength,
                                         &viaOperation),
                  eMetaOp_Succeed);
        EXPECT_FLOAT_EQ(viaOperation, silent ? 2.5f : 6.0f);
    }
}

TEST_F(LanguageResourceLengthTest, AnEditedSilentLineIsReadAgain) {
    LanguageResource line = Line(18, "GUARD", "{s 2.5}");
    line.SetFlags(Flags(LanguageResource::eIsSilent));
    EXPECT_FLOAT_EQ(line.GetLength(), 2.5f);
    line.SetText(String("{s 5}"));
    EXPECT_FLOAT_EQ(line.GetLength(), 5.0f);
    line.SetText(String("no direction"));
    EXPECT_FLOAT_EQ(line.GetLength(), 1.0f);
}

TEST_F(LanguageResourceLengthTest, AVoiceControllerPlaysTheVoiceForItsLength) {
    CacheVoice("17.wav", 6.0f);
    LanguageResource line = Line(17, "GUARD", "Halt!");
    {
        Ptr<PlaybackController> controller = line.CreateVoiceController(0.5f);
        ASSERT_NE(controller.Get(), nullptr);
        EXPECT_FLOAT_EQ(controller->GetLength(), 6.0f);
        EXPECT_EQ(controller->GetName(), Symbol("17.wav"));
        EXPECT_FLOAT_EQ(controller->GetContribution(), 0.5f);
        EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kVoice));
        EXPECT_TRUE(controller->IsActive());
    }
    // A voice of unknown length (no sound system) still plays.
    LanguageHooks hooks = GetLanguageHooks();
    hooks.mpGetVoiceLength = nullptr;
    SetLanguageHooks(hooks);
    EXPECT_NE(line.CreateVoiceController(1.0f).Get(), nullptr);
    // No voice file: no controller.
    LanguageResource quiet = Line(40, "GUARD", "...");
    EXPECT_EQ(quiet.GetVoiceResource().GetObjectName(), "");
    EXPECT_EQ(quiet.CreateVoiceController(1.0f).Get(), nullptr);
    PlaybackController::KillAll();
}

TEST_F(LanguageResourceTest, ApplyingFieldsCopiesOnlyWhatTheMaskNames) {
    LanguageResource source = Line(3, " BOB\r\n", "a\r\nb  ");
    source.mhAnimation.SetObject(String("bob.anm"));
    source.mhVoiceData.SetObject(String("bob.wav"));
    source.SetFlags(Flags(LanguageResource::eIsVoiced));
    source.SetShared(true);
    source.SetAllowSharing(false);
    const struct {
        std::uint32_t mMask;
        const char* mPrefix;
        const char* mText;
        const char* mAnimation;
        const char* mVoice;
        std::uint32_t mFlags;
        bool mShared;
        bool mAllowSharing;
    } cases[] = {
        {0, "ANN", "old", "", "", 0, false, true},
        {LanguageResource::eApplyPrefix | LanguageResource::eApplyText, "BOB", "a\nb", "", "", 0, false, true},
        {LanguageResource::eApplyAnimation | LanguageResource::eApplyVoice, "ANN", "old", "bob.anm", "bob.wav", 0,
         false, true},
        {LanguageResource::eApplyFlags | LanguageResource::eApplyShared | LanguageResource::eApplyAllowSharing, "ANN",
         "old", "", "", LanguageResource::eIsVoiced, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mMask);
        LanguageResource target = Line(9, "ANN", "old");
        target.SetModified(false);
        LanguageResource::ApplyFields(source, target, c.mMask);
        EXPECT_EQ(target.mPrefix, c.mPrefix);
        EXPECT_EQ(target.mText, c.mText);
        EXPECT_EQ(target.mhAnimation.GetObjectName(), c.mAnimation);
        EXPECT_EQ(target.mhVoiceData.GetObjectName(), c.mVoice);
        EXPECT_EQ(target.mFlags.mFlags, c.mFlags);
        EXPECT_EQ(target.mShared, c.mShared);
        EXPECT_EQ(target.mAllowSharing, c.mAllowSharing);
        EXPECT_EQ(target.GetId(), 9);
        EXPECT_EQ(target.IsModified(), c.mMask != 0);
    }
}

TEST_F(LanguageResourceTest, TheChecksumChainsTextsNamesAndFieldsInOrder) {
    LanguageResource line = Line(0x01020304, "GUARD", "Halt!");
    line.mhAnimation.SetObject(String("a.anm"));
    line.SetShared(true);
    line.SetFlags(Flags(0x18));
    line.UpdateChecksum();
    const std::string bytes = std::string("Halt!") + "GUARD" + "a.anm" + "" + std::string("\x04\x03\x02\x01", 4) +
                              std::string("\x01\x01\x00", 3) + std::string("\x18\x00\x00\x00", 4);
    EXPECT_EQ(line.mChecksum, CRC32(0, bytes.data(), bytes.size()));
    const std::uint32_t before = line.mChecksum;
    line.SetNoAnim(true);
    line.UpdateChecksum();
    EXPECT_NE(line.mChecksum, before);
}

TEST_F(LanguageResourceTest, TheEditCopyIsMadeOnceAndResetOnRequest) {
    LanguageResource line = Line(6, "A", "text");
    LanguageResourceCopy* copy = line.GetEditCopy(false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(line.GetEditCopy(false), copy);
    copy->GetRecord()->SetText(String("edited"));
    copy->mValue1 = 4;
    LanguageResourceCopy duplicate(*copy);
    EXPECT_EQ(duplicate.GetRecord()->mText, "edited");
    EXPECT_NE(duplicate.GetRecord(), copy->GetRecord());
    EXPECT_EQ(duplicate.mValue1, 4);
    EXPECT_EQ(line.GetEditCopy(true)->GetRecord()->mText, "");
    // A copy of the line has no edit copy of its own.
    LanguageResource other(line);
    EXPECT_EQ(other.mpEditCopy, nullptr);
}
