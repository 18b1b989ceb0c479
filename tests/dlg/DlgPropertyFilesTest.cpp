// The dialog system's property files written with their defaults into the game data folder.
#include "dlg/data/DlgPropertyFiles.h"

#include "language/LanguageResProxy.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

class DlgPropertyFilesTest : public testing::Test {
protected:
    ~DlgPropertyFilesTest() override {
        mpCache.reset();
        HandleObjectInfo::DeleteDeadRecords();
    }

    // The file at path (below the data folder) read back as a property set.
    std::unique_ptr<PropertySet> ReadBack(const char* path) {
        auto set = std::make_unique<PropertySet>();
        MetaStream stream;
        if (!stream.Open(String((mFolder.Path() + "/" + path).c_str()), MetaStream::eModeRead))
            return nullptr;
        if (Meta::PerformSerialize(set.get(), GetMetaClassDescription<PropertySet>(), nullptr, stream) == eMetaOp_Fail)
            return nullptr;
        return set;
    }
    void Mount() {
        mpData = std::make_unique<DirectoryWin32>(String((mFolder.Path() + "/").c_str()), true);
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, mpData.get());
        mFileSystem.AddDirectory(mpData.get(), true);
    }

    ConsoleRecorder mConsole;
    TestTempFolder mFolder;
    FileSysBase mFileSystem;
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    std::unique_ptr<DirectoryWin32> mpData;
};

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
