// Language databases: records by id, the search across the list of loaded databases with its
// most-recently-used order, aliases, record ids and the "landb" file.
#include "language/LanguageDB.h"

#include "language/LanguageHooks.h"
#include "language/LanguageResProxy.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kDbEnglish = 1;
constexpr std::uint32_t kDbGerman = 2;

LanguageResLocal DbLocal(const char* text, std::uint32_t info) {
    LanguageResLocal local;
    local.mText = text;
    local.mLocalInfo.Set(info);
    return local;
}

class LanguageDBTest : public testing::Test {
protected:
    LanguageDBTest() : mHooks(GetLanguageHooks()) {
        SetLanguageHooks(LanguageHooks());
        LanguageDB::SetCurrentProjectID(0);
        sLookupRecord = nullptr;
        sLookupDatabase = nullptr;
        sAllowChain = false;
    }
    ~LanguageDBTest() override {
        SetLanguageHooks(mHooks);
        LanguageDB::SetCurrentProjectID(0);
    }

    // A database with the id and project, holding a record for each id (text "<tag>").
    static std::unique_ptr<LanguageDB> Database(std::int32_t id, std::uint32_t project,
                                                std::vector<std::uint32_t> records, const char* tag) {
        auto db = std::make_unique<LanguageDB>();
        db->miUniqueID = id;
        db->mProjectID = project;
        for (std::uint32_t record : records) {
            LanguageRes& res = db->mLanguageResources[record];
            res.mID = record;
            res.mLocalData.AppendElement(DbLocal(tag, 0));
        }
        return db;
    }
    static const char* TextOf(LanguageRes* record) {
        return record == nullptr || record->mLocalData.IsEmpty() ? "<none>" : record->mLocalData[0].mText.c_str();
    }
    static std::vector<LanguageDB*> Order(std::vector<LanguageDB*> wanted) {
        std::vector<LanguageDB*> order;
        for (LanguageDB* db : LanguageDB::GetLoadedDatabases()) {
            for (LanguageDB* w : wanted) {
                if (db == w)
                    order.push_back(db);
            }
        }
        return order;
    }

    static inline LanguageRes* sLookupRecord = nullptr;
    static inline LanguageDB* sLookupDatabase = nullptr;
    static inline bool sAllowChain = false;

    LanguageHooks mHooks;
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
};

constexpr std::uint32_t Id(std::uint32_t project, std::uint32_t database, std::uint32_t local) {
    return ComposeLanguageResID(project, database, local);
}

} // namespace

TEST_F(LanguageDBTest, IdsKeepEachPartInItsOwnBits) {
    const std::uint32_t id = ComposeLanguageResID(1, 2, 3);
    EXPECT_EQ(id, (1u << 21) | (2u << 12) | 3u);
    std::uint32_t project = 0;
    std::uint32_t database = 0;
    std::uint32_t local = 0;
    DecomposeLanguageResID(id, project, database, local);
    EXPECT_EQ(project, 1u);
    EXPECT_EQ(database, 2u);
    EXPECT_EQ(local, 3u);
    // A database part past 511 no longer spills into the project bits.
    EXPECT_EQ(ComposeLanguageResID(1, 512, 1) >> 21, 1u);
    EXPECT_EQ(ComposeLanguageResID(2047, 511, 4095), 0xFFFFFFFFu);
}

// Ids outside 1..2047 (project) and 1..511 (database) would make ids that belong to another
// database; no record is made with them.
TEST_F(LanguageDBTest, NewRecordsNeedAValidProjectAndDatabase) {
    struct Case {
        std::uint32_t mProject;
        std::int32_t mDatabase;
        std::uint32_t mId; // 0: refused
    };
    const Case cases[] = {
        {1, 2, Id(1, 2, 1)}, {2047, 511, Id(2047, 511, 1)}, {0, 2, 0}, {2048, 2, 0}, {1, 0, 0}, {1, -1, 0}, {1, 512, 0},
        {1, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mProject << "/" << c.mDatabase);
        LanguageDB::SetCurrentProjectID(c.mProject);
        LanguageDB db;
        db.miUniqueID = c.mDatabase;
        ConsoleRecorder console;
        LanguageRes* record = db.AddRes();
        if (c.mId == 0) {
            EXPECT_EQ(record, nullptr);
            EXPECT_TRUE(db.mLanguageResources.empty());
            ASSERT_EQ(console.Lines().size(), 1u);
            EXPECT_NE(console.Lines()[0].text.find("cannot make a record id"), std::string::npos);
        } else {
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->mID, c.mId);
            EXPECT_EQ(db.GetRes(c.mId), record);
            EXPECT_EQ(db.AddRes()->mID, c.mId + 1);
        }
    }
}

TEST_F(LanguageDBTest, DatabasesJoinTheListAtTheTailAndLeaveItWhenDestroyed) {
    auto a = Database(1, 1, {}, "a");
    auto b = Database(2, 1, {}, "b");
    EXPECT_EQ(Order({a.get(), b.get()}), (std::vector<LanguageDB*>{a.get(), b.get()}));
    // A copy is a new entry at the tail; the source keeps its place.
    auto copy = std::make_unique<LanguageDB>(*a);
    EXPECT_EQ(Order({a.get(), b.get(), copy.get()}), (std::vector<LanguageDB*>{a.get(), b.get(), copy.get()}));
    EXPECT_EQ(copy->miUniqueID, 1);
    *b = *a;
    EXPECT_EQ(Order({a.get(), b.get(), copy.get()}), (std::vector<LanguageDB*>{a.get(), b.get(), copy.get()}));
    a->RemoveFromLoadedList();
    EXPECT_FALSE(a->IsInLoadedList());
    a->RemoveFromLoadedList();
    EXPECT_EQ(Order({a.get(), b.get(), copy.get()}), (std::vector<LanguageDB*>{b.get(), copy.get()}));
    copy.reset();
    a.reset();
    EXPECT_EQ(Order({b.get()}), (std::vector<LanguageDB*>{b.get()}));
}

// The owner by (project, database) first; one that lacks the record sends the search to the
// expanded ranges, then to any database; excluded databases never answer.
TEST_F(LanguageDBTest, FindLanguageResTriesOwnerThenExpandedRangesThenAnyDatabase) {
    const std::uint32_t id = Id(3, 7, 5);
    // The excluded one first in the list, with the owner's ids.
    auto excluded = Database(7, 3, {id}, "excluded");
    excluded->mFlags.Set(LanguageDB::eExcluded);
    excluded->mExpandedIDRanges.AppendElement(ProjectDatabaseIDPair{3, 7});
    auto any = Database(9, 3, {id}, "any");
    auto expanded = Database(8, 3, {id}, "expanded");
    auto owner = Database(7, 3, {id}, "owner");
    expanded->mExpandedIDRanges.AppendElement(ProjectDatabaseIDPair{3, 7});
    EXPECT_EQ(LanguageDB::FindByID(7, false), excluded.get());
    EXPECT_EQ(LanguageDB::FindByID(7, true), owner.get());
    LanguageDB* found = nullptr;

    EXPECT_STREQ(TextOf(LanguageDB::FindLanguageRes(id, &found, false)), "owner");
    EXPECT_EQ(found, owner.get());

    owner->mLanguageResources.clear();
    EXPECT_STREQ(TextOf(LanguageDB::FindLanguageRes(id, &found, false)), "expanded");
    EXPECT_EQ(found, expanded.get());

    expanded->mLanguageResources.clear();
    EXPECT_STREQ(TextOf(LanguageDB::FindLanguageRes(id, &found, false)), "any");
    EXPECT_EQ(found, any.get());

    any->mLanguageResources.clear();
    found = nullptr;
    EXPECT_EQ(LanguageDB::FindLanguageRes(id, &found, false), nullptr);
    EXPECT_EQ(found, nullptr);
    // GetRes still works on the excluded one, and collecting may include it.
    EXPECT_NE(excluded->GetRes(id), nullptr);
    std::vector<LanguageDB*> holding;
    LanguageDB::CollectDatabasesHolding(id, holding, true);
    EXPECT_TRUE(holding.empty());
    LanguageDB::CollectDatabasesHolding(id, holding, false);
    EXPECT_EQ(holding, (std::vector<LanguageDB*>{excluded.get()}));
}

TEST_F(LanguageDBTest, AHitMovesItsDatabaseToTheHeadOnlyWhenTheDatabaseIsAskedFor) {
    auto a = Database(1, 1, {Id(1, 1, 1)}, "a");
    auto b = Database(2, 1, {Id(1, 2, 1)}, "b");
    EXPECT_STREQ(TextOf(LanguageDB::FindLanguageRes(Id(1, 2, 1), nullptr, false)), "b");
    EXPECT_EQ(Order({a.get(), b.get()}), (std::vector<LanguageDB*>{a.get(), b.get()}));
    LanguageDB* found = nullptr;
    EXPECT_STREQ(TextOf(LanguageDB::FindLanguageRes(Id(1, 2, 1), &found, false)), "b");
    EXPECT_EQ(Order({a.get(), b.get()}), (std::vector<LanguageDB*>{b.get(), a.get()}));
    EXPECT_EQ(LanguageDB::GetLoadedDatabases().front(), b.get());
}

TEST_F(LanguageDBTest, TheLookupMapAnswersFirstWithoutMovingOrFollowingAliases) {
    auto listed = Database(1, 1, {Id(1, 1, 1), Id(1, 1, 2)}, "listed");
    auto mapped = Database(5, 1, {Id(1, 1, 1)}, "mapped");
    mapped->GetRes(Id(1, 1, 1))->mIDAlias = Id(1, 1, 2);
    mapped->RemoveFromLoadedList();
    sLookupRecord = mapped->GetRes(Id(1, 1, 1));
    sLookupDatabase = mapped.get();
    LanguageHooks hooks;
    hooks.mpFindInLookupMap = [](std::uint32_t id, LanguageDB** db) -> LanguageRes* {
        if (id != Id(1, 1, 1))
            return nullptr;
        *db = sLookupDatabase;
        return sLookupRecord;
    };
    SetLanguageHooks(hooks);
    auto other = Database(2, 1, {}, "other");
    LanguageDB* found = nullptr;
    EXPECT_EQ(LanguageDB::FindLanguageRes(Id(1, 1, 1), &found, true), sLookupRecord);
    EXPECT_EQ(found, mapped.get());
    EXPECT_EQ(Order({listed.get(), other.get()}), (std::vector<LanguageDB*>{listed.get(), other.get()}));
}

TEST_F(LanguageDBTest, AnAliasIsFollowedOneStepUnlessChainsAreAllowed) {
    const std::uint32_t a = Id(1, 1, 1);
    const std::uint32_t b = Id(1, 1, 2);
    const std::uint32_t c = Id(1, 1, 3);
    auto db = Database(1, 1, {a, b, c}, "x");
    db->GetRes(a)->mIDAlias = b;
    db->GetRes(b)->mIDAlias = c;
    LanguageDB* found = nullptr;
    EXPECT_EQ(LanguageDB::FindLanguageRes(a, &found, false), db->GetRes(a));
    EXPECT_EQ(LanguageDB::FindLanguageRes(a, &found, true), db->GetRes(b));
    EXPECT_EQ(found, db.get());

    LanguageHooks hooks;
    hooks.mpAllowEndlessAliasChain = [] { return sAllowChain; };
    SetLanguageHooks(hooks);
    sAllowChain = true;
    EXPECT_EQ(LanguageDB::FindLanguageRes(a, &found, true), db->GetRes(c));
    // An alias that no database holds gives nothing.
    db->GetRes(b)->mIDAlias = Id(1, 1, 99);
    EXPECT_EQ(LanguageDB::FindLanguageRes(a, &found, true), nullptr);
}

// A cycle of aliases with endless chains allowed would recurse without end: it stops at the
// first id met again, answering the last record reached.
TEST_F(LanguageDBTest, AnAliasCycleEndsAtTheFirstRepeatedId) {
    const std::uint32_t a = Id(1, 1, 1);
    const std::uint32_t b = Id(1, 1, 2);
    auto db = Database(1, 1, {a, b}, "x");
    db->GetRes(a)->mIDAlias = b;
    db->GetRes(b)->mIDAlias = a;
    LanguageHooks hooks;
    hooks.mpAllowEndlessAliasChain = [] { return true; };
    SetLanguageHooks(hooks);
    LanguageDB* found = nullptr;
    EXPECT_EQ(LanguageDB::FindLanguageRes(a, &found, true), db->GetRes(b));
    EXPECT_EQ(found, db.get());
    db->GetRes(a)->mIDAlias = a;
    EXPECT_EQ(LanguageDB::FindLanguageRes(a, nullptr, true), db->GetRes(a));

    // A long chain stops after the step limit.
    auto chain = Database(2, 1, {}, "chain");
    for (std::uint32_t i = 1; i <= 200; ++i) {
        LanguageRes& record = chain->mLanguageResources[Id(1, 2, i)];
        record.mID = Id(1, 2, i);
        record.mIDAlias = Id(1, 2, i + 1);
    }
    LanguageRes* end = LanguageDB::FindLanguageRes(Id(1, 2, 1), nullptr, true);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->mID, Id(1, 2, 1 + LanguageDB::kMaxAliasSteps));
}

TEST_F(LanguageDBTest, ExpandedRangesAnswerForValidPairsAndIdZero) {
    LanguageDB db;
    EXPECT_TRUE(db.IsIDInExpandedRanges(0));
    EXPECT_FALSE(db.IsIDInExpandedRanges(Id(1, 1, 1)));
    db.mExpandedIDRanges.AppendElement(ProjectDatabaseIDPair{});       // (0, -1): no valid ids
    db.mExpandedIDRanges.AppendElement(ProjectDatabaseIDPair{1, 600}); // past 511
    db.mExpandedIDRanges.AppendElement(ProjectDatabaseIDPair{2, 3});
    EXPECT_FALSE(db.IsIDInExpandedRanges(0xFFFFF001u));
    EXPECT_TRUE(db.IsIDInExpandedRanges(Id(2, 3, 1)));
    EXPECT_TRUE(db.IsIDInExpandedRanges(Id(2, 3, 4095)));
    EXPECT_FALSE(db.IsIDInExpandedRanges(Id(2, 4, 1)));

    std::vector<TRange<std::uint32_t>> ranges;
    db.GetIDRanges(ranges, false);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].min, 0u);
    EXPECT_EQ(ranges[0].max, 0u);
    db.GetIDRanges(ranges, true);
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[2].min, Id(2, 3, 1));
    EXPECT_EQ(ranges[2].max, Id(2, 3, 4095));

    db.mLanguageResources[Id(2, 3, 9)].mID = Id(2, 3, 9);
    db.mLanguageResources[Id(1, 1, 9)].mID = Id(1, 1, 9);
    db.mLanguageResources[0].mID = 0;
    Set<std::uint32_t> all;
    db.CollectRecordIDs(all, true);
    EXPECT_EQ(std::vector<std::uint32_t>(all.begin(), all.end()),
              (std::vector<std::uint32_t>{Id(1, 1, 9), Id(2, 3, 9)}));
    Set<std::uint32_t> own;
    db.CollectRecordIDs(own, false);
    EXPECT_EQ(std::vector<std::uint32_t>(own.begin(), own.end()), (std::vector<std::uint32_t>{Id(1, 1, 9)}));
}

TEST_F(LanguageDBTest, RecordsAreFoundByNumberedNameOrByHandleName) {
    auto db = Database(1, 1, {123, 124}, "x");
    db->GetRes(124)->mhVoiceData.SetObject(String("Hello.wav"));
    db->GetRes(123)->mhAnimation.SetObject(String("wave.anm"));
    struct Case {
        const char* mName;
        std::uint32_t mId; // 0: none
    };
    const Case cases[] = {{"123.anm", 123}, {"124", 124}, {"hello.WAV", 124}, {"WAVE.anm", 123},
                          {"999.anm", 0},   {"", 0},      {"nothing", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        LanguageRes* record = db->FindResByName(c.mName);
        EXPECT_EQ(record != nullptr ? static_cast<std::uint32_t>(record->mID) : 0u, c.mId);
    }
    db->mFlags.Set(LanguageDB::eExcluded);
    EXPECT_EQ(LanguageDB::FindLanguageResByName("123.anm", nullptr, false), nullptr);
    db->mFlags.Clear(LanguageDB::eExcluded);
    LanguageDB* found = nullptr;
    EXPECT_EQ(LanguageDB::FindLanguageResByName("hello.wav", &found, false), db->GetRes(124));
    EXPECT_EQ(found, db.get());
}

TEST_F(LanguageDBTest, LanguageFileNamesAreLowerCase) {
    EXPECT_EQ(LanguageDB::MakeLanguageFileName("Intro.dlog", "French"), "intro_french.landb");
    EXPECT_EQ(LanguageDB::MakeLanguageFileName("", "german"), "_german.landb");
}

TEST_F(LanguageDBTest, ClearEmptiesRecordsAndRegistryAndRestartsIndices) {
    LanguageDB::SetCurrentProjectID(1);
    LanguageDB db;
    db.miUniqueID = 4;
    db.AddRes();
    db.AddRes();
    db.mRegistry.AddFlag("censored");
    db.Clear();
    EXPECT_TRUE(db.mLanguageResources.empty());
    EXPECT_EQ(db.mRegistry.GetFlagIndex("censored"), -1);
    EXPECT_EQ(db.AddRes()->mID, Id(1, 4, 1));
}

// The file form: the owner and generator ids, the records, the registry, flags, project and the
// expanded ranges.
TEST_F(LanguageDBTest, ADatabaseReadsBackFromItsFile) {
    ObjectStreams streams;
    LanguageDB::SetCurrentProjectID(3);
    LanguageDB stored;
    stored.miUniqueID = 7;
    LanguageRes* line = stored.AddRes();
    line->mLocalData.AppendElement(DbLocal("Hello", kDbEnglish));
    line->mLocalData.AppendElement(DbLocal("Hallo", kDbGerman));
    stored.AddRes()->mIDAlias = line->mID;
    stored.mRegistry.AddFlag("censored");
    stored.mFlags.Set(LanguageDB::eExcluded);
    stored.mExpandedIDRanges.AppendElement(ProjectDatabaseIDPair{2, 9});
    const ObjectStreams::Written written = streams.Write(stored);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    LanguageDB::SetCurrentProjectID(0);

    LanguageDB read;
    const ObjectStreams::Read result = streams.ReadBack(read, written);
    EXPECT_EQ(result.mResult, eMetaOp_Succeed);
    EXPECT_EQ(result.mErrorFlags, 0u);
    EXPECT_EQ(result.mConsumed, written.mFile.mBody.size());
    EXPECT_EQ(read.miUniqueID, 7);
    EXPECT_EQ(read.miNextUniqueID, 3);
    EXPECT_EQ(read.mProjectID, 3u);
    EXPECT_TRUE(read.IsExcluded());
    ASSERT_EQ(read.mLanguageResources.size(), 2u);
    LanguageRes* back = read.GetRes(Id(3, 7, 1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetText(LocalizeInfo(kDbGerman), false), "Hallo");
    EXPECT_EQ(read.GetRes(Id(3, 7, 2))->mIDAlias, Id(3, 7, 1));
    EXPECT_EQ(read.mRegistry.GetFlagIndex("censored"), 0);
    ASSERT_EQ(read.mExpandedIDRanges.GetSize(), 1);
    EXPECT_EQ(read.mExpandedIDRanges[0].mDBID, 9);
    EXPECT_TRUE(read.IsInLoadedList());
}

TEST_F(LanguageDBTest, AProxyReadsTheRecordAtEachQuery) {
    auto db = Database(1, 1, {}, "x");
    LanguageRes& record = db->mLanguageResources[Id(1, 1, 1)];
    record.mID = Id(1, 1, 1);
    LanguageResLocal none = DbLocal("Hi", 0);
    none.mPrefix = "GUARD";
    record.mLocalData.AppendElement(none);
    record.mFlags.Set(LanguageRes::eIsVoiced);

    const LanguageResProxy proxy(Id(1, 1, 1));
    const LanguageResProxy copy = proxy;
    EXPECT_EQ(proxy.GetText(false), "Hi");
    EXPECT_EQ(copy.GetPrefix(false), "GUARD");
    EXPECT_TRUE(proxy.Exists(false));
    EXPECT_EQ(proxy.GetFlags(false).mFlags, LanguageRes::eIsVoiced);
    EXPECT_EQ(std::string(proxy.GetFileName(false)), std::to_string(Id(1, 1, 1)) + ".lang");
    String prefix = "kept";
    String text = "kept";
    EXPECT_TRUE(proxy.GetPrefixAndText(prefix, text, false));
    EXPECT_EQ(prefix, "GUARD");
    EXPECT_EQ(text, "Hi");
    std::uint32_t alias = 5;
    EXPECT_FALSE(proxy.GetAlias(alias));
    EXPECT_EQ(alias, 0u);

    record.mLocalData[0].mText = "Hello";
    EXPECT_EQ(proxy.GetText(false), "Hello");
    String shown;
    EXPECT_EQ(Meta::PerformOperation(const_cast<LanguageResProxy*>(&proxy), GetMetaClassDescription<LanguageResProxy>(),
                                     nullptr, eMetaOpToString, &shown),
              eMetaOp_Succeed);
    EXPECT_EQ(shown, "Hello");

    for (const LanguageResProxy& missing : {LanguageResProxy(), LanguageResProxy(Id(1, 1, 2))}) {
        SCOPED_TRACE(missing.mID);
        EXPECT_EQ(missing.GetText(true), "");
        EXPECT_FALSE(missing.Exists(true));
        EXPECT_EQ(missing.GetFlags(true).mFlags, 0u);
        EXPECT_EQ(missing.GetFileName(true), "");
        EXPECT_FALSE(missing.GetPrefixAndText(prefix, text, true));
        EXPECT_EQ(text, "Hi");
    }
}

// The length operation finds the record again by its id, so a copy held elsewhere answers with
// the database's line.
TEST_F(LanguageDBTest, TheLengthOperationMeasuresTheRecordTheDatabasesHold) {
    auto db = Database(1, 1, {Id(1, 1, 1)}, "x");
    db->GetRes(Id(1, 1, 1))->mLengthOverride = 4.0f;
    LanguageRes copy;
    copy.mID = Id(1, 1, 1);
    float length = -1.0f;
    EXPECT_EQ(Meta::PerformOperation(&copy, GetMetaClassDescription<LanguageRes>(), nullptr, eMetaOpGetLength, &length),
              eMetaOp_Succeed);
    EXPECT_FLOAT_EQ(length, 4.0f);
    copy.mID = Id(1, 1, 2);
    EXPECT_EQ(Meta::PerformOperation(&copy, GetMetaClassDescription<LanguageRes>(), nullptr, eMetaOpGetLength, &length),
              eMetaOp_Succeed);
    EXPECT_FLOAT_EQ(length, 0.0f);
}
