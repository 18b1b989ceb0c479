// What keeps a script inside its bounds: the watchdog on its running time, "__gc" failures
// reported instead of escaping, os.exit as a quit request, the path policy on Lua's io and os
// libraries, and no native calls unless the user or the command line allows them.
#include "core/Console.h"
#include "core/Symbol.h"
#include "platform/Clock.h"
#include "platform/PlatformDisk.h"
#include "platform/PlatformFile.h"
#include "platform/WindowSystem.h"
#include "propertyset/MainPrefs.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "script/ScriptManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Counted instructions (jumps, tests, loops, calls, returns) between two looks at the clock: a
// look costs far less than this many.
constexpr int kHookInstructions = 10000;

bool gbNativeCallsFlag = false;
float gTimeLimitOverride = 0.0f;
float gTimeLimit = ScriptManager::kDefaultScriptTimeLimit;

// The run the watchdog last saw (lua_runcount), when it was first seen, and whether it is
// being stopped. Runs are counted by the state: every start and end of the outermost protected
// call moves the count on.
struct Watch {
    bool mbKnown = false;
    unsigned long mRun = 0;
    // Processor time of the running thread when the run was first seen: a run is charged what
    // it used, not what other processes took from it on a loaded machine.
    uint64_t mStartCpu = 0;
    // The wall clock then: it is read without a system call and never runs behind the
    // processor time, so the thread's time is read again only once it passes the limit.
    SteadyClock::time_point mStartWall;
    bool mbStopping = false;
    unsigned long mStoppedRun = 0;
    char mMessage[512] = {};
};
Watch gWatch;

// "<short source>:<line>" of the innermost frame running Lua code.
std::string RunningLocation(lua_State* L) {
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar) != 0; ++level) {
        if (lua_getinfo(L, "Sl", &ar) != 0 && ar.currentline > 0)
            return std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
    }
    return "?";
}

void WatchdogHook(lua_State* L, lua_Debug* ar);

void StopRun(lua_State* L) {
    // From now on every instruction of the run raises (a count of 1 counts them all): a pcall
    // in a loop holds nothing up.
    lua_sethook(L, &WatchdogHook, LUA_MASKCOUNT, 1);
    lua_pushstring(L, gWatch.mMessage);
    lua_error(L);
}

// Starts the watch on a run the watchdog has not seen yet.
void WatchRun(unsigned long run) {
    if (gWatch.mbKnown && run == gWatch.mRun)
        return;
    gWatch.mbKnown = true;
    gWatch.mRun = run;
    gWatch.mStartCpu = Clock::GetThreadCpuNanoseconds();
    gWatch.mStartWall = SteadyClock::now();
    gWatch.mbStopping = false;
}

// Whether the run has passed the limit; the first time, its one line is written and the run is
// marked as being stopped.
bool PassedLimit(lua_State* L, unsigned long run) {
    const std::chrono::duration<double> wall = SteadyClock::now() - gWatch.mStartWall;
    if (wall.count() <= static_cast<double>(gTimeLimit))
        return false;
    const double elapsed = static_cast<double>(Clock::GetThreadCpuNanoseconds() - gWatch.mStartCpu) * 1e-9;
    if (elapsed <= static_cast<double>(gTimeLimit))
        return false;
    gWatch.mbStopping = true;
    gWatch.mStoppedRun = run;
    std::snprintf(gWatch.mMessage, sizeof(gWatch.mMessage),
                  "%s: the script ran for more than %g seconds without yielding; it is stopped",
                  RunningLocation(L).c_str(), static_cast<double>(gTimeLimit));
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "%s\n", gWatch.mMessage);
    return true;
}

// No object with a destructor may be alive where it raises.
void WatchdogHook(lua_State* L, lua_Debug* ar) {
    if (ar->event != LUA_HOOKCOUNT)
        return;
    const unsigned long run = lua_runcount(L);
    WatchRun(run);
    if (gWatch.mbStopping)
        StopRun(L);
    if (lua_gethookcount(L) != kHookInstructions) // a thread left over from a stopped run
        lua_sethook(L, &WatchdogHook, LUA_MASKCOUNT, kHookInstructions);
    if (PassedLimit(L, run))
        StopRun(L);
}

// A "__gc" that raised: told once, never through the allocation that ran the collection.
int ReportCollectorError(lua_State* L) {
    if (ScriptManager::WasRunStopped(L))
        return 0; // the watchdog said so already
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : lua_typename(L, lua_type(L, -1));
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "A __gc metamethod failed: %s\n", text);
    return 0;
}

// os.exit: the engine's own quit (its exit code), never exit() under the engine's feet. The
// script goes no further: the rest of its run is stopped as the watchdog stops one.
int ScriptExit(lua_State* L) {
    WindowSystem::Get().PostQuitMessage(1);
    gWatch.mbStopping = true;
    gWatch.mbKnown = true;
    gWatch.mRun = lua_runcount(L);
    gWatch.mStoppedRun = gWatch.mRun;
    std::snprintf(gWatch.mMessage, sizeof(gWatch.mMessage), "%s: os.exit: the engine quits",
                  RunningLocation(L).c_str());
    StopRun(L);
    return 0;
}

bool ReadNativeCallsPreference() {
    Handle<PropertySet>* prefs = GetUserGamePrefs();
    PropertySet* set = prefs != nullptr ? prefs->GetObject() : nullptr;
    bool allow = false;
    // Without the parents: those are the game folder's "prefs_*" files.
    if (set != nullptr)
        set->GetKeyValue<bool>(Symbol(ScriptManager::kAllowNativeCallsKey), allow, false);
    return allow;
}

float ReadTimeLimit() {
    if (gTimeLimitOverride > 0.0f)
        return gTimeLimitOverride;
    float seconds = ScriptManager::kDefaultScriptTimeLimit;
    if (PropertySet* prefs = GetLoadedMainPrefs())
        prefs->GetKeyValue<float>(Symbol(ScriptManager::kScriptTimeLimitKey), seconds, true);
    if (!std::isfinite(seconds))
        return ScriptManager::kDefaultScriptTimeLimit;
    return std::clamp(seconds, ScriptManager::kMinScriptTimeLimit, ScriptManager::kMaxScriptTimeLimit);
}

void ClearField(lua_State* L, const char* table, const char* field) {
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, field);
    }
    lua_pop(L, 1);
}

// Game data and save games must not run commands or load native code.
void RemoveNativeCalls(lua_State* L) {
    ClearField(L, "os", "execute");
    ClearField(L, "io", "popen");
    ClearField(L, "package", "loadlib");
    // require's searchers of native libraries (the third and fourth) load code as loadlib does.
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "loaders");
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            lua_rawseti(L, -2, 4);
            lua_pushnil(L);
            lua_rawseti(L, -2, 3);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// Replaces the path a script gave at index with its disk path by the file system's policy;
// false with "<path>: <why>" pushed instead. Callers raise only after it returned: nothing with
// a destructor is alive then.
bool ResolvePath(lua_State* L, int index, FileSysBase::ScriptPathUse use) {
    std::size_t length = 0;
    const char* path = luaL_checklstring(L, index, &length);
    std::string disk;
    String why = "there is no file system";
    FileSysBase* files = FileSysBase::Get();
    if (files != nullptr && files->ResolveScriptPath(String(path, length), use, &disk, &why)) {
        lua_pushlstring(L, disk.data(), disk.size());
        lua_replace(L, index);
        return true;
    }
    lua_pushfstring(L, "%s: %s", path, why.c_str());
    return false;
}

// nil and the message, as io.open and os.remove answer their own failures.
int Refused(lua_State* L) {
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// Calls the wrapped library function (upvalue 1) with the stack as it is; its results.
int CallWrapped(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int GuardedOpen(lua_State* L) {
    const char* mode = luaL_optstring(L, 2, "r");
    const bool reads = mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
    if (!ResolvePath(L, 1, reads ? FileSysBase::eScriptPathRead : FileSysBase::eScriptPathWrite))
        return Refused(L);
    return CallWrapped(L);
}

// io.lines, io.input and io.output take a file name or (for the last two) a file; a refused
// name raises, as their own failures do.
template <FileSysBase::ScriptPathUse kUse> int GuardedNameOrFile(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING && !ResolvePath(L, 1, kUse))
        return lua_error(L);
    return CallWrapped(L);
}

int GuardedRemove(lua_State* L) {
    if (!ResolvePath(L, 1, FileSysBase::eScriptPathWrite))
        return Refused(L);
    lua_settop(L, 1);
    return CallWrapped(L);
}

int GuardedRename(lua_State* L) {
    luaL_checkstring(L, 2);
    if (!ResolvePath(L, 1, FileSysBase::eScriptPathWrite) || !ResolvePath(L, 2, FileSysBase::eScriptPathWrite))
        return Refused(L);
    lua_settop(L, 2);
    return CallWrapped(L);
}

// A new empty file in the user folder; its name as scripts use it (relative, for io.open).
bool MakeTempFile(char (&name)[64]) {
    static unsigned sCounter = 0;
    FileSysBase* files = FileSysBase::Get();
    for (int attempt = 0; files != nullptr && attempt < 100; ++attempt) {
        std::snprintf(name, sizeof(name), "lua_%08x_%u.tmp",
                      static_cast<unsigned>(SteadyClock::now().time_since_epoch().count()), ++sCounter);
        std::string disk;
        String why;
        if (!files->ResolveScriptPath(String(name), FileSysBase::eScriptPathWrite, &disk, &why))
            break;
        if (PlatformDisk::Exists(disk))
            continue;
        const PlatformFile::Handle file = PlatformFile::Open(disk.c_str(), PlatformFile::eModeWrite);
        if (file == PlatformFile::kNoHandle)
            break;
        PlatformFile::Close(file);
        return true;
    }
    return false;
}

int ScriptTempName(lua_State* L) {
    char name[64];
    if (!MakeTempFile(name))
        return luaL_error(L, "unable to generate a unique filename");
    lua_pushstring(L, name);
    return 1;
}

void Wrap(lua_State* L, const char* table, const char* field, lua_CFunction function) {
    lua_getglobal(L, table);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, field);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, -2, field);
    lua_pop(L, 1);
}

void Replace(lua_State* L, const char* table, const char* field, lua_CFunction function) {
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, function);
        lua_setfield(L, -2, field);
    }
    lua_pop(L, 1);
}

} // namespace

void ScriptManager::SetNativeCallsAllowed(bool allowed) {
    gbNativeCallsFlag = allowed;
}

bool ScriptManager::AreNativeCallsAllowed() {
    return gbNativeCallsFlag || ReadNativeCallsPreference();
}

void ScriptManager::SetScriptTimeLimitOverride(float seconds) {
    gTimeLimitOverride = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

float ScriptManager::GetScriptTimeLimit() {
    return gTimeLimit;
}

bool ScriptManager::CheckTimeLimit(lua_State* L) {
    // Outside a run of script code there is nothing to stop.
    if (L == nullptr || lua_runlevel(L) == 0)
        return false;
    const unsigned long run = lua_runcount(L);
    WatchRun(run);
    if (!gWatch.mbStopping && !PassedLimit(L, run))
        return false;
    // The next instruction of the run raises, as the hook raises for every one of a stopped run.
    lua_sethook(L, &WatchdogHook, LUA_MASKCOUNT, 1);
    return true;
}

bool ScriptManager::WasRunStopped(lua_State* L) {
    if (!gWatch.mbStopping || L == nullptr)
        return false;
    const unsigned long run = lua_runcount(L);
    return run == gWatch.mStoppedRun || run == gWatch.mStoppedRun + 1;
}

void ScriptManager::InstallGuards(lua_State* L) {
    gTimeLimit = ReadTimeLimit();
    gWatch = Watch();
    // Threads copy the hook of the thread that makes them.
    lua_sethook(L, &WatchdogHook, LUA_MASKCOUNT, kHookInstructions);
    lua_setgcerrorf(L, &ReportCollectorError);
    // A script's own hook would replace the watchdog's.
    ClearField(L, "debug", "sethook");

    Replace(L, "os", "exit", &ScriptExit);
    Replace(L, "os", "tmpname", &ScriptTempName);
    Wrap(L, "io", "open", &GuardedOpen);
    Wrap(L, "io", "lines", &GuardedNameOrFile<FileSysBase::eScriptPathRead>);
    Wrap(L, "io", "input", &GuardedNameOrFile<FileSysBase::eScriptPathRead>);
    Wrap(L, "io", "output", &GuardedNameOrFile<FileSysBase::eScriptPathWrite>);
    Wrap(L, "os", "remove", &GuardedRemove);
    Wrap(L, "os", "rename", &GuardedRename);
    if (!AreNativeCallsAllowed())
        RemoveNativeCalls(L);
}
