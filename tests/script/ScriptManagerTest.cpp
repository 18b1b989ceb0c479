// The state's life: start-up by the "Project Script" key, the libraries a state gets, the
// script-function lists, the references and the prelude, engine entries and the panic, and
// shut-down with its hooks.
#include "script/LUAFunctionEntry.h"
#include "script/ScriptHooks.h"
#include "testsupport/ScriptFixture.h"

#include <set>
#include <string>
#include <vector>

namespace {

using ScriptManagerTest = ScriptFixture;

TEST_F(ScriptManagerTest, StartupBuildsAStateOnlyWhenTheProjectScriptKeyExists) {
    ScriptManager::Startup();
    EXPECT_EQ(ScriptManager::GetState(), nullptr);

    // An empty value: a state and nothing loaded.
    Prefs().SetKeyValue<String>(Symbol(ScriptManager::kProjectScriptKey), String(), true);
    mpConsole->Clear();
    ScriptManager::Startup();
    ASSERT_NE(ScriptManager::GetState(), nullptr);
    EXPECT_EQ(Eval("type(krCreateCoroutine)"), "function");
    EXPECT_EQ(mpConsole->Lines(), std::vector<ConsoleLine>{});
}

TEST_F(ScriptManagerTest, StartupFindsTheKeyInAParentOfTheMainPreferences) {
    Handle<PropertySet> parent =
        mpApplication->mpObjCache->AddCachedObject<PropertySet>("parent.prop", new PropertySet());
    parent.GetObject()->SetKeyValue<String>(Symbol(ScriptManager::kProjectScriptKey), String(), true);
    Prefs().AddParent(parent, false);
    ScriptManager::Startup();
    EXPECT_NE(ScriptManager::GetState(), nullptr);
}

TEST_F(ScriptManagerTest, NativeCallsAreOffUnlessAllowed) {
    const char* native[] = {"os.execute", "io.popen", "package.loadlib", "package.loaders[3]", "package.loaders[4]"};
    Init();
    for (const char* name : native) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Eval("type(" + std::string(name) + ")"), "nil");
    }
    // Everything else of the libraries stays.
    EXPECT_EQ(Eval("type(os.time) .. type(io.write) .. type(require) .. #package.loaders"),
              "functionfunctionfunction2");

    ScriptManager::SetNativeCallsAllowed(true);
    Init();
    ScriptManager::SetNativeCallsAllowed(false);
    for (const char* name : native) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Eval("type(" + std::string(name) + ")"), "function");
    }
}

TEST_F(ScriptManagerTest, ReferencesAreKeysOfTheGlobalsTable) {
    lua_State* L = Init();
    const char* strings[] = {"__ScriptObject", "x",    "y",          "z",     "w",         "r",   "g",     "b",   "a",
                             "code",           "type", "controller", "agent", "agentName", "yaw", "pitch", "min", "max",
                             "mProps"};
    std::set<int> seen;
    ScriptManager::EngineEntry([&] {
        for (int ref = 0; ref < eScriptRefCount; ++ref) {
            SCOPED_TRACE(ref);
            const int key = ScriptManager::GetRef(static_cast<ScriptRef>(ref));
            EXPECT_GT(key, 0);
            seen.insert(key);
            lua_rawgeti(L, LUA_GLOBALSINDEX, key);
            if (ref < eScriptRefCoroutineResume) {
                EXPECT_STREQ(lua_tostring(L, -1), strings[ref]);
            }
            lua_pop(L, 1);
        }
        struct Global {
            ScriptRef ref;
            const char* code;
        };
        const Global globals[] = {
            {eScriptRefCoroutineResume, "return coroutine.resume"},
            {eScriptRefCreateCoroutine, "return krCreateCoroutine"},
            {eScriptRefResumeCoroutine, "return krResumeCoroutine"},
        };
        for (const Global& global : globals) {
            SCOPED_TRACE(global.code);
            ScriptManager::PushRef(L, global.ref);
            ASSERT_EQ(luaL_loadstring(L, global.code), 0);
            ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
            EXPECT_FALSE(lua_isnil(L, -1));
            EXPECT_TRUE(lua_rawequal(L, -1, -2));
            lua_pop(L, 2);
        }
        // The metatables stay in the registry under their names, with their metamethods.
        struct MetaTable {
            ScriptRef ref;
            const char* name;
            const char* method;
        };
        const MetaTable metaTables[] = {
            {eScriptRefPropertySetMetaTable, "PropertySetMetaTable", "__index"},
            {eScriptRefPropertySetMetaTable, "PropertySetMetaTable", "__newindex"},
            {eScriptRefSymbolMetaTable, "SymbolMetaTable", "__eq"},
            {eScriptRefGarbageCollectedMetaTable, "GarbageCollectedScriptObjectMetaTable", "__gc"},
            {eScriptRefControllerMetaTable, "PlaybackControllerMetaTable", "__eq"},
        };
        for (const MetaTable& metaTable : metaTables) {
            SCOPED_TRACE(metaTable.method);
            ScriptManager::PushRef(L, metaTable.ref);
            luaL_getmetatable(L, metaTable.name);
            EXPECT_FALSE(lua_isnil(L, -1));
            EXPECT_TRUE(lua_rawequal(L, -1, -2));
            lua_getfield(L, -1, metaTable.method);
            EXPECT_TRUE(lua_iscfunction(L, -1));
            lua_pop(L, 3);
        }
    });
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(eScriptRefCount));
    EXPECT_EQ(Eval("loaded == false and sceneOpenedFromTool == false"), "true");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptManagerTest, ThePreludeDefinesTheThreadAndLoadingFunctions) {
    Init();
    struct Case {
        const char* expression;
        const char* text;
    };
    const Case cases[] = {
        {"select('#', krResumeCoroutine(krCreateCoroutine(function(a, b) return a + b, 'r' end), 1, 2))", "3"},
        {"select(2, krResumeCoroutine(krCreateCoroutine(function(a, b) return a + b, 'r' end), 1, 2))", "3"},
        {"_krbCollectGlobals", "true"},
        {"krFixupLua50Script('for k, v in t do end')", "for k, v in pairs( t ) do end"},
        {"krFixupLua50Script('for _,x in a.b do print(x) end for i = 1, 2 do end')",
         "for _,x in pairs( a.b ) do print(x) end for i = 1, 2 do end"},
        {"krFixupLua50Script('for k in pairs(t) do end')", "for k in pairs(t) do end"},
        {"select(2, pcall(krDoSystemFile, 'system.lua'))", "cannot read system.lua: no file loader"},
        {"debug.getinfo(krCreateCoroutine, 'S').short_src:find('krCreateCoroutine', 1, true) ~= nil", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Eval(c.expression), c.text);
    }
    EXPECT_EQ(Run("krSetErrorOnGlobalCreation()"), "");
    EXPECT_EQ(Eval("_krbCollectGlobals"), "false");
}

int Answer(lua_State* L) {
    lua_settop(L, 0);
    lua_pushstring(L, "agent");
    return 1;
}
int OtherAnswer(lua_State* L) {
    lua_settop(L, 0);
    lua_pushstring(L, "engine");
    return 1;
}

// Links test entries into two family lists and unlinks them after.
class ScriptFunctionListTest : public ScriptFixture {
protected:
    ScriptFunctionListTest()
        : mpAgent(LUAFunctionEntry::GetListHead(ScriptFunctionFamily::eAgent)),
          mpEngine(LUAFunctionEntry::GetListHead(ScriptFunctionFamily::eEngine)), mAgentBefore(*mpAgent),
          mEngineBefore(*mpEngine) {}
    ~ScriptFunctionListTest() override {
        *mpAgent = mAgentBefore;
        *mpEngine = mEngineBefore;
    }

    LUAFunctionEntry** mpAgent;
    LUAFunctionEntry** mpEngine;
    LUAFunctionEntry* mAgentBefore;
    LUAFunctionEntry* mEngineBefore;
};

TEST_F(ScriptFunctionListTest, ListsBecomeGlobalsInFamilyOrderAndAClashKeepsTheFirst) {
    LUAFunctionEntry first(mpAgent, &Answer, "TestAgentFunction");
    LUAFunctionEntry second(mpAgent, &Answer, "TestAgentOther");
    LUAFunctionEntry clash(mpEngine, &OtherAnswer, "TestAgentFunction");
    LUAFunctionEntry standard(mpEngine, &OtherAnswer, "print");
    LUAFunctionEntry engine(mpEngine, &OtherAnswer, "TestEngineFunction");
    // Construction pushes at the head.
    EXPECT_EQ(*mpAgent, &second);
    EXPECT_EQ(second.mpNext, &first);

    Init();
    EXPECT_EQ(Eval("TestAgentFunction()"), "agent");
    EXPECT_EQ(Eval("TestAgentOther()"), "agent");
    EXPECT_EQ(Eval("TestEngineFunction()"), "engine");
    EXPECT_EQ(
        LinesOn("ScriptError"),
        (std::vector<std::string>{"Script function \"print\" is a global already; the first one is kept",
                                  "Script function \"TestAgentFunction\" is a global already; the first one is kept"}));
    mpConsole->Clear();
    EXPECT_EQ(Run("print('still ours')"), "");
    EXPECT_EQ(LinesOn("ScriptOutput"), (std::vector<std::string>{"still ours"}));
}

TEST_F(ScriptManagerTest, FunctionExistsOnlyForGlobalFunctions) {
    EXPECT_FALSE(ScriptManager::FunctionExists("print"));
    Init();
    ASSERT_EQ(Run("function Mine() end notAFunction = 3"), "");
    EXPECT_TRUE(ScriptManager::FunctionExists("Mine"));
    EXPECT_TRUE(ScriptManager::FunctionExists("print"));
    EXPECT_FALSE(ScriptManager::FunctionExists("notAFunction"));
    EXPECT_FALSE(ScriptManager::FunctionExists("missing"));
    EXPECT_FALSE(ScriptManager::FunctionExists(""));
    EXPECT_EQ(lua_gettop(ScriptManager::GetState()), 0);
}

TEST_F(ScriptManagerTest, AnUnprotectedErrorLogsThePanicAndReturnsToTheOutermostEntry) {
    lua_State* L = Init();
    bool innerReturned = false;
    const bool completed = ScriptManager::EngineEntry([&] {
        ScriptManager::EngineEntry([&] {
            lua_pushstring(L, "boom");
            lua_error(L);
        });
        innerReturned = true;
    });
    EXPECT_FALSE(completed);
    EXPECT_FALSE(innerReturned);
    EXPECT_EQ(mpConsole->Lines(),
              (std::vector<ConsoleLine>{{0, "", "PANIC: unprotected error in call to Lua APIboom"}}));
    // Nothing was running: the state goes on.
    ASSERT_EQ(ScriptManager::GetState(), L);
    EXPECT_EQ(Eval("1 + 1"), "2");
    EXPECT_TRUE(ScriptManager::EngineEntry([] {}));
}

// A script function that raises an error on a thread that is not running: nothing protects it.
int RaiseOnIdleThread(lua_State* L) {
    lua_State* idle = lua_newthread(L);
    lua_pushstring(idle, "idle");
    lua_error(idle);
    return 0;
}

TEST_F(ScriptManagerTest, APanicThatCutsOffRunningScriptsClosesTheState) {
    lua_State* L = Init();
    lua_register(L, "RaiseOnIdleThread", &RaiseOnIdleThread);
    EXPECT_NE(Run("local before = 1 RaiseOnIdleThread() after = 1"), "");
    EXPECT_EQ(ScriptManager::GetState(), nullptr);
    EXPECT_EQ(mpConsole->Lines(),
              (std::vector<ConsoleLine>{
                  {0, "", "PANIC: unprotected error in call to Lua APIidle"},
                  {0, "", "Error: the script state is closed: a Lua panic cut off calls in progress"}}));
    // A new state is built as usual.
    Init();
    EXPECT_EQ(Eval("type(after)"), "nil");
}

// Shut-down from inside a script would free the running state.
int ShutdownFromScript(lua_State*) {
    ScriptManager::Shutdown();
    return 0;
}

TEST_F(ScriptManagerTest, ShutdownIsRefusedWhileScriptsRun) {
    lua_State* L = Init();
    lua_register(L, "ShutdownFromScript", &ShutdownFromScript);
    EXPECT_EQ(Run("ShutdownFromScript() after = 1"), "");
    EXPECT_EQ(ScriptManager::GetState(), L);
    EXPECT_EQ(Eval("after"), "1");
    EXPECT_EQ(LinesOn("ScriptError"),
              (std::vector<std::string>{"ScriptManager::Shutdown refused: Lua code is running"}));
}

std::vector<std::string>* gpHookCalls = nullptr;

TEST_F(ScriptManagerTest, ShutdownCallsItsHooksInOrderAndClosesTheState) {
    const ScriptHooks saved = GetScriptHooks();
    std::vector<std::string> calls;
    gpHookCalls = &calls;
    ScriptHooks hooks;
    hooks.mpDetachAllSubtitles = [] { gpHookCalls->push_back("subtitles"); };
    hooks.mpClearDialogTestCallback = [] { gpHookCalls->push_back("dialog"); };
    hooks.mpReleaseInputMapperReferences = [] {
        gpHookCalls->push_back(ScriptManager::GetState() != nullptr ? "input with state" : "input");
    };
    hooks.mpClearSubtitleCallbacks = [] { gpHookCalls->push_back("subtitle callbacks"); };
    SetScriptHooks(hooks);

    Init();
    calls.clear();
    ScriptManager::Shutdown();
    EXPECT_EQ(ScriptManager::GetState(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"subtitles", "dialog", "input with state", "subtitle callbacks"}));
    // Without a state the hooks still run.
    calls.clear();
    ScriptManager::Shutdown();
    EXPECT_EQ(calls, (std::vector<std::string>{"subtitles", "dialog", "input", "subtitle callbacks"}));

    SetScriptHooks(saved);
    gpHookCalls = nullptr;
}

TEST_F(ScriptManagerTest, EveryInitializeBuildsAFreshState) {
    Init();
    ASSERT_EQ(Run("survivor = 1"), "");
    Init();
    EXPECT_EQ(Eval("survivor"), "nil");
    EXPECT_EQ(Eval("type(table.find)"), "function");
}

} // namespace
