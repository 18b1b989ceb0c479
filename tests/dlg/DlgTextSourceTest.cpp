// Text objects showing the line of a Text node of a Dialog 2.0 document: the lookup the dialog
// data installs, and the object's choice between that line and "Text String".
#include "dlg/data/DlgTextSource.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeText.h"
#include "language/LanguageDB.h"
#include "language/LanguageHooks.h"
#include "language/RenderObject_Text.h"
#include "testsupport/ObjectCacheTest.h"

#include <gtest/gtest.h>

namespace {

// A cached document "talk.dlog" with the Text node "greeting" (its line "Hello {smiles} there"
// in the document's own database) and the Exit node "bye".
class DlgTextSourceTest : public ObjectCacheTest {
protected:
    DlgTextSourceTest() : mSavedHooks(GetLanguageHooks()) {
        LanguageHooks hooks = mSavedHooks;
        hooks.mpBindTextDlgFileKey = &BindTextDlgFileKey;
        hooks.mpAddTextDlgFileKey = &AddTextDlgFileKey;
        hooks.mpFindDlgNodeText = &FindDlgNodeTextForTextObject;
        SetLanguageHooks(hooks);
        LanguageDB::SetCurrentProjectID(1);
        auto* dlg = static_cast<Dlg*>(GetMetaClassDescription<Dlg>()->New());
        dlg->mLangDB.miUniqueID = 1;
        LanguageRes* record = dlg->mLangDB.AddRes();
        if (record != nullptr) {
            LanguageResLocal* local = record->mLocalData.AddNewElement();
            local->mText = "Hello {smiles} there";
        }
        auto* text = new DlgNodeText();
        text->mName = Symbol("greeting");
        text->mLangResProxy.mID = record != nullptr ? static_cast<std::int32_t>(record->mID) : 0;
        dlg->AddNode(text);
        auto* exit = new DlgNodeExit();
        exit->mName = Symbol("bye");
        dlg->AddNode(exit);
        mDlg = mCache.AddCachedObject<Dlg>(String("talk.dlog"), dlg);
        mConsole.Clear();
    }
    ~DlgTextSourceTest() override { SetLanguageHooks(mSavedHooks); }

    LanguageHooks mSavedHooks;
    Handle<Dlg> mDlg;
};

} // namespace

TEST_F(DlgTextSourceTest, TheLookupAnswersFoundMissingOrUnused) {
    struct Case {
        const char* mpName;
        Handle<Dlg> mHandle;
        const char* mpNodeName;
        TextSourceResult mResult;
        const char* mpText;
    };
    const Case cases[] = {
        {"found, directions removed", mDlg, "greeting", eTextSourceFound, "Hello there"},
        {"a node of another kind", mDlg, "bye", eTextSourceMissing, "unchanged"},
        {"no such node", mDlg, "farewell", eTextSourceMissing, "unchanged"},
        {"no node name", mDlg, "", eTextSourceUnused, "unchanged"},
        {"no document", Handle<Dlg>(), "greeting", eTextSourceUnused, "unchanged"},
        {"a document found nowhere", Handle<Dlg>(String("gone.dlog")), "greeting", eTextSourceUnused, "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        String text("unchanged");
        EXPECT_EQ(FindDlgNodeTextForTextObject(c.mHandle, String(c.mpNodeName), &text), c.mResult);
        EXPECT_EQ(text, String(c.mpText));
    }
}

TEST_F(DlgTextSourceTest, TheObjectShowsTheNodesLineAndFallsBackToTheString) {
    RenderObject_Text object;
    object.SetText(String("fallback"));
    object.SetDlgFile(mDlg);
    object.SetDlgNodeName(String("greeting"));
    object.GetNumPages();
    EXPECT_EQ(object.mText, String("Hello there"));
    object.SetDlgNodeName(String("bye"));
    object.GetNumPages();
    EXPECT_EQ(object.mText, String("Hello there"));
    object.SetDlgNodeName(String());
    object.GetNumPages();
    EXPECT_EQ(object.mText, String("fallback"));
}
