// Script files into the state: the plain and enciphered loader, DoLoad with its lines and the
// agent set-up callbacks, the pending top-level script, the system file, the return to the title.
#include "core/GameEngineCore.h"
#include "core/memory/ThreadMemory.h"
#include "testsupport/ScriptFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using ScriptLoadTest = ScriptFileFixture;

// Loads the file with the engine's loader and runs it; the error message, or "" when it ran.
std::string LoadAndRun(const char* name) {
    lua_State* L = ScriptManager::GetState();
    std::string error;
    ScriptManager::EngineEntry([&] {
        const int top = lua_gettop(L);
        if (ScriptManager::LuaLoadFile(L, name) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            error = lua_tostring(L, -1);
        lua_settop(L, top);
    });
    return error;
}

ConsoleLine FailedToLoad(const std::string& file) {
    return {0, "ScriptOutput", "ScriptManager::DoLoad:\"" + file + "\" failed to load."};
}

TEST_F(ScriptLoadTest, TheEncipheredFormIsReadInPlaceOfThePlainOne) {
    struct Case {
        const char* name;
        bool plain;
        bool enciphered;
        const char* which;
    };
    const Case cases[] = {
        {"both forms", true, true, "enciphered"},
        {"only the plain form", true, false, "plain"},
        {"only the enciphered form", false, true, "enciphered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDirectory directory("case/");
        if (c.plain)
            directory.AddFile("a.lua", "which = 'plain'");
        if (c.enciphered)
            directory.AddFile("a.lenc", Encipher("which = 'enciphered'"));
        FileSysBase::Get()->AddDirectory(&directory, true);
        Init();

        EXPECT_EQ(LoadAndRun("a.lua"), "");
        EXPECT_EQ(Eval("which"), c.which);
        // Only the enciphered form counts as a script that exists.
        EXPECT_EQ(ScriptManager::ScriptExists("a.lua"), c.enciphered);
        FileSysBase::Get()->RemoveDirectoryA(&directory);
    }
}

TEST_F(ScriptLoadTest, WholeBlocksAreDecipheredAndAShorterTailIsReadAsStored) {
    struct Case {
        const char* text;
        const char* q;
    };
    const Case cases[] = {
        {"q = \"abcdefg\"", "abcdefg"},       // 13 bytes: one block, then 5 plain
        {"q = 1", "1"},                       // 5 bytes: no whole block, all plain
        {"q = \"0123456789\"", "0123456789"}, // 16 bytes: two blocks, no tail
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        const std::string stored = Encipher(text);
        const std::size_t whole = stored.size() - stored.size() % 8;
        ASSERT_EQ(stored.substr(whole), text.substr(whole));
        if (whole != 0) {
            ASSERT_NE(stored.substr(0, whole), text.substr(0, whole));
        }
        AddFile("tail.lenc", stored);
        Init();
        EXPECT_EQ(LoadAndRun("tail.lua"), "");
        EXPECT_EQ(Eval("q"), c.q);
    }
}

TEST_F(ScriptLoadTest, TheCipherKeyIsTheDefaultKeySetting) {
    const std::string key = "another key of the game's own";
    ASSERT_TRUE(Blowfish::SetDefaultKey(reinterpret_cast<const uint8_t*>(key.data()), key.size()));
    AddFile("keyed.lenc", Encipher("keyed = 'read with the setting'"));
    Init();
    EXPECT_EQ(LoadAndRun("keyed.lua"), "");
    EXPECT_EQ(Eval("keyed"), "read with the setting");

    // The built-in key deciphers the same bytes to something that is no script.
    Blowfish::ResetDefaultKey();
    mpConsole->Clear();
    EXPECT_NE(LoadAndRun("keyed.lua"), "");
    for (const ConsoleLine& line : mpConsole->Lines())
        EXPECT_EQ(line.text.find(key), std::string::npos) << line;
}

TEST_F(ScriptLoadTest, AFileNoDirectoryHoldsIsAFileErrorWithItsName) {
    lua_State* L = Init();
    const int top = lua_gettop(L);
    EXPECT_EQ(ScriptManager::LuaLoadFile(L, "nowhere.lua"), LUA_ERRFILE);
    ASSERT_EQ(lua_gettop(L), top + 1);
    EXPECT_STREQ(lua_tostring(L, -1), "cannot read nowhere.lua: No such file or directory");
    lua_settop(L, top);

    // Lua's own luaL_loadfile, so dofile and loadfile, read through the same loader.
    AddFile("lib.lua", "return 40 + 2");
    EXPECT_EQ(Eval("dofile('lib.lua')"), "42");
    EXPECT_EQ(Eval("select(2, loadfile('nowhere.lua'))"), "cannot read nowhere.lua: No such file or directory");
}

TEST_F(ScriptLoadTest, FilesAreReadIntoTheTempBufferOnlyWhenItIsFreeAndLeftAsFound) {
    AddFile("small.lua", "small = true");
    // Larger than the whole temp buffer: read into an engine-heap block.
    AddFile("large.lua", "large = true --" + std::string(ThreadMemory::kTempBufferSize, 'x'));
    Init();

    ASSERT_FALSE(GameEngineCore::IsTempBufferLocked());
    EXPECT_EQ(LoadAndRun("small.lua"), "");
    EXPECT_EQ(LoadAndRun("large.lua"), "");
    EXPECT_FALSE(GameEngineCore::IsTempBufferLocked());
    EXPECT_EQ(Eval("small and large"), "true");

    // Lent out to someone else: the loader neither writes into it nor gives it back.
    auto* lent = static_cast<char*>(GameEngineCore::LockTempBuffer());
    ASSERT_NE(lent, nullptr);
    std::memset(lent, 0x5A, 64);
    Run("small = nil");
    EXPECT_EQ(LoadAndRun("small.lua"), "");
    EXPECT_EQ(Eval("small"), "true");
    EXPECT_TRUE(GameEngineCore::IsTempBufferLocked());
    EXPECT_EQ(std::string(lent, 64), std::string(64, '\x5A'));
    GameEngineCore::UnlockTempBuffer();
}

TEST_F(ScriptLoadTest, DoLoadOfAMissingFileWritesOnlyTheFailedLineAndStillAddsACallback) {
    Init();
    const int before = ScriptManager::GetAgentSetupCallbackCount();
    mpConsole->Clear();
    EXPECT_FALSE(ScriptManager::DoLoad("missing.lua"));
    EXPECT_EQ(LinesAt(0), (std::vector<ConsoleLine>{FailedToLoad("missing.lua")}));
    // Why it failed is detail, for --verbose.
    EXPECT_EQ(LinesAt(1), (std::vector<ConsoleLine>{{1, "ScriptOutput",
                                                     "ScriptManager::DoLoad( missing.lua ): cannot read missing.lua: "
                                                     "No such file or directory"}}));
    ASSERT_EQ(ScriptManager::GetAgentSetupCallbackCount(), before + 1);
    EXPECT_EQ(ScriptManager::GetAgentSetupCallback(before), LUA_REFNIL);
    EXPECT_TRUE(ScriptManager::GetCurrentScriptName().empty());
}

TEST_F(ScriptLoadTest, AnErrorWhileRunningNamesTheFileAndLineAndKeepsWhatRanBefore) {
    AddFile("x.lua", "before = 1\n"
                     "local t = nil\n"
                     "t.field = 2\n"
                     "after = 3\n");
    Init();
    mpConsole->Clear();
    EXPECT_FALSE(ScriptManager::DoLoad("x.lua"));
    EXPECT_EQ(mpConsole->Lines(),
              (std::vector<ConsoleLine>{{0, "",
                                         "ScriptManager::DoLoad( x.lua ) Error: [string \"x.lua\"]:3: attempt to "
                                         "index local 't' (a nil value)"},
                                        FailedToLoad("x.lua")}));
    EXPECT_EQ(Eval("before"), "1");
    EXPECT_EQ(Eval("after"), "nil");
}

TEST_F(ScriptLoadTest, ASuccessfulLoadNamesTheCurrentScriptAndEndsGlobalCollection) {
    AddFile("good.lua", "good = true");
    AddFile("bad.lua", "this is no script");
    Init();
    EXPECT_EQ(Eval("_krbCollectGlobals"), "true");
    EXPECT_TRUE(ScriptManager::DoLoad("good.lua"));
    EXPECT_EQ(ScriptManager::GetCurrentScriptName(), "good.lua");
    EXPECT_EQ(Eval("_krbCollectGlobals"), "false");

    Run("_krbCollectGlobals = true");
    EXPECT_FALSE(ScriptManager::DoLoad("bad.lua"));
    EXPECT_EQ(ScriptManager::GetCurrentScriptName(), "good.lua");
    EXPECT_EQ(Eval("_krbCollectGlobals"), "false");
    EXPECT_EQ(lua_gettop(ScriptManager::GetState()), 0);
}

TEST_F(ScriptLoadTest, EachFileLeavesItsSetupFunctionAndEveryOneRunsAtAgentSetup) {
    AddFile("a.lua", "function OnSetupAgent(agent) setups = (setups or '') .. 'a:' .. agent .. ' ' end");
    AddFile("b.lua", "function OnSetupAgent(agent) setups = (setups or '') .. 'b:' .. agent .. ' ' end");
    // Defines none: the function as it stands after the file (b's) is taken once more.
    AddFile("c.lua", "other = 1");
    Init();
    ASSERT_TRUE(ScriptManager::DoLoad("a.lua"));
    ASSERT_TRUE(ScriptManager::DoLoad("b.lua"));
    ASSERT_TRUE(ScriptManager::DoLoad("c.lua"));
    ASSERT_EQ(ScriptManager::GetAgentSetupCallbackCount(), 3);
    const int a = ScriptManager::GetAgentSetupCallback(0);
    const int b = ScriptManager::GetAgentSetupCallback(1);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NE(a, b);

    const char* agent = "hero";
    ScriptManager::CallAgentSetupCallbacks(
        [](lua_State* L, void* name) { lua_pushstring(L, static_cast<char*>(name)); }, const_cast<char*>(agent));
    EXPECT_EQ(Eval("setups"), "a:hero b:hero b:hero ");

    // The state's end releases them.
    ScriptManager::Shutdown();
    EXPECT_EQ(ScriptManager::GetAgentSetupCallbackCount(), 0);
}

TEST_F(ScriptLoadTest, AHostileFileFailsWithItsLinesAndLeavesTheStateUsable) {
    struct Case {
        const char* name;
        std::string bytes;
        // The start of the level-0 "Error:" line's message; empty when the file did not load.
        const char* error;
    };
    const Case cases[] = {
        {"a syntax error", "function (", ""},
        {"a precompiled chunk", std::string("\x1bLua\x51\0\x01\x04", 8), ""},
        {"nesting past the parser's limit", "return " + std::string(300, '(') + "1" + std::string(300, ')'), ""},
        {"binary garbage", std::string("\0\xff\xfe\x01garbage\0\0", 13), ""},
        {"unbounded recursion", "local function f() return 1 + f() end\nf()",
         "[string \"hostile.lua\"]:1: stack overflow"},
        {"loading itself without end", "dofile('hostile.lua')",
         "[string \"hostile.lua\"]:1: chunk has too many syntax levels"},
        {"a yield outside any thread", "coroutine.yield(1)", "attempt to yield across metamethod/C-call boundary"},
        {"a metamethod raising on every global read",
         "setmetatable(_G, { __index = function(t, k) return nosuch.field end })\nreturn missing",
         "[string \"hostile.lua\"]:1: C stack overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddFile("hostile.lua", c.bytes);
        lua_State* L = Init();
        mpConsole->Clear();

        EXPECT_FALSE(ScriptManager::DoLoad("hostile.lua"));
        const std::vector<ConsoleLine> lines = LinesAt(0);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), FailedToLoad("hostile.lua"));
        if (c.error[0] == '\0') {
            EXPECT_EQ(lines.size(), 1u);
        } else {
            ASSERT_EQ(lines.size(), 2u);
            const std::string prefix = "ScriptManager::DoLoad( hostile.lua ) Error: ";
            EXPECT_EQ(lines[0].text.substr(0, prefix.size() + std::strlen(c.error)), prefix + c.error);
        }
        EXPECT_EQ(lua_gettop(L), 0);
        EXPECT_FALSE(GameEngineCore::IsTempBufferLocked());
        EXPECT_EQ(ScriptManager::GetAgentSetupCallbackCount(), 1);
        EXPECT_TRUE(ScriptManager::GetCurrentScriptName().empty());
        Run("setmetatable(_G, nil)");
        EXPECT_EQ(Eval("1 + 1"), "2");
    }
}

TEST_F(ScriptLoadTest, AFileReplacingWhatDoLoadCallsAfterwardsStillLoads) {
    AddFile("replaces.lua", "krSetErrorOnGlobalCreation = 5\n"
                            "OnSetupAgent = setmetatable({}, { __call = function() error('never') end })\n"
                            "replaced = true");
    lua_State* L = Init();
    mpConsole->Clear();
    EXPECT_TRUE(ScriptManager::DoLoad("replaces.lua"));
    EXPECT_TRUE(LinesAt(0).empty());
    EXPECT_EQ(lua_gettop(L), 0);
    // A table is referenced as it stands; calling it at set-up is the script's affair.
    EXPECT_GT(ScriptManager::GetAgentSetupCallback(0), 0);
    ScriptManager::CallAgentSetupCallbacks(nullptr, nullptr);
    EXPECT_EQ(Eval("replaced"), "true");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptLoadTest, ASetupCallbackThatFailsDoesNotStopTheOthers) {
    AddFile("a.lua", "function OnSetupAgent(agent) local t = nil; t.x = agent end");
    AddFile("b.lua", "function OnSetupAgent(agent) seen = agent end");
    lua_State* L = Init();
    ASSERT_TRUE(ScriptManager::DoLoad("a.lua"));
    ASSERT_TRUE(ScriptManager::DoLoad("b.lua"));
    mpConsole->Clear();
    const char* agent = "hero";
    ScriptManager::CallAgentSetupCallbacks(
        [](lua_State* state, void* name) { lua_pushstring(state, static_cast<char*>(name)); },
        const_cast<char*>(agent));
    EXPECT_EQ(Eval("seen"), "hero");
    // Errors of engine-initiated calls are silent.
    EXPECT_TRUE(mpConsole->Lines().empty());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptLoadTest, ThePendingScriptStartsOnAFreshStateAtTheNextUpdate) {
    AddFile("first.lua", "ran = 'first'");
    AddFile("second.lua", "ran = 'second'");
    Init();
    Run("leftover = 1");

    // The later request replaces the earlier; nothing starts before the frame.
    ScriptManager::SetBootScript("first.lua", false);
    ScriptManager::SetBootScript("second.lua", true);
    EXPECT_EQ(Eval("leftover"), "1");
    ScriptManager::Update();
    EXPECT_TRUE(ScriptManager::GetBootScript().empty());
    EXPECT_EQ(Eval("leftover"), "nil");
    EXPECT_EQ(Eval("ran"), "second");
    EXPECT_EQ(Eval("loaded"), "true");
    EXPECT_EQ(ScriptManager::GetCurrentScriptName(), "second.lua");

    // Nothing pending: the state goes on.
    Run("kept = 1");
    ScriptManager::Update();
    EXPECT_EQ(Eval("kept"), "1");

    // The flag was taken: the next state says false. Without a state, a frame builds one.
    ScriptManager::Shutdown();
    ScriptManager::Update();
    ASSERT_NE(ScriptManager::GetState(), nullptr);
    EXPECT_EQ(Eval("loaded"), "false");
    EXPECT_EQ(Eval("ran"), "nil");
}

TEST_F(ScriptLoadTest, ThePendingStepAnswersWhetherItsScriptRan) {
    AddFile("broken.lua", "error_here(");
    ScriptManager::SetBootScript("broken.lua", false);
    EXPECT_FALSE(ScriptManager::RunPendingScript());
    EXPECT_NE(ScriptManager::GetState(), nullptr);
    ScriptManager::SetBootScript("nowhere.lua", false);
    EXPECT_FALSE(ScriptManager::RunPendingScript());
    EXPECT_TRUE(ScriptManager::RunPendingScript());
}

TEST_F(ScriptLoadTest, StartupLoadsTheProjectScript) {
    AddFile("project.lua", "project = 'loaded'");
    Prefs().SetKeyValue<String>(Symbol(ScriptManager::kProjectScriptKey), String("project.lua"), true);
    ScriptManager::Startup();
    EXPECT_EQ(Eval("project"), "loaded");
    EXPECT_EQ(ScriptManager::GetCurrentScriptName(), "project.lua");
}

TEST_F(ScriptLoadTest, TheSystemFileRunsInEveryNewStateOnlyWhenItsEncipheredFormExists) {
    Prefs().SetKeyValue<String>(Symbol(ScriptManager::kSystemFileKey), String("system.lua"), true);
    AddFile("system.lua", "system = 'plain'");
    Init();
    EXPECT_EQ(Eval("system"), "nil");

    AddFile("system.lenc", Encipher("system = 'enciphered'; collecting = _krbCollectGlobals"));
    Init();
    EXPECT_EQ(Eval("system"), "enciphered");
    EXPECT_EQ(Eval("collecting"), "true");

    // A failing system file leaves the state built; why is detail.
    AddFile("system.lenc", Encipher("local t = nil; t.x = 1"));
    mpConsole->Clear();
    Init();
    EXPECT_EQ(Eval("type(krDoSystemFile)"), "function");
    EXPECT_TRUE(LinesAt(0).empty());
    ASSERT_EQ(LinesAt(1).size(), 1u);
    EXPECT_NE(LinesAt(1)[0].text.find("[string \"system.lua\"]:1: attempt to index local 't'"), std::string::npos);
}

TEST_F(ScriptLoadTest, ReturnToTitleRunsTheTitleElseTheBootScript) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        int status;
        const char* ran;
        const char* line;
    };
    const Case cases[] = {
        {"the title", {{"_title.lenc", Encipher("ran = 'title'")}, {"_boot.lua", "ran = 'boot'"}}, 0, "title", ""},
        {"a plain title does not count",
         {{"_title.lua", "ran = 'title'"}, {"_boot.lua", "ran = 'boot'"}},
         0,
         "boot",
         ""},
        {"a failing title",
         {{"_title.lenc", Encipher("local t = nil; t.x = 1")}, {"_boot.lua", "ran = 'boot'"}},
         0,
         "boot",
         "ScriptManager::ReturnToTitle( '_title.lua' ) Error: [string \"_title.lua\"]:1: attempt to index local 't' "
         "(a nil value)"},
        {"no script", {}, LUA_ERRFILE, "nil", ""},
        {"a failing boot script",
         {{"_boot.lua", "local t = nil; t.x = 1"}},
         LUA_ERRRUN,
         "nil",
         "ScriptManager::ReturnToTitle( '_boot.lua' ) Error: [string \"_boot.lua\"]:1: attempt to index local 't' "
         "(a nil value)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDirectory directory("title/");
        for (const auto& [name, bytes] : c.files)
            directory.AddFile(name, bytes);
        FileSysBase::Get()->AddDirectory(&directory, true);
        Init();
        Run("leftover = 1");
        mpConsole->Clear();

        EXPECT_EQ(ScriptManager::ReturnToTitle(), c.status);
        EXPECT_EQ(Eval("ran"), c.ran);
        EXPECT_EQ(Eval("leftover"), "nil");
        std::vector<ConsoleLine> expected;
        if (c.line[0] != '\0')
            expected.push_back({0, "", c.line});
        EXPECT_EQ(LinesAt(0), expected);
        FileSysBase::Get()->RemoveDirectoryA(&directory);
    }
}

} // namespace
