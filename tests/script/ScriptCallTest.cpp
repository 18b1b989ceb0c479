// How the engine calls into scripts: lookups, calls by name and by reference, input events,
// engine objects as arguments, commands run as threads with their results as text, and the
// location prefix of script errors.
#include "resources/ResourcesHooks.h"
#include "script/ScriptObject.h"
#include "testsupport/ScriptFixture.h"

#include <string>
#include <vector>

namespace {

using ScriptCallTest = ScriptFileFixture;

std::vector<std::string> Texts(const DCArray<String>& array) {
    return std::vector<std::string>(array.begin(), array.end());
}

// The location GetCallerLocation gives the script function Where, kept in the global "where".
int Where(lua_State* L) {
    const String location = ScriptManager::GetCallerLocation(L);
    lua_pushlstring(L, location.data(), location.size());
    lua_setglobal(L, "where");
    return 0;
}

// The same, asked of the main state while a thread runs.
int WhereOnMain(lua_State* L) {
    const String location = ScriptManager::GetCallerLocation(ScriptManager::GetState());
    lua_pushlstring(L, location.data(), location.size());
    lua_setglobal(L, "where");
    return 0;
}

TEST_F(ScriptCallTest, GetFunctionRefReferencesWhatExistsAndNamesWhatIsNoFunction) {
    EXPECT_EQ(ScriptManager::GetFunctionRef("anything"), 0);
    lua_State* L = Init();
    Run("function f() return 'f' end; t = {}");
    mpConsole->Clear();

    const int function = ScriptManager::GetFunctionRef("f");
    EXPECT_GT(function, 0);
    EXPECT_TRUE(mpConsole->Lines().empty());

    // A table is still referenced; nil gets no reference.
    const int table = ScriptManager::GetFunctionRef("t");
    EXPECT_GT(table, 0);
    EXPECT_NE(table, function);
    EXPECT_EQ(ScriptManager::GetFunctionRef("missing"), 0);
    EXPECT_EQ(ScriptManager::GetFunctionRef(""), 0);
    EXPECT_EQ(mpConsole->Lines(),
              (std::vector<ConsoleLine>{{0, "ScriptOutput", "Lua Function t can not be found!"},
                                        {0, "ScriptOutput", "Lua Function missing can not be found!"}}));
    lua_rawgeti(L, LUA_GLOBALSINDEX, table);
    lua_getglobal(L, "t");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
    ScriptManager::ReleaseRef(function);
    ScriptManager::ReleaseRef(table);
}

TEST_F(ScriptCallTest, GetGlobalFunctionLeavesTheValueAndNamesAMissingFunction) {
    lua_State* L = Init();
    Run("number = 7");
    mpConsole->Clear();
    int index = 0;
    EXPECT_FALSE(ScriptManager::GetGlobalFunction(L, "number", &index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(lua_tonumber(L, 1), 7.0f);
    EXPECT_TRUE(ScriptManager::GetGlobalFunction(L, "print", &index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(mpConsole->Lines(),
              (std::vector<ConsoleLine>{{0, "ScriptError", "Function \"number\" does not exist."}}));
    lua_settop(L, 0);
}

TEST_F(ScriptCallTest, ExecuteGivesWhatTheCommandReturnsOrYieldsAsText) {
    EXPECT_EQ(Texts(ScriptManager::Execute("return 1")), std::vector<std::string>{});
    struct Case {
        const char* command;
        std::vector<std::string> results;
    };
    const Case cases[] = {
        {"return 1, 'a'", {"1", "a"}},
        {"return", {}},
        {"x = 0.1; return x, nil, true", {"0.10000000149012", "nil", "true"}},
        {"coroutine.yield(5, 'later'); return 'never'", {"5", "later"}},
        {"local t = nil; return t.x",
         {"[string \"local t = nil; return t.x\"]:1: attempt to index local 't' (a nil value)"}},
    };
    lua_State* L = Init();
    for (bool threadCalls : {true, false}) {
        ScriptManager::SetThreadCalls(threadCalls);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.command) + (threadCalls ? "" : " (thread calls off)"));
            mpConsole->Clear();
            EXPECT_EQ(Texts(ScriptManager::Execute(c.command)), c.results);
            EXPECT_TRUE(mpConsole->Lines().empty());
            EXPECT_EQ(lua_gettop(L), 0);
        }
    }
}

TEST_F(ScriptCallTest, ACommandThatHandedBackValuesOrRanWithThreadCallsOffDoesNotRunOn) {
    Init();
    // Its yielded values are its answer: the thread is ended and swept, never resumed.
    EXPECT_EQ(Texts(ScriptManager::Execute("coroutine.yield(5); after = true")), std::vector<std::string>{"5"});
    // A command that yielded nothing is a thread like any other: the next frame resumes it.
    EXPECT_EQ(Texts(ScriptManager::Execute("coroutine.yield(); resumed = true")), std::vector<std::string>{});
    // With thread calls off every command ends with its call.
    ScriptManager::SetThreadCalls(false);
    EXPECT_EQ(Texts(ScriptManager::Execute("coroutine.yield(); off = true")), std::vector<std::string>{});
    ScriptManager::SetThreadCalls(true);
    ScriptManager::Update(0.1f);
    EXPECT_EQ(Eval("after"), "nil");
    EXPECT_EQ(Eval("resumed"), "true");
    EXPECT_EQ(Eval("off"), "nil");
    EXPECT_EQ(ScriptManager::GetThreadCount(), 0);
    EXPECT_TRUE(mpConsole->Lines().empty());
}

TEST_F(ScriptCallTest, ACommandThatDoesNotCompileAnswersFailed) {
    lua_State* L = Init();
    EXPECT_EQ(Texts(ScriptManager::Execute("x = (")), std::vector<std::string>{"FAILED"});
    EXPECT_EQ(mpConsole->Lines(),
              (std::vector<ConsoleLine>{{0, "ScriptOutput", "Command \"x = (\" failed to compile."}}));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptCallTest, AHostileCommandGivesTextsAndLeavesTheStateUsable) {
    lua_State* L = Init();
    // As many values as a thread can hand back: each needs room on the stack to become text.
    DCArray<String> many = ScriptManager::Execute("local t = {} for i = 1, 7998 do t[i] = i end return unpack(t)");
    ASSERT_EQ(many.GetSize(), 7998);
    EXPECT_EQ(many[0], "1");
    EXPECT_EQ(many[7997], "7998");
    EXPECT_EQ(lua_gettop(L), 0);
    // One more and the thread's values do not fit: its error comes back instead.
    EXPECT_EQ(Texts(ScriptManager::Execute("local t = {} for i = 1, 7999 do t[i] = i end return unpack(t)")),
              std::vector<std::string>{"too many results to resume"});
    EXPECT_EQ(lua_gettop(L), 0);

    struct Case {
        const char* name;
        const char* setup;
        const char* command;
        std::vector<std::string> results;
    };
    const Case cases[] = {
        {"a value whose text cannot be made",
         "",
         "return setmetatable({}, { __tostring = function() return {} end }), 2",
         {"", "2"}},
        {"a value whose text yields",
         "",
         "return setmetatable({}, { __tostring = function() coroutine.yield() end })",
         {""}},
        {"tostring replaced by a failing function",
         "tostring = function() error_is_nil() end",
         "return 1, 2",
         {"", ""}},
        {"loadstring removed", "loadstring = nil", "return 1", {"FAILED"}},
        {"loadstring giving no function", "loadstring = function() return 42 end", "return 1", {"FAILED"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Init();
        Run(c.setup);
        EXPECT_EQ(Texts(ScriptManager::Execute(c.command)), c.results);
        EXPECT_EQ(lua_gettop(ScriptManager::GetState()), 0);
        EXPECT_EQ(Run("assert(1 + 1 == 2)"), "");
    }
}

TEST_F(ScriptCallTest, CallFunctionAtLeavesResultsOnTheStackWithThreadCallsOnOrOff) {
    lua_State* L = Init();
    Run("function pair(a) return a, a .. '!' end\n"
        "function waits(a) coroutine.yield(a .. '?') return 'never' end\n"
        "function fails() local t = nil; return t.x end");
    struct Case {
        const char* function;
        bool threadCalls;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"pair", true, {"hi", "hi!"}},
        {"pair", false, {"hi", "hi!"}},
        // Only a thread can wait: its yielded values are what it leaves.
        {"waits", true, {"hi?"}},
        {"waits", false, {"attempt to yield across metamethod/C-call boundary"}},
        {"fails",
         true,
         {"[string \"function pair(a) return a, a .. '!' end...\"]:3: attempt to index local 't' (a nil value)"}},
        {"fails",
         false,
         {"[string \"function pair(a) return a, a .. '!' end...\"]:3: attempt to index local 't' (a nil value)"}},
        // A C function needs no thread.
        {"tostring", true, {"hi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + (c.threadCalls ? " as a thread" : ""));
        ScriptManager::SetThreadCalls(c.threadCalls);
        lua_pushinteger(L, 99); // below the call, untouched
        lua_getglobal(L, c.function);
        lua_pushstring(L, "hi");
        ScriptManager::CallFunctionAt(L, 2);
        std::vector<std::string> left;
        for (int i = 2; i <= lua_gettop(L); ++i)
            left.emplace_back(lua_tostring(L, i));
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(lua_tointeger(L, 1), 99);
        lua_settop(L, 0);
    }
}

TEST_F(ScriptCallTest, TheNoThreadCallsDropOrReportErrors) {
    lua_State* L = Init();
    Run("function fails()\n"
        "  local t = nil; return t.x end\n"
        "function works(a) done = a end");
    mpConsole->Clear();

    lua_getglobal(L, "fails");
    ScriptManager::CallNoThread(L, 1);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_TRUE(mpConsole->Lines().empty());

    lua_getglobal(L, "fails");
    EXPECT_FALSE(ScriptManager::ExecuteNoThreadAndCheck(L, 1));
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(mpConsole->Lines(),
              (std::vector<ConsoleLine>{{0, "ScriptOutput",
                                         "ScriptManager::ExecuteNoThreadAndCheck failed: [string \"function "
                                         "fails()...\"]:2: attempt to index local 't' (a nil value)"}}));

    lua_getglobal(L, "works");
    lua_pushstring(L, "yes");
    EXPECT_TRUE(ScriptManager::ExecuteNoThreadAndCheck(L, 1));
    EXPECT_EQ(Eval("done"), "yes");
    lua_settop(L, 0);
}

TEST_F(ScriptCallTest, CallsByNameAndReferencePassTheirTextsAndLeaveTheStackAsFound) {
    lua_State* L = Init();
    Run("calls = ''\n"
        "function note(...) calls = calls .. table.concat({...}, '+') .. ';' end");
    const int note = ScriptManager::GetFunctionRef("note");
    mpConsole->Clear();
    for (bool threadCalls : {true, false}) {
        SCOPED_TRACE(threadCalls ? "thread calls on" : "thread calls off");
        ScriptManager::SetThreadCalls(threadCalls);
        Run("calls = ''");
        ScriptManager::CallFunction("note");
        ScriptManager::CallFunctionNoThread("note");
        ScriptManager::CallRef(note, "one");
        ScriptManager::CallRef(note, "one", "two");
        ScriptManager::CallRefNoThread(note, "three");
        EXPECT_EQ(Eval("calls"), ";;one;one+two;three;");
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_TRUE(mpConsole->Lines().empty());

    ScriptManager::CallFunction("missing");
    ScriptManager::CallFunctionNoThread("missing");
    EXPECT_EQ(mpConsole->Lines(),
              (std::vector<ConsoleLine>{{0, "ScriptError", "Function \"missing\" does not exist."},
                                        {0, "ScriptError", "Function \"missing\" does not exist."}}));
    EXPECT_EQ(lua_gettop(L), 0);
    ScriptManager::ReleaseRef(note);
}

TEST_F(ScriptCallTest, EngineObjectsArePassedAsTheirTables) {
    Init();
    Run("function show(a, b) print(a, b); count = select('#', a, b) end");
    ScriptObject plain;
    ScriptObject symbol;
    symbol.SetSymbol(ScriptManager::GetState(), Symbol("anything"));
    mpConsole->Clear();
    ScriptManager::CallFunctionWithObjects("show", &plain, &symbol);
    EXPECT_EQ(mpConsole->Lines(), (std::vector<ConsoleLine>{{0, "ScriptOutput", "\"\"symbol: \"\""}}));
    EXPECT_EQ(Eval("count"), "2");
    // A null object adds no argument.
    ScriptManager::CallFunctionWithObjects("show", nullptr, &symbol);
    EXPECT_EQ(Eval("count"), "2");
    ScriptManager::CallFunctionWithObjects("show", &plain, nullptr);
    EXPECT_EQ(Eval("count"), "2");
}

TEST_F(ScriptCallTest, InputEventsReachFunctionsAndMethodsAsTables) {
    lua_State* L = Init();
    Run("function describe(e)\n"
        "  return e.code .. ',' .. e.type .. ',' .. e.x .. ',' .. e.y .. ',' .. e.controller .. ',' ..\n"
        "         type(e.agent) .. ',' .. e.agentName\n"
        "end\n"
        "function onEvent(e) seen = describe(e) end\n"
        "local Base = {}\n"
        "function Base:OnInput(e) seen = self.name .. ':' .. describe(e) end\n"
        "handler = setmetatable({name = 'handler'}, {__index = Base})");
    const int function = ScriptManager::GetFunctionRef("onEvent");
    const int handler = ScriptManager::GetFunctionRef("handler");

    ScriptInputEvent event;
    event.mCode = 32;
    event.mType = 2;
    event.mX = 0.5f;
    event.mY = 0.25f;
    event.mController = 1;
    ScriptManager::CallInputEventFunction(L, function, event);
    EXPECT_EQ(Eval("seen"), "32,2,0.5,0.25,1,nil,");

    ScriptObject agent;
    event.mpAgent = &agent;
    event.mAgentName = "hero";
    // Inherited methods are found: the method is looked up with metamethods.
    ScriptManager::CallInputEventMethod(L, handler, "OnInput", event);
    EXPECT_EQ(Eval("seen"), "handler:32,2,0.5,0.25,1,table,hero");
    EXPECT_EQ(lua_gettop(L), 0);
    ScriptManager::ReleaseRef(function);
    ScriptManager::ReleaseRef(handler);
}

TEST_F(ScriptCallTest, TheCallerLocationIsTheFirstFrameOutsideThePrelude) {
    EXPECT_EQ(ScriptManager::GetCallerLocation(nullptr), "Z4 Call Thread\n");
    lua_State* L = Init();
    lua_register(L, "Where", &Where);
    lua_register(L, "WhereOnMain", &WhereOnMain);
    // From C with no Lua frame.
    EXPECT_EQ(ScriptManager::GetCallerLocation(L), "Z4 Call Thread\n");

    AddFile("x.lua", "local a = 1\n"
                     "\n"
                     "Where()\n");
    ASSERT_TRUE(ScriptManager::DoLoad("x.lua"));
    EXPECT_EQ(Eval("where"), "[string \"x.lua\"]:3");

    // A command runs as a thread: its own frame.
    ScriptManager::Execute("Where()");
    EXPECT_EQ(Eval("where"), "[string \"Where()\"]:1");

    // The main state inside krResumeCoroutine: the prelude's frame is skipped for the file's.
    AddFile("resume.lua", "local co = coroutine.create(function() WhereOnMain() end)\n"
                          "krResumeCoroutine(co)\n");
    ASSERT_TRUE(ScriptManager::DoLoad("resume.lua"));
    EXPECT_EQ(Eval("where"), "[string \"resume.lua\"]:2");
}

int ThreadCallsOn(lua_State* L) {
    lua_pushboolean(L, ScriptManager::AreThreadCallsOn() ? 1 : 0);
    return 1;
}

TEST_F(ScriptCallTest, TheLoadingCallRunsWithThreadCallsOffAndPutsTheSwitchBack) {
    lua_State* L = Init();
    lua_register(L, "ThreadCallsOn", &ThreadCallsOn);
    void (*loadingCall)(const String&) = GetResourcesHooks().mpRunLoadingCall;
    ASSERT_NE(loadingCall, nullptr);
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "on before" : "off before");
        ScriptManager::SetThreadCalls(before);
        Run("during = nil");
        loadingCall("during = ThreadCallsOn()");
        EXPECT_EQ(Eval("during"), "false");
        EXPECT_EQ(ScriptManager::AreThreadCallsOn(), before);
    }
}

} // namespace
