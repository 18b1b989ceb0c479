// The Lua state's life: building it (libraries, base globals, script functions, references,
// metatables, prelude), engine entries and the panic, shut-down.
#include "script/ScriptManager.h"

#include "core/Console.h"
#include "core/Symbol.h"
#include "propertyset/MainPrefs.h"
#include "propertyset/PropertySet.h"
#include "script/LUAFunction.h"
#include "script/LUAFunctionEntry.h"
#include "script/ScriptArgs.h"
#include "script/ScriptHooks.h"

#include <array>
#include <csetjmp>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace {

lua_State* gpMainState = nullptr;
constexpr std::array<int, eScriptRefCount> kNoRefs = [] {
    std::array<int, eScriptRefCount> refs{};
    refs.fill(LUA_REFNIL);
    return refs;
}();
std::array<int, eScriptRefCount> gRefs = kNoRefs;

// The outermost engine entry's return point while one runs.
std::jmp_buf* gpEntryJump = nullptr;
// Whether the last panic cut off protected Lua runs (pcall, resume...) still in progress.
bool gbPanicCutRuns = false;

// In the order of their references, eScriptRef__ScriptObject first.
constexpr const char* kInternedStrings[] = {
    "__ScriptObject", "x",          "y",     "z",         "w",   "r",     "g",   "b",   "a",     "code",
    "type",           "controller", "agent", "agentName", "yaw", "pitch", "min", "max", "mProps"};
static_assert(sizeof(kInternedStrings) / sizeof(kInternedStrings[0]) == eScriptRefCoroutineResume);

// The names of the metatables, in the order of their references.
constexpr const char* kMetaTableNames[] = {"PropertySetMetaTable", "SymbolMetaTable",
                                           "GarbageCollectedScriptObjectMetaTable", "PlaybackControllerMetaTable"};
static_assert(sizeof(kMetaTableNames) / sizeof(kMetaTableNames[0]) ==
              eScriptRefCreateCoroutine - eScriptRefPropertySetMetaTable);

// Run once per state. The first line names krCreateCoroutine, so that the chunk's frames
// (named after their first line) are recognised as the thread-start frames.
constexpr const char kPrelude[] = R"(function krCreateCoroutine(func) return coroutine.create(func) end
function krResumeCoroutine(co, ...)
  return coroutine.resume(co, ...)
end
_krbCollectGlobals = true
function krSetErrorOnGlobalCreation()
  _krbCollectGlobals = false
end
function krDoSystemFile(file)
  _krbCollectGlobals = true
  dofile(file)
end
function krFixupLua50Script(t)
  local fixed = string.gsub(t, "%f[%w]for ([ %w,_]+) in +([%w_.]+) +do%f[%W]", "for %1 in pairs( %2 ) do")
  return fixed
end
)";

// ProtectedCall's runner, kept in the registry under this key's address.
const char kProtectedRunnerKey = 0;

struct ProtectedBody {
    void (*mpBody)(lua_State*, void*);
    void* mpData;
};

int RunProtectedBody(lua_State* L) {
    const auto* body = static_cast<const ProtectedBody*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    body->mpBody(L, body->mpData);
    return 0;
}

void ClearRefs() {
    gRefs = kNoRefs;
}

void CloseState() {
    if (gpMainState != nullptr) {
        lua_close(gpMainState);
        gpMainState = nullptr;
        ScriptManager::ReleaseLuaFreeLists();
    }
    ClearRefs();
    ScriptObject::OnStateClosed();
}

// Values of table.find's walk per count of the time limit's hook (a count is about 64 of a
// script's instructions).
constexpr int kValuesPerCount = 8;

// Walks t with lua_next and leaves the first key whose value equals v (lua_equal, so "__eq"
// applies) on the stack; false, with nothing pushed, when there is none.
bool FindValue(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushnil(L);
    // A walk of a long table is a loop that runs no instruction: its values are charged to the
    // time limit as a script's own loop over them would be.
    int walked = 0;
    while (lua_next(L, 1) != 0) {
        if (lua_equal(L, -1, 2)) {
            lua_pop(L, 1);
            return true;
        }
        lua_pop(L, 1);
        if (++walked == kValuesPerCount) {
            lua_addwork(L, 1);
            walked = 0;
        }
    }
    return false;
}

int TableFind(lua_State* L) {
    if (!FindValue(L))
        lua_pushnil(L);
    return 1;
}

int TableContains(lua_State* L) {
    lua_pushboolean(L, FindValue(L) ? 1 : 0);
    return 1;
}

void AddTableFunctions(lua_State* L) {
    lua_getglobal(L, LUA_TABLIBNAME);
    lua_pushcfunction(L, &TableFind);
    lua_setfield(L, -2, "find");
    lua_pushcfunction(L, &TableContains);
    lua_setfield(L, -2, "contains");
    lua_pop(L, 1);
}

void MakeMetaTable(lua_State* L, ScriptRef ref, std::initializer_list<std::pair<const char*, lua_CFunction>> methods) {
    luaL_newmetatable(L, kMetaTableNames[ref - eScriptRefPropertySetMetaTable]);
    for (const auto& [method, function] : methods) {
        lua_pushstring(L, method);
        lua_pushcclosure(L, function, 0);
        lua_settable(L, -3);
    }
    gRefs[ref] = luaL_ref(L, LUA_GLOBALSINDEX);
}

void TakeGlobalRef(lua_State* L, ScriptRef ref, const char* name) {
    lua_getglobal(L, name);
    gRefs[ref] = luaL_ref(L, LUA_GLOBALSINDEX);
}

// Everything of Initialize that runs inside Lua, under lua_cpcall; data points to the value
// of the global "loaded".
int OpenState(lua_State* L) {
    const bool loaded = *static_cast<const bool*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    // The references' free list (luaL_ref's slot 0) exists from the start: releasing a reference
    // then never makes a block (ReleaseRef).
    lua_pushinteger(L, 0);
    lua_rawseti(L, LUA_GLOBALSINDEX, 0);
    lua_pushlightuserdata(L, const_cast<char*>(&kProtectedRunnerKey));
    lua_pushcfunction(L, &RunProtectedBody);
    lua_rawset(L, LUA_REGISTRYINDEX);
    luaL_openlibs(L);
    ScriptManager::InstallGuards(L);
    ScriptArgs::InstallFieldReader(L);
    AddTableFunctions(L);

    lua_pushcfunction(L, &ScriptManager::LuaAlert);
    lua_setglobal(L, "_ALERT");
    lua_pushcfunction(L, &ScriptManager::LuaPrint);
    lua_setglobal(L, "print");
    lua_pushcfunction(L, &ScriptManager::LuaAlert);
    lua_setglobal(L, "error");

    for (int family = 0; family < static_cast<int>(ScriptFunctionFamily::eCount); ++family)
        LUAFunctionEntry::RegisterList(L, *LUAFunctionEntry::GetListHead(static_cast<ScriptFunctionFamily>(family)));

    for (std::size_t i = 0; i < eScriptRefCoroutineResume; ++i) {
        lua_pushstring(L, kInternedStrings[i]);
        gRefs[i] = luaL_ref(L, LUA_GLOBALSINDEX);
    }
    lua_getglobal(L, LUA_COLIBNAME);
    lua_getfield(L, -1, "resume");
    gRefs[eScriptRefCoroutineResume] = luaL_ref(L, LUA_GLOBALSINDEX);

    // A failing prelude is ignored: its functions are then missing.
    if (luaL_loadstring(L, kPrelude) == 0)
        lua_pcall(L, 0, LUA_MULTRET, 0);

    MakeMetaTable(L, eScriptRefPropertySetMetaTable,
                  {{"__index", &ScriptManager::PropertySetIndex}, {"__newindex", &ScriptManager::PropertySetNewIndex}});
    MakeMetaTable(L, eScriptRefSymbolMetaTable, {{"__eq", &ScriptManager::SymbolEquals}});
    MakeMetaTable(L, eScriptRefGarbageCollectedMetaTable, {{"__gc", &ScriptManager::CollectScriptObject}});
    // One metatable, so one __eq, for every controller table: Lua compares two tables through
    // __eq only when both name the same function.
    MakeMetaTable(L, eScriptRefControllerMetaTable, {{"__eq", &ScriptManager::ControllerEquals}});
    // getmetatable of a released userdata answers false: a script could otherwise swap its
    // "__gc" for one that raises inside any allocation of the engine's.
    luaL_getmetatable(L, kMetaTableNames[eScriptRefGarbageCollectedMetaTable - eScriptRefPropertySetMetaTable]);
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
    lua_settop(L, 0);

    TakeGlobalRef(L, eScriptRefCreateCoroutine, "krCreateCoroutine");
    TakeGlobalRef(L, eScriptRefResumeCoroutine, "krResumeCoroutine");

    lua_pushboolean(L, loaded ? 1 : 0);
    lua_setglobal(L, "loaded");
    lua_pushboolean(L, 0);
    lua_setglobal(L, "sceneOpenedFromTool");
    return 0;
}

void RunShutdownHooks() {
    const ScriptHooks& hooks = GetScriptHooks();
    if (hooks.mpDetachAllSubtitles != nullptr)
        hooks.mpDetachAllSubtitles();
    if (hooks.mpClearDialogTestCallback != nullptr)
        hooks.mpClearDialogTestCallback();
    if (hooks.mpReleaseInputMapperReferences != nullptr)
        hooks.mpReleaseInputMapperReferences();
    if (hooks.mpClearSubtitleCallbacks != nullptr)
        hooks.mpClearSubtitleCallbacks();
}

} // namespace

bool ScriptManager::Initialize() {
    Shutdown();
    if (gpMainState != nullptr)
        return false; // Lua is running: Shutdown refused and said so
    CreateLuaPool();

    lua_State* L = lua_newstate(&ScriptManager::LuaAlloc, GetCountedAllocatorData());
    if (L == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: no memory for a script state\n");
        return false;
    }
    lua_atpanic(L, &ScriptManager::LuaPanic);
    gpMainState = L;
    ClearRefs();
    bool loaded = TakePendingLoadedFlag();
    if (lua_cpcall(L, &OpenState, &loaded) != 0) {
        const char* message = lua_tostring(L, -1);
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: the script state cannot be built: %s\n",
                   message != nullptr ? message : "?");
        CloseState();
        return false;
    }
    LoadSystemFile();
    return true;
}

void ScriptManager::Startup() {
    PropertySet* set = GetLoadedMainPrefs();
    const Symbol key(kProjectScriptKey);
    if (set == nullptr || !set->ExistKey(key, true))
        return; // the first frame builds the state
    String script;
    set->GetKeyValue<String>(key, script, true);
    if (Initialize() && !script.empty())
        DoLoad(script);
}

void ScriptManager::Shutdown() {
    if (gpMainState != nullptr && lua_runlevel(gpMainState) > 0) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError,
                   "ScriptManager::Shutdown refused: Lua code is running\n");
        return;
    }
    EngineEntry([] {
        RunShutdownHooks();
        // Before the references go: a deleted record clears its table's "__ScriptObject".
        KillAllScriptObjects();
        ScriptObject::DeleteAllLive();
        if (gpMainState != nullptr) {
            for (int ref : gRefs)
                ReleaseRef(ref);
        }
        ReleaseAgentSetupCallbacks();
        LUAFunction::ReleaseAll();
        KillAllScriptObjects();
    });
    // Empty also when the entry was cut short: the references belong to this state only.
    ReleaseAgentSetupCallbacks();
    CloseState();
    // Records that "__gc" metamethods made while the state closed: their tables are gone.
    ScriptObject::DeleteAllLive();
    KillAllScriptObjects();
}

lua_State* ScriptManager::GetState() {
    return gpMainState;
}

bool ScriptManager::EngineEntry(void (*body)(void*), void* data) {
    if (gpEntryJump != nullptr) {
        // Nested: a panic returns to the outermost entry.
        body(data);
        return true;
    }
    std::jmp_buf jump;
    // A Lua error raised in the body on a state that was inside a protected call unwinds
    // through here as an exception: the return point goes with this frame.
    struct EntryScope {
        ~EntryScope() { gpEntryJump = nullptr; }
    } scope;
    gpEntryJump = &jump;
    if (setjmp(jump) == 0) {
        body(data);
        return true;
    }
    gpEntryJump = nullptr;
    if (gbPanicCutRuns && gpMainState != nullptr) {
        // The C frames of those runs are gone; the state cannot be entered again.
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error: the script state is closed: a Lua panic cut off calls in progress\n");
        CloseState();
    }
    gbPanicCutRuns = false;
    return false;
}

bool ScriptManager::ProtectedCall(lua_State* L, void (*body)(lua_State* L, void* data), void* data) {
    if (L == nullptr)
        return false;
    ProtectedBody call{body, data};
    const int top = lua_gettop(L);
    // The runner OpenState made, called with a light userdata: nothing is allocated before the
    // protected call begins (lua_cpcall would make a closure first).
    lua_pushlightuserdata(L, const_cast<char*>(&kProtectedRunnerKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool done = false;
    if (lua_iscfunction(L, -1)) {
        lua_pushlightuserdata(L, &call);
        done = lua_pcall(L, 1, 0, 0) == 0;
    }
    lua_settop(L, top);
    return done;
}

int ScriptManager::LuaPanic(lua_State* L) {
    // The message is not converted: converting a number allocates, which could raise again.
    const char* text = "";
    char number[32];
    switch (lua_type(L, -1)) {
    case LUA_TSTRING:
        text = lua_tostring(L, -1);
        break;
    case LUA_TNUMBER:
        std::snprintf(number, sizeof(number), LUA_NUMBER_FMT, static_cast<double>(lua_tonumber(L, -1)));
        text = number;
        break;
    default:
        text = lua_typename(L, lua_type(L, -1));
        break;
    }
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "PANIC: unprotected error in call to Lua API%s\n", text);
    if (gpEntryJump != nullptr) {
        gbPanicCutRuns = lua_runlevel(L) > 0;
        std::longjmp(*gpEntryJump, 1);
    }
    ConsoleLog(ConsoleLevel::kMessage, nullptr,
               "Error: Lua was called outside every engine entry; there is nowhere to return to\n");
    return 0;
}

int ScriptManager::GetRef(ScriptRef ref) {
    return ref >= 0 && ref < eScriptRefCount ? gRefs[ref] : LUA_REFNIL;
}

void ScriptManager::PushRef(lua_State* L, ScriptRef ref) {
    PushRefSlot(L, GetRef(ref));
    // The references live on the globals table, where a script may have written over them: what
    // the engine relies on (a string key, a metatable) is pushed all the same.
    if (ref < eScriptRefCoroutineResume && lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        lua_pushstring(L, kInternedStrings[ref]);
    } else if (ref >= eScriptRefPropertySetMetaTable && ref < eScriptRefCreateCoroutine && !lua_istable(L, -1)) {
        lua_pop(L, 1);
        luaL_getmetatable(L, kMetaTableNames[ref - eScriptRefPropertySetMetaTable]);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
    }
}

bool ScriptManager::PushInternedRef(lua_State* L, ScriptRef ref) {
    if (ref >= eScriptRefCoroutineResume)
        return false;
    PushRefSlot(L, GetRef(ref));
    if (lua_type(L, -1) == LUA_TSTRING)
        return true;
    lua_pop(L, 1);
    return false;
}

void ScriptManager::PushRefSlot(lua_State* L, int reference) {
    lua_State* main = gpMainState;
    if (main == nullptr) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(main, LUA_GLOBALSINDEX, reference);
    if (L != main)
        lua_xmove(main, L, 1);
}

void ScriptManager::PushRefTable(lua_State* L) {
    lua_State* main = gpMainState;
    if (main == nullptr) {
        lua_pushnil(L);
        return;
    }
    lua_pushvalue(main, LUA_GLOBALSINDEX);
    if (L != main)
        lua_xmove(main, L, 1);
}

int ScriptManager::TakeRef(lua_State* L) {
    if (gpMainState == nullptr) {
        lua_pop(L, 1);
        return LUA_REFNIL;
    }
    // The table, and luaL_ref's look at its free list.
    luaL_checkstack(L, 2, "no room to reference a value");
    PushRefTable(L);
    lua_insert(L, -2);
    const int reference = luaL_ref(L, -2);
    lua_pop(L, 1);
    return reference;
}

void ScriptManager::ReleaseRef(int reference) {
    lua_State* L = gpMainState;
    if (L == nullptr || reference < 0)
        return;
    // luaL_unref, storing only into slots that exist: the free list's (made with the state) and
    // the reference's own while it holds a value. Neither store then makes a block.
    lua_rawgeti(L, LUA_GLOBALSINDEX, 0);
    lua_rawgeti(L, LUA_GLOBALSINDEX, reference);
    const bool held = lua_type(L, -2) == LUA_TNUMBER && !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!held) {
        lua_pop(L, 1);
        return;
    }
    lua_rawseti(L, LUA_GLOBALSINDEX, reference);
    lua_pushinteger(L, reference);
    lua_rawseti(L, LUA_GLOBALSINDEX, 0);
}

bool ScriptManager::FunctionExists(const String& name) {
    if (gpMainState == nullptr || name.empty())
        return false;
    bool exists = false;
    MainStateEntry([&] {
        lua_State* L = gpMainState;
        lua_pushlstring(L, name.data(), name.size());
        lua_rawget(L, LUA_GLOBALSINDEX);
        exists = lua_isfunction(L, -1);
        lua_pop(L, 1);
    });
    return exists;
}
