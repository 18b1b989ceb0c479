// The element operations that read the game language database and the object cache: language
// ids collected and counted, shared records, display names, default property sets.
#include "dialog/DialogHooks.h"
#include "dialog/DialogResource.h"
#include "language/LanguageDatabase.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A dialog whose START branch has an enter item (display text 10, one exchange with display
// text 11 and the lines 20 and 21), an exit item (display 12, its exchange's line 20 again) and
// an ordinary item without records; a text (30) and a line naming a record the database lacks.
class DialogLanguageTest : public ObjectCacheTest {
protected:
    DialogLanguageTest() {
        RegisterDialogTypes();
        mData.AddFile("english.langdb", StoredFileBytes<LanguageDatabase>([](LanguageDatabase& database) {
                          for (int id : {10, 11, 12, 20, 21, 30}) {
                              LanguageResource& record = database.mLanguageResources[id];
                              record.SetId(id);
                              record.SetPrefix(String("LAMP"));
                              record.SetText(String(("text " + std::to_string(id)).c_str()));
                          }
                      }));
        SetGameLanguageDatabase(String("english.langdb"));

        mResource.NewDialog(String("talk"), &mDialog);
        mBranch = mDialog->GetBranch(0).Get();
        mEnter = AddItem(mBranch->mEnterItems, 10, 11, {20, 21});
        mExit = AddItem(mBranch->mExitItems, 12, -1, {20});
        AddItem(mBranch->mItems, -1, -1, {99});
        mResource.NewText(String("sign"), &mText);
        mText->mLangResProxy.mLangID = 30;
    }
    ~DialogLanguageTest() override { ReleaseGameLanguageDatabase(); }

    DialogItem* AddItem(DArray<int>& list, int display, int exchangeDisplay, std::vector<int> lines) {
        DialogItem* item = nullptr;
        list.Add(mResource.NewItem(&item));
        item->mDispTextProxy.mLangID = display;
        DialogExchange* exchange = nullptr;
        item->mExchanges.Add(mResource.NewExchange(&exchange));
        exchange->mDispTextProxy.mLangID = exchangeDisplay;
        for (int id : lines) {
            DialogLine* line = nullptr;
            exchange->mElems.Add({mResource.NewLine(&line), DialogExchange::ExchangeElem::eLine});
            line->mLangResProxy.mLangID = id;
        }
        return item;
    }

    static std::vector<int> Collect(DialogBase& element, bool linesOnly, bool recurse) {
        DArray<int> ids;
        element.CollectLangResIDs(ids, linesOnly, recurse);
        return std::vector<int>(ids.begin(), ids.end());
    }

    DialogResource mResource;
    DialogDialog* mDialog = nullptr;
    DialogBranch* mBranch = nullptr;
    DialogItem* mEnter = nullptr;
    DialogItem* mExit = nullptr;
    DialogText* mText = nullptr;
};

} // namespace

TEST_F(DialogLanguageTest, CollectedIdsFollowTheFlagsAndSkipRecordsTheDatabaseLacks) {
    const struct {
        const char* name;
        DialogBase* element;
        bool linesOnly;
        bool recurse;
        std::vector<int> ids;
    } cases[] = {
        {"branch, lines, recursing", mBranch, true, true, {20, 21, 20}},
        {"branch, everything, recursing", mBranch, false, true, {10, 11, 20, 21, 12, 20}},
        {"branch alone", mBranch, false, false, {}},
        {"dialog alone", mDialog, false, false, {}},
        {"dialog, recursing", mDialog, true, true, {20, 21, 20}},
        {"item alone", mEnter, false, false, {10}},
        {"item alone, lines", mEnter, true, false, {}},
        {"text", mText, false, false, {30}},
        {"text, lines", mText, true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Collect(*c.element, c.linesOnly, c.recurse), c.ids);
    }
}

TEST_F(DialogLanguageTest, CountsHoldEachIdOnceWithItsReferences) {
    LangResRefCounts counts;
    mDialog->CountLangResRefs(counts, false, true);
    mText->CountLangResRefs(counts, false, true);
    EXPECT_EQ(counts.size(), 6u);
    EXPECT_EQ(counts[20], 2);
    EXPECT_EQ(counts[21], 1);
    EXPECT_EQ(counts[30], 1);
    EXPECT_EQ(counts.count(99), 0u);
}

TEST_F(DialogLanguageTest, SharingMarksEveryRecordTheElementsHold) {
    ASSERT_TRUE(mResource.ShareAllLanguageResources());
    LanguageDatabase* database = GetGameLanguageDatabase().GetObject();
    for (int id : {10, 11, 12, 20, 21, 30}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(database->GetResource(id)->GetShared());
    }

    ReleaseGameLanguageDatabase();
    mConsole.Clear();
    EXPECT_FALSE(mResource.ShareAllLanguageResources());
    ASSERT_FALSE(mConsole.Lines().empty());
    EXPECT_EQ(mConsole.Lines().back().text,
              "DialogResource::ShareAllLanguageResources Error, unable to open language database");
}

TEST_F(DialogLanguageTest, AnItemsNameIsItsOwnUnlessTheEditorMadeItUp) {
    const struct {
        const char* itemName;
        int display;
        const char* expected;
    } cases[] = {
        {"Item 3", 10, "text 10"},  {"ITEM 9 b", 10, "text 10"},  {"item 0", 10, "item 0"},
        {"items 3", 10, "items 3"}, {"greeting", 10, "greeting"}, {"item x item 3", 10, "item x item 3"},
        {"", -1, "text 11"}, // the first exchange's display text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.itemName);
        mEnter->mName = c.itemName;
        mEnter->mDispTextProxy.mLangID = c.display;
        EXPECT_EQ(mEnter->GetName(true), c.expected);
    }
    // No display texts: the first line's text; no exchanges: the empty name.
    mExit->mDispTextProxy.mLangID = -1;
    EXPECT_EQ(mExit->GetName(true), "text 20");
    mExit->RemoveAllChildren();
    EXPECT_EQ(mExit->GetName(true), "");
}

TEST_F(DialogLanguageTest, DefaultSetsAreCachedPersistentlyAndTheItemsHoldTheRunTimeKeys) {
    EXPECT_TRUE(mEnter->GetDefaultProps().IsEmpty());
    CreateDialogDefaultProps();
    DialogBase* elements[] = {mDialog, mBranch, mEnter, mEnter->GetExchangeAt(0).Get(),
                              mEnter->GetExchangeAt(0)->GetLine(0).Get()};
    const char* names[] = {"Default_Dialog_Dialog.prop", "Default_Dialog_Branch.prop", "Default_Dialog_Item.prop",
                           "Default_Dialog_Exchange.prop", "Default_Dialog_Line.prop"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        Handle<PropertySet> props = elements[i]->GetDefaultProps();
        ASSERT_FALSE(props.IsEmpty());
        EXPECT_TRUE(props.GetObjectName().EqualsNoCase(String(names[i])));
        EXPECT_TRUE(props.GetObjectInfo()->TestFlags(HandleObjectInfo::kFlagPersistent));
    }
    EXPECT_TRUE(mText->GetDefaultProps().IsEmpty());

    PropertySet* item = mEnter->GetDefaultProps().GetObject();
    bool visible = false;
    int index = -1;
    EXPECT_TRUE(item->GetKeyValue<bool>(Symbol("dlg visible"), visible, false) && visible);
    EXPECT_TRUE(item->GetKeyValue<int>(Symbol("dlg current exchange index"), index, false) && index == 0);
    EXPECT_TRUE(item->ExistKey(Symbol("dlg visited"), false));
    EXPECT_TRUE(item->ExistKey(Symbol("dlg used exchange IDs"), false));
    Set<Symbol> keys;
    mDialog->GetDefaultProps().GetObject()->GetKeys(keys, true);
    EXPECT_TRUE(keys.empty());

    // Making them again keeps the sets there.
    PropertySet* before = item;
    CreateDialogDefaultProps();
    EXPECT_EQ(mEnter->GetDefaultProps().GetObject(), before);
}
