// The editing tool's bookkeeping of the language records dialog resources use, the walks over
// every dialog file and the editor's file-conflict answer.
#include "dialog/DialogToolBookkeeping.h"
#include "dialog/DialogHooks.h"
#include "dialog/DialogResource.h"
#include "dialog/DialogToolFiles.h"
#include "language/LanguageDatabase.h"
#include "meta/TypedObjectCollection.h"
#include "propertyset/PropertySetHooks.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<int> IdVector(const DArray<int>& ids) {
    return std::vector<int>(ids.begin(), ids.end());
}

// One dialog whose item shows record 20 and plays an exchange (showing 30) of lines 20, 20, 17
// and 99 (no such record); a second exchange of line 40 with the chore "wave.chore"; a text of
// record 31.
void FillTalk(DialogResource& resource) {
    DialogDialog* dialog = nullptr;
    resource.NewDialog(String("talk"), &dialog);
    const Ptr<DialogItem> item = dialog->GetBranch(0)->AddNewItem();
    item->mDispTextProxy.mLangID = 20;
    const Ptr<DialogExchange> exchange = item->AddNewExchange();
    exchange->mDispTextProxy.mLangID = 30;
    for (int record : {20, 20, 17, 99})
        exchange->AddLine()->mLangResProxy.mLangID = record;
    const Ptr<DialogExchange> second = item->AddNewExchange();
    second->AddLine()->mLangResProxy.mLangID = 40;
    second->mhChore = Handle<Chore>(String("wave.chore"));
    DialogText* text = nullptr;
    resource.NewText(String("sign"), &text);
    text->mLangResProxy.mLangID = 31;
}

class DialogToolBookkeepingTest : public ObjectCacheTest {
protected:
    DialogToolBookkeepingTest() {
        RegisterPropertySetTypes();
        RegisterDialogTypes();
        mData.AddFile("english.langdb", StoredFileBytes<LanguageDatabase>([](LanguageDatabase& database) {
                          for (int id : {17, 20, 30, 31, 40, 42}) {
                              LanguageResource& record = database.mLanguageResources[id];
                              record.SetId(id);
                              record.SetPrefix(String("BOB"));
                              record.SetText(String(("text " + std::to_string(id)).c_str()));
                          }
                      }));
        SetGameLanguageDatabase(String("english.langdb"));
        mResource.mName = "talk.dlg";
        FillTalk(mResource);
        mConsole.Clear();
    }
    ~DialogToolBookkeepingTest() override {
        ReleaseDialogScratchProps();
        ReleaseGameLanguageDatabase();
    }

    // Every record id the resource's proxies hold, in element order.
    std::vector<int> HeldIds() {
        std::vector<int> held;
        for (auto& entry : mResource.mResItems)
            held.push_back(entry.second->mDispTextProxy.mLangID);
        for (auto& entry : mResource.mResExchanges)
            held.push_back(entry.second->mDispTextProxy.mLangID);
        for (auto& entry : mResource.mResLines)
            held.push_back(entry.second->mLangResProxy.mLangID);
        for (auto& entry : mResource.mResTexts)
            held.push_back(entry.second->mLangResProxy.mLangID);
        return held;
    }

    DialogResource mResource;
};

TEST_F(DialogToolBookkeepingTest, CountsTheUsesOfOneRecordOverEveryKind) {
    const std::pair<int, int> cases[] = {
        {20, 3},                            // two lines and the item's display text
        {17, 1}, {30, 1}, {31, 1}, {99, 0}, // held, but the database has no such record
        {42, 0},                            // a record nobody uses
    };
    for (const auto& [id, uses] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(mResource.CountLanguageResourceIDUses(id), uses);
    }
}

TEST_F(DialogToolBookkeepingTest, CollectsEachKnownRecordOnceInKindOrder) {
    struct CollectCase {
        const char* mpName;
        std::vector<int> mBefore;
        bool mbLinesOnly;
        std::vector<int> mAfter;
    };
    const CollectCase cases[] = {
        {"everything", {}, false, {20, 30, 17, 40, 31}},
        {"lines only", {}, true, {20, 17, 40}},
        {"appended after ids already there", {17, 5}, false, {17, 5, 20, 30, 40, 31}},
    };
    for (const CollectCase& c : cases) {
        SCOPED_TRACE(c.mpName);
        DArray<int> ids;
        for (int id : c.mBefore)
            ids.Add(id);
        mResource.CollectLanguageResourceIDs(ids, c.mbLinesOnly);
        EXPECT_EQ(IdVector(ids), c.mAfter);
    }
}

TEST_F(DialogToolBookkeepingTest, CountsEveryUseIntoTheCallersMap) {
    LangResRefCounts counts;
    counts[20] = 5;
    mResource.CountLanguageResourceIDs(counts);
    const std::map<int, int> got(counts.begin(), counts.end());
    EXPECT_EQ(got, (std::map<int, int>{{17, 1}, {20, 8}, {30, 1}, {31, 1}, {40, 1}}));
}

TEST_F(DialogToolBookkeepingTest, RemapsEveryProxyHoldingTheOldIdAndNoOther) {
    // Held in element order: item, two exchanges, lines 20 20 17 99 40, text.
    struct RemapCase {
        int mOld;
        int mNew;
        std::vector<int> mHeld;
    };
    const RemapCase cases[] = {
        {17, 42, {20, 30, -1, 20, 20, 42, 99, 40, 31}},
        {20, 21, {21, 30, -1, 21, 21, 42, 99, 40, 31}},
        {99, 7, {21, 30, -1, 21, 21, 42, 7, 40, 31}},
        {1000, 8, {21, 30, -1, 21, 21, 42, 7, 40, 31}},
    };
    for (const RemapCase& c : cases) {
        SCOPED_TRACE(c.mOld);
        mResource.RemapLanguageResourceID(c.mOld, c.mNew);
        EXPECT_EQ(HeldIds(), c.mHeld);
    }
}

TEST_F(DialogToolBookkeepingTest, DetachKeepsTheTextsOfKnownRecordsAndLeavesUnknownOnesAlone) {
    mResource.DetachLanguageResources();
    EXPECT_EQ(HeldIds(), (std::vector<int>{-1, -1, -1, -1, -1, -1, 99, -1, -1}));
    for (auto& entry : mResource.mResLines) {
        LanguageResourceProxy& proxy = entry.second->mLangResProxy;
        SCOPED_TRACE(entry.first);
        if (proxy.mLangID == 99) {
            EXPECT_FALSE(proxy.IsUnlinked());
            continue;
        }
        EXPECT_TRUE(proxy.IsUnlinked());
        EXPECT_EQ(proxy.mStatus & LanguageResourceProxy::kStatusUnlinked, 2u);
        EXPECT_EQ(proxy.GetPrefix(true), String("BOB"));
        EXPECT_EQ(std::string(proxy.GetText(true).c_str()).rfind("text ", 0), 0u);
    }
    // Nothing refers to the database any more.
    DArray<int> ids;
    mResource.CollectLanguageResourceIDs(ids, false);
    EXPECT_EQ(ids.GetSize(), 0);
}

TEST_F(DialogToolBookkeepingTest, CollectsTheChoreNamesOfExchangesThatHaveOne) {
    DialogExchange* third = nullptr;
    mResource.NewExchange(&third);
    third->mhChore = Handle<Chore>(String("nod.chore"));
    DialogExchange* fourth = nullptr;
    mResource.NewExchange(&fourth);
    fourth->mhChore = Handle<Chore>(String("wave.chore"));
    Set<String> names;
    names.insert(String("kept.chore"));
    mResource.CollectExchangeChoreNames(names);
    std::set<std::string> got;
    for (const String& name : names)
        got.insert(name.c_str());
    EXPECT_EQ(got, (std::set<std::string>{"kept.chore", "nod.chore", "wave.chore"}));
}

TEST_F(DialogToolBookkeepingTest, CollectsTypedObjectsOfEveryElementOnce) {
    for (std::uint8_t flags : {std::uint8_t(0), kCollectThroughIds}) {
        SCOPED_TRACE(static_cast<int>(flags));
        TypedObjectCollection proxies(GetMetaClassDescription<LanguageResourceProxy>());
        Meta::CollectTyped request;
        request.mpCollection = &proxies;
        request.mpWanted = proxies.mpWanted;
        request.mFlags = flags;
        EXPECT_NE(Meta::PerformOperation(&mResource, GetMetaClassDescription<DialogResource>(), nullptr,
                                         eMetaOpCollectTyped, &request),
                  eMetaOp_Fail);
        std::set<void*> distinct;
        for (int i = 0; i < proxies.GetCount(); ++i)
            distinct.insert(proxies.GetItem(i));
        // One item, two exchanges, five lines, one text.
        EXPECT_EQ(proxies.GetCount(), 9);
        EXPECT_EQ(distinct.size(), 9u);
    }
}

class DialogToolWalkTest : public DialogToolBookkeepingTest {
protected:
    DialogToolWalkTest() {
        const std::string talk = StoredFileBytes<DialogResource>(FillTalk);
        const std::string aside = StoredFileBytes<DialogResource>([](DialogResource& resource) {
            DialogItem* solo = nullptr;
            resource.NewSoloItem(String("aside"), &solo);
            solo->AddNewExchange()->AddLine()->mLangResProxy.mLangID = 42;
            solo->mDispTextProxy.mLangID = 17;
        });
        EXPECT_FALSE(talk.empty());
        EXPECT_FALSE(aside.empty());
        mData.AddFile("talk.dlg", talk);
        mData.AddFile("ASIDE.DLG", aside);
        mData.AddFile("aside.txt", aside);
        mData.AddFile("broken.dlg", "not a dialog");
    }
};

TEST_F(DialogToolWalkTest, VisitsEveryDialogFileWhateverTheCaseOfItsExtension) {
    DArray<int> ids;
    DialogToolBookkeeping::CollectLanguageResourceIDsOfAllDialogs(ids, false);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), (std::set<int>{17, 20, 30, 31, 40, 42}));
    EXPECT_EQ(ids.GetSize(), 6);

    LangResRefCounts counts;
    DialogToolBookkeeping::CountLanguageResourceIDsOfAllDialogs(counts);
    const std::map<int, int> got(counts.begin(), counts.end());
    EXPECT_EQ(got, (std::map<int, int>{{17, 2}, {20, 3}, {30, 1}, {31, 1}, {40, 1}, {42, 1}}));
}

TEST_F(DialogToolWalkTest, ListsTheIdsOfEachDialogFileUnderItsName) {
    Map<String, DArray<int>> lists;
    lists[String("talk.dlg")].Add(555);
    lists[String("gone.dlg")].Add(7);
    DialogToolBookkeeping::CollectLanguageResourceIDsByDialog(lists, true);
    // The file system answers names in lower case.
    std::map<std::string, std::vector<int>> got;
    for (const auto& [name, ids] : lists)
        got[name.c_str()] = IdVector(ids);
    EXPECT_EQ(got, (std::map<std::string, std::vector<int>>{
                       {"aside.dlg", {42}}, {"gone.dlg", {7}}, {"talk.dlg", {20, 17, 40}}}));
}

TEST_F(DialogToolBookkeepingTest, ResetsTheConflictAnswerOnlyForAnExistingFileNotAppliedToAll) {
    struct ConflictCase {
        const char* mpFile;
        bool mbApplyToAllBefore;
        bool mbExists;
        int mActionAfter;
    };
    const ConflictCase cases[] = {
        {"english.langdb", false, true, -1},
        {"english.langdb", true, true, 3},
        {"missing.dlg", false, false, 3},
    };
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(std::string(c.mpFile) + (c.mbApplyToAllBefore ? " to all" : ""));
        PropertySet* scratch = GetDialogScratchProps().GetObject();
        ASSERT_NE(scratch, nullptr);
        scratch->SetKeyValue(Symbol(DialogToolFiles::kApplyConflictToAllKey), c.mbApplyToAllBefore, true);
        scratch->SetKeyValue(Symbol(DialogToolFiles::kConflictActionKey), 3, true);
        EXPECT_EQ(DialogToolFiles::PrepareFileConflict(String(c.mpFile)), c.mbExists);
        int action = 0;
        bool applyToAll = !c.mbApplyToAllBefore;
        EXPECT_TRUE(scratch->GetKeyValue(Symbol(DialogToolFiles::kConflictActionKey), action, false));
        EXPECT_TRUE(scratch->GetKeyValue(Symbol(DialogToolFiles::kApplyConflictToAllKey), applyToAll, false));
        EXPECT_EQ(action, c.mActionAfter);
        EXPECT_EQ(applyToAll, c.mbApplyToAllBefore);
    }
}

TEST_F(DialogToolBookkeepingTest, MakesTheConflictKeysOnAFreshScratchSetAndDropsItAtRelease) {
    ASSERT_TRUE(DialogToolFiles::PrepareFileConflict(String("english.langdb")));
    Handle<PropertySet> held = GetDialogScratchProps();
    PropertySet* scratch = held.GetObject();
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(GetDialogScratchProps().GetObject(), scratch);
    int action = 0;
    bool applyToAll = true;
    EXPECT_TRUE(scratch->GetKeyValue(Symbol(DialogToolFiles::kConflictActionKey), action, false));
    EXPECT_TRUE(scratch->GetKeyValue(Symbol(DialogToolFiles::kApplyConflictToAllKey), applyToAll, false));
    EXPECT_EQ(action, -1);
    EXPECT_FALSE(applyToAll);

    ReleaseDialogScratchProps();
    EXPECT_EQ(held.GetObject(), nullptr);
    // A later request makes a new, empty set.
    PropertySet* fresh = GetDialogScratchProps().GetObject();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->GetKeyValue(Symbol(DialogToolFiles::kConflictActionKey), action, false));
}

} // namespace
