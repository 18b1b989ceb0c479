// Text objects showing a named text of a classic dialog resource: the lookup the dialog library
// installs, and the object's choice between that text and "Text String".
#include "dialog/DialogTextSource.h"
#include "dialog/DialogHooks.h"
#include "dialog/DialogResource.h"
#include "language/LanguageDatabase.h"
#include "language/LanguageHooks.h"
#include "language/RenderObject_Text.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

namespace {

// A cached dialog resource "talk.dlg" with the text "sign" (record 30 of the game database:
// "Mind [points] the step").
class DialogTextSourceTest : public ObjectCacheTest {
protected:
    DialogTextSourceTest() : mSavedHooks(GetLanguageHooks()) {
        RegisterDialogTypes();
        InstallDialogHooks();
        mData.AddFile("english.langdb", StoredFileBytes<LanguageDatabase>([](LanguageDatabase& database) {
                          LanguageResource& record = database.mLanguageResources[30];
                          record.SetId(30);
                          record.SetText(String("Mind [points] the step"));
                      }));
        SetGameLanguageDatabase(String("english.langdb"));
        auto* resource = static_cast<DialogResource*>(GetMetaClassDescription<DialogResource>()->New());
        DialogText* text = nullptr;
        resource->NewText(String("sign"), &text);
        text->mLangResProxy.mLangID = 30;
        mResource = mCache.AddCachedObject<DialogResource>(String("talk.dlg"), resource);
        mConsole.Clear();
    }
    ~DialogTextSourceTest() override {
        ReleaseGameLanguageDatabase();
        SetLanguageHooks(mSavedHooks);
    }

    LanguageHooks mSavedHooks;
    Handle<DialogResource> mResource;
};

} // namespace

TEST_F(DialogTextSourceTest, TheLookupAnswersFoundMissingOrUnused) {
    struct Case {
        const char* mpName;
        Handle<DialogResource> mHandle;
        const char* mpTextName;
        TextSourceResult mResult;
        const char* mpText;
    };
    const Case cases[] = {
        {"found, remarks removed", mResource, "sign", eTextSourceFound, "Mind the step"},
        {"names ignore case", mResource, "SIGN", eTextSourceFound, "Mind the step"},
        {"no such text", mResource, "door", eTextSourceMissing, "unchanged"},
        {"no resource", Handle<DialogResource>(), "sign", eTextSourceUnused, "unchanged"},
        {"a resource found nowhere", Handle<DialogResource>(String("gone.dlg")), "sign", eTextSourceUnused,
         "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        String text("unchanged");
        EXPECT_EQ(GetLanguageHooks().mpFindDialogText(c.mHandle, String(c.mpTextName), &text), c.mResult);
        EXPECT_EQ(text, String(c.mpText));
    }
    EXPECT_TRUE(mConsole.Lines().empty()) << mConsole.Echo();
}

TEST_F(DialogTextSourceTest, TheObjectShowsTheDialogTextAndKeepsItWhenTheNameIsMissing) {
    RenderObject_Text object;
    object.SetText(String("fallback"));
    object.SetDialogFile(mResource);
    object.SetDialogTextName(String("sign"));
    object.GetNumPages();
    EXPECT_EQ(object.mText, String("Mind the step"));
    // A name the resource lacks keeps the text shown; "Text String" is not taken.
    object.SetDialogTextName(String("door"));
    object.GetNumPages();
    EXPECT_EQ(object.mText, String("Mind the step"));
    object.SetDialogFile(Handle<DialogResource>());
    object.GetNumPages();
    EXPECT_EQ(object.mText, String("fallback"));
}
