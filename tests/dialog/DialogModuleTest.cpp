// The dialog agent module's file, written with its defaults into the game data.
#include "dialog/DialogModule.h"
#include "dialog/DialogHooks.h"
#include "dialog/DialogResource.h"
#include "meta/RegisterTypes.h"
#include "propertyset/PropertySet.h"
#include "testsupport/DataFolderTest.h"
#include "testsupport/ModuleKeyChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

class DialogModuleTest : public DataFolderTest {
protected:
    DialogModuleTest() {
        RegisterDialogTypes();
        RegisterTypes<Handle<DialogResource>>();
    }

    std::string FileBytes() {
        std::ifstream in(mFolder / "Properties/Modules/module_dialog.prop", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(DialogModuleTest, TheFileHoldsExactlyTheThreeKeysAtTheirDefaultsWithTheModuleFlag) {
    EXPECT_FALSE(DialogModule::WriteModuleProperties()); // no game data folder yet
    Mount();
    ASSERT_TRUE(DialogModule::WriteModuleProperties()) << mConsole.Echo();
    std::unique_ptr<PropertySet> set = ReadModule("module_dialog.prop");
    ASSERT_NE(set, nullptr);
    const KeyCheck checks[] = {
        KeyIs<Handle<DialogResource>>("Dialog Resource", [](const auto& handle) { return handle.IsEmpty(); }),
        KeyEquals<String>("Dialog Name", String("default")),
        KeyEquals<String>("Dialog Branch", String()),
    };
    ExpectExactlyTheseKeys(*set, checks);
    EXPECT_TRUE(set->mPropertyFlags.Test(PropertySet::kFlagLoadedFromFile));
}

TEST_F(DialogModuleTest, WritingTwiceGivesTheSameFileAndLeavesItReadOnly) {
    Mount();
    ASSERT_TRUE(DialogModule::WriteModuleProperties()) << mConsole.Echo();
    const std::string first = FileBytes();
    ASSERT_FALSE(first.empty());
    // The read-only file of the first write is overwritten.
    ASSERT_TRUE(DialogModule::WriteModuleProperties()) << mConsole.Echo();
    EXPECT_EQ(FileBytes(), first);
    const auto permissions = std::filesystem::status(mFolder / "Properties/Modules/module_dialog.prop").permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

} // namespace
