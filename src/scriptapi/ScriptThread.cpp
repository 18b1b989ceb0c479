// The thread family: script threads started, suspended, woken, killed and asked about, on the
// script runtime's threads.
#include "core/Console.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

namespace {

constexpr const char kNotAllowedToSleep[] = "This thread is not allowed to sleep!\n";

bool IsAlive(const ScriptObject* object) {
    return object != nullptr &&
           (object->meKind == ScriptObject::SleepingThread || object->meKind == ScriptObject::ExecutingThread);
}

// Runs the function (argument 1) with the arguments after it as a new thread until it first
// suspends or ends; answers the thread's table.
int ThreadStart(lua_State* L) {
    if (lua_type(L, 1) != LUA_TFUNCTION) {
        ScriptPlainError("Parameter is not a function!\n");
        lua_settop(L, 0);
        return 0;
    }
    Ptr<ScriptObject> thread = ScriptManager::StartThread(L, 1);
    lua_settop(L, 0);
    if (thread != nullptr)
        thread->PushTable(L);
    else
        lua_pushnil(L);
    return 1;
}

// Suspends the current thread for that many seconds of scaled game time; returns at once
// outside a thread (or where it cannot be suspended).
int Sleep(lua_State* L) {
    const float seconds = ScriptArgs(L).Number(1);
    ScriptObject* thread = ScriptManager::GetCurrentThread();
    lua_settop(L, 0);
    if (thread == nullptr || !ScriptManager::CanYield(L))
        return 0;
    ScriptManager::SleepThreadFor(thread, seconds);
    return ScriptManager::Yield(L);
}

// Suspends the current thread until the next frame's thread pass.
int Yield(lua_State* L) {
    ScriptObject* thread = ScriptManager::GetCurrentThread();
    if (thread == nullptr || !ScriptManager::CanYield(L))
        return lua_gettop(L);
    if ((thread->mFlags & ScriptObject::kFlagNoSleep) != 0)
        ScriptLocatedError(L, kNotAllowedToSleep);
    lua_settop(L, 0);
    return ScriptManager::Yield(L);
}

int ThreadSleep(lua_State* L) {
    Ptr<ScriptObject> thread = ScriptManager::ToScriptObject(L, 1, false);
    lua_settop(L, 0);
    if (thread != nullptr)
        ScriptManager::SleepThread(thread.Get());
    return 0;
}

int ThreadWake(lua_State* L) {
    Ptr<ScriptObject> thread = ScriptManager::ToScriptObject(L, 1, false);
    lua_settop(L, 0);
    if (thread != nullptr)
        ScriptManager::WakeThread(thread.Get(), 0);
    return 0;
}

int ThreadSleepAll(lua_State* L) {
    ScriptManager::SleepAllThreads();
    return lua_gettop(L);
}

int ThreadWakeAll(lua_State* L) {
    ScriptManager::WakeAllThreads();
    return lua_gettop(L);
}

// True when any argument, from the first on, is a thread that is alive.
int ThreadIsRunning(lua_State* L) {
    const ScriptArgs args(L);
    bool running = false;
    if (!args.IsNil(1) || args.Count() == 0) {
        const int last = args.Count() > 0 ? args.Count() : 1;
        for (int i = 1; i <= last && !running; ++i)
            running = IsAlive(ScriptManager::ToScriptObject(L, i, false).Get());
    }
    lua_settop(L, 0);
    lua_pushboolean(L, running ? 1 : 0);
    return 1;
}

int ThreadIsSleeping(lua_State* L) {
    Ptr<ScriptObject> thread = ScriptManager::ToScriptObject(L, 1, false);
    const bool sleeping = thread != nullptr && thread->meKind == ScriptObject::SleepingThread;
    thread = nullptr;
    lua_settop(L, 0);
    lua_pushboolean(L, sleeping ? 1 : 0);
    return 1;
}

int ThreadAllowSleep(lua_State* L) {
    const ScriptArgs args(L);
    Ptr<ScriptObject> thread = ScriptManager::ToScriptObject(L, 1, false);
    const bool allow = args.Bool(2);
    lua_settop(L, 0);
    if (thread == nullptr)
        return 0;
    if (allow)
        thread->mFlags &= ~ScriptObject::kFlagNoSleep;
    else
        thread->mFlags |= ScriptObject::kFlagNoSleep;
    return 0;
}

// Makes the thread dead (it goes on to its next suspension when it kills itself); the sweep
// flag, read only with exactly two arguments, sweeps the dead threads at once.
int ThreadKill(lua_State* L) {
    const ScriptArgs args(L);
    if (args.IsNil(1)) {
        lua_settop(L, 0);
        return 0;
    }
    Ptr<ScriptObject> thread = ScriptManager::ToScriptObject(L, 1, false);
    const bool sweep = args.Count() == 2 && args.Bool(2);
    lua_settop(L, 0);
    if (thread == nullptr)
        return 0;
    if (!thread->IsThread()) {
        ScriptPlainError("Parameter is not a thread!\n");
        return 0;
    }
    thread->SetKind(ScriptObject::DeadThread);
    // Our count would keep the thread from the sweep.
    thread = nullptr;
    if (sweep)
        ScriptManager::SweepDeadThreads();
    return 0;
}

// Every thread on the list, dead ones not yet swept included.
int GetNumExecutingThreads(lua_State* L) {
    lua_pushinteger(L, ScriptManager::GetThreadCount());
    return lua_gettop(L);
}

int GetCurrentThread(lua_State* L) {
    if (ScriptObject* thread = ScriptManager::GetCurrentThread())
        thread->PushTable(L);
    else
        lua_pushnil(L);
    return lua_gettop(L);
}

} // namespace

void RegisterThreadFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"ThreadStart", &ThreadStart},
        {"Sleep", &Sleep},
        {"Yield", &Yield},
        {"ThreadSleep", &ThreadSleep},
        {"ThreadWake", &ThreadWake},
        {"ThreadSleepAll", &ThreadSleepAll},
        {"ThreadWakeAll", &ThreadWakeAll},
        {"ThreadIsRunning", &ThreadIsRunning},
        {"ThreadIsSleeping", &ThreadIsSleeping},
        {"ThreadAllowSleep", &ThreadAllowSleep},
        {"ThreadKill", &ThreadKill},
        {"GetNumExecutingThreads", &GetNumExecutingThreads},
        {"GetCurrentThread", &GetCurrentThread},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eThread, kFunctions);
}
