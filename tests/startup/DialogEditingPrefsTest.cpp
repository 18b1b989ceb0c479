// The main preferences that steer the editing of classic dialogs in a started engine: the
// postfix of pasted solo items and texts and the seeds of new items and branches.
#include "dialog/DialogResource.h"
#include "propertyset/PropertySet.h"
#include "startup/Startup.h"
#include "testsupport/EngineCycleFixture.h"

#include <gtest/gtest.h>

namespace {

class DialogEditingPrefsTest : public EngineCycleFixture {
protected:
    void InstallStartup() override { Startup::InstallAll(); }
    template <class T> static void SetPref(const char* key, const T& value) {
        GameEngine::GetLoadedPrefs()->SetKeyValue<T>(Symbol(key), value, true);
    }
};

TEST_F(DialogEditingPrefsTest, PastedNamesFollowThePostfixPreferences) {
    Start();
    DialogResource resource;
    DialogItem* aside = nullptr;
    DialogText* sign = nullptr;
    resource.NewSoloItem(String("aside"), &aside);
    resource.NewText(String("sign"), &sign);

    const struct {
        bool postfix;
        const char* item;
        const char* text;
    } cases[] = {{true, "aside1", "sign1"}, {false, "aside", "sign"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.postfix);
        SetPref<bool>("Dialog - Postfix Solo Items", c.postfix);
        SetPref<bool>("Dialog - Postfix Text Items", c.postfix);
        EXPECT_EQ(resource.PasteSoloItem(aside)->mName, c.item);
        EXPECT_EQ(resource.PasteText(sign)->mName, c.text);
    }
    // Dialogs are always numbered.
    EXPECT_EQ(resource.PasteDialog(resource.AddNewDialog().Get())->mName, "dialog 11");
}

TEST_F(DialogEditingPrefsTest, NewItemsAndBranchesTakeTheirSeedsFromThePreferences) {
    Start();
    DialogItem::EnumPlaybackMode mode;
    mode.mVal = DialogItem::eShuffleRepeatFinal;
    SetPref<DialogItem::EnumPlaybackMode>(DialogItem::kPlaybackModePrefKey, mode);
    SetPref<bool>(DialogBranch::kPersistPrefKey, false);

    DialogResource resource;
    EXPECT_EQ(resource.AddNewSoloItem()->mPlaybackMode.mVal, DialogItem::eShuffleRepeatFinal);
    Ptr<DialogDialog> dialog = resource.AddNewDialog();
    EXPECT_FALSE(dialog->GetBranch(0)->mPersistBGChore);
    EXPECT_FALSE(dialog->AddBranch()->mPersistBGChore);
    EXPECT_EQ(dialog->GetBranch(0)->AddNewItem()->mPlaybackMode.mVal, DialogItem::eShuffleRepeatFinal);
}

} // namespace
