// The preference chain: the user's "prefs.prop" made on the first start and with Space held,
// usage statistics, saving to the user folder only, damaged files kept beside, the defaults
// ApplyPrefs puts in memory and the mirrors of the key callbacks.
#include "app/GameEngine.h"

#include "EngineFixture.h"
#include "app/Platform.h"
#include "core/math/Vector2.h"
#include "meta/MathTypes.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "propertyset/MainPrefs.h"
#include "resources/Handle.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/ScopedPermissionChecks.h"
#include "testsupport/StreamTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int CountIn(const std::string& log, const std::string& text) {
    int count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

template <class T> bool Has(PropertySet& set, const char* key, const T& expected) {
    T value{};
    return set.GetKeyValue<T>(Symbol(key), value, true) && value == expected;
}

template <class T> T ValueOf(PropertySet* set, const char* key, T fallback) {
    T value = fallback;
    if (set != nullptr)
        set->GetKeyValue<T>(Symbol(key), value, true);
    return value;
}

class PreferencesTest : public EngineFixture {
protected:
    // The user's "prefs.prop" read back from the disk; false when it does not read.
    bool ReadUserFile(PropertySet* set) const { return ReadPropBytes(ReadUser("prefs.prop"), set); }
};

TEST_F(PreferencesTest, TheFirstStartMakesTheUserFileAndEveryStartCountsItself) {
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    EXPECT_TRUE(Logged("Creating preferences!\n")) << mLog;
    String os, cpu, gpu;
    GetPlatform()->GetOSDescription(os);
    GetPlatform()->GetCPUDescription(cpu);
    GetPlatform()->GetGPUDescription(gpu);
    {
        // Written at the end of the start-up, before anything else runs.
        PropertySet file;
        ASSERT_TRUE(ReadUserFile(&file));
        EXPECT_TRUE(Has<bool>(file, "Windowed", false));
        EXPECT_TRUE(Has<bool>(file, "Enable Subtitles", false));
        EXPECT_TRUE(Has<int32_t>(file, "Usage Launch Count", 1));
        EXPECT_TRUE(Has<String>(file, "Usage OS", os));
        EXPECT_TRUE(Has<String>(file, "Usage CPU", cpu));
        EXPECT_TRUE(Has<String>(file, "Usage GPU", gpu));
        EXPECT_FALSE(file.ExistKey(Symbol("Usage Shutdown Count"), true));
    }
    // A value set at run time lives in the main set, which is never written itself.
    Prefs()->SetKeyValue<float>(Symbol("Volume Music"), 0.6f, true);
    Prefs()->SetKeyValue<float>(Symbol("Timed Text Min Seconds"), 3.0f, true);
    GameEngine::Shutdown();
    EXPECT_FALSE(UserHas("prefs.prop.tmp"));
    {
        PropertySet file;
        ASSERT_TRUE(ReadUserFile(&file));
        EXPECT_TRUE(Has<int32_t>(file, "Usage Shutdown Count", 1));
        EXPECT_TRUE(Has<float>(file, "Volume Music", 0.6f));
        // Put back to its default before the last save.
        EXPECT_TRUE(Has<float>(file, "Timed Text Min Seconds", 1.0f));
        EXPECT_TRUE(Has<float>(file, "Timed Text Seconds Per Letter", 0.075f));
        float session = -1.0f;
        float total = -1.0f;
        EXPECT_TRUE(file.GetKeyValue<float>(Symbol("Usage Session Execution Time"), session, false));
        EXPECT_TRUE(file.GetKeyValue<float>(Symbol("Usage Total Execution Time"), total, false));
        EXPECT_EQ(total, session);
    }

    mLog.clear();
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    EXPECT_FALSE(Logged("Creating preferences!")) << mLog;
    EXPECT_EQ(ValueOf<int32_t>(Prefs(), "Usage Launch Count", 0), 2);
    EXPECT_EQ(ValueOf<float>(Prefs(), "Volume Music", 0.0f), 0.6f);
    GameEngine::Shutdown();
    PropertySet file;
    ASSERT_TRUE(ReadUserFile(&file));
    EXPECT_TRUE(Has<int32_t>(file, "Usage Launch Count", 2));
    EXPECT_TRUE(Has<int32_t>(file, "Usage Shutdown Count", 2));
}

TEST_F(PreferencesTest, ARestartIsNotCountedAsAShutDown) {
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    GameEngine::RequestRestart();
    GameEngine::Shutdown();
    GameEngine::ClearRestartRequest();
    PropertySet file;
    ASSERT_TRUE(ReadUserFile(&file));
    EXPECT_TRUE(Has<int32_t>(file, "Usage Launch Count", 1));
    EXPECT_FALSE(file.ExistKey(Symbol("Usage Shutdown Count"), true));
    EXPECT_FALSE(file.ExistKey(Symbol("Usage Session Execution Time"), true));
}

TEST_F(PreferencesTest, StartingWithSpaceHeldReplacesTheUserFileByTheFirstKeys) {
    WriteUser("prefs.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                  set.SetKeyValue<float>(Symbol("Volume Master"), 0.3f, true);
                  set.SetKeyValue<int32_t>(Symbol("Usage Launch Count"), 7, true);
                  set.SetKeyValue<bool>(Symbol("Windowed"), false, true);
              }));
    // Read-only, as a careful user might leave it: the reset still replaces it.
    ASSERT_EQ(::chmod((UserPath() + "/prefs.prop").c_str(), 0444), 0);
    WindowSystem::Get().InjectKey(Win32::kVkSpace, true);
    const bool started = GameEngine::Initialize(Options());
    WindowSystem::Get().InjectKey(Win32::kVkSpace, false);
    ASSERT_TRUE(started);

    EXPECT_TRUE(GameEngine::WasSpaceHeldAtStart());
    EXPECT_TRUE(Logged("Creating preferences!\n")) << mLog;
    EXPECT_FALSE(Prefs()->ExistKey(Symbol("Volume Master"), true));
    PropertySet file;
    ASSERT_TRUE(ReadUserFile(&file));
    EXPECT_TRUE(Has<bool>(file, "Windowed", true));
    EXPECT_TRUE(Has<int32_t>(file, "Usage Launch Count", 1));
    EXPECT_FALSE(file.ExistKey(Symbol("Volume Master"), true));
}

TEST_F(PreferencesTest, TheInstallLanguageDecidesWhetherTheFirstFileTurnsSubtitlesOn) {
    struct Case {
        const char* name;
        std::string installLines; // empty: no install file
        bool subtitles;
    };
    const Case cases[] = {
        {"no install values", "", false},
        {"the install key without a language", "quillfen\n", false},
        {"english", "quillfen\tLanguage\tenglish\n", false},
        {"french", "quillfen\tLanguage\tfrench\n", true},
        {"English is not english", "quillfen\tLanguage\tEnglish\n", true},
        {"a value longer than the engine reads", "quillfen\tLanguage\t" + std::string(2000, 'x') + "\n", false},
        {"another executable's key", "other.exe\tLanguage\tfrench\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Home());
        if (!c.installLines.empty())
            WriteInstallValues(c.installLines);
        ASSERT_TRUE(GameEngine::Initialize(Options()));
        GameEngine::Shutdown();
        PropertySet file;
        ASSERT_TRUE(ReadUserFile(&file));
        EXPECT_TRUE(Has<bool>(file, "Enable Subtitles", c.subtitles));
    }
}

TEST_F(PreferencesTest, ADamagedUserFileIsKeptBesideAndTheStartUsesTheDefaults) {
    const std::string good = StoredFileBytes<PropertySet>([](PropertySet& set) {
        set.SetKeyValue<float>(Symbol("Volume Master"), 0.25f, true);
        set.SetKeyValue<int32_t>(Symbol("Usage Launch Count"), 9, true);
    });
    ASSERT_FALSE(good.empty());
    MetaClassDescription* setType = GetMetaClassDescription<PropertySet>();
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() - 7)},
        {"only half a header", good.substr(0, 2)},
        {"an unknown stream version", LE32(0x4D42494Fu) + good.substr(4)},
        {"a property set of another layout version",
         LE32(0x4D545245u) + LE32(1) + LE32(static_cast<std::uint32_t>(setType->mHash)) +
             LE32(static_cast<std::uint32_t>(setType->mHash >> 32)) +
             LE32(setType->GetVersionInfo()->mVersionCrc ^ 0x5A5A5A5Au) + std::string(40, '\x01')},
        {"random bytes", std::string("\x93\x11\xfe\x07\x42\x00\x9c\xd1\x55\xaa\x01\x80\x7f\x33\x10\xee", 16)},
        {"empty", ""},
    };
    Write("prefs_gamewindow.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
              set.SetKeyValue<float>(Symbol("Volume Master"), 0.5f, true);
          }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(UserPath() + "/prefs.prop.bad");
        WriteUser("prefs.prop", c.bytes);
        mLog.clear();
        ASSERT_TRUE(GameEngine::Initialize(Options()));

        EXPECT_TRUE(Logged("Error: \"prefs.prop\" in " + UserPath() +
                           "/ is damaged; it is kept as \"prefs.prop.bad\" and the preferences start from their "
                           "defaults\n"))
            << mLog;
        EXPECT_EQ(ReadUser("prefs.prop.bad"), c.bytes);
        // The defaults below the user's file answer, and the start counts from nothing.
        EXPECT_EQ(ValueOf<float>(Prefs(), "Volume Master", 0.0f), 0.5f);
        EXPECT_EQ(ValueOf<int32_t>(Prefs(), "Usage Launch Count", 0), 1);
        GameEngine::Shutdown();
        PropertySet file;
        EXPECT_TRUE(ReadUserFile(&file));
        EXPECT_TRUE(Has<bool>(file, "Windowed", false));
    }
}

TEST_F(PreferencesTest, AUserFileThatCanBeNeitherReadNorSetAsideIsNeverOverwritten) {
    ScopedPermissionChecks checks;
    const std::string damaged = "not a preference file at all";
    WriteUser("prefs.prop", damaged);
    ASSERT_EQ(::chmod(UserPath().c_str(), 0555), 0);
    const std::string probe = UserPath() + "/probe";
    if (const int made = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0644); made >= 0) {
        ::close(made);
        ::unlink(probe.c_str());
        ::chmod(UserPath().c_str(), 0755);
        GTEST_SKIP() << "folder permissions do not hold for this process";
    }
    const bool started = GameEngine::Initialize(Options());
    const bool saved = started && GameEngine::SaveGamePrefs();
    GameEngine::Shutdown();
    ::chmod(UserPath().c_str(), 0755);

    ASSERT_TRUE(started);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(Logged("Error: \"prefs.prop\" in " + UserPath() +
                       "/ is damaged and cannot be set aside; the preferences start from their defaults and are not "
                       "saved\n"))
        << mLog;
    EXPECT_EQ(ReadUser("prefs.prop"), damaged);
}

TEST_F(PreferencesTest, SavingWritesTheUserFolderOnlyAndLeavesTheGamesOwnFile) {
    const std::string shipped = StoredFileBytes<PropertySet>(
        [](PropertySet& set) { set.SetKeyValue<float>(Symbol("Volume Master"), 0.25f, true); });
    Write("prefs.prop", shipped);
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    // The game's file stands for the user's until the first save makes the user's own.
    EXPECT_FALSE(Logged("Creating preferences!")) << mLog;
    EXPECT_EQ(ValueOf<float>(Prefs(), "Volume Master", 0.0f), 0.25f);
    Prefs()->SetKeyValue<float>(Symbol("Volume Voice"), 0.125f, true);
    EXPECT_TRUE(GameEngine::SaveGamePrefs());

    EXPECT_EQ(mFolder.ReadFile("data/prefs.prop"), shipped);
    PropertySet file;
    ASSERT_TRUE(ReadPropBytes(ReadUser("prefs.prop"), &file));
    EXPECT_TRUE(Has<float>(file, "Volume Master", 0.25f));
    EXPECT_TRUE(Has<float>(file, "Volume Voice", 0.125f));
}

std::string GrantsFile(bool allow, float limit) {
    return StoredFileBytes<PropertySet>([&](PropertySet& set) {
        set.SetKeyValue<bool>(Symbol(kAllowNativeCallsKey), allow, true);
        set.SetKeyValue<float>(Symbol(kScriptTimeLimitKey), limit, true);
        set.SetKeyValue<float>(Symbol(kLuaMemoryLimitKey), limit * 100.0f, true);
    });
}

// The keys that widen what scripts may do come from the user folder's own file alone: the game
// folder's files say nothing (with a line), and what memory holds never reaches the user's file.
TEST_F(PreferencesTest, TheGameFolderNeverGrantsScriptsMoreAndNoSaveWritesAGrant) {
    Write("prefs.prop", GrantsFile(true, 30.0f));
    Write("prefs_gamewindow.prop", GrantsFile(true, 30.0f));
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    EXPECT_FALSE(GetUserFileGrants().mbAllowNativeCalls);
    EXPECT_FALSE(GetUserFileGrants().mbHasTimeLimit);
    EXPECT_FALSE(GetUserFileGrants().mbHasMemoryLimit);
    for (const char* key : kScriptGrantKeys) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(Logged("Warning: \"prefs.prop\" in " + DataPath() +
                           "/ is not the user's own preference file; its \"" + key + "\" is ignored\n"))
            << mLog;
    }
    Prefs()->SetKeyValue<bool>(Symbol(kAllowNativeCallsKey), true, true);
    GameEngine::GetGamePrefs()->GetObject()->SetKeyValue<float>(Symbol(kScriptTimeLimitKey), 60.0f, true);
    GameEngine::GetGamePrefs()->GetObject()->SetKeyValue<float>(Symbol(kLuaMemoryLimitKey), 8192.0f, true);
    Prefs()->SetKeyValue<float>(Symbol("Volume Voice"), 0.125f, true);
    EXPECT_TRUE(GameEngine::SaveGamePrefs());
    PropertySet file;
    ASSERT_TRUE(ReadUserFile(&file));
    EXPECT_TRUE(Has<float>(file, "Volume Voice", 0.125f));
    EXPECT_FALSE(file.ExistKey(Symbol(kAllowNativeCallsKey), false));
    EXPECT_FALSE(file.ExistKey(Symbol(kScriptTimeLimitKey), false));
    EXPECT_FALSE(file.ExistKey(Symbol(kLuaMemoryLimitKey), false));
}

// The user's own file grants; a save keeps exactly what that file holds, whatever memory says.
TEST_F(PreferencesTest, TheUsersOwnFileGrantsAndASaveKeepsItsValues) {
    WriteUser("prefs.prop", GrantsFile(true, 20.0f));
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    EXPECT_TRUE(GetUserFileGrants().mbAllowNativeCalls);
    EXPECT_TRUE(GetUserFileGrants().mbHasTimeLimit);
    EXPECT_EQ(GetUserFileGrants().mTimeLimit, 20.0f);
    EXPECT_TRUE(GetUserFileGrants().mbHasMemoryLimit);
    EXPECT_EQ(GetUserFileGrants().mMemoryLimit, 2000.0f);
    Prefs()->SetKeyValue<bool>(Symbol(kAllowNativeCallsKey), false, true);
    GameEngine::GetGamePrefs()->GetObject()->SetKeyValue<float>(Symbol(kScriptTimeLimitKey), 60.0f, true);
    GameEngine::GetGamePrefs()->GetObject()->SetKeyValue<float>(Symbol(kLuaMemoryLimitKey), 8192.0f, true);
    EXPECT_TRUE(GameEngine::SaveGamePrefs());
    PropertySet file;
    ASSERT_TRUE(ReadUserFile(&file));
    EXPECT_TRUE(Has<bool>(file, kAllowNativeCallsKey, true));
    EXPECT_TRUE(Has<float>(file, kScriptTimeLimitKey, 20.0f));
    EXPECT_TRUE(Has<float>(file, kLuaMemoryLimitKey, 2000.0f));
}

TEST_F(PreferencesTest, NothingIsSavedForAutorunOrWithoutGamePreferences) {
    EXPECT_FALSE(GameEngine::SaveGamePrefs()) << "without an engine";
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    const std::string before = ReadUser("prefs.prop");
    Prefs()->SetKeyValue<float>(Symbol("Volume Voice"), 0.5f, true);
    GameEngine::SetExecutablePath("autorun.exe");
    EXPECT_FALSE(GameEngine::SaveGamePrefs());
    EXPECT_EQ(ReadUser("prefs.prop"), before);
    GameEngine::SetExecutablePath(kExecutable);
    EXPECT_TRUE(GameEngine::SaveGamePrefs());
    EXPECT_NE(ReadUser("prefs.prop"), before);
}

TEST_F(PreferencesTest, ASaveThatCannotBeWrittenAnswersFalseAndKeepsTheUsersFile) {
    ScopedPermissionChecks checks;
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    const std::string before = ReadUser("prefs.prop");
    ASSERT_FALSE(before.empty());
    Prefs()->SetKeyValue<float>(Symbol("Volume Voice"), 0.5f, true);
    // No new file can be made beside the old one.
    ASSERT_EQ(::chmod(UserPath().c_str(), 0555), 0);
    const std::string probe = UserPath() + "/probe";
    if (const int made = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0644); made >= 0) {
        ::close(made);
        ::unlink(probe.c_str());
        ::chmod(UserPath().c_str(), 0755);
        GTEST_SKIP() << "folder permissions do not hold for this process";
    }
    const bool saved = GameEngine::SaveGamePrefs();
    ::chmod(UserPath().c_str(), 0755);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadUser("prefs.prop"), before);
    EXPECT_FALSE(UserHas("prefs.prop.tmp"));
    EXPECT_TRUE(Logged("Unable to open for writing \"prefs.prop\"")) << mLog;
    // Once the folder takes files again the value set meanwhile is saved.
    EXPECT_TRUE(GameEngine::SaveGamePrefs());
    PropertySet file;
    ASSERT_TRUE(ReadUserFile(&file));
    EXPECT_TRUE(Has<float>(file, "Volume Voice", 0.5f));
}

// Without a documents folder the user's files go to the freedesktop data folder, with a line
// that says so; the game's own folder is never written.
TEST_F(PreferencesTest, WithoutADocumentsFolderThePreferencesGoToTheDataFolderNeverTheGameFolder) {
    mFolder.WriteFile("home/Documents", "a file where the folder belongs");
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    GameEngine::Shutdown();
    const std::string user = Home() + "/.local/share/quillfen/data/";
    EXPECT_TRUE(std::filesystem::exists(user + "prefs.prop"));
    EXPECT_FALSE(std::filesystem::exists(DataPath() + "/prefs.prop"));
    EXPECT_EQ(CountIn(mLog, "The documents folder cannot be used; the user folder is \"" + user + "\"\n"), 1) << mLog;
}

TEST_F(PreferencesTest, ApplyPrefsPutsTheDefaultsInMemoryAndTheMirrorsFollowTheKeys) {
    Write("prefs_gamewindow.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
              set.SetKeyValue<Vector2>(Symbol("Fullscreen Size"), Vector2(800.0f, 600.0f), true);
          }));
    Write("prefs_general.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
              set.SetKeyValue<bool>(Symbol("Enable Subtitles"), true, true);
          }));
    EXPECT_EQ(GameEngine::GetTimedTextMinSeconds(), 1.0f) << "without an engine";
    EXPECT_EQ(GameEngine::GetTimedTextSecondsPerLetter(), 0.075f) << "without an engine";
    ASSERT_TRUE(GameEngine::Initialize(Options()));

    Vector2 size;
    ASSERT_TRUE(Handle<PropertySet>(String("prefs_gamewindow.prop"))
                    .GetObject()
                    ->GetKeyValue<Vector2>(Symbol("Fullscreen Size"), size, false));
    EXPECT_EQ(size, Vector2(1024.0f, 768.0f));
    bool generalSubtitles = true;
    ASSERT_TRUE(Handle<PropertySet>(String("prefs_general.prop"))
                    .GetObject()
                    ->GetKeyValue<bool>(Symbol("Enable Subtitles"), generalSubtitles, false));
    EXPECT_FALSE(generalSubtitles);

    const GameEngine::PrefMirrors& mirrors = GameEngine::GetPrefMirrors();
    for (float volume : {mirrors.mVolumeMaster, mirrors.mVolumeVoice, mirrors.mVolumeSound, mirrors.mVolumeMusic,
                         mirrors.mVolumeAmbient, mirrors.mAudioMixMaster, mirrors.mAudioMixVoice,
                         mirrors.mAudioMixSound, mirrors.mAudioMixMusic, mirrors.mAudioMixAmbient})
        EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(mirrors.mQuantizeFps, 24.0f);
    EXPECT_EQ(mirrors.mQuantizeNoise, 0.25f);
    // The user's first file says no subtitles (no install language).
    EXPECT_FALSE(mirrors.mbSubtitlesEnabled);
    EXPECT_TRUE(GameEngine::GetChoreAgentGroupFilter());
    EXPECT_EQ(GameEngine::GetTimedTextMinSeconds(), 1.0f);
    EXPECT_EQ(GameEngine::GetTimedTextSecondsPerLetter(), 0.075f);
    GameEngine::Shutdown();

    // Stored values reach the mirrors at the start, and changes at the next modification pass.
    WriteUser("prefs.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                  set.SetKeyValue<float>(Symbol("Volume Music"), 0.4f, true);
                  set.SetKeyValue<float>(Symbol("Audio Mix Ambient"), 0.7f, true);
                  set.SetKeyValue<float>(Symbol("Quantize FPS"), 30.0f, true);
                  set.SetKeyValue<bool>(Symbol("Enable Subtitles"), true, true);
                  set.SetKeyValue<bool>(Symbol("Chore Agent Group Filter Includes Nonskeleton"), false, true);
                  set.SetKeyValue<float>(Symbol("Timed Text Min Seconds"), 2.5f, true);
              }));
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    EXPECT_EQ(mirrors.mVolumeMusic, 0.4f);
    EXPECT_EQ(mirrors.mAudioMixAmbient, 0.7f);
    EXPECT_EQ(mirrors.mQuantizeFps, 30.0f);
    EXPECT_TRUE(mirrors.mbSubtitlesEnabled);
    EXPECT_FALSE(GameEngine::GetChoreAgentGroupFilter());
    EXPECT_EQ(GameEngine::GetTimedTextMinSeconds(), 2.5f);
    EXPECT_EQ(mirrors.mVolumeMaster, 1.0f);

    Prefs()->SetKeyValue<float>(Symbol("Volume Master"), 0.2f, true);
    Prefs()->SetKeyValue<float>(Symbol("Quantize Noise"), 0.5f, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(mirrors.mVolumeMaster, 0.2f);
    EXPECT_EQ(mirrors.mQuantizeNoise, 0.5f);
}

// A default file with no keys whose parent list names the given files.
std::string ParentsOnlyFile(const std::vector<std::string>& parents) {
    RegisterTypesBelowStartup();
    std::string list = LE32(static_cast<std::uint32_t>(parents.size()));
    for (const std::string& parent : parents)
        list += Text(parent);
    return StreamFile(
        {CurrentClass(GetMetaClassDescription<PropertySet>()), CurrentClass(GetMetaClassDescription<Flags>())},
        LE32(1) + LE32(0) + Block(list) + Block(LE32(0)));
}

// Keys the engine reads but cannot use, and default files whose parents lead back to them, are
// each said in one line; the engine goes on with the defaults.
TEST_F(PreferencesTest, KeysOfTheWrongTypeOrNotANumberAndLoopingFilesGetOneLineEach) {
    Write("prefs_gamewindow.prop", ParentsOnlyFile({"prefs_loop.prop"}));
    Write("prefs_loop.prop", ParentsOnlyFile({"prefs_gamewindow.prop"}));
    WriteUser("prefs.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                  set.SetKeyValue<String>(Symbol("Volume Master"), String("loud"), true);
                  set.SetKeyValue<float>(Symbol("Volume Music"), std::numeric_limits<float>::quiet_NaN(), true);
                  set.SetKeyValue<float>(Symbol("Timed Text Min Seconds"), std::numeric_limits<float>::infinity(),
                                         true);
                  set.SetKeyValue<int32_t>(Symbol("Enable Subtitles"), 1, true);
                  set.SetKeyValue<float>(Symbol("Volume Voice"), 0.5f, true);
              }));
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    const std::vector<std::string> expected = {
        "Warning: the preference \"Volume Master\" in \"prefs.prop\" holds a value of type String, not float; "
        "it is ignored\n",
        "Warning: the preference \"Enable Subtitles\" in \"prefs.prop\" holds a value of type int, not bool; it is "
        "ignored\n",
        "Warning: the preference \"Timed Text Min Seconds\" holds inf, which is not a finite number; it is ignored\n",
        "Warning: the preference \"Volume Music\" holds nan, which is not a finite number; it is ignored\n",
        "Warning: the preferences \"prefs_loop.prop\" have \"prefs_gamewindow.prop\" as a parent, which leads back "
        "to them; lookups pass each file once\n",
    };
    for (const std::string& line : expected) {
        SCOPED_TRACE(line);
        EXPECT_EQ(CountIn(mLog, line), 1) << mLog;
    }
    const GameEngine::PrefMirrors& mirrors = GameEngine::GetPrefMirrors();
    EXPECT_EQ(mirrors.mVolumeMaster, 1.0f);
    EXPECT_EQ(mirrors.mVolumeMusic, 1.0f);
    EXPECT_EQ(mirrors.mVolumeVoice, 0.5f);
    EXPECT_EQ(GameEngine::GetTimedTextMinSeconds(), GameEngine::kDefaultTimedTextMinSeconds);

    // A value set while the game runs is refused in the same way.
    Prefs()->SetKeyValue<float>(Symbol("Quantize FPS"), -std::numeric_limits<float>::infinity(), true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(mirrors.mQuantizeFps, 24.0f);
    EXPECT_EQ(CountIn(mLog, "Warning: the preference \"Quantize FPS\" holds -inf, which is not a finite number; it is "
                            "ignored\n"),
              1)
        << mLog;
}

TEST_F(PreferencesTest, TheEngineCallbacksOfLanguagesAndDialogsReachTheirHooks) {
    static std::vector<std::string> calls;
    calls.clear();
    AppHooks hooks = GetAppHooks();
    const AppHooks installed = hooks;
    hooks.mpSetGameLanguageDatabase = [](const String& name) { calls.push_back("database " + std::string(name)); };
    hooks.mpSetGameLanguage = [](const String& name) { calls.push_back("language " + std::string(name)); };
    hooks.mpOnDialogGameLanguageChanged = [](const String& name) { calls.push_back("dialog " + std::string(name)); };
    hooks.mpOnEnableDialogSystemChanged = [](bool on) { calls.push_back(on ? "dlg20 on" : "dlg20 off"); };
    hooks.mpOnDialogDebuggingModeChanged = [](bool on) { calls.push_back(on ? "debug on" : "debug off"); };
    hooks.mpOnChoicePresentationChanged = [](const Handle<PropertySet>& set) {
        calls.push_back("choices " + std::string(set.GetObjectName()));
    };
    SetAppHooks(hooks);
    WriteUser("prefs.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                  set.SetKeyValue<String>(Symbol("Game Language Database"), String("german.langdb"), true);
                  set.SetKeyValue<String>(Symbol("Game Language"), String("german"), true);
                  set.SetKeyValue<bool>(Symbol("Enable Dialog System 2.0"), false, true);
                  set.SetKeyValue<bool>(Symbol("Dialog Debugging Mode"), true, true);
              }));
    const bool started = GameEngine::Initialize(Options());
    Prefs()->SetKeyValue<Handle<PropertySet>>(Symbol("Choice Presentation Properties"),
                                              Handle<PropertySet>(String("choices.prop")), true);
    PropertySet::UpdateModifiedSets();
    GameEngine::Shutdown();
    SetAppHooks(installed);

    ASSERT_TRUE(started);
    // The stored database first, then every callback once; the two of "Game Language" in order.
    const std::vector<std::string> expected = {
        "database german.langdb", "database german.langdb", "language german", "dialog german", "dlg20 off", "debug on",
        "choices choices.prop"};
    EXPECT_EQ(calls, expected);
}

} // namespace
