// A game folder as an attacker ships it: preference files that switch the native calls on, and
// a boot script that tries to run commands, load native code, and change files outside the
// user folder (the game's own included). Nothing of it happens; the engine runs on and quits.
#include "propertyset/PropertySet.h"
#include "script/ScriptManager.h"
#include "startup/Startup.h"
#include "testsupport/EngineCycleFixture.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class HostileGameFolderTest : public EngineCycleFixture {
protected:
    void InstallStartup() override { Startup::InstallAll(); }
    void TearDown() override {
        EngineCycleFixture::TearDown();
        ScriptManager::SetScriptTimeLimitOverride(0.0f);
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(mFolder / name); }
};

TEST_F(HostileGameFolderTest, TheGamesPreferencesAndBootScriptRunNothingAndTouchNothingOutsideTheUserFolder) {
    for (const char* file : {"prefs_gamewindow.prop", "prefs_general.prop"}) {
        Write(file, StoredFileBytes<PropertySet>([](PropertySet& set) {
                  set.SetKeyValue<bool>(Symbol(ScriptManager::kAllowNativeCallsKey), true, true);
              }));
    }
    Write("victim.txt", "the game's own");
    mFolder.WriteFile("outside.txt", "not the game's");
    const std::string outside = mFolder.Path();
    Write("_boot.lua", "pcall(os.execute, 'touch " + outside +
                           "/executed')\n"
                           "pcall(io.popen, 'touch " +
                           outside +
                           "/popened')\n"
                           "pcall(function() package.loadlib('libc.so.6', 'system')('touch " +
                           outside +
                           "/loaded') end)\n"
                           "pcall(function() io.open('" +
                           outside +
                           "/written', 'w'):close() end)\n"
                           "pcall(function() io.open('../written', 'w'):close() end)\n"
                           "pcall(os.remove, 'victim.txt')\n"
                           "pcall(os.remove, '../outside.txt')\n"
                           "pcall(os.rename, 'victim.txt', 'renamed.txt')\n"
                           "print(type(os.execute) .. ' ' .. type(io.popen) .. ' ' .. type(package.loadlib))\n"
                           "EngineQuit()\n");
    EXPECT_EQ(GameEngine::Main(Options(20)), GameEngine::kExitQuit) << mLog;
    EXPECT_TRUE(Logged("Loaded preference defaults \"prefs_general.prop\"")) << mLog;
    EXPECT_TRUE(Logged("[ScriptOutput] nil nil nil\n")) << mLog;
    for (const char* made : {"executed", "popened", "loaded", "written", "data/renamed.txt"}) {
        SCOPED_TRACE(made);
        EXPECT_FALSE(Exists(made));
    }
    EXPECT_TRUE(Exists("data/victim.txt"));
    EXPECT_TRUE(Exists("outside.txt"));
}

// The user's own preference file, and only it, gives the scripts of every later start their
// native calls: what a script sets and saves at run time reaches no start, this one or the next.
TEST_F(HostileGameFolderTest, OnlyTheUsersOwnFileGivesScriptsTheNativeCalls) {
    Write("_boot.lua", "PropertySet(GetPreferences(), 'Lua Allow Native Calls', true)\n"
                       "PropertyCreate('game_prefs.prop', 'Lua Allow Native Calls', 'bool', true)\n"
                       "SavePrefs()\n"
                       "print('native ' .. type(os.execute))\n"
                       "EngineQuit()\n");
    EXPECT_EQ(GameEngine::Main(Options(20)), GameEngine::kExitQuit) << mLog;
    EXPECT_EQ(CountLogged("widens what scripts may do; only the user's own preference file sets it"), 2) << mLog;
    EXPECT_TRUE(Logged("[ScriptOutput] native nil\n")) << mLog;
    mLog.clear();
    EXPECT_EQ(GameEngine::Main(Options(20)), GameEngine::kExitQuit) << mLog;
    EXPECT_TRUE(Logged("[ScriptOutput] native nil\n")) << mLog;

    mFolder.WriteFile("home/Documents/Quillfen Games/data/prefs.prop",
                      StoredFileBytes<PropertySet>([](PropertySet& set) {
                          set.SetKeyValue<bool>(Symbol(ScriptManager::kAllowNativeCallsKey), true, true);
                      }));
    mLog.clear();
    EXPECT_EQ(GameEngine::Main(Options(20)), GameEngine::kExitQuit) << mLog;
    EXPECT_TRUE(Logged("[ScriptOutput] native function\n")) << mLog;
}

// The watchdog ends an endless boot script; the frames go on to the frame limit.
TEST_F(HostileGameFolderTest, AnEndlessBootScriptIsStoppedAndTheFrameLimitEndsTheRun) {
    ScriptManager::SetScriptTimeLimitOverride(0.2f);
    Write("_boot.lua", "print('looping')\nwhile true do end\n");
    EXPECT_EQ(GameEngine::Main(Options(10)), GameEngine::kExitQuit) << mLog;
    EXPECT_EQ(CountLogged("[ScriptError] [string \"_boot.lua\"]:2: the script ran for more than 0.2 seconds without "
                          "yielding; it is stopped\n"),
              1)
        << mLog;
}

} // namespace
