// The run context: ids and names, what derived and copied contexts share, the node budget,
// post-exit calls, execution counts, requests and their snapshots, and visitors.
#include "DlgRunTestSupport.h"
#include "DlgTestSupport.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/runtime/DlgChildInstance.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kNotRuntimeWarning = "Warning, DlgContext created with instance properties not flagged as "
                                           "runtime props.  Dialog using this context will not affect save games.";

class DlgContextTest : public testing::Test {
protected:
    void SetUp() override { RegisterDlgDataTypes(); }

    Ptr<DlgContext> Root(int mode = DlgContext::eModeRun) {
        return Ptr<DlgContext>(new DlgContext(Handle<Dlg>(), mode, &mGenerator, mpProps.get()));
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const ConsoleLine& line : mConsole.Lines())
            texts.push_back(line.text);
        return texts;
    }

    ConsoleRecorder mConsole;
    ObjCacheMgr mCache; // names handles
    UID::Generator mGenerator;
    std::unique_ptr<PropertySet> mpProps{NewRuntimeProps()};
};

// Notes every context offered to it.
class RecordingVisitor : public DlgContextVisitor {
public:
    void VisitChildInstance(const Ptr<DlgChildInstance>& instance) override { mSeen.push_back(instance.Get()); }
    void VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) override { mSeen.push_back(instance.Get()); }

    std::vector<const void*> mSeen;
};

} // namespace

TEST_F(DlgContextTest, RootTakesTheGeneratorsNextIdAndIsNamedAfterIt) {
    Ptr<DlgContext> first = Root();
    Ptr<DlgContext> second = Root();
    EXPECT_EQ(first->GetID(), 1);
    EXPECT_EQ(second->GetID(), 2);
    EXPECT_EQ(mGenerator.miNextUniqueID, 3);
    EXPECT_EQ(first->GetName(), Symbol("DlgContext1"));
    EXPECT_EQ(second->GetName(), Symbol("DlgContext2"));
    EXPECT_TRUE(Texts().empty());

    // Without a generator the run-id generator serves.
    const int next = DlgContext::GetRunIDGenerator().GetNextUniqueID(false);
    Ptr<DlgContext> shared(new DlgContext(Handle<Dlg>(), DlgContext::eModeRun, nullptr, mpProps.get()));
    EXPECT_EQ(shared->GetID(), next);
    // A default context has no id and no sets.
    Ptr<DlgContext> empty(new DlgContext());
    EXPECT_EQ(empty->GetID(), -1);
    EXPECT_EQ(empty->GetTransientProperties(), nullptr);
    EXPECT_EQ(empty->GetNodeCountRemaining(), DlgContext::kUnlimitedNodeCount);
    EXPECT_EQ(empty->GetExecutionCount(Id(1)), 0);
}

TEST_F(DlgContextTest, InstancePropertiesWithoutTheRuntimeFlagAreWarnedAbout) {
    PropertySet plain;
    Ptr<DlgContext> context(new DlgContext(Handle<Dlg>(), DlgContext::eModeRun, &mGenerator, &plain));
    EXPECT_EQ(Texts(), std::vector<std::string>{kNotRuntimeWarning});
    ASSERT_EQ(mConsole.Lines().size(), 1u);
    EXPECT_EQ(mConsole.Lines()[0].channel, "");
    // The run goes on with them.
    context->IncrementExecutionCount(Id(4));
    EXPECT_EQ(context->GetExecutionCount(Id(4)), 1);
}

TEST_F(DlgContextTest, WithoutInstancePropertiesTheRunTimeSetAllDlgStateServes) {
    ObjCacheMgr& cache = mCache;
    Ptr<DlgContext> first(new DlgContext(Handle<Dlg>(), DlgContext::eModeRun, &mGenerator, nullptr));
    Ptr<DlgContext> second(new DlgContext(Handle<Dlg>(), DlgContext::eModeRun, &mGenerator, nullptr));
    ASSERT_NE(first->GetInstanceProperties(), nullptr);
    EXPECT_EQ(first->GetInstanceProperties(), second->GetInstanceProperties());
    EXPECT_TRUE(first->GetInstanceProperties()->mPropertyFlags.Test(PropertySet::kFlagRuntime));
    EXPECT_TRUE(Texts().empty());
    first->IncrementExecutionCount(Id(8));
    EXPECT_EQ(second->GetExecutionCount(Id(8)), 1);
    first = nullptr;
    second = nullptr;
    cache.ClearPersistentFlags();
    cache.FlushCache();
}

TEST_F(DlgContextTest, DerivedContextsShareTheRunsSetsRequestsAndVisitors) {
    Ptr<DlgContext> root = Root(DlgContext::eModeEvaluateCounting);
    Ptr<DlgContextVisitor> visitor = root->AddVisitor(Ptr<DlgContextVisitor>(new RecordingVisitor()));
    Ptr<DlgContext> a(new DlgContext(root, Handle<Dlg>()));
    Ptr<DlgContext> b(new DlgContext(a, Handle<Dlg>(String("other.dlog"))));

    EXPECT_EQ(b->GetID(), root->GetID());
    EXPECT_EQ(b->GetMode(), DlgContext::eModeEvaluateCounting);
    EXPECT_EQ(a->GetDlg().GetObjectName(), String());
    EXPECT_EQ(b->GetDlg().GetObjectName(), String("other.dlog"));
    EXPECT_EQ(b->GetInstanceProperties(), mpProps.get());
    EXPECT_EQ(b->GetVisitorCount(), 1);

    // "is_paused" set through one is read through the other.
    a->GetTransientProperties()->SetKeyValue<bool>(Symbol(DlgContext::kIsPausedKey), true, true);
    bool paused = false;
    EXPECT_TRUE(b->GetTransientProperties()->GetKeyValue<bool>(Symbol(DlgContext::kIsPausedKey), paused, true));
    EXPECT_TRUE(paused);
    EXPECT_EQ(root->GetTransientProperties(), b->GetTransientProperties());

    b->RequestStop(DlgContext::kStopPriority);
    ASSERT_NE(root->GetRequests(false), nullptr);
    EXPECT_EQ(root->GetRequests(false)->Front()->mID, DlgContext::eRequestStop);
    b->SetNodeCountRemaining(3);
    EXPECT_EQ(root->GetNodeCountRemaining(), 3);
    b->AddPostExitScriptCall(String("Finish()"));

    // The holders outlive the root while derived contexts hold them.
    root = nullptr;
    a = nullptr;
    DCArray<String> calls;
    b->GetPostExitScriptCalls(calls);
    ASSERT_EQ(calls.GetSize(), 1);
    EXPECT_EQ(calls[0], String("Finish()"));
    EXPECT_EQ(b->GetRequests(false)->GetCount(), 1);
}

TEST_F(DlgContextTest, ANodeBudgetOfNAdmitsExactlyNNodeInstances) {
    struct Case {
        int mBudget;
        int mAdmitted; // of 50 tries
    };
    const Case cases[] = {{3, 3}, {1, 1}, {0, 0}, {-999, 50}, {-5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mBudget);
        Ptr<DlgContext> context = Root();
        context->SetNodeCountRemaining(c.mBudget);
        int admitted = 0;
        for (int i = 0; i < 50; ++i) {
            const int left = context->DecrementNodeCountRemaining();
            if (left == DlgContext::kUnlimitedNodeCount || left >= 0)
                ++admitted;
        }
        EXPECT_EQ(admitted, c.mAdmitted);
    }
    // Never set, the budget is unlimited and decrementing stores nothing.
    Ptr<DlgContext> context = Root();
    EXPECT_EQ(context->DecrementNodeCountRemaining(), DlgContext::kUnlimitedNodeCount);
    EXPECT_FALSE(context->GetTransientProperties()->ExistKey(Symbol(DlgContext::kNodeCountRemainingKey), true));
}

TEST_F(DlgContextTest, PostExitCallsAndExecutionCountsAccumulate) {
    Ptr<DlgContext> context = Root();
    DCArray<String> calls;
    calls.AppendElement(String("kept"));
    context->GetPostExitScriptCalls(calls);
    ASSERT_EQ(calls.GetSize(), 1); // nothing stored: the caller's array stays
    context->AddPostExitScriptCall(String("A()"));
    context->AddPostExitScriptCall(String("B()"));
    context->GetPostExitScriptCalls(calls);
    ASSERT_EQ(calls.GetSize(), 2);
    EXPECT_EQ(calls[0], String("A()"));
    EXPECT_EQ(calls[1], String("B()"));

    EXPECT_EQ(context->GetExecutionCount(Id(10)), 0);
    context->IncrementExecutionCount(Id(10));
    context->IncrementExecutionCount(Id(10));
    context->IncrementExecutionCount(Id(11));
    EXPECT_EQ(context->GetExecutionCount(Id(10)), 2);
    EXPECT_EQ(context->GetExecutionCount(Id(11)), 1);
    DlgContext::ExecutionCountMap* map = DlgContext::GetExecutionCountMap(*mpProps);
    ASSERT_NE(map, nullptr);
    DlgContext::RemoveExecutionCount(*map, Id(10));
    EXPECT_EQ(context->GetExecutionCount(Id(10)), 0);
    EXPECT_EQ(context->GetExecutionCount(Id(11)), 1);
    // The counts are instance properties, not per run.
    Ptr<DlgContext> later = Root();
    EXPECT_EQ(later->GetExecutionCount(Id(11)), 1);
}

TEST_F(DlgContextTest, HaltIsRequestedOnlyWhileAHaltHeadsTheList) {
    Ptr<DlgContext> context = Root();
    EXPECT_FALSE(context->IsHaltRequested());
    EXPECT_EQ(context->GetRequests(false), nullptr);
    context->RequestStop(DlgContext::kStopPriority);
    EXPECT_FALSE(context->IsHaltRequested());
    context->GetRequests(true)->Insert(DlgContext::eRequestHalt, DlgContext::kHaltPriority);
    EXPECT_TRUE(context->IsHaltRequested());
    // A stop of a higher priority goes before it.
    context->RequestStop(3000);
    EXPECT_FALSE(context->IsHaltRequested());
}

TEST_F(DlgContextTest, RestoringASnapshotPutsBackTheRequestsWithTheirPayloads) {
    Ptr<DlgContext> context = Root();
    // A jump queued before an evaluation in the same run.
    PrioritizedPropsList::Node* jump = context->GetRequests(true)->Insert(DlgContext::eRequestJump, 500);
    jump->mProps.SetKeyValue<DlgObjID>(Symbol("jump to node id"), Id(42), true);
    DlgContext::RequestSnapshot* snapshot = context->SaveRequests();

    // The evaluation adds a halt and a stop, and spends the jump.
    Ptr<DlgContext> evaluation(new DlgContext(context, Handle<Dlg>()));
    evaluation->GetRequests(true)->Insert(DlgContext::eRequestHalt, DlgContext::kHaltPriority);
    evaluation->RequestStop(DlgContext::kStopPriority);
    evaluation->GetRequests(true)->Clear();
    evaluation->RequestStop(DlgContext::kStopPriority);

    context->RestoreRequests(*snapshot);
    DlgContext::FreeRequestSnapshot(snapshot);
    PrioritizedPropsList* requests = context->GetRequests(false);
    ASSERT_EQ(requests->GetCount(), 1);
    EXPECT_EQ(requests->Front()->mID, DlgContext::eRequestJump);
    EXPECT_EQ(requests->Front()->mPriority, 500);
    DlgObjID target;
    ASSERT_TRUE(requests->Front()->mProps.GetKeyValue<DlgObjID>(Symbol("jump to node id"), target, false));
    EXPECT_EQ(target, Id(42));
}

TEST_F(DlgContextTest, RestoringOverARunThatHadNoListClearsWhatWasAdded) {
    Ptr<DlgContext> context = Root();
    DlgContext::RequestSnapshot* snapshot = context->SaveRequests();
    context->RequestStop(DlgContext::kStopPriority);
    context->RestoreRequests(*snapshot);
    ASSERT_NE(context->GetRequests(false), nullptr);
    EXPECT_EQ(context->GetRequests(false)->GetCount(), 0);
    // And over a run that still has none, nothing is made.
    Ptr<DlgContext> other = Root();
    other->RestoreRequests(*snapshot);
    EXPECT_EQ(other->GetRequests(false), nullptr);
    DlgContext::FreeRequestSnapshot(snapshot);
}

TEST_F(DlgContextTest, ApplyVisitorsOnceOffersAContextOnceAndCopiesKeepThatFlag) {
    Ptr<DlgContext> root = Root();
    auto* recorder = new RecordingVisitor();
    root->AddVisitor(Ptr<DlgContextVisitor>(recorder));
    auto* second = new RecordingVisitor();
    root->AddVisitor(Ptr<DlgContextVisitor>(second));

    Ptr<DlgChildInstance> child(new DlgChildInstance(root, Handle<Dlg>(), nullptr, Id(5)));
    child->ApplyVisitorsOnce();
    child->ApplyVisitorsOnce();
    EXPECT_EQ(recorder->mSeen, std::vector<const void*>{child.Get()});
    EXPECT_EQ(second->mSeen, std::vector<const void*>{child.Get()});

    // A copy of an offered context is not offered again; a context derived from it is.
    Ptr<DlgContext> copy(new DlgContext(*child));
    EXPECT_TRUE(copy->AreVisitorsApplied());
    Ptr<DlgChildInstance> derived(new DlgChildInstance(child, Handle<Dlg>(), nullptr, Id(6)));
    EXPECT_FALSE(derived->AreVisitorsApplied());
    derived->OfferToVisitors();
    derived->ApplyVisitorsOnce();
    EXPECT_EQ(recorder->mSeen, (std::vector<const void*>{child.Get(), derived.Get()}));
    // The base context answers no visitor.
    root->ApplyVisitorsOnce();
    EXPECT_EQ(recorder->mSeen.size(), 2u);
}

TEST_F(DlgContextTest, VisitorsAreOfferedAContextInTheOrderTheyWereMade) {
    // Made in this order, joined the other way round, many times over: the heap's addresses
    // play no part.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        std::vector<const void*> order;
        struct Ordered : RecordingVisitor {
            explicit Ordered(std::vector<const void*>* order) : mpOrder(order) {}
            void VisitChildInstance(const Ptr<DlgChildInstance>&) override { mpOrder->push_back(this); }
            std::vector<const void*>* mpOrder;
        };
        std::vector<Ordered*> made;
        for (int i = 0; i < 4; ++i)
            made.push_back(new Ordered(&order));
        Ptr<DlgContext> root = Root();
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            root->AddVisitor(Ptr<DlgContextVisitor>(*it));
        Ptr<DlgChildInstance> child(new DlgChildInstance(root, Handle<Dlg>(), nullptr, Id(5)));
        child->ApplyVisitorsOnce();
        EXPECT_EQ(order, std::vector<const void*>(made.begin(), made.end()));
    }
}
