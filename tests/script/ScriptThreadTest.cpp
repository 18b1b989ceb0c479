// Script threads: starting, sleeping and waking, timed sleeps in game time, waits on playback
// controllers and dialog instances, the dead-thread sweep, hostile thread bodies, and the
// pacing of extra garbage collection while Lua's memory is low.
#include "core/CycleTimer.h"
#include "platform/ManualClock.h"
#include "playback/Callbacks.h"
#include "playback/PlaybackController.h"
#include "script/ScriptObject.h"
#include "script/ScriptThreadWait.h"
#include "testsupport/ScriptFixture.h"

#include <map>
#include <string>
#include <vector>

namespace {

PlaybackController* gpWaitedController = nullptr;

// The script functions a thread body uses here, as the thread family will provide them.
int TestSleep(lua_State* L) {
    ScriptManager::SleepThreadFor(ScriptManager::GetCurrentThread(), static_cast<float>(lua_tonumber(L, 1)));
    return ScriptManager::Yield(L);
}
int TestYield(lua_State* L) {
    return ScriptManager::Yield(L);
}
int TestWait(lua_State* L) {
    ScriptManager::WaitForController(ScriptManager::GetCurrentThread(), gpWaitedController);
    return ScriptManager::Yield(L);
}
int TestKillSelf(lua_State*) {
    ScriptManager::GetCurrentThread()->SetKind(ScriptObject::DeadThread);
    ScriptManager::SweepDeadThreads();
    return 0;
}
int TestSleepForbidden(lua_State* L) {
    ScriptManager::GetCurrentThread()->mFlags |= ScriptObject::kFlagNoSleep;
    ScriptManager::SleepThread(ScriptManager::GetCurrentThread());
    return ScriptManager::Yield(L);
}

// Dialog instances as the dialog library keeps them: a callback list per instance id.
std::map<int, Callbacks>* gpDialogLists = nullptr;
bool AddDialogCallback(int instance, FunctionBase* callback) {
    auto found = gpDialogLists->find(instance);
    return found != gpDialogLists->end() && found->second.Add(callback);
}
void RemoveDialogCallback(int instance, const FunctionBase& pattern) {
    auto found = gpDialogLists->find(instance);
    if (found != gpDialogLists->end())
        found->second.Remove(pattern);
}

class ScriptThreadTest : public ScriptFileFixture {
protected:
    ScriptThreadTest() : mSavedScriptHooks(GetScriptHooks()) {
        Init();
        lua_State* L = ScriptManager::GetState();
        lua_register(L, "TSleep", &TestSleep);
        lua_register(L, "TYield", &TestYield);
        lua_register(L, "TWait", &TestWait);
        lua_register(L, "TKillSelf", &TestKillSelf);
        lua_register(L, "TSleepForbidden", &TestSleepForbidden);
        mpConsole->Clear();
    }
    ~ScriptThreadTest() override {
        ScriptManager::Shutdown();
        gpWaitedController = nullptr;
        gpDialogLists = nullptr;
        SetScriptHooks(mSavedScriptHooks);
    }

    // Starts the chunk's function as a thread on the main state; its leftovers are dropped.
    static Ptr<ScriptObject> Start(const std::string& body) {
        lua_State* L = ScriptManager::GetState();
        const int top = lua_gettop(L);
        EXPECT_EQ(luaL_loadstring(L, body.c_str()), 0);
        Ptr<ScriptObject> thread = ScriptManager::StartThread(L, top + 1);
        lua_settop(L, top);
        return thread;
    }

    ScriptHooks mSavedScriptHooks;
};

TEST_F(ScriptThreadTest, StartRunsToTheFirstYieldAndUpdateResumesOncePerFrame) {
    Ptr<ScriptObject> thread = Start("n = 1; TYield(); n = 2; TYield(); n = 3");
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->meKind, ScriptObject::ExecutingThread);
    EXPECT_EQ(ScriptManager::GetThreadCount(), 1);
    EXPECT_EQ(Eval("n"), "1");
    ScriptManager::Update(0.1f);
    EXPECT_EQ(Eval("n"), "2");
    ScriptManager::Update(0.1f);
    EXPECT_EQ(Eval("n"), "3");
    EXPECT_EQ(thread->meKind, ScriptObject::DeadThread);
    EXPECT_EQ(ScriptManager::GetCurrentThread(), nullptr);
    EXPECT_EQ(ScriptManager::GetCurrentThreadState(), nullptr);
    // This test's Ptr kept it through that frame's sweep.
    EXPECT_EQ(mpConsole->Lines(), (std::vector<ConsoleLine>{{0, "", "Dead thread still referenced! Refs: 1 id: "}}));
    thread = nullptr;
    ScriptManager::Update(0.1f);
    EXPECT_EQ(ScriptManager::GetThreadCount(), 0);
}

TEST_F(ScriptThreadTest, TwoSleepsNeedTwoWakes) {
    Ptr<ScriptObject> thread = Start("n = 1; TYield(); n = 2");
    ScriptManager::SleepThread(thread.Get());
    ScriptManager::SleepThread(thread.Get());
    EXPECT_EQ(thread->meKind, ScriptObject::SleepingThread);
    EXPECT_EQ(thread->mWakeCount, 2);
    ScriptManager::Update(1.0f); // a sleeping thread is not resumed
    ScriptManager::WakeThread(thread.Get(), 0);
    EXPECT_EQ(thread->meKind, ScriptObject::SleepingThread);
    EXPECT_EQ(Eval("n"), "1");
    // The last wake resumes it at once.
    ScriptManager::WakeThread(thread.Get(), 0);
    EXPECT_EQ(Eval("n"), "2");
    EXPECT_EQ(thread->meKind, ScriptObject::DeadThread);
    // Waking what is not asleep does nothing.
    ScriptManager::WakeThread(thread.Get(), 0);
    EXPECT_EQ(thread->mWakeCount, 0);
}

TEST_F(ScriptThreadTest, AThreadFailingInItsFirstRunIsDeadAtOnceAndSweptSilently) {
    lua_State* L = ScriptManager::GetState();
    ASSERT_EQ(luaL_loadstring(L, "local t; t.x = 1"), 0);
    Ptr<ScriptObject> thread = ScriptManager::StartThread(L, 1);
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->meKind, ScriptObject::DeadThread);
    // The message is the caller's.
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "[string \"local t; t.x = 1\"]:1: attempt to index local 't' (a nil value)");
    lua_settop(L, 0);
    thread = nullptr;
    ScriptManager::Update(0.0f);
    EXPECT_EQ(ScriptManager::GetThreadCount(), 0);
    EXPECT_TRUE(mpConsole->Lines().empty());
}

// The watchdog ends a thread that stops yielding; the frame's other threads run on.
TEST_F(ScriptThreadTest, AThreadThatRunsPastTheTimeLimitEndsWithOneLineAndTheOthersRunOn) {
    ScriptManager::SetScriptTimeLimitOverride(0.2f);
    Init();
    ScriptManager::SetScriptTimeLimitOverride(0.0f);
    lua_register(ScriptManager::GetState(), "TYield", &TestYield);
    Ptr<ScriptObject> looping = Start("TYield()\nwhile true do end");
    Ptr<ScriptObject> other = Start("TYield() n = 2");
    ASSERT_TRUE(looping);
    ASSERT_TRUE(other);
    mpConsole->Clear();
    ScriptManager::Update(0.1f);
    EXPECT_EQ(looping->meKind, ScriptObject::DeadThread);
    EXPECT_EQ(other->meKind, ScriptObject::DeadThread);
    EXPECT_EQ(Eval("n"), "2");
    EXPECT_EQ(LinesOn("ScriptError"),
              std::vector<std::string>{"[string \"TYield()...\"]:2: the script ran for more than 0.2 seconds without "
                                       "yielding; it is stopped"});
}

TEST_F(ScriptThreadTest, ATimedSleepEndsInTheFrameItsGameTimeRunsOutAndNeverWhilePaused) {
    Ptr<ScriptObject> thread = Start("TSleep(0.5); woke = true");
    EXPECT_EQ(thread->meKind, ScriptObject::SleepingThread);
    EXPECT_EQ(thread->mSleepTimeLeft, 0.5f);
    for (int frame = 0; frame < 100; ++frame)
        ScriptManager::Update(0.0f); // paused: no game time passes
    EXPECT_EQ(Eval("woke"), "nil");
    ScriptManager::Update(0.25f);
    EXPECT_EQ(Eval("woke"), "nil");
    ScriptManager::Update(0.25f);
    EXPECT_EQ(Eval("woke"), "true");
    EXPECT_EQ(thread->mFlags & ScriptObject::kFlagTimedSleep, 0u);
    EXPECT_EQ(thread->mSleepTimeLeft, 0.0f);
}

TEST_F(ScriptThreadTest, AThreadWaitingOnAKilledControllerResumesInsideTheControllerPass) {
    Ptr<PlaybackController> controller(new PlaybackController());
    controller->SetLength(0.5f);
    controller->Play();
    gpWaitedController = controller.Get();
    Ptr<ScriptObject> thread = Start("TWait(); woke = true; TYield()");
    EXPECT_EQ(controller->mCompletionCallbacks.GetCount(), 1);
    EXPECT_EQ(controller->GetRefCount(), 2); // this test's and the thread's
    for (int frame = 0; frame < 10 && Eval("woke") == "nil"; ++frame)
        PlaybackController::UpdateAll(0.25f, 0.25f);
    // Woken by the completion callbacks, before any script update ran.
    EXPECT_EQ(Eval("woke"), "true");
    EXPECT_EQ(thread->meKind, ScriptObject::ExecutingThread);
    EXPECT_EQ(thread->mpWaitController, nullptr);
    EXPECT_EQ(controller->mCompletionCallbacks.GetCount(), 0);
    EXPECT_EQ(controller->GetRefCount(), 1);
}

TEST_F(ScriptThreadTest, MakingAWaitingThreadDeadRemovesItsOneCallbackAndCountOnce) {
    Ptr<PlaybackController> controller(new PlaybackController());
    auto* other = new ControllerWaitCallback(nullptr, &ScriptObject::OnControllerEnded);
    controller->mCompletionCallbacks.Add(other);
    gpWaitedController = controller.Get();
    Ptr<ScriptObject> thread = Start("TWait(); woke = true");
    ASSERT_EQ(controller->mCompletionCallbacks.GetCount(), 2);
    ASSERT_EQ(controller->GetRefCount(), 2);

    thread->SetKind(ScriptObject::DeadThread);
    EXPECT_EQ(controller->mCompletionCallbacks.GetCount(), 1);
    EXPECT_EQ(controller->mCompletionCallbacks.GetHead(), other);
    EXPECT_EQ(controller->GetRefCount(), 1);
    thread->SetKind(ScriptObject::DeadThread);
    EXPECT_EQ(controller->GetRefCount(), 1);

    // The controller ending later reaches no thread.
    controller->CallCompletionCallbacks();
    EXPECT_EQ(Eval("woke"), "nil");
    thread = nullptr;
    ScriptManager::Update(0.0f);
    EXPECT_EQ(ScriptManager::GetThreadCount(), 0);
    // Nothing holds the controller but this test: once let go, the next pass deletes it.
    controller = nullptr;
    PlaybackController::DeleteUnreferenced();
    EXPECT_EQ(PlaybackController::GetFirstController(), nullptr);
}

TEST_F(ScriptThreadTest, AControllerWaitedOnOutlivesItsOwnersUntilTheWaitEnds) {
    gpWaitedController = new PlaybackController();
    Ptr<ScriptObject> thread = Start("TWait(); woke = true");
    // Stopped (not ended) and let go by everyone else: the wait keeps it.
    gpWaitedController->Stop();
    PlaybackController::DeleteUnreferenced();
    ASSERT_EQ(PlaybackController::GetFirstController(), gpWaitedController);
    EXPECT_EQ(gpWaitedController->GetRefCount(), 1);
    // The state's end lets go of the wait, then of the controller.
    ScriptManager::Shutdown();
    EXPECT_EQ(PlaybackController::GetFirstController(), nullptr);
    EXPECT_EQ(thread->mpWaitController, nullptr);
    EXPECT_EQ(thread->mWaitDialogInstance, -1);
}

TEST_F(ScriptThreadTest, AKillThatSkipsTheCompletionEndsTheWaitAndLeavesNoCallback) {
    Ptr<PlaybackController> controller(new PlaybackController());
    controller->Play();
    gpWaitedController = controller.Get();
    Ptr<ScriptObject> thread = Start("TWait(); woke = true; TYield()");
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 1);
    controller->Kill();
    EXPECT_EQ(Eval("woke"), "true");
    EXPECT_EQ(thread->mpWaitController, nullptr);
    EXPECT_EQ(controller->mCompletionCallbacks.GetCount(), 0);
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 0);
    EXPECT_EQ(controller->GetRefCount(), 1);
}

TEST_F(ScriptThreadTest, KillAllLetsGoOfEveryWaitAndThread) {
    Ptr<PlaybackController> controller(new PlaybackController());
    gpWaitedController = controller.Get();
    Ptr<ScriptObject> held = Start("TWait()");
    Start("TSleep(100)");
    Start("while true do TYield() end");
    ASSERT_EQ(ScriptManager::GetThreadCount(), 3);
    ScriptManager::Shutdown();
    EXPECT_EQ(ScriptManager::GetThreadCount(), 0);
    EXPECT_EQ(controller->mCompletionCallbacks.GetCount(), 0);
    EXPECT_EQ(controller->GetRefCount(), 1);
    // The held one lives on until its last Ptr goes.
    EXPECT_EQ(held->meKind, ScriptObject::DeadThread);
    EXPECT_EQ(held->mCoroutineRef, -1);
    held = nullptr;
}

TEST_F(ScriptThreadTest, ADeadThreadStillHeldIsReportedEveryFrameUntilReleased) {
    Ptr<ScriptObject> thread = Start("n = 1");
    EXPECT_EQ(thread->meKind, ScriptObject::DeadThread);
    ScriptManager::Update(0.1f);
    ScriptManager::Update(0.1f);
    const ConsoleLine report{0, "", "Dead thread still referenced! Refs: 1 id: "};
    EXPECT_EQ(mpConsole->Lines(), (std::vector<ConsoleLine>{report, report}));
    thread = nullptr;
    mpConsole->Clear();
    ScriptManager::Update(0.1f);
    EXPECT_TRUE(mpConsole->Lines().empty());
    EXPECT_EQ(ScriptManager::GetThreadCount(), 0);
}

TEST_F(ScriptThreadTest, HostileThreadBodiesEndWithALineAndNoCrash) {
    // Fails after its first yield: the failure is written, the thread swept.
    Start("TYield(); local t; t.x = 1");
    // Kills itself: still held while it runs, so the sweep inside reports it.
    Start("TKillSelf(); TYield(); reached = true");
    // Yields forever.
    Start("while true do TYield() end");
    // Not allowed to sleep: reported, and asleep all the same.
    Ptr<ScriptObject> forbidden = Start("TSleepForbidden(); never = true");

    EXPECT_EQ(mpConsole->Lines(),
              (std::vector<ConsoleLine>{{0, "", "Dead thread still referenced! Refs: 1 id: "},
                                        {0, "ScriptError",
                                         "[string \"TSleepForbidden(); never = true\"]:1This thread is not "
                                         "allowed to sleep!"}}));
    mpConsole->Clear();
    for (int frame = 0; frame < 50; ++frame)
        ScriptManager::Update(0.1f);
    EXPECT_EQ(mpConsole->Lines(),
              (std::vector<ConsoleLine>{
                  {0, "ScriptError",
                   "Script thread failed: [string \"TYield(); local t; t.x = 1\"]:1: attempt to index local 't' "
                   "(a nil value)"}}));
    EXPECT_EQ(Eval("reached"), "nil");
    EXPECT_EQ(Eval("never"), "nil");
    EXPECT_EQ(forbidden->meKind, ScriptObject::SleepingThread);
    // The endless one and the sleeping one remain.
    EXPECT_EQ(ScriptManager::GetThreadCount(), 2);
    // Resuming a thread from inside its own run changes nothing.
    Ptr<ScriptObject> running;
    lua_register(ScriptManager::GetState(), "TResumeSelf", [](lua_State*) {
        ScriptManager::ResumeThread(ScriptManager::GetCurrentThread(), 0);
        return 0;
    });
    running = Start("TResumeSelf(); TYield(); resumedSelf = true");
    EXPECT_EQ(running->meKind, ScriptObject::ExecutingThread);
    ScriptManager::Update(0.1f);
    EXPECT_EQ(Eval("resumedSelf"), "true");
}

TEST_F(ScriptThreadTest, WakeAllAndSleepAllReachEveryThread) {
    Start("TYield(); a = true");
    Start("TYield(); b = true");
    ScriptManager::SleepAllThreads();
    ScriptManager::Update(0.1f);
    EXPECT_EQ(Eval("a"), "nil");
    ScriptManager::WakeAllThreads();
    EXPECT_EQ(Eval("a"), "true");
    EXPECT_EQ(Eval("b"), "true");
}

TEST_F(ScriptThreadTest, DialogWaitsGoThroughTheHooksAndAreRemovedOnWake) {
    std::map<int, Callbacks> lists;
    lists[5];
    lists[9];
    gpDialogLists = &lists;
    ScriptHooks hooks = GetScriptHooks();
    hooks.mpAddDialogInstanceCallback = &AddDialogCallback;
    hooks.mpRemoveDialogInstanceCallback = &RemoveDialogCallback;
    hooks.mpAddDlgInstanceCallback = &AddDialogCallback;
    hooks.mpRemoveDlgInstanceCallback = &RemoveDialogCallback;
    SetScriptHooks(hooks);

    Ptr<ScriptObject> classic = Start("TYield(); classicDone = true");
    Ptr<ScriptObject> dlg = Start("TYield(); dlgDone = true");
    Ptr<ScriptObject> missing = Start("TYield(); missingDone = true");
    ScriptManager::WaitForDialog(classic.Get(), 5, -1);
    ScriptManager::WaitForDialog(dlg.Get(), -1, 9);
    ScriptManager::WaitForDialog(missing.Get(), 7, -1);  // no such instance
    ScriptManager::WaitForDialog(missing.Get(), -1, -1); // nothing to wait for
    EXPECT_EQ(lists[5].GetCount(), 1);
    EXPECT_EQ(lists[9].GetCount(), 1);
    EXPECT_EQ(classic->mWaitDialogInstance, 5);
    EXPECT_EQ(dlg->mWaitDlgInstance, 9);
    EXPECT_EQ(missing->mWaitDialogInstance, 7);
    EXPECT_EQ(missing->mWakeCount, 1);

    const int id = 5;
    lists[5].Call(&id, GetMetaClassDescription<int>());
    EXPECT_EQ(Eval("classicDone"), "true");
    EXPECT_EQ(classic->mWaitDialogInstance, -1);
    EXPECT_EQ(lists[5].GetCount(), 0);
    // A wake whose instance is gone still clears the id and counts.
    ScriptManager::WakeThread(missing.Get(), 0);
    EXPECT_EQ(Eval("missingDone"), "true");
    EXPECT_EQ(missing->mWaitDialogInstance, -1);
    // A dead thread's wait leaves the list.
    dlg->SetKind(ScriptObject::DeadThread);
    EXPECT_EQ(lists[9].GetCount(), 0);
    EXPECT_EQ(dlg->mWaitDlgInstance, -1);
}

TEST_F(ScriptThreadTest, WaitCallbacksAreEqualForTheSameMethodAndThread) {
    ScriptObject a;
    ScriptObject b;
    const ControllerWaitCallback first(&a, &ScriptObject::OnControllerEnded);
    EXPECT_TRUE(first.Equals(ControllerWaitCallback(&a, &ScriptObject::OnControllerEnded)));
    EXPECT_FALSE(first.Equals(ControllerWaitCallback(&b, &ScriptObject::OnControllerEnded)));
    const DialogWaitCallback classic(&a, &ScriptObject::OnDialogEnded);
    EXPECT_FALSE(classic.Equals(DialogWaitCallback(&a, &ScriptObject::OnDlgEnded)));
    EXPECT_FALSE(classic.Equals(first));
    EXPECT_EQ(first.mKind, 8);
    EXPECT_EQ(classic.mKind, 6);
    EXPECT_EQ(a.mRefCount, 2);
    EXPECT_EQ(std::string(first.GetArgumentDescription()->GetTypeName().c_str()), "PlaybackController");
}

class ScriptPacingTest : public ScriptThreadTest {
protected:
    ScriptPacingTest() {
        Clock::Set(&mClock);
        InitCycleTimer();
        mClock.Advance(10);
        CycleTimer::Global().Calibrate();
        ScriptManager::ResetPacingStamp();
    }
    ~ScriptPacingTest() override {
        ScriptManager::Shutdown();
        Clock::Set(nullptr);
        InitCycleTimer();
    }
    int Reports() const {
        int count = 0;
        for (const ConsoleLine& line : mpConsole->Lines())
            count += line.text == "Lua memory is low, running partial collection..." ? 1 : 0;
        return count;
    }
    ManualClock mClock;
};

TEST_F(ScriptPacingTest, WithMemoryLowTheReportAppearsAtMostOncePerInterval) {
    // Live data enough to make memory low: strings too long for the pool, which grows, that pass
    // the engine heap's threshold.
    ASSERT_EQ(Run("keep = {} for i = 1, 700 do keep[i] = string.rep('x', 8000) .. i end"), "");
    ASSERT_TRUE(ScriptManager::IsLuaMemoryLow());
    ScriptManager::Update(0.0f);
    EXPECT_EQ(Reports(), 0); // not a third of a second since the stamp
    mClock.Advance(334);
    ScriptManager::Update(0.0f);
    EXPECT_EQ(Reports(), 1);
    EXPECT_EQ(mpConsole->Lines().size(), 4u);
    EXPECT_EQ(mpConsole->Lines()[0].level, 1);
    mClock.Advance(200);
    ScriptManager::Update(0.0f);
    EXPECT_EQ(Reports(), 1);
    mClock.Advance(200);
    ScriptManager::Update(0.0f);
    EXPECT_EQ(Reports(), 2);
    // Memory that is not low is never paced.
    ASSERT_EQ(Run("keep = nil"), "");
    ScriptManager::CollectGarbage();
    EXPECT_FALSE(ScriptManager::IsLuaMemoryLow());
    mpConsole->Clear();
    mClock.Advance(1000);
    ScriptManager::Update(0.0f);
    EXPECT_EQ(Reports(), 0);
}

TEST_F(ScriptPacingTest, CollectGarbageIsAFullCollectionWrittenAtLevelTwo) {
    ASSERT_EQ(Run("for i = 1, 1000 do local t = {i} end"), "");
    const int before = lua_gc(ScriptManager::GetState(), LUA_GCCOUNT, 0);
    ScriptManager::CollectGarbage();
    EXPECT_LT(lua_gc(ScriptManager::GetState(), LUA_GCCOUNT, 0), before);
    EXPECT_EQ(mpConsole->Lines(), (std::vector<ConsoleLine>{{2, "", "Forcing full Lua garbage collection..."}}));
}

} // namespace
