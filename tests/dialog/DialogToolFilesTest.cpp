// The dialog tool's editing preferences file.
#include "dialog/DialogToolFiles.h"
#include "dialog/DialogHooks.h"
#include "dialog/DialogItem.h"
#include "meta/Meta.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "propertyset/PropertySetHooks.h"
#include "resources/DirectoryWin32.h"
#include "testsupport/ObjectCacheTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

namespace {

class DialogToolFilesTest : public ObjectCacheTest {
protected:
    DialogToolFilesTest() {
        RegisterPropertySetTypes();
        RegisterDialogTypes();
        std::filesystem::create_directories(mFolder / "Preferences");
        mpTool = std::make_unique<DirectoryWin32>(String((mFolder.string() + "/").c_str()), true);
        mpPrefs = std::make_unique<DirectoryWin32>(String((mFolder.string() + "/Preferences/").c_str()), true);
        mFileSystem.SetDirectory(FileSysBase::kRootTool, mpTool.get());
        mFileSystem.AddDirectory(mpPrefs.get(), false);
    }
    ~DialogToolFilesTest() override {
        mFileSystem.SetDirectory(FileSysBase::kRootTool, nullptr);
        mFileSystem.RemoveDirectoryA(mpPrefs.get());
        std::filesystem::permissions(mFolder / "Preferences" / DialogToolFiles::kPrefsFileName,
                                     std::filesystem::perms::owner_write, std::filesystem::perm_options::add, mError);
        std::filesystem::remove_all(mFolder, mError);
    }

    const std::filesystem::path mFolder =
        std::filesystem::temp_directory_path() / ("qf_tool_dialog_" + std::to_string(getpid()));
    std::unique_ptr<DirectoryWin32> mpTool;
    std::unique_ptr<DirectoryWin32> mpPrefs;
    std::error_code mError;
};

TEST_F(DialogToolFilesTest, WritesAFreshPrefsFileWithItsSixDefaults) {
    ASSERT_TRUE(DialogToolFiles::WriteToolDialogPrefs());
    // Written again over the read-only file of the first write.
    ASSERT_TRUE(DialogToolFiles::WriteToolDialogPrefs());

    MetaStream stream;
    ASSERT_TRUE(stream.Open(String(DialogToolFiles::kPrefsFileName), MetaStream::eModeRead));
    PropertySet prefs;
    ASSERT_NE(Meta::PerformSerialize(&prefs, GetMetaClassDescription<PropertySet>(), nullptr, stream), eMetaOp_Fail);
    stream.Close();

    Set<Symbol> keys;
    prefs.GetKeys(keys, false);
    EXPECT_EQ(keys.size(), 6u);
    for (const char* key : {"Default Branch Background Chore Persist Across Jumps", "Dialog - Postfix Solo Items",
                            "Dialog - Postfix Text Items", "Cut/Paste Between Editors Warning On"}) {
        SCOPED_TRACE(key);
        bool value = false;
        EXPECT_TRUE(prefs.GetKeyValue(Symbol(key), value, false));
        EXPECT_TRUE(value);
    }
    bool suppressed = true;
    EXPECT_TRUE(prefs.GetKeyValue(Symbol("Suppress post-localization edit warning"), suppressed, false));
    EXPECT_FALSE(suppressed);
    DialogItem::EnumPlaybackMode mode;
    mode.mVal = -1;
    EXPECT_TRUE(prefs.GetKeyValue(Symbol(DialogItem::kPlaybackModePrefKey), mode, false));
    EXPECT_EQ(mode.mVal, DialogItem::eSequentialLooping);
}

} // namespace
