// What the three container kinds share in a run: each is offered to its own visit operation, and
// stopping a node that waits on a chain stops that chain.
#include "DlgContainerSupport.h"
#include "dlg/data/DlgConditionalCase.h"
#include "dlg/data/DlgNodeConditional.h"
#include "dlg/data/DlgNodeParallel.h"
#include "dlg/data/DlgNodeSequence.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgNodeInstanceConditional.h"
#include "dlg/runtime/DlgNodeInstanceParallel.h"
#include "dlg/runtime/DlgNodeInstanceSequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Notes the visit operations called, by kind.
class KindVisitor : public DlgContextVisitor {
public:
    explicit KindVisitor(bool ownOperations) : mbOwn(ownOperations) {}
    void VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) override {
        mSeen.push_back("node " + std::to_string(instance->GetNode()->GetType()));
    }
    void VisitChildInstance(const Ptr<DlgChildInstance>& /*instance*/) override { mSeen.push_back("child"); }
    void VisitSequence(const Ptr<DlgNodeInstanceSequence>& instance) override {
        if (!mbOwn)
            return DlgContextVisitor::VisitSequence(instance);
        mSeen.push_back("sequence");
    }
    void VisitParallel(const Ptr<DlgNodeInstanceParallel>& instance) override {
        if (!mbOwn)
            return DlgContextVisitor::VisitParallel(instance);
        mSeen.push_back("parallel");
    }
    void VisitConditional(const Ptr<DlgNodeInstanceConditional>& instance) override {
        if (!mbOwn)
            return DlgContextVisitor::VisitConditional(instance);
        mSeen.push_back("conditional");
    }
    bool mbOwn;
    std::vector<std::string> mSeen;
};

// Sequence Q(2) -> parallel P(4) -> conditional C(5); each has one child leading to a tick node
// (a 20, b 21, c 22) that holds its chain for mFrames frames.
class DlgContainerNodesTest : public DlgContainerTest {
public:
    void SetUp() override {
        DlgContainerTest::SetUp();
        mpSequence = Add<DlgNodeSequence>('Q', 2, 4);
        mpParallel = Add<DlgNodeParallel>('P', 4, 5);
        mpConditional = Add<DlgNodeConditional>('C', 5);
        mpSequence->mElements.AddChild(NewChild<DlgNodeSequence::Element>(910, 20));
        mpParallel->mPElements.AddChild(NewChild<DlgNodeParallel::PElement>(911, 21));
        mpConditional->mCases.AddChild(NewChild<DlgConditionalCase>(912, 22));
        for (char letter : {'a', 'b', 'c'})
            mTicks.push_back(Add<TickNode>(letter, 20 + (letter - 'a')));
        mpDlg->RebuildTables();
    }

    DlgNodeSequence* mpSequence = nullptr;
    DlgNodeParallel* mpParallel = nullptr;
    DlgNodeConditional* mpConditional = nullptr;
    std::vector<TickNode*> mTicks;
};

TEST_F(DlgContainerNodesTest, EachKindIsOfferedToItsOwnVisitOperation) {
    struct Case {
        const char* name;
        bool own;
        std::vector<std::string> seen;
    } cases[] = {
        // The sequence and the conditional offer the child they run; the parallel none. Chain
        // nodes are notes nodes (type 14).
        {"own operations",
         true,
         {"sequence", "child", "node 14", "parallel", "node 14", "conditional", "child", "node 14"}},
        {"node operation only",
         false,
         {"node 10", "child", "node 14", "node 16", "node 14", "node 2", "child", "node 14"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<DlgContext> root = Root();
        auto* visitor = new KindVisitor(c.own);
        root->AddVisitor(Ptr<DlgContextVisitor>(visitor));
        DlgExecutor executor;
        executor.RunDlg(root, Id(2), false);
        for (int i = 0; i < 5 && executor.GetInstanceCount() > 0; ++i)
            executor.Update();
        EXPECT_EQ(executor.GetInstanceCount(), 0);
        EXPECT_EQ(visitor->mSeen, c.seen);
    }
}

TEST_F(DlgContainerNodesTest, StoppingANodeThatWaitsOnItsChainStopsTheChain) {
    for (TickNode* tick : mTicks)
        tick->mFrames = 5;
    for (DlgNode* node : std::vector<DlgNode*>{mpSequence, mpParallel, mpConditional}) {
        SCOPED_TRACE(node->GetType());
        Ptr<DlgContext> root = Root();
        Ptr<DlgNodeInstance> instance = node->CreateInstance(root, mhDlg);
        EXPECT_EQ(instance->Update(), DlgNodeInstance::eRunning);
        EXPECT_EQ(instance->Update(), DlgNodeInstance::eRunning);
        Ptr<DlgInstance> chain;
        instance->GetSubInstance(chain);
        ASSERT_TRUE(chain);
        EXPECT_EQ(chain->GetState(), DlgInstance::eWaiting);
        EXPECT_EQ(chain->GetID(), root->GetID());
        const int stops = TickNode::Instance::sStops;
        instance->Stop();
        Ptr<DlgInstance> after;
        instance->GetSubInstance(after);
        EXPECT_FALSE(after);
        // The chain's own node was stopped with it.
        EXPECT_EQ(TickNode::Instance::sStops, stops + 1);
    }
}

} // namespace
