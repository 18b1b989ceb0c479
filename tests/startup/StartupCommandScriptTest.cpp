// The start-up commands that boot a script and call a script function, wired by start-up to
// the script runtime.
#include "app/AppHooks.h"
#include "app/GameEngine.h"
#include "app/StartupCommands.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHooks.h"
#include "startup/Startup.h"
#include "testsupport/ScriptFixture.h"

#include <vector>

namespace {

// The start-up commands that reach scripts, through the hooks start-up sets to the script
// runtime's entries.
class StartupCommandScriptTest : public ScriptFileFixture {
protected:
    StartupCommandScriptTest()
        : mSavedAppHooks(GetAppHooks()), mSavedSceneHooks(GetSceneHooks()), mSavedScriptHooks(GetScriptHooks()) {
        InstallStartupHooks();
        RegisterStartupCommands(&RunOneFrame);
    }
    ~StartupCommandScriptTest() override {
        DeleteStartupCommands();
        SetAppHooks(mSavedAppHooks);
        SetSceneHooks(mSavedSceneHooks);
        SetScriptHooks(mSavedScriptHooks);
    }

    // Stands in for the engine's run: its first advancing frame.
    static int RunOneFrame(const char*) {
        ScriptManager::Update();
        return 0;
    }

    AppHooks mSavedAppHooks;
    SceneHooks mSavedSceneHooks;
    ScriptHooks mSavedScriptHooks;
    DCArray<String> mResults;
};

TEST_F(StartupCommandScriptTest, LoadScriptBootsItsScriptInPlaceOfTheBootScript) {
    AddFile("_boot.lua", "booted = '_boot.lua'");
    AddFile("other.lua", "booted = 'other.lua'");
    Init();
    Run("leftover = 1");
    // What the engine's start asks for, before any command runs.
    ScriptManager::SetBootScript(GameEngine::kBootScriptName, false);

    EXPECT_TRUE(ExecuteCommandLine("LoadScript other.lua", mResults));
    EXPECT_EQ(Eval("booted"), "other.lua");
    EXPECT_EQ(Eval("leftover"), "nil");
    EXPECT_EQ(Eval("loaded"), "false");
    EXPECT_EQ(ScriptManager::GetCurrentScriptName(), "other.lua");
}

TEST_F(StartupCommandScriptTest, SetLanguageDatabasePassesItsNameAsAStringValue) {
    Init();
    Run("function LanguageSetDatabase(name, extra) chosen = name; extras = select('#', extra) end");
    // Pasted into script text, this name would end the call and run its own statement.
    EXPECT_TRUE(ExecuteCommandLine("SetLanguageDatabase 'eng\"); pwned = true --'", mResults));
    EXPECT_EQ(Eval("chosen"), "eng\"); pwned = true --");
    EXPECT_EQ(Eval("pwned"), "nil");
    EXPECT_EQ(Eval("extras"), "1");
    EXPECT_EQ(mResults.GetSize(), 0);

    // Without the function the command fails with the lookup's line.
    Run("LanguageSetDatabase = nil");
    mpConsole->Clear();
    EXPECT_FALSE(ExecuteCommandLine("SetLanguageDatabase english", mResults));
    EXPECT_EQ(mpConsole->Lines(),
              (std::vector<ConsoleLine>{{0, "ScriptError", "Function \"LanguageSetDatabase\" does not exist."}}));

    ScriptManager::Shutdown();
    mpConsole->Clear();
    EXPECT_FALSE(ExecuteCommandLine("SetLanguageDatabase english", mResults));
    EXPECT_EQ(mpConsole->Lines(),
              (std::vector<ConsoleLine>{
                  {0, "ScriptError", "Function \"LanguageSetDatabase\" cannot be called: there is no script state"}}));
}

} // namespace
