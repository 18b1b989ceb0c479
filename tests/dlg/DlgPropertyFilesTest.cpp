// The dialog system's property files written with their defaults into the game data folder.
#include "dlg/data/DlgPropertyFiles.h"

#include "language/LanguageResProxy.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "testsupport/DataFolderTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

class DlgPropertyFilesTest : public DataFolderTest {};

} // namespace

TEST_F(DlgPropertyFilesTest, ThePreferenceFileHoldsTheThreeKeysAtTheirDefaults) {
    Mount();
    ASSERT_TRUE(WriteDlgPrefsDefaults()) << mConsole.Echo();
    std::unique_ptr<PropertySet> set = ReadBack("Properties/Preferences/prefs_dlg.prop");
    ASSERT_NE(set, nullptr);
    Set<Symbol> keys;
    set->GetKeys(keys, false);
    EXPECT_EQ(keys.size(), 3u);
    bool debugging = true;
    bool enable = true;
    Handle<PropertySet> presentation(String("something.prop"));
    EXPECT_TRUE(set->GetKeyValue<bool>(Symbol("Dialog Debugging Mode"), debugging, false));
    EXPECT_TRUE(set->GetKeyValue<bool>(Symbol("Enable Dialog System 2.0"), enable, false));
    EXPECT_TRUE(set->GetKeyValue<Handle<PropertySet>>(Symbol("Choice Presentation Properties"), presentation, false));
    EXPECT_FALSE(debugging);
    EXPECT_FALSE(enable);
    EXPECT_TRUE(presentation.IsEmpty());
}

TEST_F(DlgPropertyFilesTest, TheChoicePresentationModuleHoldsExactlyTheTextAndTheIcon) {
    Mount();
    ASSERT_TRUE(WriteChoicePresentationModuleDefaults()) << mConsole.Echo();
    std::unique_ptr<PropertySet> set = ReadBack("Properties/Modules/module_dlg_choice_presentation.prop");
    ASSERT_NE(set, nullptr);
    Set<Symbol> keys;
    set->GetKeys(keys, false);
    EXPECT_EQ(keys.size(), 2u);
    LanguageResProxy text(5);
    Handle<Z4Texture> icon(String("icon.d3dtx"));
    EXPECT_TRUE(set->GetKeyValue<LanguageResProxy>(Symbol("Choice Display Text"), text, false));
    EXPECT_TRUE(set->GetKeyValue<Handle<Z4Texture>>(Symbol("Choice Icon"), icon, false));
    EXPECT_EQ(text.mID, 0u);
    EXPECT_TRUE(icon.IsEmpty());
    // Read-only once written.
    const auto permissions =
        std::filesystem::status(mFolder / "Properties/Modules/module_dlg_choice_presentation.prop").permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

TEST_F(DlgPropertyFilesTest, WithoutAGameDataFolderNothingIsWrittenAndTheConsoleSaysSo) {
    EXPECT_FALSE(WriteDlgPrefsDefaults());
    EXPECT_FALSE(WriteChoicePresentationModuleDefaults());
    EXPECT_TRUE(mConsole.HasLine(0, "Error: there is no game data folder to hold \"prefs_dlg.prop\"\n"));
    EXPECT_TRUE(
        mConsole.HasLine(0, "Error: there is no game data folder to hold \"module_dlg_choice_presentation.prop\"\n"));
}
