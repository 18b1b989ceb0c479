// The dialog-choice text agent's module file, written with its defaults into the game data.
#include "language/DialogUI.h"
#include "language/Font.h"
#include "propertyset/PropertySet.h"
#include "testsupport/DataFolderTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class DialogChoiceModuleTest : public DataFolderTest {
protected:
    DialogChoiceModuleTest() { GetMetaClassDescription<Font>(); }

    std::unique_ptr<PropertySet> ReadBack() { return ReadModule("module_dialog_choice.prop"); }
};

TEST_F(DialogChoiceModuleTest, TheFileListsBothParentsAndTheThreeKeys) {
    Mount();
    for (const char* parent : {"module_selectable.prop", "module_text.prop"}) {
        PropertySet empty;
        MetaStream stream;
        ASSERT_TRUE(
            stream.Open(String((mFolder.Path() + "/Properties/Modules/" + parent).c_str()), MetaStream::eModeWrite));
        Meta::PerformSerialize(&empty, GetMetaClassDescription<PropertySet>(), nullptr, stream);
    }
    ASSERT_TRUE(DialogUI::WriteChoiceModuleProperties()) << mConsole.Echo();
    std::unique_ptr<PropertySet> set = ReadBack();
    ASSERT_NE(set, nullptr);
    std::vector<std::string> parents;
    for (const Handle<PropertySet>& parent : set->GetParentList())
        parents.emplace_back(parent.GetObjectName().c_str());
    EXPECT_EQ(parents, (std::vector<std::string>{"module_selectable.prop", "module_text.prop"}));
    Set<Symbol> keys;
    set->GetKeys(keys, false);
    EXPECT_EQ(keys.size(), 3u);
    bool selectable = false;
    Handle<Font> font;
    String text;
    EXPECT_TRUE(set->GetKeyValue<bool>(Symbol("Game Selectable"), selectable, false));
    EXPECT_TRUE(set->GetKeyValue<Handle<Font>>(Symbol("Text Font"), font, false));
    EXPECT_TRUE(set->GetKeyValue<String>(Symbol("Text String"), text, false));
    EXPECT_TRUE(selectable);
    EXPECT_EQ(std::string(font.GetObjectName().c_str()), "comic sans ms_12.font");
    EXPECT_EQ(text, "Dialog Choice");
    const auto permissions =
        std::filesystem::status(mFolder / "Properties/Modules/module_dialog_choice.prop").permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

TEST_F(DialogChoiceModuleTest, AParentNotWrittenYetIsLeftOutWithAWarning) {
    Mount();
    ASSERT_TRUE(DialogUI::WriteChoiceModuleProperties()) << mConsole.Echo();
    std::unique_ptr<PropertySet> set = ReadBack();
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->GetParentList().empty());
    EXPECT_TRUE(mConsole.HasLine(
        0, "Warning: \"module_dialog_choice.prop\" is written without its parent \"module_selectable.prop\"\n"));
    EXPECT_TRUE(mConsole.HasLine(
        0, "Warning: \"module_dialog_choice.prop\" is written without its parent \"module_text.prop\"\n"));
}

TEST_F(DialogChoiceModuleTest, WithoutAGameDataFolderNothingIsWrittenAndTheConsoleSaysSo) {
    EXPECT_FALSE(DialogUI::WriteChoiceModuleProperties());
    EXPECT_TRUE(mConsole.HasLine(0, "Error: there is no game data folder to hold \"module_dialog_choice.prop\"\n"));
}

} // namespace
