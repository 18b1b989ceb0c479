// The platform object: its folders, settings, language, fatal errors, descriptions and the
// platform preferences.
#include "app/Platform.h"

#include "AppStartup.h"
#include "app/AppHooks.h"
#include "app/ConsoleLineWriter.h"
#include "app/GameEngine.h"
#include "app/Platform_PC.h"
#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "core/Symbol.h"
#include "platform/DebugOutput.h"
#include "platform/PlatformCurrentDirectory.h"
#include "platform/ProcessorInfo.h"
#include "platform/SettingsStore.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kExecutable = "/opt/quillfen/bin/quillfen";

std::string PathText(const String& text) {
    return std::string(text.data(), text.size());
}

// A temporary home with no user folders yet, the user's variables pointed into it, and the
// executable path a real start stores.
class PlatformTest : public testing::Test {
protected:
    void SetUp() override {
        mEnvironment.IsolateUser(Home());
        fs::create_directories(Home());
        GameEngine::SetExecutablePath(kExecutable);
        // Death tests re-run the test in a new process, since the job workers are threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void TearDown() override {
        Platform::Destroy();
        GameEngine::ClearRestartRequest();
        GameEngine::SetExecutablePath("");
    }

    std::string Home() const { return mRoot / "home"; }
    std::string Documents() const { return Home() + "/Documents"; }
    std::string UserFolders() const { return Documents() + "/Quillfen Games/"; }
    // Makes the folder (with its parents) below the test folder; its full path.
    std::string MakeFolder(const std::string& name) const {
        fs::create_directories(mRoot / name);
        return mRoot / name;
    }
    Platform_PC& Start(const std::string& startFolder) {
        Platform::Create(String(startFolder));
        return *static_cast<Platform_PC*>(GetPlatform());
    }
    void WriteInstallValues(const std::string& lines) {
        fs::create_directories(Home() + "/.config/quillfen");
        mRoot.WriteFile(std::string("home/.config/quillfen/") + SettingsStore::kInstallFileName, lines);
    }
    static std::string PathOf(const std::unique_ptr<FileSys_Directory>& directory) {
        return directory != nullptr ? std::string(directory->GetPath()) : std::string("<none>");
    }

    TestTempFolder mRoot;
    ScopedEnvironment mEnvironment;
};

TEST_F(PlatformTest, TheFoldersFollowTheStartFolderAndItsPackFolder) {
    struct Case {
        const char* name;
        std::vector<std::string> folders; // made below the start folder "Foo"
        std::string data;                 // all below the start folder
        std::string base;
        std::string userName; // below the documents folder's "Quillfen Games"
    };
    const Case cases[] = {
        {"only Pack", {"Pack"}, "Pack/", "", "Foo"},
        {"Pack with default", {"Pack/default"}, "Pack/default/", "Pack/", "Pack"},
        {"pack in other cases", {"pack/DEFAULT"}, "pack/DEFAULT/", "pack/", "pack"},
        {"no Pack: the start folder is the data", {"Localized"}, "", "", "Foo"},
        {"a file called Pack is no folder", {}, "", "", "Foo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string start = MakeFolder(std::string("games/") + c.name + "/Foo") + "/";
        for (const std::string& folder : c.folders)
            fs::create_directories(start + folder);
        if (c.folders.empty())
            mRoot.WriteFile(std::string("games/") + c.name + "/Foo/Pack", "not a folder");
        Platform_PC& platform = Start(start);
        EXPECT_FALSE(platform.IsRunningFromPack());

        // In the order start-up asks: game data, user, project, tool.
        std::unique_ptr<FileSys_Directory> data, user, project, tool;
        platform.GetGameDataDirectory(data);
        platform.GetUserDirectory(user);
        platform.GetProjectDirectory(project);
        platform.GetToolDirectory(tool);
        EXPECT_EQ(PathOf(data), start + c.data);
        EXPECT_EQ(PathText(platform.GetBaseDirectory()), start + c.base);
        EXPECT_EQ(PathOf(project), start + c.base);
        EXPECT_EQ(PathOf(tool), start);
        EXPECT_EQ(PathOf(user), UserFolders() + c.userName + "/");
        EXPECT_TRUE(fs::is_directory(UserFolders() + c.userName));
        EXPECT_TRUE(platform.IsRunningFromPack());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetFlags() & FileSys_Directory::kFlagRemovableMedia, FileSys_Directory::kFlagRemovableMedia);
        EXPECT_EQ(user->GetFlags() & FileSys_Directory::kFlagUserStorage, FileSys_Directory::kFlagUserStorage);
        Platform::Destroy();
    }
}

TEST_F(PlatformTest, TheStartFolderEndsInOneSeparatorAndARestartKeepsIt) {
    const std::string foo = MakeFolder("games/Foo");
    // The folder as the engine cycle passes it down.
    for (const std::string& spelling : {foo, foo + "/", foo + "//", foo + "/./", foo + "/../Foo"}) {
        Start(PlatformCurrentDirectory::MakeAbsoluteFolder(spelling));
        EXPECT_EQ(PathText(Platform_PC::GetStartupDirectory()), foo + "/") << spelling;
        Platform::Destroy();
    }
    // Without a start folder the working folder is the start folder.
    Start(PlatformCurrentDirectory::MakeAbsoluteFolder(""));
    EXPECT_EQ(PathText(Platform_PC::GetStartupDirectory()), PlatformCurrentDirectory::Get() + "/");
    Platform::Destroy();

    Start(foo);
    GetPlatform()->RequestRestart();
    EXPECT_TRUE(GameEngine::IsRestartRequested());
    Platform::Destroy();
    Platform_PC& restarted = Start(MakeFolder("games/Other"));
    EXPECT_EQ(PathText(Platform_PC::GetStartupDirectory()), foo + "/");
    EXPECT_EQ(PathText(restarted.GetBaseDirectory()), foo + "/");
}

TEST_F(PlatformTest, TheUserFolderIsTheInstallNameWhenItIsOnePlainName) {
    const std::string start = MakeFolder("games/Foo") + "/";
    struct Case {
        const char* installValues;
        const char* folderName;
    };
    const Case cases[] = {
        {"quillfen\tSaveGameFolderName\tMy Adventure\n", "My Adventure"},
        {"QUILLFEN\tsavegamefoldername\tCase Blind\n", "Case Blind"},
        {"other.exe\tSaveGameFolderName\tNot Ours\n", "Foo"},
        {"quillfen\tSaveGameFolderName\t../Escape\n", "Foo"},
        {"quillfen\tSaveGameFolderName\tsub/folder\n", "Foo"},
        {"quillfen\tSaveGameFolderName\tsub\\\\folder\n", "Foo"},
        {"quillfen\tSaveGameFolderName\tNUL\\x00inside\n", "Foo"},
        {"quillfen\tSaveGameFolderName\t..\n", "Foo"},
        {"quillfen\tSaveGameFolderName\t.\n", "Foo"},
        {"quillfen\tSaveGameFolderName\t\n", "Foo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installValues);
        WriteInstallValues(c.installValues);
        std::unique_ptr<FileSys_Directory> user;
        Start(start).GetUserDirectory(user);
        EXPECT_EQ(PathOf(user), UserFolders() + c.folderName + "/");
        Platform::Destroy();
    }
    // Nothing was made outside the user folders.
    EXPECT_FALSE(fs::exists(Documents() + "/Escape"));
    EXPECT_FALSE(fs::exists(UserFolders() + "sub"));
}

// Without a documents folder that can hold it, the user folder goes to the freedesktop data
// folder, with one line saying where; never into the game's own folder.
TEST_F(PlatformTest, WithoutAUsableDocumentsFolderTheUserFolderIsInTheDataFolderNeverTheGameFolder) {
    const std::string start = MakeFolder("games/Foo") + "/";
    ConsoleRecorder console;
    // Where the documents folder belongs there is a file: it can be neither found nor made.
    mRoot.WriteFile("home/Documents", "a file");
    std::unique_ptr<FileSys_Directory> user;
    Start(start).GetUserDirectory(user);
    const std::string dataHome = Home() + "/.local/share/quillfen/Foo/";
    EXPECT_EQ(PathOf(user), dataHome);
    EXPECT_TRUE(fs::is_directory(dataHome));
    EXPECT_EQ(console.Lines(),
              (std::vector<ConsoleLine>{
                  {0, "", "The documents folder cannot be used; the user folder is \"" + dataHome + "\""}}));
    Platform::Destroy();

    // The data folder of the variable first.
    console.Clear();
    mEnvironment.Set("XDG_DATA_HOME", mRoot / "xdg-data");
    Start(start).GetUserDirectory(user);
    EXPECT_EQ(PathOf(user), mRoot / "xdg-data/quillfen/Foo/");
    EXPECT_EQ(console.Lines().size(), 1u);
    Platform::Destroy();

    // A documents folder with a file where "Quillfen Games" belongs cannot hold it either.
    console.Clear();
    mEnvironment.Set("XDG_DOCUMENTS_DIR", MakeFolder("docs-full"));
    mRoot.WriteFile("docs-full/Quillfen Games", "a file");
    Start(start).GetUserDirectory(user);
    EXPECT_EQ(PathOf(user), mRoot / "xdg-data/quillfen/Foo/");
    Platform::Destroy();

    // No folder at all can be made: no user folder, and a line that says so.
    console.Clear();
    mRoot.WriteFile("blocked", "a file");
    mEnvironment.Set("XDG_DATA_HOME", mRoot / "blocked/data");
    mEnvironment.Set("HOME", mRoot / "blocked/home");
    Start(start).GetUserDirectory(user);
    EXPECT_EQ(user, nullptr);
    EXPECT_EQ(console.Lines(), (std::vector<ConsoleLine>{
                                   {0, "",
                                    "Error: neither the documents folder nor the data folder of the user can hold the "
                                    "user's files; preferences and saved games are not kept"}}));
    EXPECT_FALSE(fs::exists(start + "prefs.prop"));
    Platform::Destroy();

    // The documents folder of the variable is made when missing.
    console.Clear();
    mEnvironment.Set("XDG_DOCUMENTS_DIR", mRoot / "docs");
    Start(start).GetUserDirectory(user);
    EXPECT_EQ(PathOf(user), mRoot / "docs/Quillfen Games/Foo/");
    EXPECT_TRUE(fs::is_directory(mRoot / "docs/Quillfen Games/Foo"));
    EXPECT_TRUE(console.Lines().empty());
    Platform::Destroy();

    // An executable stored as exactly "autorun.exe" keeps its data beside it.
    GameEngine::SetExecutablePath("autorun.exe");
    Start(start).GetUserDirectory(user);
    EXPECT_EQ(PathOf(user), start);
}

TEST_F(PlatformTest, AMissingStartFolderGivesNoGameDataAndTheFatalErrorEndsTheProcess) {
    const std::string missing = mRoot / "games/Missing";
    EXPECT_EXIT(
        {
            Platform_PC& platform = Start(missing);
            std::unique_ptr<FileSys_Directory> data;
            platform.GetGameDataDirectory(data);
            if (data == nullptr && !platform.IsRunningFromPack())
                platform.FatalError(3);
            std::exit(0);
        },
        testing::ExitedWithCode(1),
        "^Error: Could not load game data!\nMake sure you are running the application from the\ndirectory it was "
        "installed to.\nError: Unfortunately, this error cannot be recovered\\.\n$");
}

TEST_F(PlatformTest, TheFatalErrorGoesThroughTheConsoleAfterItsUnfinishedLine) {
    EXPECT_EXIT(
        {
            GameEngineCore::InitMainThread();
            ConsoleBase console;
            console.mEchoLevel = -1;
            console.AddListener(new ConsoleLineWriter());
            SetConsole(&console);
            InstallAppHooks();
            ConsoleLog(0, nullptr, "a line still without its end");
            Start(mRoot.Path()).FatalError(4);
        },
        testing::ExitedWithCode(1),
        "^a line still without its end\nError: Unknown error has occured: 4\n"
        "Error: Unfortunately, this error cannot be recovered\\.\n$");
}

TEST_F(PlatformTest, EachFatalErrorCodeHasItsText) {
    EXPECT_EQ(Platform_PC::GetFatalErrorText(1),
              "Could not initialize Direct3D.\nMake sure you have current video drivers and\nclose any other "
              "applications that might be running.\nYou will need a video card that supports at least pixel shader "
              "version 1.4.\n");
    EXPECT_EQ(Platform_PC::GetFatalErrorText(2), "Could not initialize Audio Hardware.\nMake sure you have current "
                                                 "audio drivers and\nclose any other applications that might be "
                                                 "running.\n");
    EXPECT_EQ(Platform_PC::GetFatalErrorText(3), "Could not load game data!\nMake sure you are running the "
                                                 "application from the\ndirectory it was installed to.\n");
    EXPECT_EQ(Platform_PC::GetFatalErrorText(0), "Unknown error has occured: 0");
    EXPECT_EQ(Platform_PC::GetFatalErrorText(-7), "Unknown error has occured: -7");
}

TEST_F(PlatformTest, RegistryValuesAreKeptAsTextInTheUsersConfigFolder) {
    Platform& platform = Start(mRoot.Path());
    const String key("Settings"), volume("Volume");
    ASSERT_TRUE(platform.SetRegistryValue(key, volume, -5));
    String out = "unchanged";
    ASSERT_TRUE(platform.GetRegistryValue(key, volume, out));
    EXPECT_EQ(out, "-5");

    // Texts are kept whole; a key or value is read as far as its first zero byte.
    const String longText(std::string(1000, 'q'));
    ASSERT_TRUE(platform.SetRegistryValue(key, String("Long"), longText));
    ASSERT_TRUE(platform.GetRegistryValue(key, String("Long"), out));
    EXPECT_EQ(out, longText);
    ASSERT_TRUE(platform.SetRegistryValue(String("Cut\0key", 7), String("Name"), String("text\0hidden", 11)));
    ASSERT_TRUE(platform.GetRegistryValue(String("Cut"), String("Name"), out));
    EXPECT_EQ(out, "text");

    out = "unchanged";
    EXPECT_FALSE(platform.GetRegistryValue(key, String("Missing"), out));
    EXPECT_FALSE(platform.GetRegistryValue(String("Other"), volume, out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(fs::exists(Home() + "/.config/quillfen/" + SettingsStore::kUserFileName));

    // A store that cannot be written says so.
    mRoot.WriteFile("blocked", "a file");
    mEnvironment.Set("XDG_CONFIG_HOME", mRoot / "blocked");
    Platform::Destroy();
    EXPECT_FALSE(Start(mRoot.Path()).SetRegistryValue(key, volume, 1));
}

TEST_F(PlatformTest, InstallValuesAreNeverWrittenByRegistryWrites) {
    WriteInstallValues("quillfen\tLanguage\tfrench\n");
    const std::string installFile = Home() + "/.config/quillfen/" + SettingsStore::kInstallFileName;
    const std::string before = mRoot.ReadFile(std::string("home/.config/quillfen/") + SettingsStore::kInstallFileName);
    Platform& platform = Start(mRoot.Path());
    ASSERT_TRUE(platform.SetRegistryValue(String("quillfen"), String("Language"), String("german")));
    String language;
    platform.GetLanguageName(language);
    EXPECT_EQ(language, "french");
    EXPECT_EQ(mRoot.ReadFile(std::string("home/.config/quillfen/") + SettingsStore::kInstallFileName), before);
}

TEST_F(PlatformTest, TheSystemLanguageComesFromTheLocaleThroughThePrimaryLanguageTable) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int32_t index;
        const char* name;
    };
    const Case cases[] = {
        {"", "", "de_DE.UTF-8", 3, "german"},
        {"", "", "de_CH.UTF-8", 3, "german"}, // every German sub-language alike
        {"", "", "fr_CA.UTF-8", 1, "french"},
        {"", "", "it_IT.UTF-8", 2, "italian"},
        {"", "", "es_AR.UTF-8", 4, "spanish"},
        {"", "", "ja_JP.UTF-8", 0, "english"}, // known to the table of names, not to the system's
        {"", "", "en_US.UTF-8", 0, "english"},
        {"", "", "", 0, "english"},
        {"", "it_IT.UTF-8", "de_DE.UTF-8", 2, "italian"},
        {"es_ES.UTF-8", "it_IT.UTF-8", "de_DE.UTF-8", 4, "spanish"},
    };
    Platform& platform = Start(mRoot.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll) + "|" + c.lcMessages + "|" + c.lang);
        mEnvironment.Set("LC_ALL", c.lcAll);
        mEnvironment.Set("LC_MESSAGES", c.lcMessages);
        mEnvironment.Set("LANG", c.lang);
        EXPECT_EQ(platform.GetSystemLanguage(), c.index);
        // Without an install key the language name is the system language's.
        String name;
        platform.GetLanguageName(name);
        EXPECT_EQ(name, c.name);
    }
}

TEST_F(PlatformTest, AnInstallKeyDecidesTheLanguageNameEvenWithoutALanguage) {
    mEnvironment.Set("LANG", "de_DE.UTF-8");
    struct Case {
        const char* installValues;
        std::string name;
    };
    const Case cases[] = {
        {"quillfen\tLanguage\tfrench\n", "french"},
        {"quillfen\tSaveGameFolderName\tFoo\n", ""},
        {"quillfen\n", ""},
        {"other.exe\tLanguage\tfrench\n", "german"},
        {"", "german"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installValues);
        WriteInstallValues(c.installValues);
        String name = "unchanged";
        Start(mRoot.Path()).GetLanguageName(name);
        EXPECT_EQ(PathText(name), c.name);
        Platform::Destroy();
    }
    // A value too long for the 1024 bytes it is read into is not taken.
    WriteInstallValues("quillfen\tLanguage\t" + std::string(Platform_PC::kMaxInstallValueLength + 1, 'x') + "\n");
    String name = "unchanged";
    Start(mRoot.Path()).GetLanguageName(name);
    EXPECT_EQ(name, "");
}

TEST_F(PlatformTest, TheLanguageIndexTableAnswersEnglishOutsideItsRange) {
    const char* names[] = {"english",  "french", "italian",        "german", "spanish",
                           "japanese", "dutch",  "simple chinese", "korean"};
    for (int32_t i = 0; i < Platform::kLanguageCount; ++i)
        EXPECT_EQ(Platform::GetLanguageNameForIndex(i), names[i]) << i;
    for (int32_t outside : {-1, 9, 100, INT32_MIN})
        EXPECT_EQ(Platform::GetLanguageNameForIndex(outside), "english") << outside;
}

TEST_F(PlatformTest, ThePlatformKindIsPC) {
    EXPECT_EQ(Platform::GetPlatformKind(), ePlatformKind_PC);
    const char* names[] = {"None", "All", "PC", "Wii", "Xbox", "PS3", "Mac", "iPhone"};
    for (int32_t kind = 0; kind < 8; ++kind)
        EXPECT_STREQ(GetPlatformKindName(kind), names[kind]);
    EXPECT_STREQ(GetPlatformKindName(8), "Unknown");
    EXPECT_STREQ(GetPlatformKindName(-1), "Unknown");
}

TEST_F(PlatformTest, OnePlatformExistsBetweenCreateAndDestroyWithAWorkerPerProcessor) {
    EXPECT_EQ(GetPlatform(), nullptr);
    Platform::Create(String(mRoot.Path()));
    Platform* platform = GetPlatform();
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(platform->GetJobManager(), nullptr);
    EXPECT_EQ(platform->GetJobManager()->GetWorkerCount(), std::max(ProcessorInfo::GetProcessorCount(), 1));
    Platform::Create(String(mRoot / "elsewhere"));
    EXPECT_EQ(GetPlatform(), platform);
    Platform::Destroy();
    EXPECT_EQ(GetPlatform(), nullptr);
    Platform::Destroy();
}

TEST_F(PlatformTest, TheOnlineServicesAnswerWithoutStartingAnything) {
    Platform& platform = Start(mRoot.Path());
    EXPECT_FALSE(platform.IsInternetAvailable());
    EXPECT_FALSE(platform.OpenURL(String("https://example.invalid/")));
    EXPECT_TRUE(platform.VerifyParentalAccess());
    EXPECT_TRUE(platform.IsUserSignedIn());
    EXPECT_FALSE(platform.UnlockAchievement(String("FINISHED_CHAPTER_1")));
    EXPECT_FALSE(platform.IsSystemPaused());
    EXPECT_TRUE(platform.BeginSaveGame());
    EXPECT_TRUE(platform.EndSaveGame());
}

TEST_F(PlatformTest, KeysArePressedByTheirEngineKeyCodes) {
    WindowSystem windows;
    WindowSystem::Set(&windows);
    Platform& platform = Start(mRoot.Path());
    windows.InjectKey(Win32::kVkSpace, true);
    windows.InjectMouseButton(Win32::kVkLButton, true);
    windows.InjectKey(Win32::kVkAdd, true);
    EXPECT_TRUE(platform.IsKeyPressed(Win32::kVkSpace));
    EXPECT_TRUE(platform.IsKeyPressed(768)); // the left button
    EXPECT_FALSE(platform.IsKeyPressed(Win32::kVkLButton));
    EXPECT_FALSE(platform.IsKeyPressed(Win32::kVkAdd)); // down, but without a key code
    // Pressed and released since the last question still counts once.
    windows.InjectKey(Win32::kVkReturn, true);
    windows.InjectKey(Win32::kVkReturn, false);
    EXPECT_TRUE(platform.IsKeyPressed(Win32::kVkReturn));
    EXPECT_FALSE(platform.IsKeyPressed(Win32::kVkReturn));
    WindowSystem::Set(nullptr);
}

TEST_F(PlatformTest, TheDescriptionsComeFromThisMachine) {
    Platform& platform = Start(mRoot.Path());
    String text = "unchanged";
    platform.GetOSDescription(text);
    EXPECT_NE(text.find(" (kernel "), String::npos) << text;
    std::string processor;
    platform.GetCPUDescription(text);
    EXPECT_EQ(PathText(text), ProcessorInfo::GetProcessorName(&processor) ? processor : "");
    // Headless there is no graphics adapter.
    platform.GetGPUDescription(text);
    EXPECT_EQ(text, "");
}

TEST_F(PlatformTest, DebugTextIsFormattedIntoAtMost1023Characters) {
    std::string output;
    DebugOutput::SetCapture(&output);
    Platform::DebugPrintf("no platform: %d\n", 1);
    Start(mRoot.Path());
    Platform::DebugPrintf("%s has run out of memory!\n", "FMOD");
    Platform::DebugPrintf("%s", std::string(5000, 'z').c_str());
    DebugOutput::SetCapture(nullptr);
    EXPECT_EQ(output, "no platform: 1\nFMOD has run out of memory!\n" + std::string(1023, 'z'));
}

// The engine started on a data folder, so that "prefs_platform.prop" loads through the object
// cache as at start-up.
class PlatformPrefsTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        InstallAppStartup();
        DebugOutput::SetCapture(&mLog);
        StartupOptions options;
        options.mDataFolder = String(MakeFolder("data"));
        options.mbHeadless = true;
        ASSERT_TRUE(GameEngine::Initialize(options));
        Start(mRoot / "data");
    }
    void TearDown() override {
        Platform::Destroy();
        GameEngine::Shutdown();
        DebugOutput::SetCapture(nullptr);
        PlatformTest::TearDown();
    }
    void WritePrefs(const std::string& bytes) {
        mRoot.WriteFile(std::string("data/") + Platform::kPrefsFileName, bytes);
    }

    // The outcome line: the last one, after what the cache says of the load, and the only one.
    static void ExpectOutcomeLine(const ConsoleRecorder& console, const ConsoleLine& line) {
        ASSERT_FALSE(console.Lines().empty());
        EXPECT_EQ(console.Lines().back(), line);
        EXPECT_EQ(std::count(console.Lines().begin(), console.Lines().end(), line), 1);
    }

    std::string mLog;
};

// A game without the file runs on the defaults: the warning is detail, for --verbose only.
TEST_F(PlatformPrefsTest, WithoutTheFileTheDefaultsStayAndTheWarningIsDetail) {
    ConsoleRecorder console;
    Platform::LoadPlatformPrefs();
    ExpectOutcomeLine(
        console, {ConsoleLevel::kDetail, "", "WARNING - Failed to load prefs_platform.prop, using default values"});
    EXPECT_EQ(Platform::GetSaveGameFilePrefix(), "KRG");
    EXPECT_EQ(Platform::GetSaveGameSize(), 3145728);
    EXPECT_EQ(Platform::GetSaveGameTitle(0), "Quillfen Games");
    for (int32_t i = 1; i < Platform::kLanguageCount; ++i)
        EXPECT_EQ(Platform::GetSaveGameTitle(i), "") << i;
    EXPECT_EQ(Platform::GetSaveGameSubtitle(0), "");
    EXPECT_EQ(Platform::GetSaveGameDescription(0), "");
    EXPECT_FALSE(Platform::GetRequireSignIn());
    EXPECT_TRUE(Platform::GetResetTexture().IsEmpty());
}

TEST_F(PlatformPrefsTest, ThePresentFileOverridesTheDefaultsItNames) {
    WritePrefs(StoredFileBytes<PropertySet>([](PropertySet& set) {
        set.SetKeyValue<String>(Symbol("Save Game Title french"), String("Le Jeu"), true);
        set.SetKeyValue<String>(Symbol("Save Game Subtitle korean"), String("subtitle"), true);
        set.SetKeyValue<String>(Symbol("Save Game Description"), String("described"), true);
        set.SetKeyValue<String>(Symbol("Save Game File"), String("ABC"), true);
        set.SetKeyValue<int32_t>(Symbol("Save Game Size"), 1024, true);
        set.SetKeyValue<bool>(Symbol("Require Sign In"), true, true);
        Handle<Z4Texture> texture;
        texture.SetObject(String("reset.d3dtx"), GetMetaClassDescription<Z4Texture>());
        set.SetKeyValue<Handle<Z4Texture>>(Symbol("Reset Texture"), texture, true);
    }));
    ConsoleRecorder console;
    Platform::LoadPlatformPrefs();
    ExpectOutcomeLine(console, {3, "", "Loaded prefs_platform.prop"});
    EXPECT_EQ(Platform::GetSaveGameTitle(1), "Le Jeu");
    EXPECT_EQ(Platform::GetSaveGameTitle(0), "Quillfen Games");
    EXPECT_EQ(Platform::GetSaveGameSubtitle(8), "subtitle");
    EXPECT_EQ(Platform::GetSaveGameDescription(0), "described");
    EXPECT_EQ(Platform::GetSaveGameFilePrefix(), "ABC");
    EXPECT_EQ(Platform::GetSaveGameSize(), 1024);
    EXPECT_TRUE(Platform::GetRequireSignIn());
    EXPECT_EQ(Platform::GetResetTexture().GetObjectName(), "reset.d3dtx");

    // The next platform starts from the defaults again.
    Platform::Destroy();
    Start(mRoot / "data");
    EXPECT_EQ(Platform::GetSaveGameTitle(1), "");
    EXPECT_EQ(Platform::GetSaveGameSize(), 3145728);
    EXPECT_TRUE(Platform::GetResetTexture().IsEmpty());
}

TEST_F(PlatformPrefsTest, ADamagedFileLeavesTheDefaultsWithTheWarning) {
    WritePrefs("not a property set");
    ConsoleRecorder console;
    Platform::LoadPlatformPrefs();
    ExpectOutcomeLine(console, {0, "", "WARNING - Failed to load prefs_platform.prop, using default values"});
    EXPECT_EQ(Platform::GetSaveGameSize(), 3145728);
    EXPECT_EQ(Platform::GetSaveGameTitle(0), "Quillfen Games");
}

} // namespace
