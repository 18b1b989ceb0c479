#include "language/LanguageResource.h"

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
    EXPECT_EQ(OperationsOf(d), (std::vector<int>{18, 19, 2, 20}));
    EXPECT_EQ(d->New(), nullptr);
}

TEST_F(LanguageResourceTest, ReadingSetsTheIdAndSoTheResourceNameAndModifiedBit) {
    LanguageResource line = Line(17, "GUARD", "Halt!");
    line.mhVoiceData.SetObject(String("17.wav"));
    line.SetShared(true);
    line.SetFlags(Flags(LanguageResource::eIsVoiced));
    int deleted = 0;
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
