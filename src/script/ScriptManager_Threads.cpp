// Script threads: starting, resuming, sleeping and waking coroutines, the per-frame thread pass
// and sweep, and the pacing of extra garbage collection while Lua's memory is low.
#include "core/Console.h"
#include "core/CycleTimer.h"
#include "core/GameEngineCore.h"
#include "core/memory/TlsfHeap.h"
#include "platform/Clock.h"
#include "playback/PlaybackController.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"
#include "script/ScriptThreadWait.h"

#include <cstdint>

// The call depths of a coroutine, which tell whether it may yield here; no API function tells.
#include <lstate.h>

namespace {

LinkedList<ScriptObject, 0> gThreads;
lua_State* gpCurrentThreadState = nullptr;
// Holds one count while set.
ScriptObject* gpCurrentThread = nullptr;
std::uint64_t gLastPacingStamp = 0;

// Makes a thread the current one for a start or resume; the previous one comes back after.
class CurrentThreadScope {
public:
    CurrentThreadScope() : mpState(gpCurrentThreadState), mpThread(gpCurrentThread) {}
    void Enter(lua_State* state, ScriptObject* thread) {
        PtrModifyRefCount(thread, 1);
        gpCurrentThreadState = state;
        gpCurrentThread = thread;
    }
    void Leave() {
        ScriptObject* thread = gpCurrentThread;
        gpCurrentThreadState = mpState;
        gpCurrentThread = mpThread;
        PtrModifyRefCount(thread, -1);
    }

private:
    lua_State* mpState;
    ScriptObject* mpThread;
};

void AddToList(ScriptObject* thread) {
    gThreads.AddTail(thread);
    thread->mFlags |= ScriptObject::kFlagListed;
}

std::uint64_t CycleStamp() {
    return Clock::Get().GetCycleCount();
}

double SecondsFrom(std::uint64_t stamp) {
    // An unsigned 63-bit count, so a counter that went back gives a long span, not a negative one.
    const std::uint64_t cycles = (CycleStamp() - stamp) & 0x7FFFFFFFFFFFFFFFull;
    return static_cast<double>(cycles) * CycleTimer::Global().GetSecondsPerCycle();
}

// Takes every wake of the thread off the controller's completion and kill lists.
void ForgetControllerWaits(ScriptObject* thread, PlaybackController* controller) {
    const ControllerWaitCallback pattern(thread, &ScriptObject::OnControllerEnded);
    while (controller->mCompletionCallbacks.Remove(pattern)) {
    }
    while (controller->mKillCallbacks.Remove(pattern)) {
    }
}

} // namespace

lua_State* ScriptManager::GetCurrentThreadState() {
    return gpCurrentThreadState;
}

bool ScriptManager::CanYield(lua_State* L) {
    // lua_yield raises once a C call lies between it and the resume (nCcalls above baseCcalls).
    return L != nullptr && L == gpCurrentThreadState && gpCurrentThread != nullptr && L->nCcalls <= L->baseCcalls;
}

int ScriptManager::Yield(lua_State* L) {
    return CanYield(L) ? lua_yield(L, 0) : 0;
}

ScriptObject* ScriptManager::GetCurrentThread() {
    return gpCurrentThread;
}

ScriptObject* ScriptManager::GetFirstThread() {
    return gThreads.GetHead();
}

ScriptObject* ScriptManager::GetNextThread(const ScriptObject* thread) {
    return LinkedList<ScriptObject, 0>::Next(thread);
}

int ScriptManager::GetThreadCount() {
    return gThreads.GetCount();
}

void ScriptManager::ForgetThread(ScriptObject* thread) {
    if ((thread->mFlags & ScriptObject::kFlagListed) != 0) {
        gThreads.Remove(thread);
        thread->mFlags &= ~ScriptObject::kFlagListed;
    }
}

Ptr<ScriptObject> ScriptManager::StartThread(lua_State* L, int index) {
    ScriptObject* thread = nullptr;
    EngineEntry([&] {
        const int top = lua_gettop(L);
        const int arguments = top - index;
        // The coroutine, coroutine.resume and copies of the arguments go above them.
        if (!lua_checkstack(L, arguments + 3)) {
            lua_settop(L, index - 1);
            return;
        }
        PushRef(L, eScriptRefCreateCoroutine);
        lua_pushvalue(L, index);
        if (lua_pcall(L, 1, 1, 0) != 0 || !lua_isthread(L, -1)) {
            lua_settop(L, index - 1);
            return;
        }
        lua_State* coroutine = lua_tothread(L, -1);
        // Referenced before the record exists: a memory error raises on L, the caller's state.
        lua_pushvalue(L, -1);
        const int coroutineRef = TakeRef(L);
        thread = new ScriptObject;
        thread->meKind = ScriptObject::ExecutingThread;
        AddToList(thread);
        thread->mCoroutineRef = coroutineRef;
        // Below everything: keeps the coroutine alive until its status is read.
        lua_insert(L, index);
        // From index + 1: coroutine.resume, the coroutine and copies of the arguments, with the
        // function and its arguments taken out.
        PushRef(L, eScriptRefCoroutineResume);
        lua_pushvalue(L, index);
        for (int i = 1; i <= arguments; ++i)
            lua_pushvalue(L, index + 1 + i);
        for (int i = 0; i <= arguments; ++i)
            lua_remove(L, index + 1);

        CurrentThreadScope scope;
        scope.Enter(coroutine, thread);
        thread->mFlags |= ScriptObject::kFlagRunning;
        const int status = lua_pcall(L, 1 + arguments, LUA_MULTRET, 0);
        thread->mFlags &= ~ScriptObject::kFlagRunning;
        // Our count stays until the caller's Ptr takes one.
        PtrModifyRefCount(thread, 1);
        scope.Leave();

        if (status != 0 || lua_status(coroutine) != LUA_YIELD)
            thread->SetKind(ScriptObject::DeadThread);
        lua_remove(L, index);
        // coroutine.resume's success flag; its other values stay.
        if (status == 0)
            lua_remove(L, index);
    });
    Ptr<ScriptObject> result(thread);
    PtrModifyRefCount(thread, -1);
    return result;
}

void ScriptManager::ResumeThread(ScriptObject* thread, int n) {
    lua_State* main = GetState();
    if (thread == nullptr || main == nullptr)
        return;
    if ((thread->mFlags & ScriptObject::kFlagRunning) != 0)
        return; // it is the one resuming us: it goes on after its own yield
    PaceCollection();
    Ptr<ScriptObject> hold(thread);
    EngineEntry([&] {
        const int top = lua_gettop(main);
        if (n < 0 || n > top || !lua_checkstack(main, n + 2))
            return;
        PushRef(main, eScriptRefResumeCoroutine);
        lua_rawgeti(main, LUA_GLOBALSINDEX, thread->mCoroutineRef);
        lua_State* coroutine = lua_tothread(main, -1);
        if (coroutine == nullptr || lua_status(coroutine) != LUA_YIELD) {
            // Nothing to resume: a released coroutine, or one that ended.
            lua_settop(main, top);
            thread->SetKind(ScriptObject::DeadThread);
            return;
        }
        for (int i = top - n + 1; i <= top; ++i)
            lua_pushvalue(main, i);
        CurrentThreadScope scope;
        scope.Enter(coroutine, thread);
        thread->mFlags |= ScriptObject::kFlagRunning;
        const int status = lua_pcall(main, n + 1, LUA_MULTRET, 0);
        thread->mFlags &= ~ScriptObject::kFlagRunning;
        scope.Leave();
        if (status != 0 || lua_status(coroutine) != LUA_YIELD) {
            thread->SetKind(ScriptObject::DeadThread);
            // krResumeCoroutine answers coroutine.resume's false and the message.
            const int first = top + 1;
            const bool failed = status != 0 || (lua_gettop(main) >= first && lua_isboolean(main, first) &&
                                                lua_toboolean(main, first) == 0);
            // A thread the watchdog stopped has had its line.
            if (failed && !WasRunStopped(main)) {
                const int message = status != 0 ? lua_gettop(main) : first + 1;
                std::size_t length = 0;
                const char* text = lua_gettop(main) >= message ? lua_tolstring(main, message, &length) : nullptr;
                ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "Script thread failed: %.*s\n",
                           text != nullptr ? ConsoleTextLength(length) : 1, text != nullptr ? text : "?");
            }
        }
        lua_settop(main, top);
    });
}

void ScriptManager::SleepThread(ScriptObject* thread) {
    if (thread == nullptr)
        return;
    if ((thread->mFlags & ScriptObject::kFlagNoSleep) != 0) {
        LogLocated(gpCurrentThreadState != nullptr ? gpCurrentThreadState : GetState(), ConsoleChannel::kScriptError,
                   "This thread is not allowed to sleep!\n");
    }
    if (thread->meKind != ScriptObject::ExecutingThread && thread->meKind != ScriptObject::SleepingThread)
        return;
    if (thread->meKind == ScriptObject::ExecutingThread || (thread->mFlags & ScriptObject::kFlagTimedSleep) == 0)
        thread->mSleepTimeLeft = 0.0f;
    ++thread->mWakeCount;
    thread->meKind = ScriptObject::SleepingThread;
}

void ScriptManager::SleepThreadFor(ScriptObject* thread, float seconds) {
    if (thread == nullptr)
        return;
    SleepThread(thread);
    if (thread->meKind != ScriptObject::SleepingThread)
        return;
    thread->mFlags |= ScriptObject::kFlagTimedSleep;
    thread->mSleepTimeLeft = seconds;
}

void ScriptManager::WaitForController(ScriptObject* thread, PlaybackController* controller) {
    if (thread == nullptr)
        return;
    SleepThread(thread);
    if (controller == nullptr || thread->meKind != ScriptObject::SleepingThread)
        return;
    auto* callback = new ControllerWaitCallback(thread, &ScriptObject::OnControllerEnded);
    // A kill that skips the completion callbacks (a fade-out of nothing, the leak check) ends
    // the wait too: the thread would sleep for good otherwise.
    auto* killCallback = new ControllerWaitCallback(thread, &ScriptObject::OnControllerEnded);
    if (callback == nullptr || killCallback == nullptr) {
        delete callback;
        delete killCallback;
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError,
                   "ScriptManager::WaitForController: no memory for the wait\n");
        return;
    }
    // A wait on another controller lets go of it first.
    if (thread->mpWaitController != nullptr && thread->mpWaitController != controller) {
        ForgetControllerWaits(thread, thread->mpWaitController);
        PtrModifyRefCount(thread->mpWaitController, -1);
        thread->mpWaitController = nullptr;
    }
    if (thread->mpWaitController == nullptr) {
        PtrModifyRefCount(controller, 1);
        thread->mpWaitController = controller;
    }
    controller->mCompletionCallbacks.Add(callback);
    controller->mKillCallbacks.Add(killCallback);
}

void ScriptManager::WaitForDialog(ScriptObject* thread, int classicInstance, int dlgInstance) {
    if (thread == nullptr || (classicInstance == -1 && dlgInstance == -1))
        return;
    SleepThread(thread);
    const ScriptHooks& hooks = GetScriptHooks();
    const bool dlg = classicInstance == -1;
    const int instance = dlg ? dlgInstance : classicInstance;
    (dlg ? thread->mWaitDlgInstance : thread->mWaitDialogInstance) = instance;
    bool (*add)(int, FunctionBase*) = dlg ? hooks.mpAddDlgInstanceCallback : hooks.mpAddDialogInstanceCallback;
    if (add == nullptr)
        return;
    auto* callback = new DialogWaitCallback(thread, dlg ? &ScriptObject::OnDlgEnded : &ScriptObject::OnDialogEnded);
    if (callback != nullptr && !add(instance, callback))
        delete callback;
}

void ScriptManager::DetachWaits(ScriptObject* thread) {
    if (PlaybackController* controller = thread->mpWaitController) {
        thread->mpWaitController = nullptr;
        ForgetControllerWaits(thread, controller);
        PtrModifyRefCount(controller, -1);
    }
    const ScriptHooks& hooks = GetScriptHooks();
    if (thread->mWaitDialogInstance != -1) {
        const int instance = thread->mWaitDialogInstance;
        thread->mWaitDialogInstance = -1;
        if (hooks.mpRemoveDialogInstanceCallback != nullptr)
            hooks.mpRemoveDialogInstanceCallback(instance, DialogWaitCallback(thread, &ScriptObject::OnDialogEnded));
    }
    if (thread->mWaitDlgInstance != -1) {
        const int instance = thread->mWaitDlgInstance;
        thread->mWaitDlgInstance = -1;
        if (hooks.mpRemoveDlgInstanceCallback != nullptr)
            hooks.mpRemoveDlgInstanceCallback(instance, DialogWaitCallback(thread, &ScriptObject::OnDlgEnded));
    }
}

void ScriptManager::WakeThread(ScriptObject* thread, int n) {
    if (thread == nullptr || thread->meKind != ScriptObject::SleepingThread)
        return;
    if (--thread->mWakeCount > 0)
        return;
    thread->mWakeCount = 0;
    Ptr<ScriptObject> hold(thread);
    DetachWaits(thread);
    thread->meKind = ScriptObject::ExecutingThread;
    ResumeThread(thread, n);
}

void ScriptManager::WakeAllThreads() {
    Ptr<ScriptObject> thread(gThreads.GetHead());
    while (thread) {
        Ptr<ScriptObject> next(GetNextThread(thread.Get()));
        WakeThread(thread.Get(), 0);
        thread = (thread->mFlags & ScriptObject::kFlagListed) != 0 ? GetNextThread(thread.Get()) : next.Get();
    }
}

void ScriptManager::SleepAllThreads() {
    for (ScriptObject* thread = gThreads.GetHead(); thread != nullptr; thread = GetNextThread(thread))
        SleepThread(thread);
}

void ScriptManager::KillThread(ScriptObject* thread) {
    if (thread == nullptr)
        return;
    ReleaseRef(thread->mCoroutineRef);
    thread->mCoroutineRef = -1;
    DetachWaits(thread);
    ForgetThread(thread);
    // The thread is given up: deleted now, or by its last Ptr.
    thread->mFlags |= ScriptObject::kFlagOrphan;
    if (thread->mRefCount <= 0)
        delete thread;
}

void ScriptManager::KillAllScriptObjects() {
    while (ScriptObject* thread = gThreads.GetHead()) {
        thread->SetKind(ScriptObject::DeadThread);
        KillThread(thread);
    }
    PlaybackController::DeleteUnreferenced();
}

void ScriptManager::SweepDeadThreads() {
    ScriptObject* thread = gThreads.GetHead();
    while (thread != nullptr) {
        ScriptObject* next = GetNextThread(thread);
        if (thread->meKind == ScriptObject::DeadThread) {
            if (thread->mRefCount != 0)
                ConsoleLog(ConsoleLevel::kMessage, nullptr, "Dead thread still referenced! Refs: %d id: %s\n",
                           thread->mRefCount, thread->GetName());
            else
                KillThread(thread);
        }
        thread = next;
    }
    if (GetState() != nullptr)
        PaceCollection();
}

void ScriptManager::ResetPacingStamp() {
    gLastPacingStamp = CycleStamp();
}

void ScriptManager::PaceCollection() {
    lua_State* L = GetState();
    if (L != nullptr && TakeLuaMemoryLimitRefusal()) {
        // What the refused run dropped is freed before the next one needs room: nothing else
        // would start a collection while every allocation is refused.
        EngineEntry([&] { lua_gc(L, LUA_GCCOLLECT, 0); });
    }
    if (L == nullptr || !IsLuaMemoryLow() || SecondsFrom(gLastPacingStamp) <= kPacingInterval)
        return;
    ConsoleLog(ConsoleLevel::kNotice, nullptr, "Lua memory is low, running partial collection...\n");
    ConsoleLog(ConsoleLevel::kNotice, nullptr, "  sLuaInMainHeap() %lld\n",
               static_cast<long long>(GetLuaBytesInMainHeap()));
    ConsoleLog(ConsoleLevel::kNotice, nullptr, "  sLuaHeap.GetPercentUsed()    %f\n",
               static_cast<double>(GetLuaPoolUsage()));
    ConsoleLog(ConsoleLevel::kNotice, nullptr, "  LuaGetRemainingPoolObjects() %d\n", 0);
    const std::uint64_t start = CycleStamp();
    EngineEntry([&] {
        while (SecondsFrom(start) < kPacingSlice) {
            if (lua_gc(L, LUA_GCSTEP, 1) == 1 || !IsLuaMemoryLow())
                break;
        }
    });
    gLastPacingStamp = CycleStamp();
}

void ScriptManager::CollectGarbage() {
    lua_State* L = GetState();
    if (L == nullptr)
        return;
    ConsoleLog(ConsoleLevel::kDetail, nullptr, "Forcing full Lua garbage collection...\n");
    EngineEntry([&] { lua_gc(L, LUA_GCCOLLECT, 0); });
    gLastPacingStamp = CycleStamp();
}

void ScriptManager::Update() {
    Update(GameEngineCore::GetFrameTime());
}

void ScriptManager::Update(float step) {
    PaceCollection();
    RunPendingScript();
    // Game time stopped by the time scale: no thread is resumed or counted down, also when the
    // caller passes a step of its own.
    const float timeScale = GameEngineCore::GetTimeScale();
    Ptr<ScriptObject> thread(timeScale > 0.0f ? gThreads.GetHead() : nullptr);
    while (thread) {
        ScriptObject* current = thread.Get();
        if (current->meKind == ScriptObject::SleepingThread && (current->mFlags & ScriptObject::kFlagTimedSleep) != 0) {
            current->mSleepTimeLeft -= step;
            if (current->mSleepTimeLeft <= 0.0f) {
                current->mSleepTimeLeft = 0.0f;
                current->mFlags &= ~ScriptObject::kFlagTimedSleep;
                WakeThread(current, 0);
            }
        } else if (current->meKind == ScriptObject::ExecutingThread) {
            ResumeThread(current, 0);
        }
        // Threads started during the pass are visited too; one taken off the list ends its walk.
        thread = (current->mFlags & ScriptObject::kFlagListed) != 0 ? GetNextThread(current) : nullptr;
    }
    SweepDeadThreads();
}
