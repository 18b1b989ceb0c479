// Node and child instance bases: the shared prologue (visibility, visitors, the stop marker,
// execution counts), child instances and their visibility, and the downstream search.
#include "dlg/runtime/DlgNodeInstance.h"
#include "DlgRunTestSupport.h"
#include "DlgTestSupport.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeCriteria.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/runtime/DlgChildInstance.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

// Stops the run at one node, as node finders do: marks the instance and asks for a halt.
class FinderVisitor : public DlgContextVisitor {
public:
    explicit FinderVisitor(const DlgObjID& wanted) : mWanted(wanted) {}
    void VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) override {
        ++mNodeVisits;
        if (instance->GetNode() != nullptr && instance->GetNode()->GetID() == mWanted) {
            instance->mbStopRequested = true;
            instance->GetRequests(true)->Insert(DlgContext::eRequestHalt, DlgContext::kHaltPriority);
        }
    }
    void VisitChildInstance(const Ptr<DlgChildInstance>&) override { ++mChildVisits; }

    DlgObjID mWanted;
    int mNodeVisits = 0;
    int mChildVisits = 0;
};

// What the downstream search asked of the evaluation run.
struct EvaluationCall {
    int mMode;
    int mBudget;
    std::set<int> mClassIDs;
    DlgObjID mStart;
    PropertySet* mpInstanceProps;
};

class DlgNodeInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterDlgDataTypes();
        sCurrent = this;
        mNode.mDlgObjID = Id(0x50);
        mNode.mNext.mDlgObjID = Id(0x51);
        auto* dlg = static_cast<Dlg*>(GetMetaClassDescription<Dlg>()->New());
        mhDlg = mCache.AddCachedObject<Dlg>("graph.dlog", dlg);
    }
    void TearDown() override {
        ResetDlgRunServices();
        sCurrent = nullptr;
    }

    Ptr<DlgContext> Root(int mode) { return Ptr<DlgContext>(new DlgContext(mhDlg, mode, &mGenerator, mpProps.get())); }
    Ptr<ProbeNodeInstance> Instance(const Ptr<DlgContext>& parent, DlgNode* node) {
        Ptr<ProbeNodeInstance> instance(new ProbeNodeInstance(parent, Handle<Dlg>(), node));
        instance->Initialize();
        return instance;
    }

    // An evaluation run that answers mFound and leaves mLeft of the budget.
    void InstallEvaluation() { GetDlgRunServices().mpEvaluateToNode = &Evaluate; }
    static bool Evaluate(const Ptr<DlgContext>& context, const DlgNodeCriteria& criteria, const DlgObjID& start) {
        EvaluationCall call{context->GetMode(), context->GetNodeCountRemaining(),
                            std::set<int>(criteria.mClassIDs.begin(), criteria.mClassIDs.end()), start,
                            context->GetInstanceProperties()};
        sCurrent->mCalls.push_back(call);
        EXPECT_EQ(criteria.mTestType.mVal, 1);
        EXPECT_EQ(criteria.mDefaultResult.mVal, 2);
        const std::size_t index = sCurrent->mCalls.size() - 1;
        context->SetNodeCountRemaining(index < sCurrent->mLeft.size() ? sCurrent->mLeft[index] : 0);
        return index < sCurrent->mFound.size() && sCurrent->mFound[index];
    }

    ConsoleRecorder mConsole;
    ObjCacheMgr mCache;
    Handle<Dlg> mhDlg;
    UID::Generator mGenerator;
    std::unique_ptr<PropertySet> mpProps{NewRuntimeProps()};
    DlgNodeText mNode;
    std::vector<EvaluationCall> mCalls;
    std::vector<bool> mFound;
    std::vector<int> mLeft;
    static inline DlgNodeInstanceTest* sCurrent = nullptr;
};

} // namespace

TEST_F(DlgNodeInstanceTest, AFoundNodeStopsInThePrologueOfItsFirstUpdateWithoutDoingItsWork) {
    Ptr<DlgContext> root = Root(DlgContext::eModeEvaluate);
    auto* finder = new FinderVisitor(mNode.GetID());
    root->AddVisitor(Ptr<DlgContextVisitor>(finder));
    Ptr<ProbeNodeInstance> instance = Instance(root, &mNode);

    EXPECT_EQ(instance->Update(), DlgNodeInstance::eStopped);
    EXPECT_EQ(instance->mWorkDone, 0);
    EXPECT_EQ(instance->mStops, 1);
    EXPECT_TRUE(root->IsHaltRequested());
    // Stopped once: the marker does not stop it again, nor is it offered again.
    EXPECT_EQ(instance->Update(), DlgNodeInstance::eStopped);
    EXPECT_EQ(instance->mStops, 1);
    EXPECT_EQ(finder->mNodeVisits, 1);

    // Another node of the same run is offered and runs.
    DlgNodeText other;
    other.mDlgObjID = Id(0x60);
    Ptr<ProbeNodeInstance> passing = Instance(root, &other);
    EXPECT_EQ(passing->Update(), DlgNodeInstance::eDone);
    EXPECT_EQ(passing->mWorkDone, 1);
    EXPECT_EQ(passing->mStops, 0);
    EXPECT_EQ(finder->mNodeVisits, 2);
    EXPECT_EQ(finder->mChildVisits, 0);
}

TEST_F(DlgNodeInstanceTest, ExecutionsCountOnceInModesOneAndThreeAndNeverInModeTwo) {
    struct Case {
        int mMode;
        int mCount;
    };
    const Case cases[] = {
        {DlgContext::eModeRun, 1}, {DlgContext::eModeEvaluate, 0}, {DlgContext::eModeEvaluateCounting, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mMode);
        mpProps->ClearKeys(false);
        Ptr<DlgContext> root = Root(c.mMode);
        Ptr<ProbeNodeInstance> instance = Instance(root, &mNode);
        EXPECT_TRUE(instance->RunPrologue(true));
        EXPECT_TRUE(instance->RunPrologue(true)); // still not started: counted again
        EXPECT_EQ(root->GetExecutionCount(mNode.GetID()), 2 * c.mCount);
        instance->mRunState = DlgNodeInstance::eRunning;
        EXPECT_TRUE(instance->RunPrologue(true));
        EXPECT_EQ(root->GetExecutionCount(mNode.GetID()), 2 * c.mCount);
    }
    // The jump kind counts in every mode.
    mpProps->ClearKeys(false);
    Ptr<DlgContext> root = Root(DlgContext::eModeEvaluate);
    Instance(root, &mNode)->RunPrologue(false, true);
    EXPECT_EQ(root->GetExecutionCount(mNode.GetID()), 1);
}

TEST_F(DlgNodeInstanceTest, AHiddenNodeIsNotOfferedToVisitorsAndTheShortFormNeverTestsVisibility) {
    ScriptRecorder scripts;
    scripts.mResults = {"false"};
    mNode.mVisCond.mScriptVisCond = String("Shown()");
    Ptr<DlgContext> root = Root(DlgContext::eModeRun);
    auto* finder = new FinderVisitor(mNode.GetID());
    root->AddVisitor(Ptr<DlgContextVisitor>(finder));

    Ptr<ProbeNodeInstance> hidden = Instance(root, &mNode);
    EXPECT_EQ(hidden->Update(), DlgNodeInstance::eDone);
    EXPECT_EQ(finder->mNodeVisits, 0);
    EXPECT_EQ(scripts.mTexts.size(), 1u);

    Ptr<ProbeNodeInstance> shortForm = Instance(root, &mNode);
    EXPECT_TRUE(shortForm->RunPrologue(false));
    EXPECT_EQ(finder->mNodeVisits, 1);
    EXPECT_EQ(scripts.mTexts.size(), 1u);
    // The short form has no stop check.
    EXPECT_TRUE(shortForm->mbStopRequested);
    EXPECT_EQ(shortForm->mStops, 0);
}

TEST_F(DlgNodeInstanceTest, ChildInstancesTakeTheChildsVisibilityAndDieOffKey) {
    DlgNodeChoices choices;
    choices.mDlgObjID = Id(0x70);
    DlgChoice* choice = NewChild<DlgChoice>(0x71, "first");
    choice->mVisCond.mbDiesOff = true;
    choices.mChoices.AddChild(choice);
    Ptr<DlgContext> root = Root(DlgContext::eModeRun);

    Ptr<DlgChildInstance> instance(new DlgChildInstance(root, Handle<Dlg>(), &choices, Id(0x71)));
    instance->Initialize();
    EXPECT_EQ(instance->GetChild(), choice);
    EXPECT_EQ(instance->GetVisibilityConditions(), &choice->mVisCond);
    EXPECT_TRUE(instance->EvaluateVisibility(choice, instance));
    instance->MarkUsed(choice, instance);
    Symbol key = Id(0x71).mID;
    key.Concat("vis died off");
    EXPECT_TRUE(mpProps->ExistKey(key, false));
    Ptr<DlgChildInstance> again(new DlgChildInstance(root, Handle<Dlg>(), &choices, Id(0x71)));
    EXPECT_FALSE(again->EvaluateVisibility(choice, again));

    // A child the node does not have is visible and has no record.
    Ptr<DlgChildInstance> missing(new DlgChildInstance(root, Handle<Dlg>(), &choices, Id(0x99)));
    missing->Initialize();
    EXPECT_EQ(missing->GetChild(), nullptr);
    EXPECT_EQ(missing->GetVisibilityConditions(), nullptr);
    EXPECT_TRUE(missing->EvaluateVisibility(nullptr, missing));
    EXPECT_FALSE(missing->EvaluateDownstream());
}

TEST_F(DlgNodeInstanceTest, DownstreamSearchesFromTheNextNodeForTheFlaggedTypesWithinTheBudget) {
    InstallEvaluation();
    Ptr<DlgContext> root = Root(DlgContext::eModeRun);
    Ptr<ProbeNodeInstance> instance = Instance(root, &mNode);
    DlgDownstreamVisibilityConditions& downstream = mNode.mVisCond.mDownstreamVisCond;

    // No flags: visible without a search.
    EXPECT_TRUE(instance->EvaluateDownstream());
    EXPECT_TRUE(mCalls.empty());

    // Text nodes (type 12) within 3; bits above the sixteen types are ignored.
    downstream.mNodeTypeFlags.mFlags = (1u << 11) | (1u << 20);
    downstream.mMaxNumNodeEvals = 3;
    mFound = {true, false};
    EXPECT_TRUE(instance->EvaluateDownstream());
    EXPECT_FALSE(instance->EvaluateDownstream());
    ASSERT_EQ(mCalls.size(), 2u);
    EXPECT_EQ(mCalls[0].mMode, DlgContext::eModeEvaluate);
    EXPECT_EQ(mCalls[0].mBudget, 3);
    EXPECT_EQ(mCalls[0].mClassIDs, std::set<int>{12});
    EXPECT_EQ(mCalls[0].mStart, Id(0x51));
    EXPECT_EQ(mCalls[0].mpInstanceProps, mpProps.get());
    // Through the visibility test, the search decides.
    mFound = {true, false, false};
    EXPECT_FALSE(instance->EvaluateVisibility(&mNode, instance));

    // Choices and exchanges, unlimited.
    mCalls.clear();
    downstream.mNodeTypeFlags.mFlags = (1u << 0) | (1u << 3);
    downstream.mMaxNumNodeEvals = -999;
    instance->EvaluateDownstream();
    ASSERT_EQ(mCalls.size(), 1u);
    EXPECT_EQ(mCalls[0].mClassIDs, (std::set<int>{1, 4}));
    EXPECT_EQ(mCalls[0].mBudget, -999);
}

TEST_F(DlgNodeInstanceTest, ABudgetSpentOnTheOrganizedChildLeavesNothingForTheSearchAfterTheNode) {
    InstallEvaluation();
    DlgNodeChoices choices;
    choices.mDlgObjID = Id(0x80);
    choices.mNext.mDlgObjID = Id(0x81);
    choices.mChoices.AddChild(NewChild<DlgChoice>(0x82, "element"));
    choices.mVisCond.mDownstreamVisCond.mNodeTypeFlags.mFlags = 1u << 11;
    choices.mVisCond.mDownstreamVisCond.mMaxNumNodeEvals = 4;
    Ptr<ProbeNodeInstance> instance = Instance(Root(DlgContext::eModeRun), &choices);
    instance->mOrganizedChild = Id(0x82);

    mFound = {false, false};
    mLeft = {0, 0};
    EXPECT_FALSE(instance->EvaluateDownstream());
    ASSERT_EQ(mCalls.size(), 2u);
    EXPECT_EQ(mCalls[0].mStart, Id(0x82 + 100)); // the child's chain
    EXPECT_EQ(mCalls[0].mBudget, 4);
    EXPECT_EQ(mCalls[1].mStart, Id(0x81)); // then after the node
    EXPECT_EQ(mCalls[1].mBudget, 0);

    // Found in the child's chain: no second search.
    mCalls.clear();
    mFound = {true};
    EXPECT_TRUE(instance->EvaluateDownstream());
    EXPECT_EQ(mCalls.size(), 1u);
}

TEST_F(DlgNodeInstanceTest, DownstreamFindsNothingWithoutADialogOrAnEvaluationRun) {
    mNode.mVisCond.mDownstreamVisCond.mNodeTypeFlags.mFlags = 1u << 11;
    // No evaluation run installed.
    Ptr<ProbeNodeInstance> instance = Instance(Root(DlgContext::eModeRun), &mNode);
    EXPECT_FALSE(instance->EvaluateDownstream());

    InstallEvaluation();
    mFound = {true};
    // A dialog that is neither loaded nor known.
    Ptr<DlgContext> nowhere(
        new DlgContext(Handle<Dlg>(String("missing.dlog")), DlgContext::eModeRun, &mGenerator, mpProps.get()));
    EXPECT_FALSE(Instance(nowhere, &mNode)->EvaluateDownstream());
    // No node.
    int budget = 5;
    EXPECT_FALSE(DlgDownstreamVisible(mNode.mVisCond.mDownstreamVisCond, instance.Get(), nullptr, nullptr, budget));
    EXPECT_FALSE(DlgDownstreamVisible(mNode.mVisCond.mDownstreamVisCond, nullptr, &mNode, nullptr, budget));
    EXPECT_TRUE(mCalls.empty());
    // A node that is gone.
    auto gone = std::make_unique<DlgNodeText>();
    Ptr<ProbeNodeInstance> orphan = Instance(Root(DlgContext::eModeRun), gone.get());
    gone.reset();
    EXPECT_FALSE(orphan->EvaluateDownstream());
    EXPECT_EQ(orphan->Update(), DlgNodeInstance::eDone);
}

TEST_F(DlgNodeInstanceTest, AUsedNodeThatDiesOffIsHiddenFromTheVisitorsOfLaterInstances) {
    mNode.mVisCond.mbDiesOff = true;
    Ptr<DlgContext> root = Root(DlgContext::eModeRun);
    auto* finder = new FinderVisitor(Id(0x999));
    root->AddVisitor(Ptr<DlgContextVisitor>(finder));

    Ptr<ProbeNodeInstance> first = Instance(root, &mNode);
    Symbol key = mNode.GetID().mID;
    key.Concat("vis died off");
    EXPECT_EQ(mNode.GetStatePropKey(DlgVisibilityConditionsOwnerInstance::kDiedOffKeyID), key);
    EXPECT_EQ(first->Update(), DlgNodeInstance::eDone);
    EXPECT_EQ(finder->mNodeVisits, 1);
    first->MarkUsed(&mNode, first);

    Ptr<ProbeNodeInstance> second = Instance(root, &mNode);
    EXPECT_EQ(second->Update(), DlgNodeInstance::eDone);
    EXPECT_EQ(finder->mNodeVisits, 1);
    EXPECT_TRUE(second->HasDiedOff());
}

TEST_F(DlgNodeInstanceTest, WeakPointersToANodeInstanceReadNullOnceItIsGone) {
    Ptr<ProbeNodeInstance> instance = Instance(Root(DlgContext::eModeRun), &mNode);
    WeakPtr<DlgNodeInstance> weak(instance.Get());
    EXPECT_EQ(weak.Get(), instance.Get());
    instance = nullptr;
    EXPECT_EQ(weak.Get(), nullptr);
}
