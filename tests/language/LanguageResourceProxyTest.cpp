// The classic dialog's reference to a line of the game language database: its cache, its edits
// and what it answers once unlinked from the database.
#include "language/LanguageResourceProxy.h"

#include "LanguageEngineFixture.h"

#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kDatabase = "english.langdb";

class LanguageResourceProxyTest : public LanguageEngineFixture {
protected:
    void TearDown() override {
        ReleaseGameLanguageDatabase();
        LanguageEngineFixture::TearDown();
    }

    // A game database with line 7 ("GUARD", "Halt!", shared, subtitles hidden) and line 8.
    void StartWithDatabase() {
        Write(kDatabase, StoredFileBytes<LanguageDatabase>([](LanguageDatabase& database) {
                  LanguageResource& guard = database.mLanguageResources[7];
                  guard.SetId(7);
                  guard.SetPrefix("GUARD");
                  guard.SetText("Halt!");
                  guard.SetShared(true);
                  guard.SetFlags(Flags(LanguageResource::eHideSubtitles));
                  LanguageResource& other = database.mLanguageResources[8];
                  other.SetId(8);
                  other.SetText("not shared");
              }));
        Start();
        SetGameLanguageDatabase(String(kDatabase));
        ASSERT_NE(GetGameLanguageDatabase().GetObject(), nullptr) << mLog;
    }
    static LanguageResource& Record(int id) { return *GetGameLanguageDatabase().GetObject()->GetResource(id); }
    static LanguageResourceProxy ProxyOf(int id) {
        LanguageResourceProxy proxy;
        proxy.mLangID = id;
        proxy.Initialize(Handle<LanguageDatabase>());
        return proxy;
    }
};

} // namespace

TEST_F(LanguageResourceProxyTest, ToStringQuotesTheLineWithItsPrefix) {
    const struct {
        const char* mPrefix;
        const char* mText;
        const char* mExpected;
    } cases[] = {
        {"BOB", "Hi", "\"BOB: Hi\""},
        {"", "Hi", "\"Hi\""},
        {"", "", "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mExpected);
        LanguageResourceProxy proxy;
        proxy.SetPrefix(c.mPrefix);
        proxy.SetText(c.mText);
        EXPECT_EQ(proxy.ToString(), c.mExpected);
    }
}

TEST_F(LanguageResourceProxyTest, PrefixAndTextSettersNormaliseWithoutMarkingChanges) {
    const struct {
        const char* mPrefix;
        const char* mExpectedPrefix;
        const char* mText;
        const char* mExpectedText;
    } cases[] = {
        {"  bob\r\n", "BOB", " \tHi there \r\n", "Hi there"},
        {"\xC3\xA9mile", "\xC3\xA9MILE", "a\r\nb\rc", "a\nb\nc"}, // bytes above 0x7F stay
        {"\t\r\n", "", "\r\n\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mExpectedPrefix);
        LanguageResourceProxy proxy;
        proxy.SetPrefix(c.mPrefix);
        proxy.SetText(c.mText);
        EXPECT_EQ(proxy.GetCache().mPrefix, c.mExpectedPrefix);
        EXPECT_EQ(proxy.GetCache().mText, c.mExpectedText);
        EXPECT_EQ(proxy.GetCache().mChangeMask, 0u);
    }
}

TEST_F(LanguageResourceProxyTest, ReadersAnswerTheCacheAndRefreshOnlyWhenTheyShould) {
    StartWithDatabase();
    Record(7).SetAnimation(Handle<Animation>(String("guard.anm")));
    LanguageResourceProxy proxy = ProxyOf(7);
    EXPECT_EQ(proxy.GetCache().mPrefix, "GUARD");
    EXPECT_EQ(proxy.GetAnimation().GetObjectName(), "guard.anm");
    EXPECT_TRUE(proxy.GetShared());
    EXPECT_EQ(proxy.GetFlags().mFlags, LanguageResource::eHideSubtitles);

    Record(7).SetPrefix("CAPTAIN");
    Record(7).SetText("Stop!");
    EXPECT_EQ(proxy.GetPrefix(false), "GUARD");
    EXPECT_EQ(proxy.GetText(false), "Halt!");
    EXPECT_EQ(proxy.GetPrefix(true), "CAPTAIN");
    EXPECT_EQ(proxy.GetText(false), "Stop!"); // the refresh brought both

    // An id the database lacks: Initialize keeps the cache, a refreshing reader clears it.
    proxy.mLangID = 99;
    proxy.Initialize(Handle<LanguageDatabase>());
    EXPECT_EQ(proxy.GetCache().mText, "Stop!");
    EXPECT_FALSE(proxy.GetShared());
    EXPECT_EQ(proxy.GetCache().mText, "");
    EXPECT_TRUE(proxy.GetAnimation().IsEmpty());
    EXPECT_EQ(proxy.GetFlags().mFlags, 0u);
}

TEST_F(LanguageResourceProxyTest, SharedRecordDiffersOnlyByTextOrPrefixIgnoringCase) {
    StartWithDatabase();
    const struct {
        const char* mName;
        int mId;
        const char* mCachedPrefix;
        const char* mCachedText;
        bool mDiffers;
    } cases[] = {
        {"prefix case only", 7, "guard", "Halt!", false},
        {"one character of text", 7, "GUARD", "Halt?", true},
        {"other prefix", 7, "GUARDS", "Halt!", true},
        {"record not shared", 8, "", "other", false},
        {"no record", 99, "", "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        LanguageResourceProxy proxy;
        proxy.mLangID = c.mId;
        proxy.SetPrefix(c.mCachedPrefix);
        proxy.SetText(c.mCachedText);
        String prefix("unset");
        String text("unset");
        EXPECT_EQ(proxy.IsModifiedSharedDBRec(&prefix, &text), c.mDiffers);
        EXPECT_EQ(prefix, c.mDiffers ? "GUARD" : "unset");
        EXPECT_EQ(text, c.mDiffers ? "Halt!" : "unset");
        EXPECT_TRUE(proxy.IsModifiedSharedDBRec(nullptr, nullptr) == c.mDiffers);
        EXPECT_EQ(proxy.GetCache().mText, c.mCachedText); // the cache is not touched
    }
}

TEST_F(LanguageResourceProxyTest, WithoutAGameDatabaseEachOperationSaysSoAndKeepsTheCache) {
    Start();
    ReleaseGameLanguageDatabase();
    LanguageResourceProxy proxy;
    proxy.mLangID = 7;
    proxy.SetText("kept");
    mLog.clear();
    proxy.Initialize(Handle<LanguageDatabase>());
    proxy.RefreshFromDB();
    EXPECT_FALSE(proxy.IsModifiedSharedDBRec(nullptr, nullptr));
    EXPECT_FALSE(proxy.IsValid());
    EXPECT_EQ(proxy.GetCache().mText, "kept");
    for (const char* operation : {"Initialize", "RefreshFromDB", "IsModifiedSharedDBRec"}) {
        EXPECT_EQ(CountLogged(std::string("Error in LanguageResourceProxy::") + operation +
                              "(), cannot open game language database\n"),
                  1)
            << mLog;
    }
}

// Unlinking promises the values last read; refreshing from id -1 would wipe them.
TEST_F(LanguageResourceProxyTest, UnlinkedProxyKeepsWhatItLastRead) {
    StartWithDatabase();
    LanguageResourceProxy proxy = ProxyOf(7);
    Record(7).SetText("Changed before unlinking");
    proxy.Unlink();
    EXPECT_EQ(proxy.mLangID, LanguageResourceProxy::kNoRecord);
    EXPECT_EQ(proxy.mStatus & LanguageResourceProxy::kStatusUnlinked, LanguageResourceProxy::kStatusUnlinked);
    EXPECT_FALSE(proxy.IsValid());
    EXPECT_TRUE(proxy.GetShared());
    EXPECT_EQ(proxy.GetFlags().mFlags, LanguageResource::eHideSubtitles);
    proxy.RefreshFromDB();
    EXPECT_EQ(proxy.GetText(true), "Changed before unlinking");
    EXPECT_EQ(proxy.GetPrefix(true), "GUARD");

    // Without a record there is nothing to unlink from.
    LanguageResourceProxy absent;
    absent.mLangID = 99;
    absent.Unlink();
    EXPECT_EQ(absent.mLangID, 99);
    EXPECT_EQ(absent.mStatus, 0u);
}

TEST_F(LanguageResourceProxyTest, ApplyChangesHandsOnlyChangedValuesToTheRecord) {
    StartWithDatabase();
    LanguageResourceProxy proxy = ProxyOf(8);
    proxy.SetVoiceData(Handle<SoundData>(String("line8.wav")));
    proxy.SetFlags(Flags(LanguageResource::eIsSilent));
    proxy.SetText("text edits stay in the cache");
    EXPECT_EQ(proxy.GetCache().mChangeMask,
              LanguageResourceProxy::kChangedVoice | LanguageResourceProxy::kChangedFlags);

    LanguageResource target;
    target.mbNoAnim = true;
    target.mhAnimation = Handle<Animation>(String("kept.anm"));
    proxy.ApplyChanges(&target);
    EXPECT_EQ(target.mhVoiceData.GetObjectName(), "line8.wav");
    EXPECT_EQ(target.mFlags.mFlags, LanguageResource::eIsSilent);
    EXPECT_TRUE(target.mbNoAnim);
    EXPECT_EQ(target.mhAnimation.GetObjectName(), "kept.anm");
    EXPECT_EQ(target.mText, "");
    EXPECT_TRUE(target.IsModified());
    EXPECT_EQ(proxy.GetCache().mChangeMask,
              LanguageResourceProxy::kChangedVoice | LanguageResourceProxy::kChangedFlags);

    LanguageResource untouched;
    LanguageResourceProxy().ApplyChanges(&untouched);
    EXPECT_FALSE(untouched.IsModified());
    proxy.ApplyChanges(nullptr);
}

TEST_F(LanguageResourceProxyTest, CopiesTakeIdAndCacheButNeverStatusOrWorkingRecord) {
    LanguageResourceProxy source;
    source.mLangID = 7;
    source.mStatus = LanguageResourceProxy::kStatusUnlinked;
    source.SetPrefix("bob");
    source.SetNoAnim(true);
    LanguageResource* working = source.GetWorkingResource(false);
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(source.GetWorkingResource(false), working);
    EXPECT_NE(source.GetWorkingResource(true), nullptr);

    LanguageResourceProxy copy(source);
    EXPECT_EQ(copy.mLangID, 7);
    EXPECT_EQ(copy.mStatus, 0u);
    EXPECT_EQ(copy.GetCache().mPrefix, "BOB");
    EXPECT_EQ(copy.GetCache().mChangeMask, LanguageResourceProxy::kChangedNoAnim);
    EXPECT_FALSE(copy.HasWorkingResource());

    LanguageResourceProxy assigned;
    assigned.mStatus = 0x10;
    assigned.GetWorkingResource(false);
    assigned = source;
    EXPECT_EQ(assigned.mStatus, 0x10u);
    EXPECT_TRUE(assigned.HasWorkingResource());
    EXPECT_EQ(assigned.GetCache().mPrefix, "BOB");
    assigned.ReleaseWorkingResource();
    EXPECT_FALSE(assigned.HasWorkingResource());
}

TEST_F(LanguageResourceProxyTest, StoredFormIsTheIdAndReadingFillsTheCache) {
    StartWithDatabase();
    LanguageResourceProxy written;
    written.mLangID = 7;
    written.SetText("cache is not stored");
    ObjectStreams streams;
    const ObjectStreams::Written file = streams.Write(written);
    ASSERT_EQ(file.mResult, eMetaOp_Succeed);
    EXPECT_EQ(file.mFile.mBody.size(), 4u);
    EXPECT_EQ(written.GetCache().mText, "Halt!"); // writing refills too

    LanguageResourceProxy read;
    ASSERT_EQ(streams.ReadBack(read, file).mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mLangID, 7);
    EXPECT_EQ(read.GetCache().mPrefix, "GUARD");
}
