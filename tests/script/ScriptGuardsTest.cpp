// The bounds a script runs in: the watchdog on a run's time (loops, loops of pcalls, float
// loops, pattern backtracking, "__gc"), "__gc" failures, os.exit as a quit request, the path
// policy on Lua's io and os libraries, and who may switch the native calls on.
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "testsupport/ScriptFixture.h"
#include "testsupport/TestTempFolder.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float kLimit = 0.2f;
constexpr const char* kStopped = " the script ran for more than 0.2 seconds without yielding; it is stopped";

class ScriptWatchdogTest : public ScriptFixture {
protected:
    ScriptWatchdogTest() { ScriptManager::SetScriptTimeLimitOverride(kLimit); }
    ~ScriptWatchdogTest() override { ScriptManager::SetScriptTimeLimitOverride(0.0f); }
};

TEST_F(ScriptWatchdogTest, ARunPastTheTimeLimitIsStoppedWithOneLineAndTheStateGoesOn) {
    struct Case {
        const char* mpName;
        const char* mpCode;
    };
    const Case cases[] = {
        {"an endless loop", "while true do end"},
        {"a float for loop past 2^24", "for i = 2^24, 2^24 + 2 do end"},
        {"a loop of failing pcalls", "while true do pcall(function() while true do end end) end"},
        {"a loop of xpcalls with a looping handler",
         "while true do xpcall(function() while true do end end, function() while true do end end) end"},
        {"pattern backtracking", "string.find(string.rep('a', 3000), '.-.-.-.-.-.-b')"},
        {"backtracking in a loop of pcalls",
         "while true do pcall(string.gsub, string.rep('a', 3000), '.-.-.-.-.-b', '') end"},
        {"a coroutine", "coroutine.wrap(function() while true do end end)()"},
        {"a coroutine resumed in a loop",
         "while true do coroutine.resume(coroutine.create(function() while true do end end)) end"},
        {"a looping __gc",
         "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil collectgarbage()"},
        // The hook counts jumps, tests, loops, calls and returns: loops closed by a comparison or
        // a test jump from there, and a C loop meets every return of the function it calls.
        {"a repeat loop closed by a comparison", "local x = 0 repeat x = x + 1 until x < 0"},
        {"a repeat loop closed by a test", "local stop = false repeat until stop"},
        {"a while loop under a comparison", "local i = 0 while i >= 0 do i = i + 1 end"},
        {"a loop of if and else branches",
         "local n = 0 while true do if n % 2 == 0 then n = n + 1 else n = n - 1 end end"},
        {"endless tail calls", "local function f(n) return f(n + 1) end f(0)"},
        {"a sort whose comparator has no branch",
         "local t = {} for i = 1, 1000000 do t[i] = i end table.sort(t, function(a, b) return false end)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        Init();
        mpConsole->Clear();
        const std::string error = Run(std::string(c.mpCode) + " done = true");
        EXPECT_NE(error.find(kStopped), std::string::npos) << error;
        const std::vector<std::string> lines = LinesOn("ScriptError");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("[string \"", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("\"]:1:" + std::string(kStopped)), std::string::npos) << lines[0];
        EXPECT_EQ(Eval("done"), "nil");
        // The next run has its own time.
        EXPECT_EQ(Eval("1 + 1"), "2");
    }
}

TEST_F(ScriptWatchdogTest, ScriptsCannotTakeTheHookAway) {
    Init();
    EXPECT_EQ(Eval("debug.sethook"), "nil");
    EXPECT_EQ(Eval("debug.gethook()"), "external hook");
}

TEST_F(ScriptWatchdogTest, RunsWithinTheLimitAreNotTouched) {
    Init();
    // Many short runs add up to far more than the limit.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Run("local t = os.clock() while os.clock() - t < 0.05 do end"), "");
    EXPECT_EQ(LinesOn("ScriptError"), std::vector<std::string>{});
}

TEST_F(ScriptWatchdogTest, TheLimitComesFromThePreferenceWithinItsBounds) {
    ScriptManager::SetScriptTimeLimitOverride(0.0f);
    struct Case {
        float mValue;
        bool mbSet;
        float mLimit;
    };
    const Case cases[] = {
        {0.0f, false, ScriptManager::kDefaultScriptTimeLimit},
        {0.5f, true, 0.5f},
        {1000.0f, true, ScriptManager::kMaxScriptTimeLimit},
        {-1.0f, true, ScriptManager::kMinScriptTimeLimit},
        {std::nanf(""), true, ScriptManager::kDefaultScriptTimeLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mValue);
        Prefs().RemoveKey(Symbol(ScriptManager::kScriptTimeLimitKey));
        if (c.mbSet)
            Prefs().SetKeyValue<float>(Symbol(ScriptManager::kScriptTimeLimitKey), c.mValue, true);
        Init();
        EXPECT_EQ(ScriptManager::GetScriptTimeLimit(), c.mLimit);
    }
    ScriptManager::SetScriptTimeLimitOverride(kLimit);
}

class ScriptWatchdogFileTest : public ScriptFileFixture {
protected:
    ScriptWatchdogFileTest() { ScriptManager::SetScriptTimeLimitOverride(kLimit); }
    ~ScriptWatchdogFileTest() override { ScriptManager::SetScriptTimeLimitOverride(0.0f); }
};

// The project script runs inside the engine's start-up: stopped there, start-up goes on.
TEST_F(ScriptWatchdogFileTest, AnEndlessProjectScriptIsStoppedAndStartUpGoesOn) {
    AddFile("project.lua", "ready = true\nwhile true do end\n");
    Prefs().SetKeyValue<String>(Symbol(ScriptManager::kProjectScriptKey), String("project.lua"), true);
    ScriptManager::Startup();
    ASSERT_NE(ScriptManager::GetState(), nullptr);
    EXPECT_EQ(LinesOn("ScriptError"), std::vector<std::string>{"[string \"project.lua\"]:2:" + std::string(kStopped)});
    EXPECT_EQ(Eval("ready"), "true");
}

using ScriptCollectorTest = ScriptFixture;

// Lua runs "__gc" inside whatever allocation started the collection: an error there would come
// out of an unrelated line of the script, or out of the engine's own call.
TEST_F(ScriptCollectorTest, AGcMetamethodThatRaisesIsReportedAndGoesNoFurther) {
    Init();
    EXPECT_EQ(Run("local p = newproxy(true) getmetatable(p).__gc = function() local x; return x.y end\n"
                  "p = nil ok = pcall(collectgarbage)"),
              "");
    EXPECT_EQ(Eval("ok"), "true");
    EXPECT_EQ(LinesOn("ScriptError"),
              std::vector<std::string>{"A __gc metamethod failed: [string \"local p = newproxy(true) "
                                       "getmetatable(p).__...\"]:1: attempt to index local 'x' (a nil value)"});
}

class ScriptExitTest : public ScriptFixture {
protected:
    ~ScriptExitTest() override { DrainQuits(); }
    // The quit messages posted meanwhile, taken off the queue.
    static int DrainQuits() {
        int quits = 0;
        WindowMessage message;
        while (WindowSystem::Get().PeekMessage(&message, true))
            quits += message.mMessage == Win32::kWmQuit ? 1 : 0;
        return quits;
    }
};

TEST_F(ScriptExitTest, OsExitAsksTheEngineToQuitAndEndsTheRun) {
    Init();
    DrainQuits();
    for (const char* code : {"os.exit(3) after = 1", "pcall(os.exit) after = 1", "pcall(os.exit, 0) after = 1"}) {
        SCOPED_TRACE(code);
        const std::string error = Run(code);
        EXPECT_NE(error.find("os.exit: the engine quits"), std::string::npos) << error;
        EXPECT_EQ(Eval("after"), "nil");
        EXPECT_EQ(DrainQuits(), 1);
    }
}

// Roots on disk as the engine mounts them, in a temporary folder: the user folder and the game
// data folder, each with a file of its own.
class ScriptFilesTest : public ScriptFixture {
protected:
    ScriptFilesTest() {
        std::filesystem::create_directories(mFolder / "user");
        std::filesystem::create_directories(mFolder / "data");
        mFolder.WriteFile("data/game.txt", "game data");
        mFolder.WriteFile("user/mine.txt", "user data");
        mpUser = std::make_unique<DirectoryWin32>(String(mFolder / "user/"), true);
        mpData = std::make_unique<DirectoryWin32>(String(mFolder / "data/"), true);
        FileSysBase* files = FileSysBase::Get();
        files->SetDirectory(FileSysBase::kRootUser, mpUser.get());
        files->SetDirectory(FileSysBase::kRootGameData, mpData.get());
    }
    ~ScriptFilesTest() override {
        ScriptManager::Shutdown(); // closes the files scripts left open
        FileSysBase::Get()->ClearRoots();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(mFolder / name); }
    std::string Contents(const std::string& name) const {
        std::ifstream in(mFolder / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TestTempFolder mFolder;
    std::unique_ptr<DirectoryWin32> mpUser;
    std::unique_ptr<DirectoryWin32> mpData;
};

TEST_F(ScriptFilesTest, RefusedPathsAnswerNilAndAMessageAndTouchNothing) {
    Init();
    const std::string outside = mFolder / "outside.txt";
    struct Case {
        std::string mExpression;
        std::string mText;
    };
    const Case cases[] = {
        {"select(2, io.open('../outside.txt', 'w'))",
         "../outside.txt: the path must be relative, without a drive or \"..\""},
        {"select(2, io.open('" + outside + "', 'a'))",
         outside + ": the path must be relative, without a drive or \"..\""},
        {"select(2, io.open('C:x', 'r'))", "C:x: the path must be relative, without a drive or \"..\""},
        {"select(2, io.open('data/../../outside.txt', 'r+'))",
         "data/../../outside.txt: the path must be relative, without a drive or \"..\""},
        // The game's own files can be read but never changed.
        {"io.open('game.txt', 'r+')", "nil"},
        {"os.remove('game.txt')", "nil"},
        {"os.rename('game.txt', 'taken.txt')", "nil"},
        {"select(2, os.remove('../data/game.txt'))",
         "../data/game.txt: the path must be relative, without a drive or \"..\""},
        {"select(2, os.rename('mine.txt', '../outside.txt'))",
         "../outside.txt: the path must be relative, without a drive or \"..\""},
        {"select(2, pcall(io.lines, '/etc/hostname'))",
         "/etc/hostname: the path must be relative, without a drive or \"..\""},
        {"select(2, pcall(io.output, '" + outside + "'))",
         outside + ": the path must be relative, without a drive or \"..\""},
        {"select(2, pcall(io.input, '../outside.txt'))",
         "../outside.txt: the path must be relative, without a drive or \"..\""},
        {"loadfile('/etc/hostname')", "nil"},
        {"loadfile('../outside.txt')", "nil"},
        // A write of a name the game holds makes the user's own file.
        {"io.open('game.txt', 'w')", "file ("},
    };
    mFolder.WriteFile("outside.txt", "outside");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mExpression);
        EXPECT_EQ(Eval(c.mExpression).rfind(c.mText, 0), 0u) << Eval(c.mExpression);
    }
    EXPECT_EQ(Contents("outside.txt"), "outside");
    EXPECT_EQ(Contents("data/game.txt"), "game data");
    EXPECT_EQ(Contents("user/mine.txt"), "user data");
    EXPECT_FALSE(Exists("data/taken.txt"));
    EXPECT_FALSE(Exists("user/taken.txt"));
}

TEST_F(ScriptFilesTest, ScriptsReadEveryRootAndWriteRenameAndDeleteInTheUserFolder) {
    Init();
    EXPECT_EQ(Run("local f = io.open('GAME.txt') game = f:read('*a') f:close()\n"
                  "for line in io.lines('mine.txt') do mine = line end\n"
                  "local out = assert(io.open('note.txt', 'w')) out:write('written') out:close()\n"
                  "assert(os.rename('note.txt', 'kept.txt'))\n"
                  "assert(os.remove('mine.txt'))\n"
                  "io.output('log.txt') io.write('logged') io.close()\n"
                  "temp = os.tmpname()\n"
                  "local t = assert(io.open(temp, 'w')) t:write('temporary') t:close()"),
              "");
    EXPECT_EQ(Eval("game"), "game data");
    EXPECT_EQ(Eval("mine"), "user data");
    EXPECT_EQ(Contents("user/kept.txt"), "written");
    EXPECT_FALSE(Exists("user/note.txt"));
    EXPECT_FALSE(Exists("user/mine.txt"));
    EXPECT_EQ(Contents("user/log.txt"), "logged");
    const std::string temp = Eval("temp");
    EXPECT_EQ(temp.find('/'), std::string::npos) << temp;
    EXPECT_EQ(Contents("user/" + temp), "temporary");
    EXPECT_EQ(Contents("data/game.txt"), "game data");
}

using ScriptNativeCallsTest = ScriptFixture;

// The game folder's "prefs_*" files are parents of the main and game preferences: only the
// user's own file (the game preferences themselves) or the command line count.
TEST_F(ScriptNativeCallsTest, OnlyTheUsersOwnPreferencesOrTheCommandLineAllowNativeCalls) {
    const char* check = "type(os.execute) .. type(io.popen) .. type(package.loadlib) .. #package.loaders";
    Handle<PropertySet> gameFolderDefaults =
        mpApplication->mpObjCache->AddCachedObject<PropertySet>("prefs_general.prop", new PropertySet());
    gameFolderDefaults.GetObject()->SetKeyValue<bool>(Symbol(ScriptManager::kAllowNativeCallsKey), true, true);
    mpApplication->mGamePrefs =
        mpApplication->mpObjCache->AddCachedObject<PropertySet>("game_prefs.prop", new PropertySet());
    mpApplication->mGamePrefs.GetObject()->AddParent(gameFolderDefaults, false);
    Prefs().AddParent(mpApplication->mGamePrefs, false);
    Init();
    EXPECT_EQ(Eval(check), "nilnilnil2");

    // Set on the main preferences at run time: still not the user's file.
    Prefs().SetKeyValue<bool>(Symbol(ScriptManager::kAllowNativeCallsKey), true, true);
    Init();
    EXPECT_EQ(Eval(check), "nilnilnil2");

    mpApplication->mGamePrefs.GetObject()->SetKeyValue<bool>(Symbol(ScriptManager::kAllowNativeCallsKey), true, true);
    Init();
    EXPECT_EQ(Eval(check), "functionfunctionfunction4");

    mpApplication->mGamePrefs.GetObject()->SetKeyValue<bool>(Symbol(ScriptManager::kAllowNativeCallsKey), false, true);
    ScriptManager::SetNativeCallsAllowed(true);
    Init();
    ScriptManager::SetNativeCallsAllowed(false);
    EXPECT_EQ(Eval(check), "functionfunctionfunction4");
}

} // namespace
