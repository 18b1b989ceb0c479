// What keeps a script inside its bounds: the watchdog on its running time, "__gc" failures
// reported instead of escaping, os.exit as a quit request, the path policy on Lua's io and os
// libraries, and no native calls unless the user or the command line allows them.
#include "core/Console.h"
#include "core/Symbol.h"
#include "platform/Clock.h"
#include "platform/PlatformFile.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsError.h"
#include "propertyset/MainPrefs.h"
#include "resources/FileSysBase.h"
#include "script/ScriptManager.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Counted instructions (jumps, tests, loops, calls, returns) between two looks at the clock: a
// look costs far less than this many.
constexpr int kHookInstructions = 10000;

bool gbNativeCallsFlag = false;
float gTimeLimitOverride = 0.0f;
// The command line's, set before the first state and read by every state's guards.
float gMemoryLimitOverride = 0.0f;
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

// The clock alone: whether the watched run is past the limit (PassedLimit says so and stops it).
bool IsPastLimit() {
    const std::chrono::duration<double> wall = SteadyClock::now() - gWatch.mStartWall;
    if (wall.count() <= static_cast<double>(gTimeLimit))
        return false;
    return static_cast<double>(Clock::GetThreadCpuNanoseconds() - gWatch.mStartCpu) * 1e-9 >
           static_cast<double>(gTimeLimit);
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

// Called by Lua's allocator every kChargeBytes bytes, in the middle of the allocation: it reads
// the clock only, and a run past the limit gets the hook on every instruction, where the
// watchdog writes its line and stops it at a safe point.
void ChargeAllocation(lua_State* L) {
    if (lua_runlevel(L) == 0)
        return;
    WatchRun(lua_runcount(L));
    if (gWatch.mbStopping || IsPastLimit())
        lua_sethook(L, &WatchdogHook, LUA_MASKCOUNT, 1);
}

// A "__gc" that raised: told once, never through the allocation that ran the collection.
int ReportCollectorError(lua_State* L) {
    if (ScriptManager::WasRunStopped(L))
        return 0; // the watchdog said so already
    // Only a string is read as text: converting a number would allocate, and this must not raise.
    std::size_t length = 0;
    const char* text = lua_typename(L, lua_type(L, -1));
    if (lua_type(L, -1) == LUA_TSTRING)
        text = lua_tolstring(L, -1, &length);
    else
        length = std::strlen(text);
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "A __gc metamethod failed: %.*s\n",
               ScriptManager::ConsoleTextLength(length), text);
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

float ReadTimeLimit() {
    if (gTimeLimitOverride > 0.0f)
        return gTimeLimitOverride;
    const UserFileGrants& grants = GetUserFileGrants();
    if (!grants.mbHasTimeLimit || !std::isfinite(grants.mTimeLimit))
        return ScriptManager::kDefaultScriptTimeLimit;
    return std::clamp(grants.mTimeLimit, ScriptManager::kMinScriptTimeLimit, ScriptManager::kMaxScriptTimeLimit);
}

std::size_t ReadMemoryLimit() {
    float megabytes = ScriptManager::kDefaultLuaMemoryLimit;
    const UserFileGrants& grants = GetUserFileGrants();
    if (gMemoryLimitOverride > 0.0f)
        megabytes = gMemoryLimitOverride;
    else if (grants.mbHasMemoryLimit && std::isfinite(grants.mMemoryLimit))
        megabytes = grants.mMemoryLimit;
    megabytes = std::clamp(megabytes, ScriptManager::kMinLuaMemoryLimit, ScriptManager::kMaxLuaMemoryLimit);
    return static_cast<std::size_t>(static_cast<double>(megabytes) * 1024.0 * 1024.0);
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
// name raises, as their own failures do. A number is a name to them too.
template <FileSysBase::ScriptPathUse kUse> int GuardedNameOrFile(lua_State* L) {
    const int type = lua_type(L, 1);
    if ((type == LUA_TSTRING || type == LUA_TNUMBER) && !ResolvePath(L, 1, kUse))
        return lua_error(L);
    return CallWrapped(L);
}

// What os.remove and os.rename answer: true, or nil, "<name>: <the system's reason>" and its code.
int FileResult(lua_State* L, bool done, int error, int nameIndex) {
    if (done) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", lua_tostring(L, nameIndex), std::strerror(error));
    lua_pushinteger(L, error);
    return 3;
}

// os.remove and os.rename act on the resolved paths from the user folder's own descriptor
// (FileSysBase::RemoveScriptFile), never by a path a link could redirect after the check.
int GuardedRemove(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_settop(L, 1);
    lua_pushvalue(L, 1); // the script's name, for the message
    if (!ResolvePath(L, 1, FileSysBase::eScriptPathWrite))
        return Refused(L);
    FileSysBase* files = FileSysBase::Get();
    const bool done = files != nullptr && files->RemoveScriptFile(lua_tostring(L, 1));
    return FileResult(L, done, errno, 2);
}

int GuardedRename(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushvalue(L, 1);
    if (!ResolvePath(L, 1, FileSysBase::eScriptPathWrite) || !ResolvePath(L, 2, FileSysBase::eScriptPathWrite))
        return Refused(L);
    FileSysBase* files = FileSysBase::Get();
    const bool done = files != nullptr && files->RenameScriptFile(lua_tostring(L, 1), lua_tostring(L, 2));
    return FileResult(L, done, errno, 3);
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
        const int file = files->OpenScriptFile(disk, FileSysBase::eScriptPathWrite, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (file < 0 && errno == EEXIST)
            continue;
        if (file < 0)
            break;
        close(file);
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

// The disk path of a new empty file in the user folder; false when none can be made.
bool MakeUserTempFile(char (&path)[PATH_MAX]) {
    char name[64];
    std::string disk;
    String why;
    FileSysBase* files = FileSysBase::Get();
    if (!MakeTempFile(name) || files == nullptr ||
        !files->ResolveScriptPath(String(name), FileSysBase::eScriptPathWrite, &disk, &why) ||
        disk.size() >= sizeof(path))
        return false;
    std::memcpy(path, disk.c_str(), disk.size() + 1);
    return true;
}

// io.tmpfile: a file of the user folder, opened by io.open (upvalue 1) and unlinked at once, so
// it takes no room once closed and no name of it is left behind.
int ScriptTempFile(lua_State* L) {
    char path[PATH_MAX];
    if (!MakeUserTempFile(path)) {
        lua_pushnil(L);
        lua_pushliteral(L, "no temporary file can be made in the user folder");
        return 2;
    }
    lua_settop(L, 0);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushstring(L, path);
    lua_pushliteral(L, "w+b");
    lua_call(L, 2, 2);
    if (FileSysBase* files = FileSysBase::Get())
        files->RemoveScriptFile(path);
    if (lua_isnil(L, 1))
        return 2; // nil and the message
    lua_settop(L, 1);
    return 1;
}

// One line on "FileSystem" for a file io.open refuses for what it is.
void ReportNotOpened(const char* path, uint32_t code) {
    const char* reason =
        code == WindowsError::kErrorHardLinked       ? "it has other names (hard links) that a write would change too"
        : code == WindowsError::kErrorNotRegularFile ? "it is not a regular file but a pipe, socket or device"
                                                     : nullptr;
    if (reason != nullptr)
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "io.open: \"%s\" is not opened: %s\n", path,
                   reason);
}

// Lua's io opens its files here (luaL_setfopenhook), by the disk paths the guards resolved; see
// ScriptManager::OpenLuaFile.
FILE* OpenLuaFileAt(const char* path, const char* mode) {
    FileSysBase* files = FileSysBase::Get();
    int flags = 0;
    switch (mode[0]) {
    case 'r':
        flags = O_RDONLY;
        break;
    case 'w':
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_WRONLY | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    if (std::strchr(mode, '+') != nullptr)
        flags = (flags & ~O_ACCMODE) | O_RDWR;
    if (files == nullptr) {
        errno = EACCES;
        return nullptr;
    }
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    const auto use = writing ? FileSysBase::eScriptPathWrite : FileSysBase::eScriptPathRead;
    // Non-blocking and without truncation until the file is known to be a regular one the
    // script may write: a pipe or device would hold the open (and the engine) for ever, and a
    // file with other names would be emptied or changed wherever those lie.
    const bool truncate = (flags & O_TRUNC) != 0;
    const int file = files->OpenScriptFile(path, use, (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY, 0666);
    if (file < 0) {
        const int error = errno;
        // A pipe opened for writing without a reader answers ENXIO.
        if (error == ENXIO)
            ReportNotOpened(path, WindowsError::kErrorNotRegularFile);
        errno = error;
        return nullptr;
    }
    if (!PlatformFile::PrepareOpened(file, writing, truncate)) {
        const int systemError = errno;
        const uint32_t code = WindowsError::GetLast();
        ReportNotOpened(path, code);
        close(file);
        errno = code == WindowsError::kErrorHardLinked       ? EMLINK
                : code == WindowsError::kErrorNotRegularFile ? ENXIO
                : code == WindowsError::kErrorAccessDenied   ? EISDIR
                                                             : systemError;
        return nullptr;
    }
    FILE* stream = fdopen(file, mode);
    if (stream == nullptr) {
        const int error = errno;
        close(file);
        errno = error;
    }
    return stream;
}

// os.getenv: the environment is the player's, not the game's. Every name reads as unset.
int ScriptGetEnv(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_pushnil(L);
    return 1;
}

// Whether a name from package.path may be looked for as a script; false with the reason.
bool AllowedScriptName(const char* name, std::size_t length, char (&why)[160]) {
    String reason;
    if (FileSysBase::CheckScriptName(String(name, length), false, &reason))
        return true;
    std::snprintf(why, sizeof(why), "%s", reason.c_str());
    return false;
}

// require's searcher of Lua files (in place of package.loaders[2]): package.path's templates
// name script files as the engine's loader reads them, from the game's data. A template the
// path policy refuses is never looked for, so its message cannot tell a file that exists from
// one that does not. Upvalue 1 is the package table. Built of Lua strings only: it raises.
int SearchScriptFile(lua_State* L) {
    const char* module = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    const char* path = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
    if (path == nullptr)
        return luaL_error(L, "'package.path' must be a string");
    const char* name = luaL_gsub(L, module, ".", "/");
    lua_pushliteral(L, ""); // what was tried
    for (const char* at = path;;) {
        while (*at == ';')
            ++at;
        if (*at == '\0')
            break;
        const char* end = std::strchr(at, ';');
        if (end == nullptr)
            end = at + std::strlen(at);
        lua_pushlstring(L, at, static_cast<std::size_t>(end - at));
        luaL_gsub(L, lua_tostring(L, -1), "?", name);
        lua_remove(L, -2);
        at = end;
        std::size_t length = 0;
        const char* file = lua_tolstring(L, -1, &length);
        char why[160] = {};
        const bool allowed = AllowedScriptName(file, length, why);
        if (allowed && ScriptManager::ScriptFileExists(String(file, length))) {
            if (luaL_loadfile(L, file) != 0)
                return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1), file,
                                  lua_tostring(L, -1));
            return 1;
        }
        if (allowed)
            lua_pushfstring(L, "\n\tno file '%s'", file);
        else
            lua_pushfstring(L, "\n\tno file '%s' (%s)", file, why);
        lua_remove(L, -2);
        lua_concat(L, 2);
    }
    return 1;
}

// Script pcalls and xpcalls in progress: the script handles the errors of what runs inside
// them, so error() there writes no line.
int gProtectedDepth = 0;

int ScriptPcall(lua_State* L) {
    luaL_checkany(L, 1);
    ++gProtectedDepth;
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    --gProtectedDepth;
    lua_pushboolean(L, status == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}

int ScriptXpcall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_insert(L, 1); // the handler under the function
    ++gProtectedDepth;
    const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    --gProtectedDepth;
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

// Functions of the debug library that hand out what is not the script's: the registry (with
// the io library's tables and the engine's metatables), the hook, and a prompt on the
// process's standard input. The others are guarded in Lua's own source (cmake/Lua51.cmake).
void TrimDebugLibrary(lua_State* L) {
    for (const char* field : {"sethook", "getregistry", "debug"})
        ClearField(L, "debug", field);
}

// The file handles' metatable holds their methods and "__gc": getmetatable answers false, as
// for the engine's own userdata.
void ProtectFileMetatable(lua_State* L) {
    luaL_getmetatable(L, LUA_FILEHANDLE);
    if (lua_istable(L, -1)) {
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    lua_pop(L, 1);
}

// require finds Lua files through the engine's loader only; the environment's LUA_PATH and the
// system's folders mean nothing to a game.
void ReplaceLuaSearcher(lua_State* L) {
    lua_getglobal(L, LUA_LOADLIBNAME);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "?.lua");
        lua_setfield(L, -2, "path");
        lua_getfield(L, -1, "loaders");
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, -2);
            lua_pushcclosure(L, &SearchScriptFile, 1);
            lua_rawseti(L, -2, 2);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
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
    return gbNativeCallsFlag || GetUserFileGrants().mbAllowNativeCalls;
}

bool ScriptManager::RefuseGrantKey(lua_State* L, const char* function, const Symbol& key) {
    if (!IsScriptGrantKey(key))
        return false;
    const char* name = kScriptGrantKeys[0];
    for (const char* grant : kScriptGrantKeys) {
        if (key == Symbol(grant))
            name = grant;
    }
    LogLocated(L, ConsoleChannel::kScriptError,
               ": %s: \"%s\" widens what scripts may do; only the user's own preference file sets it\n", function,
               name);
    return true;
}

void ScriptManager::SetScriptTimeLimitOverride(float seconds) {
    gTimeLimitOverride = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

void ScriptManager::SetLuaMemoryLimitOverride(float megabytes) {
    gMemoryLimitOverride = std::isfinite(megabytes) && megabytes > 0.0f ? megabytes : 0.0f;
}

float ScriptManager::GetScriptTimeLimit() {
    return gTimeLimit;
}

FILE* ScriptManager::OpenLuaFile(const char* path, const char* mode) {
    return OpenLuaFileAt(path, mode);
}

bool ScriptManager::IsInScriptProtectedCall() {
    return gProtectedDepth > 0;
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
    lua_setcharge(L, &ChargeAllocation, kChargeBytes);
    SetLuaMemoryLimit(ReadMemoryLimit());
    lua_setgcerrorf(L, &ReportCollectorError);
    // A script's own hook would replace the watchdog's.
    TrimDebugLibrary(L);
    ProtectFileMetatable(L);
    gProtectedDepth = 0;
    Replace(L, "_G", "pcall", &ScriptPcall);
    Replace(L, "_G", "xpcall", &ScriptXpcall);

    Replace(L, "os", "exit", &ScriptExit);
    Replace(L, "os", "tmpname", &ScriptTempName);
    Replace(L, "os", "getenv", &ScriptGetEnv);
    ReplaceLuaSearcher(L);
    // Before io.open is wrapped: the temporary file's path is resolved already.
    lua_getglobal(L, LUA_IOLIBNAME);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "open");
        lua_pushcclosure(L, &ScriptTempFile, 1);
        lua_setfield(L, -2, "tmpfile");
    }
    lua_pop(L, 1);
    Wrap(L, "io", "open", &GuardedOpen);
    Wrap(L, "io", "lines", &GuardedNameOrFile<FileSysBase::eScriptPathRead>);
    Wrap(L, "io", "input", &GuardedNameOrFile<FileSysBase::eScriptPathRead>);
    Wrap(L, "io", "output", &GuardedNameOrFile<FileSysBase::eScriptPathWrite>);
    Wrap(L, "os", "remove", &GuardedRemove);
    Wrap(L, "os", "rename", &GuardedRename);
    if (!AreNativeCallsAllowed())
        RemoveNativeCalls(L);
}
