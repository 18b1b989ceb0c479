// The installer's records and the scripts' own settings, over the platform's settings files in a
// user folder of the test's own.
#include "ScriptFunctionFixture.h"

#include "app/Platform.h"
#include "app/Platform_PC.h"
#include "platform/SettingsStore.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class ScriptInstallTest : public ScriptFunctionFixture {
protected:
    ScriptInstallTest() {
        mEnvironment.IsolateUser(mHome.Path());
        mEnvironment.Set("XDG_CONFIG_HOME", mHome.Path() + "/config");
        Platform::Create(String(mHome.Path()));
    }
    ~ScriptInstallTest() override { Platform::Destroy(); }

    SettingsStore& Settings() { return static_cast<Platform_PC*>(GetPlatform())->GetSettings(); }

    // The install file an installer leaves: one value a line, key, name and value.
    void WriteInstallFile(const std::vector<SettingsStore::Value>& values) {
        std::filesystem::create_directories(Settings().GetFolder());
        std::ofstream file(Settings().GetFolder() + "/" + SettingsStore::kInstallFileName, std::ios::binary);
        for (const SettingsStore::Value& value : values)
            file << SettingsStore::Escape(value.mKey) << '\t' << SettingsStore::Escape(value.mName) << '\t'
                 << SettingsStore::Escape(value.mValue) << '\n';
    }

    TestTempFolder mHome;
    ScopedEnvironment mEnvironment;
};

TEST_F(ScriptInstallTest, StoredTextsComeBackAsBooleansNumbersOrThemselves) {
    ExpectCases({
        {"RegistrySetValue('k', 'v', true) return RegistryGetValue('k', 'v')", {"true"}, {}},
        {"RegistrySetValue('k', 'v', false) return RegistryGetValue('k', 'v')", {"false"}, {}},
        {"RegistrySetValue('k', 'v', '12') return RegistryGetValue('k', 'v')", {"12"}, {}},
        {"RegistrySetValue('k', 'v', -3) return RegistryGetValue('k', 'v')", {"-3"}, {}},
        {"RegistrySetValue('k', 'v', 1.5) return RegistryGetValue('k', 'v')", {"1.5"}, {}},
        {"RegistrySetValue('k', 'v', '1.2.3') return RegistryGetValue('k', 'v') == 1.2", {"true"}, {}},
        {"RegistrySetValue('k', 'v', '12a') return RegistryGetValue('k', 'v')", {"\"12a\""}, {}},
        {"RegistrySetValue('k', 'v', 'True') return RegistryGetValue('k', 'v')", {"\"True\""}, {}},
        // Past the integer range: saturated, never overflowing.
        {"RegistrySetValue('k', 'v', '99999999999') return RegistryGetValue('k', 'v')", {"2147483648"}, {}},
        {"RegistrySetValue('k', 'v', {}) return RegistryGetValue('k', 'v')", {"0"}, {}},
        {"return RegistryGetValue('k', 'missing'), RegistryGetValue('other', 'v'), RegistryGetValue()",
         {"0", "0", "0"},
         {}},
        {"return RegistryKeyExists('k'), RegistryKeyExists('x')", {"false", "false"}, {}},
    });
    std::string stored;
    ASSERT_TRUE(Settings().GetValue("k", "v", &stored));
    EXPECT_EQ(stored, "");
}

TEST_F(ScriptInstallTest, GlobalDataStoresOnlyTextsAndNumbersAndSaysSo) {
    ExpectCases({
        {"return PlatformGlobalData_Set('k', 'v', true)", {"false"}, {}},
        {"return PlatformGlobalData_Get('k', 'v')", {"\"\""}, {}},
        {"return PlatformGlobalData_Set('k', 'v', 'text'), PlatformGlobalData_Get('k', 'v')", {"true", "\"text\""}, {}},
        {"return PlatformGlobalData_Set('k', 'n', 2.5), PlatformGlobalData_Get('K', 'N')", {"true", "\"2.5\""}, {}},
        {"return PlatformGlobalData_Set('k', 'v', nil), PlatformGlobalData_Get('k', 'v')", {"false", "\"text\""}, {}},
    });
}

TEST_F(ScriptInstallTest, ValuesOverTheBoundAndUnsafeKeyNamesAreNeitherStoredNorRead) {
    ExpectCases({
        {"return PlatformGlobalData_Set('k', 'v', string.rep('x', 1023)), #PlatformGlobalData_Get('k', 'v')",
         {"true", "1023"},
         {}},
        {"return PlatformGlobalData_Set('k', 'v', string.rep('y', 1024)), #PlatformGlobalData_Get('k', 'v')",
         {"false", "1023"},
         {}},
        {"RegistrySetValue('k', 'v', string.rep('z', 1024)) return #PlatformGlobalData_Get('k', 'v')", {"1023"}, {}},
        {"return PlatformGlobalData_Set('..', 'v', 'a'), PlatformGlobalData_Set('a\\\\..\\\\b', 'v', 'a')",
         {"false", "false"},
         {}},
        {"return PlatformGlobalData_Set('a/../b', 'v', 'a'), PlatformGlobalData_Set('a\\0b', 'v', 'a')",
         {"false", "false"},
         {}},
        {"return PlatformGlobalData_Set(string.rep('k', 256), 'v', 'a'), PlatformGlobalData_Set('a..b\\\\c', 'v', 'a')",
         {"false", "true"},
         {}},
    });
    // A value stored past the bound by other means reads as missing.
    ASSERT_TRUE(Settings().SetValue("long", "v", std::string(1024, 'q')));
    ExpectCases({{"return PlatformGlobalData_Get('long', 'v'), RegistryGetValue('long', 'v')", {"\"\"", "0"}, {}}});
    std::string stored;
    EXPECT_FALSE(Settings().GetValue("a\\..\\b", "v", &stored));
    EXPECT_FALSE(Settings().GetValue("a", "v", &stored)) << "a key is never cut at a zero byte";
}

TEST_F(ScriptInstallTest, InstallRecordsAreReadAsStoredAndPathsAsTheirFolders) {
    WriteInstallFile({
        {"Keeper.exe", "Install Location", "C:\\Games\\Keeper"},
        {"Keeper.exe", "Language", "german"},
        {"Keeper.exe", "Manual", "C:\\Games\\Keeper\\manual.pdf"},
        {"Keeper.exe", "Readme", ""},
        {"Keeper.exe", "Uninstaller", std::string(1023, 'u')},
        {"Slash.exe", "Install Location", "/opt/keeper/"},
        {"App Paths\\Keeper.exe", "", "C:\\Games\\Keeper\\Keeper.exe"},
    });
    ExpectCases({
        {"return InstallGetPath('Keeper.exe'), InstallGetPath('Slash.exe')",
         {"\"C:\\Games\\\"", "\"/opt/keeper/\""},
         {}},
        {"return InstallGetLanguage('keeper.exe'), InstallGetManual('Keeper.exe')",
         {"\"german\"", "\"C:\\Games\\Keeper\\manual.pdf\""},
         {}},
        // Empty, too long for the old buffer, or missing: nil.
        {"return InstallGetReadme('Keeper.exe'), InstallGetUninstaller('Keeper.exe'), InstallGetLanguage('Other.exe')",
         {"nil", "nil", "nil"},
         {}},
        {"return GetInstallPath('Keeper.exe'), GetInstallPath('Other.exe')", {"\"C:\\Games\\Keeper\\\"", "nil"}, {}},
    });
}

} // namespace
