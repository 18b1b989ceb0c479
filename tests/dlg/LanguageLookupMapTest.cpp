// The map from line ids to the dialog documents that hold them: which document answers an id,
// how an entry is rebuilt from a document, its stored form, and the record a line id resolves to
// through the game's map.
#include "dlg/data/LanguageLookupMap.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgDataHooks.h"
#include "language/LanguageHooks.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace {

class LanguageLookupMapTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterDlgDataTypes();
        mSavedHooks = GetLanguageHooks();
    }
    void TearDown() override { SetLanguageHooks(mSavedHooks); }

    // A document in the cache whose database holds the ids.
    Handle<Dlg> Loadable(const char* name, std::initializer_list<std::uint32_t> ids = {}) {
        auto* dlg = static_cast<Dlg*>(GetMetaClassDescription<Dlg>()->New());
        for (std::uint32_t id : ids) {
            LanguageRes& record = dlg->mLangDB.mLanguageResources[ulong32(id)];
            record.mID = id;
        }
        return mpCache->AddCachedObject<Dlg>(name, dlg);
    }
    static Handle<Dlg> Missing(const char* name) { return Handle<Dlg>(String(name)); }

    static LanguageLookupMap::DlgIDSet Entry(std::uint32_t min, std::uint32_t max, const Handle<Dlg>& dlg,
                                             std::initializer_list<std::uint32_t> more = {}) {
        LanguageLookupMap::DlgIDSet set;
        set.mIDRange = TRange<ulong32>{min, max};
        for (std::uint32_t id : more)
            set.mAdditionalIDs.insert(ulong32(id));
        set.mhDlg = dlg;
        return set;
    }

    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    ObjectStreams mStreams;
    LanguageHooks mSavedHooks;
};

} // namespace

TEST_F(LanguageLookupMapTest, RangesOfEveryEntryComeBeforeFurtherIdsAndADocumentThatLoadsWins) {
    const Handle<Dlg> a = Loadable("a.dlog");
    const Handle<Dlg> b = Loadable("b.dlog");
    const Handle<Dlg> lostA = Missing("lost_a.dlog");
    const Handle<Dlg> lostB = Missing("lost_b.dlog");
    const struct {
        const char* mName;
        LanguageLookupMap::DlgIDSet mFirst;
        LanguageLookupMap::DlgIDSet mSecond;
        std::uint32_t mId;
        const char* mExpected; // "" for the empty handle
    } cases[] = {
        {"overlap goes to the first", Entry(100, 199, a), Entry(150, 300, b), 160, "a.dlog"},
        {"first does not load", Entry(100, 199, lostA), Entry(150, 300, b), 160, "b.dlog"},
        {"only the second holds it", Entry(100, 199, a), Entry(150, 300, b), 250, "b.dlog"},
        {"range before further ids", Entry(100, 599, a), Entry(150, 300, b, {500}), 500, "a.dlog"},
        {"further ids when the range does not load", Entry(100, 599, lostA), Entry(150, 300, b, {500}), 500, "b.dlog"},
        {"none loads: the last match", Entry(100, 199, lostA), Entry(150, 300, lostB), 160, "lost_b.dlog"},
        {"no match", Entry(100, 199, a), Entry(150, 300, b), 301, ""},
        {"id 0 over default entries", LanguageLookupMap::DlgIDSet(), LanguageLookupMap::DlgIDSet(), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        LanguageLookupMap map;
        *map.mIDSets.AddNewElement() = c.mFirst;
        *map.mIDSets.AddNewElement() = c.mSecond;
        const Handle<Dlg> found = map.FindDlg(c.mId);
        if (*c.mExpected == '\0')
            EXPECT_TRUE(found.IsEmpty());
        else
            EXPECT_EQ(found.GetObjectName(), c.mExpected);
    }
}

TEST_F(LanguageLookupMapTest, UpdateRebuildsTheDocumentsEntryFromItsDatabase) {
    const Handle<Dlg> dlg = Loadable("lines.dlog", {0x00100401, 0x00100402, 77});
    LanguageLookupMap map;
    EXPECT_EQ(map.FindIDSet(dlg, false), nullptr);
    *map.mIDSets.AddNewElement() = Entry(5, 9, Loadable("other.dlog"), {6});
    *map.mIDSets.AddNewElement() = Entry(10, 20, dlg, {999});

    map.UpdateDlg(dlg);
    ASSERT_EQ(map.mIDSets.GetSize(), 2);
    const LanguageLookupMap::DlgIDSet* set = map.FindIDSet(dlg, false);
    ASSERT_EQ(set, &map.mIDSets[1]);
    // The unexpanded ranges hold only 0..0; the records' ids become the further ids.
    EXPECT_EQ(set->mIDRange.min, 0u);
    EXPECT_EQ(set->mIDRange.max, 0u);
    EXPECT_EQ(set->mAdditionalIDs, (Set<ulong32>{ulong32(77), ulong32(0x00100401), ulong32(0x00100402)}));
    EXPECT_EQ(map.FindDlg(0x00100402).GetObjectName(), "lines.dlog");
    EXPECT_EQ(map.mIDSets[0].mAdditionalIDs.size(), 1u); // the other entry is left alone

    // A document not yet listed gets an entry at the end.
    const Handle<Dlg> fresh = Loadable("fresh.dlog", {5000});
    map.UpdateDlg(fresh);
    ASSERT_EQ(map.mIDSets.GetSize(), 3);
    EXPECT_EQ(map.FindIDSet(fresh, false), &map.mIDSets[2]);

    LanguageLookupMap::DlgIDSet cleared = Entry(3, 4, dlg, {8});
    cleared.Clear();
    EXPECT_TRUE(cleared.mhDlg.IsEmpty());
    EXPECT_TRUE(cleared.mAdditionalIDs.empty());
    EXPECT_EQ(cleared.mIDRange.max, 0u);
}

TEST_F(LanguageLookupMapTest, StoredMapReadsBackAndACutFileFailsWhole) {
    LanguageLookupMap written;
    *written.mIDSets.AddNewElement() = Entry(100, 199, Missing("a.dlog"), {7, 3});
    *written.mIDSets.AddNewElement() = Entry(150, 300, Missing("b.dlog"));
    const ObjectStreams::Written file = mStreams.Write(written);
    ASSERT_EQ(file.mResult, eMetaOp_Succeed);

    LanguageLookupMap read;
    ASSERT_EQ(mStreams.ReadBack(read, file).mResult, eMetaOp_Succeed);
    ASSERT_EQ(read.mIDSets.GetSize(), 2);
    EXPECT_EQ(read.mIDSets[0].mIDRange.max, 199u);
    EXPECT_EQ(read.mIDSets[0].mAdditionalIDs, (Set<ulong32>{ulong32(3), ulong32(7)}));
    EXPECT_TRUE(read.mIDSets[0].mhDlg.EqualTo(Missing("a.dlog")));
    EXPECT_EQ(read.mIDSets[1].mIDRange.min, 150u);

    for (std::size_t cut : {std::size_t{3}, file.mFile.mBody.size() / 2, file.mFile.mBody.size() - 1}) {
        SCOPED_TRACE(cut);
        LanguageLookupMap partial;
        const ObjectStreams::Read result =
            mStreams.ReadInto(partial, file.mFile.mBody.substr(0, cut), file.mFile.mClasses);
        EXPECT_TRUE(result.mResult == eMetaOp_Fail || result.mErrorFlags != 0);
    }
}

TEST_F(LanguageLookupMapTest, WithoutTheGameMapNoLineResolvesThroughIt) {
    Loadable("speech.dlog", {42});
    LanguageDB* none = nullptr;
    EXPECT_EQ(FindLanguageResInLookupMap(42, &none), nullptr);
    EXPECT_EQ(none, nullptr);
}

TEST_F(LanguageLookupMapTest, TheGameMapResolvesALineToTheRecordOfItsDocument) {
    InstallLanguageLookupMapHook();
    const Handle<Dlg> dlg = Loadable("speech.dlog", {42});
    auto* map = static_cast<LanguageLookupMap*>(GetMetaClassDescription<LanguageLookupMap>()->New());
    *map->mIDSets.AddNewElement() = Entry(40, 49, dlg);
    *map->mIDSets.AddNewElement() = Entry(50, 59, Missing("gone.dlog"));
    mpCache->AddCachedObject<LanguageLookupMap>(LanguageLookupMap::kGameMapName, map);

    LanguageDB* database = nullptr;
    LanguageRes* record = LanguageDB::FindLanguageRes(42, &database, false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record, dlg.GetObject()->mLangDB.GetRes(42));
    EXPECT_EQ(database, &dlg.GetObject()->mLangDB);

    // Inside a range but not in the document's database, or in a document that does not load.
    for (std::uint32_t id : {43u, 55u, 70u}) {
        SCOPED_TRACE(id);
        LanguageDB* untouched = nullptr;
        EXPECT_EQ(FindLanguageResInLookupMap(id, &untouched), nullptr);
        EXPECT_EQ(untouched, nullptr);
    }
}
