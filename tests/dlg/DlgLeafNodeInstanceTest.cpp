// The leaf node instances (start, text, notes, exit, logic, wait) and the script node instance:
// what each does per mode, how often it counts, and how a script node holds its dialog.
#include "DlgGraphSupport.h"
#include "dlg/data/DlgConditionTime.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeLogic.h"
#include "dlg/data/DlgNodeNotes.h"
#include "dlg/data/DlgNodeScript.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/data/DlgNodeWait.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgManager.h"
#include "dlg/runtime/DlgNodeInstanceLeaf.h"
#include "dlg/runtime/DlgNodeInstanceScript.h"
#include "testsupport/ScriptFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

class DlgLeafNodeInstanceTest : public DlgGraphTest {
public:
    // The node's instance in a fresh root of that mode.
    Ptr<DlgNodeInstance> Instance(DlgNode* node, int mode) {
        mpProps->ClearKeys(false);
        mRoot = Root(mode);
        return node->CreateInstance(mRoot, Handle<Dlg>());
    }
    int Count(DlgNode* node) const { return mRoot->GetExecutionCount(node->GetID()); }
    int Requests() const {
        PrioritizedPropsList* list = mRoot->GetRequests(false);
        return list != nullptr ? list->GetCount() : 0;
    }

    Ptr<DlgContext> mRoot;
};

} // namespace

TEST_F(DlgLeafNodeInstanceTest, EachKindAnswersPerModeAndCountsOnceWhereExecutionsCount) {
    auto* start = Add<DlgNodeStart>('S', 1);
    auto* text = Add<DlgNodeText>('T', 2);
    auto* notes = Add<DlgNodeNotes>('N', 3);
    auto* exit = Add<DlgNodeExit>('X', 4);
    auto* logic = Add<DlgNodeLogic>('L', 5);
    auto* wait = Add<DlgNodeWait>('W', 6);
    wait->AddCondition(new DlgConditionTime());
    auto* script = Add<DlgNodeScript>('A', 7);
    script->mScriptText = "work()";
    script->mbBlocking = true;
    struct Case {
        DlgNode* mNode;
        int mMode;
        int mFirst;
        int mSecond;
        int mCount;
    };
    const int run = DlgContext::eModeRun;
    const int evaluate = DlgContext::eModeEvaluate;
    const int counting = DlgContext::eModeEvaluateCounting;
    const int running = DlgNodeInstance::eRunning;
    const int done = DlgNodeInstance::eDone;
    const Case cases[] = {
        // An evaluation halts at an exit, passes the markers without counting them.
        {exit, evaluate, running, running, 0},
        {start, evaluate, done, done, 0},
        {text, evaluate, done, done, 0},
        {notes, evaluate, done, done, 0},
        {logic, evaluate, done, done, 0},
        {wait, evaluate, done, done, 0},
        {script, evaluate, done, done, 0},
        // A counting evaluation counts each kind once and does not wait.
        {exit, counting, done, done, 1},
        {start, counting, done, done, 1},
        {text, counting, done, done, 1},
        {notes, counting, done, done, 1},
        {logic, counting, done, done, 1},
        {wait, counting, done, done, 1},
        {script, counting, done, done, 1},
        // A run: the exit waits for its stop, the wait for its second, the script for its thread
        // (the test's runner starts none, so it is done on the same update).
        {exit, run, running, running, 1},
        {start, run, done, done, 1},
        {text, run, done, done, 1},
        {notes, run, done, done, 1},
        {logic, run, done, done, 1},
        {wait, run, running, running, 1},
        {script, run, done, done, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mNode->GetType()) + " in mode " + std::to_string(c.mMode));
        Ptr<DlgNodeInstance> instance = Instance(c.mNode, c.mMode);
        ASSERT_TRUE(instance);
        EXPECT_EQ(instance->Update(), c.mFirst);
        EXPECT_EQ(instance->Update(), c.mSecond);
        EXPECT_EQ(Count(c.mNode), c.mCount);
        // Only a running exit asks for a stop, once.
        EXPECT_EQ(Requests(), c.mNode == exit && c.mMode == run ? 1 : 0);
    }
    // The script ran in the run only; evaluations run nothing.
    EXPECT_EQ(TakeLog(), (Events{"work()"}));
}

TEST_F(DlgLeafNodeInstanceTest, AnExitsStopRequestHasTheStopPriorityAndNoPayload) {
    auto* exit = Add<DlgNodeExit>('X', 4);
    Ptr<DlgNodeInstance> instance = Instance(exit, DlgContext::eModeRun);
    instance->Update();
    PrioritizedPropsList::Node* request = mRoot->GetRequests(false)->Front();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->mID, DlgContext::eRequestStop);
    EXPECT_EQ(request->mPriority, DlgContext::kStopPriority);
    Set<Symbol> keys;
    request->mProps.GetKeys(keys, false);
    EXPECT_TRUE(keys.empty());
}

TEST_F(DlgLeafNodeInstanceTest, AWaitWithoutConditionsIsDoneAtItsFirstUpdate) {
    auto* wait = Add<DlgNodeWait>('W', 6);
    Ptr<DlgNodeInstance> instance = Instance(wait, DlgContext::eModeRun);
    EXPECT_EQ(instance->GetRunState(), DlgNodeInstance::eNotStarted);
    EXPECT_EQ(instance->Update(), DlgNodeInstance::eDone);
    EXPECT_EQ(Count(wait), 1);
}

TEST_F(DlgLeafNodeInstanceTest, ScriptTextsQueuedForTheEndAreKeptInNodeOrderAndHoldNothing) {
    struct Case {
        const char* mText;
        bool mBlocking;
        bool mRetire;
        int mState;
        Events mStarted;
        Events mQueued;
    };
    const Case cases[] = {
        {"", true, false, DlgNodeInstance::eDone, {}, {}},
        {"later()", true, true, DlgNodeInstance::eDone, {}, {"later()"}},
        {"now()", false, false, DlgNodeInstance::eDone, {"now()"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        mpDlg->Clear(false);
        auto* script = Add<DlgNodeScript>('A', 7);
        script->mScriptText = c.mText;
        script->mbBlocking = c.mBlocking;
        script->mbExecuteOnInstanceRetire = c.mRetire;
        Ptr<DlgNodeInstance> instance = Instance(script, DlgContext::eModeRun);
        EXPECT_EQ(instance->Update(), c.mState);
        EXPECT_EQ(TakeLog(), c.mStarted);
        DCArray<String> queued;
        mRoot->GetPostExitScriptCalls(queued);
        Events texts;
        for (int i = 0; i < queued.GetSize(); ++i)
            texts.emplace_back(queued[i].c_str());
        EXPECT_EQ(texts, c.mQueued);
    }
    // Two nodes of one run queue in the order they ran.
    mpDlg->Clear(false);
    for (const auto& [id, text] : {std::pair{1, "one()"}, std::pair{2, "two()"}}) {
        auto* script = Add<DlgNodeScript>('A', static_cast<std::uint64_t>(id));
        script->mScriptText = text;
        script->mbExecuteOnInstanceRetire = true;
    }
    Ptr<DlgContext> root = Root();
    for (const int id : {1, 2})
        mpDlg->FindNode(Id(static_cast<std::uint64_t>(id)))->CreateInstance(root, Handle<Dlg>())->Update();
    DCArray<String> queued;
    root->GetPostExitScriptCalls(queued);
    ASSERT_EQ(queued.GetSize(), 2);
    EXPECT_STREQ(queued[0].c_str(), "one()");
    EXPECT_STREQ(queued[1].c_str(), "two()");
}

namespace {

// Script nodes running real script threads.
class DlgScriptNodeLuaTest : public ScriptFixture {
public:
    void SetUp() override {
        RegisterDlgDataTypes();
        Init();
        mpDlg = static_cast<Dlg*>(GetMetaClassDescription<Dlg>()->New());
        mhDlg = mpApplication->mpObjCache->AddCachedObject<Dlg>("lua.dlog", mpDlg);
    }
    void TearDown() override { mExecutor.RemoveAll(); }

    DlgNodeScript* AddScript(std::uint64_t id, std::uint64_t next, const char* text) {
        auto* script = new DlgNodeScript();
        script->mDlgObjID = Id(id);
        if (next != 0)
            script->mNext.mDlgObjID = Id(next);
        script->mScriptText = text;
        script->mbBlocking = true;
        mpDlg->AddNode(script);
        return script;
    }
    int Start(std::uint64_t id) {
        Ptr<DlgContext> root(new DlgContext(mhDlg, DlgContext::eModeRun, &mGenerator, mpProps.get()));
        return mExecutor.RunDlg(root, Id(id), false);
    }
    DlgNodeInstanceScript* Current(int id) {
        Ptr<DlgInstance> instance = mExecutor.FindDlgInstance(id);
        return instance ? dynamic_cast<DlgNodeInstanceScript*>(instance->GetCurrentNodeInstance()) : nullptr;
    }

    Dlg* mpDlg = nullptr;
    Handle<Dlg> mhDlg;
    UID::Generator mGenerator;
    std::unique_ptr<PropertySet> mpProps{NewRuntimeProps()};
    DlgExecutor mExecutor;
};

} // namespace

TEST_F(DlgScriptNodeLuaTest, ABlockingNodeHoldsItsDialogUntilItsThreadHasEnded) {
    AddScript(1, 2, "coroutine.yield() ; reached = 1");
    AddScript(2, 0, "after = 1");
    const int id = Start(1);
    mExecutor.Update();
    DlgNodeInstanceScript* node = Current(id);
    ASSERT_NE(node, nullptr);
    Ptr<ScriptObject> thread(node->GetScriptThread());
    ASSERT_TRUE(thread);
    EXPECT_NE(thread->meKind, ScriptObject::DeadThread);
    mExecutor.Update();
    EXPECT_EQ(Current(id), node);
    EXPECT_EQ(Eval("after"), "nil");

    ScriptManager::ResumeThread(thread.Get(), 0);
    EXPECT_EQ(thread->meKind, ScriptObject::DeadThread);
    EXPECT_EQ(Eval("reached"), "1");
    mExecutor.Update();
    // The next node's script ran to its end at once: the dialog is over.
    EXPECT_EQ(Eval("after"), "1");
    EXPECT_EQ(mExecutor.GetInstanceCount(), 0);
}

TEST_F(DlgScriptNodeLuaTest, AStoppedDialogLeavesItsBlockingNodesThreadRunning) {
    AddScript(1, 0, "coroutine.yield() ; reached = 1");
    const int id = Start(1);
    mExecutor.Update();
    Ptr<ScriptObject> thread(Current(id)->GetScriptThread());
    mExecutor.StopDlg(id, true, false);
    EXPECT_EQ(mExecutor.GetInstanceCount(), 0);
    EXPECT_NE(thread->meKind, ScriptObject::DeadThread);
    ScriptManager::ResumeThread(thread.Get(), 0);
    EXPECT_EQ(Eval("reached"), "1");
}

TEST_F(DlgScriptNodeLuaTest, AScriptThatDoesNotCompileIsReportedAndHoldsNothing) {
    AddScript(1, 0, "this is not a script");
    Start(1);
    mExecutor.Update();
    EXPECT_EQ(mExecutor.GetInstanceCount(), 0);
    EXPECT_EQ(LinesOn("ScriptOutput"),
              (std::vector<std::string>{"Command \"this is not a script\" failed to compile."}));
}
