// The bounds a script runs in: the watchdog on a run's time (loops, loops of pcalls, float
// loops, pattern backtracking, "__gc"), "__gc" failures, os.exit as a quit request, the path
// policy on Lua's io and os libraries, and who may switch the native calls on.
#include "platform/BeneathFolder.h"
#include "platform/Clock.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "testsupport/MemoryDirectory.h"
#include "testsupport/PipeWatchdog.h"
#include "testsupport/ScriptFixture.h"
#include "testsupport/TestTempFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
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
        {"a loop of pcalls of error", "while true do pcall(error, 'x') end"},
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
        // The hook counts jumps back and calls: loops closed by a comparison or a test jump back
        // from there, and a generic for from its loop instruction.
        {"a repeat loop closed by a comparison", "local x = 0 repeat x = x + 1 until x < 0"},
        {"a repeat loop closed by a test", "local stop = false repeat until stop"},
        {"a while loop under a comparison", "local i = 0 while i >= 0 do i = i + 1 end"},
        {"a loop of if and else branches",
         "local n = 0 while true do if n % 2 == 0 then n = n + 1 else n = n - 1 end end"},
        {"endless tail calls", "local function f(n) return f(n + 1) end f(0)"},
        {"a recursion of calls without a loop",
         "local function f(n) if n == 0 then return 0 end return f(n - 1) + f(n - 1) end f(60)"},
        {"a generic for over an endless iterator", "for _ in function() return 1 end do end"},
        {"a loop of calls to a C function", "while true do math.floor(1) end"},
        {"a sort whose comparator has no branch",
         "local t = {} for i = 1, 1000000 do t[i] = i end table.sort(t, function(a, b) return false end)"},
        // Work done in C, a few instructions for a long time: charged by the bytes it allocates
        // or by the steps of the library's own loop.
        {"string.rep of 16 MiB in a loop", "while true do local s = string.rep('x', 2^24) end"},
        {"1 MiB strings kept in a ring", "local t = {} local i = 0 while true do i = i % 64 + 1 "
                                         "t[i] = string.rep('x', 2^20) .. i end"},
        {"concatenation in a loop", "local s = string.rep('x', 2^20) while true do local t = s .. s end"},
        {"table.concat in a loop",
         "local t = {} for i = 1, 256 do t[i] = string.rep('x', 4096) end while true do local s = table.concat(t) end"},
        {"string.format in a loop",
         "local s = string.rep('x', 2^20) while true do local t = string.format('%s%s', s, s) end"},
        {"a plain search with a long needle",
         "local s = string.rep('a', 2^22) string.find(s, string.rep('a', 2^21) .. 'b', 1, true)"},
        {"a pattern class as long as the subject",
         "string.find(string.rep('a', 2^18), '[' .. string.rep('b', 2^18) .. ']')"},
        {"balanced matches from every start", "string.find(string.rep('(', 2^20), '%b()')"},
        {"sorts of a long array in a loop",
         "local t = {} for i = 1, 2^14 do t[i] = -i end while true do table.sort(t) end"},
        {"inserts at the front of a long array",
         "local t = {} for i = 1, 2^14 do t[i] = i end while true do table.insert(t, 1, 0) table.remove(t, 1) end"},
        {"table.maxn in a loop", "local t = {} for i = 1, 2^14 do t[i] = i end while true do table.maxn(t) end"},
        {"table.foreachi with a C function",
         "local t = {} for i = 1, 2^14 do t[i] = i end while true do table.foreachi(t, math.randomseed) end"},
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

// The allocator's charge reads the clock only; the stop comes at the next instruction, so a loop
// of C work goes at most one of its steps past the limit.
TEST_F(ScriptWatchdogTest, CWorkIsStoppedWithinASecondOfTheLimit) {
    Init();
    const std::uint64_t start = Clock::GetThreadCpuNanoseconds();
    const std::string error = Run("while true do local s = string.rep('x', 2^24) end");
    const double seconds = static_cast<double>(Clock::GetThreadCpuNanoseconds() - start) * 1e-9;
    EXPECT_NE(error.find(kStopped), std::string::npos) << error;
    EXPECT_LT(seconds, static_cast<double>(kLimit) + 1.0);
}

// Work between the instructions the count used to see (jumps back and calls): functions
// called from C, long straight code, long loops in C. Each loop below ran from seconds to
// minutes past the limit; each is stopped within a second of processor time past it, its setup
// included.
TEST_F(ScriptWatchdogTest, WorkBetweenCountedInstructionsIsStoppedWithinASecondOfTheLimit) {
    // 100,000 statements of two instructions each, no jump
    const std::string straight = "straight = loadstring(string.rep('x = 1; ', 100000)) ";
    struct Case {
        const char* mpName;
        std::string mCode;
    };
    const Case cases[] = {
        {"reads through an __index of straight code",
         straight + "local t = setmetatable({}, {__index = straight}) while true do local v = t.a end"},
        {"a function of straight code called in a loop", straight + "while true do straight() end"},
        {"tonumber of 4 MiB of blanks", "local s = string.rep(' ', 2^22) while true do local x = tonumber(s) end"},
        {"full collections of 200,000 tables",
         "local keep = {} for i = 1, 200000 do keep[i] = {} end while true do collectgarbage() end"},
        {"compares of strings of 4 MiB", "local a = string.rep('a', 2^22) local b = string.rep('a', 2^22 - 1) .. 'b' "
                                         "while true do local x = a < b end"},
        {"plain searches of 8 MiB for a character it lacks",
         "local s = string.rep('a', 2^23) while true do string.find(s, 'b', 1, true) end"},
        {"next over 2^20 emptied slots", "local t = {} for i = 1, 2^20 do t[i] = true end "
                                         "for i = 1, 2^20 - 1 do t[i] = nil end while true do local k = next(t) end"},
        {"table.find over 2^18 values",
         "local t = {} for i = 1, 2^18 do t[i] = i end while true do local x = table.find(t, -1) end"},
        {"loads of 100,000 statements",
         "local source = string.rep('x = 1; ', 100000) while true do loadstring(source) end"},
        {"prints of 64 KiB", "local s = string.rep('\\1', 65536) while true do print(s) end"},
        {"short coroutines of straight code",
         straight + "while true do coroutine.wrap(function() straight() end)() end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        Init();
        mpConsole->Clear();
        const std::uint64_t start = Clock::GetThreadCpuNanoseconds();
        const std::string error = Run(c.mCode + " done = true");
        const double seconds = static_cast<double>(Clock::GetThreadCpuNanoseconds() - start) * 1e-9;
        EXPECT_NE(error.find(kStopped), std::string::npos) << error;
        EXPECT_EQ(LinesOn("ScriptError").size(), 1u);
        EXPECT_LT(seconds, static_cast<double>(kLimit) + 1.0);
        EXPECT_EQ(Eval("done"), "nil");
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
        UserFileGrants grants;
        grants.mbHasTimeLimit = c.mbSet;
        grants.mTimeLimit = c.mValue;
        SetUserFileGrants(grants);
        // A value set at run time is not the user's file.
        Prefs().SetKeyValue<float>(Symbol(ScriptManager::kScriptTimeLimitKey), 30.0f, true);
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

// The game's scripts (a folder of its data) and a user folder that scripts write, mounted in
// front of them as the engine mounts it.
class ScriptSourcesTest : public ScriptFileFixture {
protected:
    ScriptSourcesTest() {
        FileSysBase::Get()->AddDirectory(&mUser, true);
        FileSysBase::Get()->SetDirectory(FileSysBase::kRootUser, &mUser);
    }
    ~ScriptSourcesTest() override {
        ScriptManager::Shutdown();
        FileSysBase::Get()->ClearRoots();
        FileSysBase::Get()->RemoveDirectoryA(&mUser);
    }

    MemoryDirectory mUser{"user/"};
};

// A script file in the user folder, which scripts write, never runs as the game's code: loading
// reads only the game's data, whatever the search order of the file system.
TEST_F(ScriptSourcesTest, ScriptFilesComeFromTheGamesDataOnly) {
    AddFile("menu.lua", "return 'the game'");
    mUser.AddFile("menu.lua", "return 'the user folder'");
    mUser.AddFile("planted.lua", "return 'planted'");
    mUser.AddFile("planted.lenc", "return 'planted'");
    mUser.AddFile("_boot.lua", "print('planted')");
    Init();
    EXPECT_EQ(Eval("dofile('menu.lua')"), "the game");
    EXPECT_EQ(Eval("require('menu')"), "the game");
    EXPECT_EQ(Eval("select(2, loadfile('planted.lua'))"), "cannot read planted.lua: No such file or directory");
    EXPECT_EQ(Eval("select(2, pcall(require, 'planted'))"),
              "module 'planted' not found:\n\tno field package.preload['planted']\n\tno file 'planted.lua'");
    EXPECT_FALSE(ScriptManager::ScriptExists(String("planted.lua")));
    EXPECT_FALSE(ScriptManager::FindBootScript());
    AddFile("_boot.lua", "print('the game')");
    EXPECT_TRUE(ScriptManager::FindBootScript());
    EXPECT_TRUE(ScriptManager::DoLoad(String("_boot.lua")));
    EXPECT_EQ(LinesOn("ScriptOutput"), std::vector<std::string>{"the game"});
}

// require looks only where the path policy lets a script read: a template it refuses is never
// looked for, so what require answers is the same whether such a file exists or not.
TEST_F(ScriptSourcesTest, RequireTellsNothingOfFilesOutsideTheGame) {
    Init();
    const auto answer = [&](const char* module) {
        std::string message = Eval(std::string("select(2, pcall(require, '") + module + "'))");
        for (std::size_t at = message.find(module); at != std::string::npos; at = message.find(module, at))
            message.replace(at, std::strlen(module), "M");
        return message;
    };
    EXPECT_EQ(Run("package.path = '/etc/?;../?;C:?;?.lua'"), "");
    const std::string refused = "the path must be relative, without a drive or \"..\"";
    EXPECT_EQ(answer("passwd"), "module 'M' not found:\n\tno field package.preload['M']\n\tno file '/etc/M' (" +
                                    refused + ")\n\tno file '../M' (" + refused + ")\n\tno file 'C:M' (" + refused +
                                    ")\n\tno file 'M.lua'");
    EXPECT_EQ(answer("hosts"), answer("no_such_file_anywhere"));
}

class ScriptMemoryLimitTest : public ScriptFixture {
protected:
    ScriptMemoryLimitTest() { ScriptManager::SetLuaMemoryLimitOverride(ScriptManager::kMinLuaMemoryLimit); }
    ~ScriptMemoryLimitTest() override {
        ScriptManager::Shutdown();
        ScriptManager::SetLuaMemoryLimitOverride(0.0f);
    }
};

// Past the limit a script's allocation fails as Lua's own memory error, once told; what the
// script dropped is collected and the state goes on.
TEST_F(ScriptMemoryLimitTest, AllocationsPastTheLimitFailWithOneLineAndTheStateGoesOn) {
    Init();
    const std::size_t limit = ScriptManager::GetLuaMemoryLimit();
    EXPECT_EQ(limit, 16u * 1024 * 1024);
    for (const char* code :
         {"local t = {} for i = 1, 1e6 do t[i] = string.rep('x', 65536) .. i end",
          "local t = {} for i = 1, 1e7 do t[i] = {i} end", "local t = string.rep('x', 2^25)",
          "local t = {} while true do pcall(function() t[#t + 1] = string.rep('y', 65536) .. #t end) end"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Run(code), "not enough memory");
        EXPECT_LE(ScriptManager::GetLuaBytes(), limit);
        // The frame's pacing frees what the run dropped.
        ScriptManager::PaceCollection();
        EXPECT_LT(ScriptManager::GetLuaBytes(), limit / 2);
        EXPECT_EQ(Eval("1 + 1"), "2");
    }
    const std::vector<std::string> lines = LinesOn("ScriptError");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("at the Lua memory limit of 16777216"), std::string::npos) << lines[0];
}

// The limit's edges, asked of the state's allocator as Lua asks it in a run: a block grows up to
// the limit's last byte and not one byte further (the old block stays); at the limit an
// unchanged size, a shrink and a free succeed and give their bytes back, and blocks of other
// allocator data are not held to it. Blocks the engine makes outside every run may pass the
// limit; a run's shrink is granted even then.
TEST_F(ScriptMemoryLimitTest, GrowthIsRefusedPastTheLastByteWhileShrinksAndFreesAlwaysSucceed) {
    lua_State* L = Init();
    void* const ud = ScriptManager::GetCountedAllocatorData();
    const std::size_t limit = ScriptManager::GetLuaMemoryLimit();
    ASSERT_FALSE(ScriptManager::TakeLuaMemoryLimitRefusal());
    // Called with lua_pcall, which (unlike lua_cpcall) allocates nothing in the run.
    lua_pushcfunction(L, [](lua_State*) -> int {
        void* const ud = ScriptManager::GetCountedAllocatorData();
        const std::size_t limit = ScriptManager::GetLuaMemoryLimit();
        const std::size_t room = limit - ScriptManager::GetLuaBytes();
        auto* block = static_cast<unsigned char*>(ScriptManager::LuaAlloc(ud, nullptr, 0, 64));
        EXPECT_NE(block, nullptr);
        std::memset(block, 0x5A, 64);
        block = static_cast<unsigned char*>(ScriptManager::LuaAlloc(ud, block, 64, room));
        EXPECT_NE(block, nullptr);
        EXPECT_EQ(ScriptManager::GetLuaBytes(), limit);
        EXPECT_FALSE(ScriptManager::TakeLuaMemoryLimitRefusal());
        // One byte more, as a new block or as the block's growth.
        EXPECT_EQ(ScriptManager::LuaAlloc(ud, nullptr, 0, 1), nullptr);
        EXPECT_TRUE(ScriptManager::TakeLuaMemoryLimitRefusal());
        EXPECT_EQ(ScriptManager::LuaAlloc(ud, block, room, room + 1), nullptr);
        EXPECT_TRUE(ScriptManager::TakeLuaMemoryLimitRefusal());
        EXPECT_EQ(block[63], 0x5A);
        EXPECT_EQ(ScriptManager::GetLuaBytes(), limit);
        // Not held to the limit: a block of no state's allocator data.
        void* other = ScriptManager::LuaAlloc(nullptr, nullptr, 0, 100);
        EXPECT_NE(other, nullptr);
        ScriptManager::LuaAlloc(nullptr, other, 100, 0);
        EXPECT_EQ(ScriptManager::LuaAlloc(ud, block, room, room), block);
        block = static_cast<unsigned char*>(ScriptManager::LuaAlloc(ud, block, room, room - 100));
        EXPECT_NE(block, nullptr);
        EXPECT_EQ(block[63], 0x5A);
        EXPECT_EQ(ScriptManager::GetLuaBytes(), limit - 100);
        void* last = ScriptManager::LuaAlloc(ud, nullptr, 0, 100);
        EXPECT_NE(last, nullptr);
        EXPECT_EQ(ScriptManager::GetLuaBytes(), limit);
        EXPECT_EQ(ScriptManager::LuaAlloc(ud, last, 100, 0), nullptr);
        EXPECT_EQ(ScriptManager::LuaAlloc(ud, block, room - 100, 0), nullptr);
        EXPECT_EQ(ScriptManager::GetLuaBytes(), limit - room);
        EXPECT_FALSE(ScriptManager::TakeLuaMemoryLimitRefusal());
        return 0;
    });
    const std::size_t held = ScriptManager::GetLuaBytes();
    ASSERT_LT(held, limit);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), 0);
    EXPECT_EQ(ScriptManager::GetLuaBytes(), held);

    // Outside every run the engine's block passes the limit; a run then shrinks it a little.
    struct Past {
        void* mpBlock;
        std::size_t mSize;
    } past{nullptr, 0};
    lua_pushcfunction(L, [](lua_State* L) -> int {
        auto& past = *static_cast<Past*>(lua_touserdata(L, 1));
        void* const ud = ScriptManager::GetCountedAllocatorData();
        EXPECT_EQ(ScriptManager::LuaAlloc(ud, nullptr, 0, 8), nullptr);
        past.mpBlock = ScriptManager::LuaAlloc(ud, past.mpBlock, past.mSize, past.mSize - 10);
        past.mSize -= 10;
        return 0;
    });
    past.mSize = limit - ScriptManager::GetLuaBytes() + 1000;
    past.mpBlock = ScriptManager::LuaAlloc(ud, nullptr, 0, past.mSize);
    ASSERT_NE(past.mpBlock, nullptr);
    EXPECT_EQ(ScriptManager::GetLuaBytes(), limit + 1000);
    lua_pushlightuserdata(L, &past);
    EXPECT_EQ(lua_pcall(L, 1, 0, 0), 0);
    ASSERT_NE(past.mpBlock, nullptr);
    EXPECT_EQ(ScriptManager::GetLuaBytes(), limit + 990);
    EXPECT_TRUE(ScriptManager::TakeLuaMemoryLimitRefusal());
    ScriptManager::LuaAlloc(ud, past.mpBlock, past.mSize, 0);
    EXPECT_LT(ScriptManager::GetLuaBytes(), limit);
    const std::vector<std::string> lines = LinesOn("ScriptError");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Scripts hold " + std::to_string(limit) + " bytes"), std::string::npos) << lines[0];
}

TEST_F(ScriptMemoryLimitTest, TheLimitComesFromTheUsersOwnFileWithinItsBoundsAndNotFromScripts) {
    ScriptManager::SetLuaMemoryLimitOverride(0.0f);
    struct Case {
        float mValue;
        bool mbSet;
        float mMegabytes;
    };
    const Case cases[] = {
        {0.0f, false, ScriptManager::kDefaultLuaMemoryLimit},
        {64.0f, true, 64.0f},
        {1e9f, true, ScriptManager::kMaxLuaMemoryLimit},
        {1.0f, true, ScriptManager::kMinLuaMemoryLimit},
        {std::nanf(""), true, ScriptManager::kDefaultLuaMemoryLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mValue);
        UserFileGrants grants;
        grants.mbHasMemoryLimit = c.mbSet;
        grants.mMemoryLimit = c.mValue;
        SetUserFileGrants(grants);
        Prefs().SetKeyValue<float>(Symbol(ScriptManager::kLuaMemoryLimitKey), 4096.0f, true);
        Init();
        EXPECT_EQ(ScriptManager::GetLuaMemoryLimit(),
                  static_cast<std::size_t>(static_cast<double>(c.mMegabytes) * 1024.0 * 1024.0));
    }
    SetUserFileGrants(UserFileGrants());
    // The key is one the script functions refuse to write (RefuseGrantKey).
    EXPECT_TRUE(IsScriptGrantKey(Symbol(ScriptManager::kLuaMemoryLimitKey)));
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

using ScriptLibraryGuardsTest = ScriptFixture;

// What Lua's own libraries would hand a script that is not its to have: the registry, the io
// library's tables and metatable, the values C functions keep on the stack (among them library
// functions the engine wrapped), the environment, an int overflow in os.time.
TEST_F(ScriptLibraryGuardsTest, ScriptsReachNothingOfTheLibrariesOrTheEngine) {
    Init();
    struct Case {
        const char* mpExpression;
        const char* mpValue;
    };
    const Case cases[] = {
        {"getmetatable(io.stdout)", "false"},
        {"debug.getmetatable(io.stdout)", "false"},
        {"debug.getregistry", "nil"},
        {"debug.debug", "nil"},
        {"debug.getfenv(io.stdout)", "nil"},
        {"debug.getfenv(io.write)", "nil"},
        {"select(2, pcall(debug.setfenv, io.stdout, {}))", "'setfenv' cannot change environment of given object"},
        {"select(2, pcall(debug.setfenv, io.write, {}))", "'setfenv' cannot change environment of given object"},
        {"select(2, pcall(debug.setmetatable, newproxy(), {}))",
         "bad argument #1 to '?' (table expected, got userdata)"},
        {"select(2, pcall(debug.setmetatable, 1, {}))", "bad argument #1 to '?' (table expected, got number)"},
        // A C function's frame: table.sort holds the table, pcall the function it runs.
        {"(function() local f, v table.sort({2, 1}, function(a, b) f = debug.getinfo(2, 'f').func "
         "v = debug.getlocal(2, 1) return a < b end) return tostring(f) .. tostring(v) end)()",
         "nilnil"},
        {"(function() local r table.sort({2, 1}, function(a, b) r = debug.setlocal(2, 1, {}) return a < b end) "
         "return tostring(r) end)()",
         "nil"},
        {"(function() local v pcall(function() v = debug.getlocal(2, 1) end) return tostring(v) end)()", "nil"},
        {"select('#', debug.getupvalue(io.open, 1))", "0"},
        // '>' would take the top of the stack, a string's bytes included, as the function.
        {"select(2, pcall(debug.getinfo, 1, '>SSSSSSSSSSSSSSSS'))", "bad argument #2 to '?' (invalid option '>')"},
        {"select(2, pcall(debug.getinfo, 1, '>fff'))", "bad argument #2 to '?' (invalid option '>')"},
        {"select(2, pcall(debug.getinfo, print, '>S'))", "bad argument #2 to '?' (invalid option '>')"},
        {"select(2, pcall(debug.getinfo, coroutine.create(function() end), 0, '>S'))",
         "bad argument #3 to '?' (invalid option '>')"},
        {"debug.getinfo(print, 'S').what", "C"},
        {"os.getenv('HOME')", "nil"},
        {"os.getenv('PATH')", "nil"},
        {"select(2, pcall(os.time, {year = 2000, month = 2^31, day = 1}))",
         "field 'month' is out of range in date table"},
        {"select(2, pcall(os.time, {year = -2^31, month = 1, day = 1}))", "field 'year' is out of range in date table"},
        // What stays: a script's own functions, tables and userdata.
        {"(function() return debug.getinfo(1, 'f').func ~= nil end)()", "true"},
        {"(function(x) return debug.getlocal(1, 1) end)(5)", "x"},
        {"(function() local t = {} debug.setmetatable(t, {__index = {v = 7}}) return t.v end)()", "7"},
        {"type(getmetatable(newproxy(true)))", "table"},
        {"type(os.time({year = 2000, month = 1, day = 1}))", "number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpExpression);
        EXPECT_EQ(Eval(c.mpExpression), c.mpValue);
    }
    EXPECT_EQ(LinesOn("ScriptError"), std::vector<std::string>{});
}

// However a userdata came by the file handles' metatable, the io functions take only handles io
// made: the forgery's bytes are never used as a FILE*, by a call or by the collector.
TEST_F(ScriptLibraryGuardsTest, AUserdataCarryingTheFileMetatableIsNoFile) {
    lua_State* L = Init();
    ScriptManager::EngineEntry([&] {
        lua_newuserdata(L, 1);
        luaL_getmetatable(L, LUA_FILEHANDLE);
        lua_setmetatable(L, -2);
        lua_setglobal(L, "forged");
    });
    EXPECT_EQ(Eval("io.type(forged)"), "nil");
    EXPECT_EQ(Eval("io.type(io.stdout)"), "file");
    for (const char* call :
         {"forged.write, forged, 'x'", "forged.read, forged", "forged.seek, forged", "io.close, forged",
          "io.output, forged", "io.input, forged", "forged.lines, forged", "tostring, forged"}) {
        SCOPED_TRACE(call);
        const std::string message = Eval(std::string("select(2, pcall(") + call + "))");
        EXPECT_NE(message.find("FILE* expected, got userdata"), std::string::npos) << message;
    }
    EXPECT_EQ(Run("forged = nil collectgarbage() collectgarbage()"), "");
    EXPECT_EQ(LinesOn("ScriptError"), std::vector<std::string>{});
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
        luaL_setfopenhook(&ScriptManager::OpenLuaFile);
    }
    ~ScriptFilesTest() override {
        ScriptManager::Shutdown(); // closes the files scripts left open
        FileSysBase::Get()->ClearRoots();
        luaL_setfopenhook(nullptr);
        BeneathFolder::ForceWalkForTesting(false);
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

// A number is a file name to Lua's io functions: it is one under the path policy too, never a
// name in the process's working folder.
TEST_F(ScriptFilesTest, NumbersNameFilesUnderThePathPolicyToo) {
    Init();
    const std::filesystem::path working = std::filesystem::current_path();
    EXPECT_EQ(Run("io.output(4711) io.write('numbered') io.close()\n"
                  "local f = assert(io.open(4713, 'w')) f:write('opened') f:close()"),
              "");
    EXPECT_EQ(Contents("user/4711"), "numbered");
    EXPECT_EQ(Contents("user/4713"), "opened");
    EXPECT_EQ(Eval("select(2, pcall(io.input, 4712))"), "4712: No such file or directory");
    EXPECT_EQ(Eval("select(2, pcall(io.lines, 4712))"), "4712: No such file or directory");
    EXPECT_EQ(Eval("os.remove(4714)"), "nil");
    for (const char* name : {"4711", "4712", "4713", "4714"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(std::filesystem::exists(working / name));
    }
}

// io.tmpfile writes in the user folder, never in the system's temporary folder, and leaves no
// file behind.
TEST_F(ScriptFilesTest, TemporaryFilesLiveInTheUserFolderAndLeaveNothing) {
    Init();
    EXPECT_EQ(Run("local f = assert(io.tmpfile()) kind = io.type(f)\n"
                  "f:write('scratch') f:seek('set') data = f:read('*a') f:close()"),
              "");
    EXPECT_EQ(Eval("kind .. ' ' .. data"), "file scratch");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder / "user"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"mine.txt"});
    FileSysBase::Get()->ClearRoots();
    EXPECT_EQ(Eval("select(2, io.tmpfile())"), "no temporary file can be made in the user folder");
}

// Symbolic links lead where the system really opens: a read must end inside the roots, a write,
// rename or delete inside the user folder. A link that stays inside keeps working.
TEST_F(ScriptFilesTest, LinksThatLeadOutOfTheirFoldersAreRefused) {
    namespace fs = std::filesystem;
    fs::create_directories(mFolder / "outside");
    mFolder.WriteFile("outside/secret.txt", "secret");
    mFolder.WriteFile("outside/keep.txt", "kept");
    fs::create_symlink(mFolder / "outside/secret.txt", mFolder / "data/secret.txt");
    fs::create_directory_symlink(mFolder / "outside", mFolder / "data/elsewhere");
    fs::create_symlink(mFolder / "data/game.txt", mFolder / "data/alias.txt");
    fs::create_directory_symlink(mFolder / "outside", mFolder / "user/out");
    fs::create_symlink(mFolder / "outside/keep.txt", mFolder / "user/outfile");
    fs::create_symlink(mFolder / "outside/made.txt", mFolder / "user/nowhere");
    fs::create_symlink(mFolder / "data/game.txt", mFolder / "user/gamefile");
    // Mounted after the links exist: the root folders' sub-folders are listed when they mount.
    mpUser = std::make_unique<DirectoryWin32>(String(mFolder / "user/"), true);
    mpData = std::make_unique<DirectoryWin32>(String(mFolder / "data/"), true);
    FileSysBase::Get()->SetDirectory(FileSysBase::kRootUser, mpUser.get());
    FileSysBase::Get()->SetDirectory(FileSysBase::kRootGameData, mpData.get());
    Init();
    const std::string out = ": it leads through a symbolic link outside the folders scripts may use";
    struct Case {
        const char* mpExpression;
        std::string mValue;
    };
    const Case cases[] = {
        {"select(2, io.open('secret.txt'))", "secret.txt" + out},
        {"select(2, pcall(io.lines, 'secret.txt'))", "secret.txt" + out},
        {"select(2, io.open('elsewhere/keep.txt'))", "elsewhere/keep.txt" + out},
        {"loadfile('secret.txt')", "nil"},
        {"select(2, io.open('out/new.txt', 'w'))", "out/new.txt" + out},
        {"select(2, io.open('outfile', 'a'))", "outfile" + out},
        {"select(2, io.open('nowhere', 'w'))", "nowhere" + out},
        {"select(2, io.open('gamefile', 'w'))", "gamefile" + out},
        {"select(2, os.remove('out/keep.txt'))", "out/keep.txt" + out},
        {"select(2, os.rename('mine.txt', 'out/moved.txt'))", "out/moved.txt" + out},
        {"select(2, pcall(io.output, 'outfile'))", "outfile" + out},
        // Inside the roots: reads follow the link.
        {"io.open('alias.txt'):read('*a')", "game data"},
        {"io.open('gamefile'):read('*a')", "game data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpExpression);
        EXPECT_EQ(Eval(c.mpExpression), c.mValue);
    }
    EXPECT_EQ(Contents("outside/secret.txt"), "secret");
    EXPECT_EQ(Contents("outside/keep.txt"), "kept");
    EXPECT_FALSE(Exists("outside/new.txt"));
    EXPECT_FALSE(Exists("outside/made.txt"));
    EXPECT_FALSE(Exists("outside/moved.txt"));
    EXPECT_EQ(Contents("user/mine.txt"), "user data");
    EXPECT_EQ(Contents("data/game.txt"), "game data");
    // Each refusal says so on the console.
    EXPECT_GE(mpConsole->LinesOn("FileSystem").size(), 10u);
}

// Another program swaps a folder of the user folder for a link out of it, again and again, while
// scripts read, write, remove and rename through it: whatever the policy saw at its check, the
// open, removal or renaming never reaches outside (with the kernel's openat2 and with the walk
// that stands in for it). QF_LINK_SWAP_SECONDS runs it longer by hand.
TEST_F(ScriptFilesTest, ALinkSwappedInDuringTheCheckLeadsNowhere) {
    namespace fs = std::filesystem;
    fs::create_directories(mFolder / "outside");
    fs::create_directories(mFolder / "user/swap");
    mFolder.WriteFile("outside/secret.txt", "secret");
    mFolder.WriteFile("outside/keep.txt", "kept");
    mFolder.WriteFile("user/swap/secret.txt", "inside");
    fs::create_directory_symlink(mFolder / "outside", mFolder / "user/other");
    mpUser = std::make_unique<DirectoryWin32>(String(mFolder / "user/"), true);
    FileSysBase::Get()->SetDirectory(FileSysBase::kRootUser, mpUser.get());
    const char* configured = std::getenv("QF_LINK_SWAP_SECONDS");
    const double seconds = configured != nullptr ? std::max(0.1, std::atof(configured)) : 1.5;
    const std::string swap = mFolder / "user/swap";
    const std::string other = mFolder / "user/other";
    for (bool walk : {false, true}) {
        SCOPED_TRACE(walk ? "walk" : "openat2");
        BeneathFolder::ForceWalkForTesting(walk);
        Init();
        ASSERT_EQ(Run("leaked, opened, tries = 0, 0, 0"), "");
        std::atomic<bool> stop{false};
        std::atomic<long> swaps{0};
        std::thread swapper([&] {
            while (!stop.load()) {
                if (renameat2(AT_FDCWD, swap.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0)
                    ++swaps;
            }
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            ASSERT_EQ(Run("for i = 1, 25 do\n"
                          "  tries = tries + 1\n"
                          "  local f = io.open('swap/secret.txt')\n"
                          "  if f then if f:read('*a') == 'secret' then leaked = leaked + 1 end f:close() end\n"
                          "  local g = io.open('swap/made' .. (tries % 50) .. '.txt', 'w')\n"
                          "  if g then opened = opened + 1 g:close() end\n"
                          "  os.remove('swap/keep.txt')\n"
                          "  os.rename('swap/keep.txt', 'taken.txt')\n"
                          "  os.rename('mine.txt', 'swap/planted.txt') os.rename('swap/planted.txt', 'mine.txt')\n"
                          "end"),
                      "");
        }
        stop = true;
        swapper.join();
        std::printf("link swaps %ld, script rounds %s, writes opened %s, reads of the outside file %s\n", swaps.load(),
                    Eval("tries").c_str(), Eval("opened").c_str(), Eval("leaked").c_str());
        EXPECT_GT(swaps.load(), 0);
        EXPECT_EQ(Eval("leaked"), "0");
        EXPECT_EQ(Contents("outside/secret.txt"), "secret");
        EXPECT_EQ(Contents("outside/keep.txt"), "kept");
        std::vector<std::string> outside;
        for (const auto& entry : fs::directory_iterator(mFolder / "outside"))
            outside.push_back(entry.path().filename().string());
        std::sort(outside.begin(), outside.end());
        EXPECT_EQ(outside, (std::vector<std::string>{"keep.txt", "secret.txt"}));
        EXPECT_FALSE(Exists("user/taken.txt"));
        ScriptManager::Shutdown();
    }
}

// Another program may plant a pipe in the user folder (an open would wait for its other end for
// ever, and the engine with it) or a second name of a file elsewhere (a hard link: a write
// would change that file). Neither is opened for what a script asks; a read of the second name
// is a read of a file like any other.
TEST_F(ScriptFilesTest, APipeOrAFileWithOtherNamesIsNeitherOpenedNorChanged) {
    std::filesystem::create_directories(mFolder / "outside");
    mFolder.WriteFile("outside/secret.txt", "secret");
    ASSERT_EQ(link((mFolder / "outside/secret.txt").c_str(), (mFolder / "user/twin.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((mFolder / "user/pipe").c_str(), 0666), 0);
    // On a fault an open waits for the pipe's other end; this one comes after a while.
    PipeWatchdog watchdog({mFolder / "user/pipe"});
    Init();
    const std::string pipe = mFolder / "user/pipe";
    const std::string twin = mFolder / "user/twin.txt";
    struct Case {
        const char* mpExpression;
        std::string mValue;
    };
    const Case cases[] = {
        {"select(2, io.open('pipe'))", pipe + ": No such device or address"},
        {"select(2, io.open('pipe', 'w'))", pipe + ": No such device or address"},
        {"select(2, io.open('pipe', 'r+'))", pipe + ": No such device or address"},
        {"select(2, pcall(io.lines, 'pipe'))", "bad argument #1 to '?' (" + pipe + ": No such device or address)"},
        {"select(2, io.open('twin.txt', 'w'))", twin + ": Too many links"},
        {"select(2, io.open('twin.txt', 'a'))", twin + ": Too many links"},
        {"select(2, io.open('twin.txt', 'r+'))", twin + ": Too many links"},
        {"io.open('twin.txt'):read('*a')", "secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpExpression);
        EXPECT_EQ(Eval(c.mpExpression), c.mValue);
    }
    EXPECT_FALSE(watchdog.Released()) << "an open waited for the pipe's other end";
    EXPECT_EQ(Contents("outside/secret.txt"), "secret");
    const std::string notRegular = "\" is not opened: it is not a regular file but a pipe, socket or device";
    const std::string linked = "\" is not opened: it has other names (hard links) that a write would change too";
    const std::vector<ConsoleLine> expected = {
        {0, "FileSystem", "io.open: \"" + pipe + notRegular}, {0, "FileSystem", "io.open: \"" + pipe + notRegular},
        {0, "FileSystem", "io.open: \"" + pipe + notRegular}, {0, "FileSystem", "io.open: \"" + pipe + notRegular},
        {0, "FileSystem", "io.open: \"" + twin + linked},     {0, "FileSystem", "io.open: \"" + twin + linked},
        {0, "FileSystem", "io.open: \"" + twin + linked},
    };
    EXPECT_EQ(mpConsole->LinesOn("FileSystem"), expected);
}

// The engine writes the user's preference file, keeping what only the user may set in it.
TEST_F(ScriptFilesTest, TheUsersPreferenceFileIsNotTheScriptsToWrite) {
    mFolder.WriteFile("user/prefs.prop", "the user's");
    Init();
    const std::string owned = ": the user's preference file is written by the engine only";
    EXPECT_EQ(Eval("select(2, io.open('prefs.prop', 'w'))"), "prefs.prop" + owned);
    EXPECT_EQ(Eval("select(2, io.open('PREFS.PROP', 'a'))"), "PREFS.PROP" + owned);
    EXPECT_EQ(Eval("select(2, os.remove('prefs.prop'))"), "prefs.prop" + owned);
    EXPECT_EQ(Eval("select(2, os.rename('mine.txt', 'Prefs.prop'))"), "Prefs.prop" + owned);
    EXPECT_EQ(Eval("select(2, os.rename('prefs.prop', 'taken.prop'))"), "prefs.prop" + owned);
    EXPECT_EQ(Eval("io.open('prefs.prop'):read('*a')"), "the user's");
    // Another folder's file of that name is any file.
    std::filesystem::create_directories(mFolder / "user/saves");
    EXPECT_EQ(Eval("io.type(io.open('saves/prefs.prop', 'w'))"), "file");
    EXPECT_EQ(Contents("user/prefs.prop"), "the user's");
    EXPECT_EQ(Contents("user/mine.txt"), "user data");
}

using ScriptNativeCallsTest = ScriptFixture;

// Only what the user's own file held when the engine read it (the grants), or the command line,
// count: not the game folder's "prefs_*" parents, not a value set in any set at run time.
TEST_F(ScriptNativeCallsTest, OnlyTheUsersOwnFileOrTheCommandLineAllowNativeCalls) {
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

    Prefs().SetKeyValue<bool>(Symbol(ScriptManager::kAllowNativeCallsKey), true, true);
    mpApplication->mGamePrefs.GetObject()->SetKeyValue<bool>(Symbol(ScriptManager::kAllowNativeCallsKey), true, true);
    Init();
    EXPECT_EQ(Eval(check), "nilnilnil2");

    UserFileGrants grants;
    grants.mbAllowNativeCalls = true;
    SetUserFileGrants(grants);
    Init();
    EXPECT_EQ(Eval(check), "functionfunctionfunction4");

    SetUserFileGrants(UserFileGrants());
    ScriptManager::SetNativeCallsAllowed(true);
    Init();
    ScriptManager::SetNativeCallsAllowed(false);
    EXPECT_EQ(Eval(check), "functionfunctionfunction4");
}

} // namespace
