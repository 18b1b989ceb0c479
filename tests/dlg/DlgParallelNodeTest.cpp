// The parallel node in a run: every element's chain in an executor of its own, the node done once
// all have ended, stops reaching every chain, evaluation runs, and elements removed mid-visit.
#include "DlgContainerSupport.h"
#include "dlg/data/DlgNodeParallel.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgNodeInstanceParallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using PElement = DlgNodeParallel::PElement;

// Text S(1) -> parallel P(4) -> text T(3); element n (id 950 + n) leads to a tick node named by its
// lower-case letter (id 40 + n) that holds its chain for the frames given.
class DlgParallelNodeTest : public DlgContainerTest {
public:
    void SetUp() override {
        DlgContainerTest::SetUp();
        Add<DlgNodeText>('S', 1, 4);
        mpParallel = Add<DlgNodeParallel>('P', 4, 3);
        Add<DlgNodeText>('T', 3);
    }

    void AddElements(const std::vector<int>& frames) {
        for (std::size_t n = 0; n < frames.size(); ++n) {
            if (n == mTicks.size())
                mTicks.push_back(Add<TickNode>(static_cast<char>('a' + n), 40 + n));
            mTicks[n]->mFrames = frames[n];
            mpParallel->mPElements.AddChild(NewChild<PElement>(950 + n, 40 + n));
        }
        mpDlg->RebuildTables();
    }
    DlgNodeInstanceParallel* Make(int mode = DlgContext::eModeRun) {
        mRoot = Root(mode);
        mInstance = mpParallel->CreateInstance(mRoot, mhDlg);
        return static_cast<DlgNodeInstanceParallel*>(mInstance.Get());
    }
    std::vector<int> Counts(DlgNodeInstanceParallel* node) {
        std::vector<int> counts;
        for (int i = 0; i < node->GetElemCount(); ++i)
            counts.push_back(node->GetElemExecutor(i).GetInstanceCount());
        return counts;
    }

    DlgNodeParallel* mpParallel = nullptr;
    Ptr<DlgContext> mRoot;
    Ptr<DlgNodeInstance> mInstance;
    std::vector<TickNode*> mTicks;
};

TEST_F(DlgParallelNodeTest, TheNodeIsDoneInTheUpdateThatFindsEveryChainEnded) {
    struct Case {
        const char* name;
        std::vector<int> frames;
        std::vector<int> results;
        std::vector<std::vector<int>> counts; // element executors' runs after each update
    } cases[] = {
        {"chains of 1 and 3 frames", {1, 3}, {2, 2, 2, 3}, {{1, 1}, {0, 1}, {0, 1}, {0, 0}}},
        {"chains needing no frames", {0, 0}, {2, 3}, {{1, 1}, {0, 0}}},
        {"no elements", {}, {2, 3}, {{}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpProps->ClearKeys(false);
        mpParallel->mPElements.ClearChildren();
        AddElements(c.frames);
        DlgNodeInstanceParallel* node = Make();
        std::vector<int> results;
        std::vector<std::vector<int>> counts;
        for (int i = 0; i < 10 && (results.empty() || results.back() != DlgNodeInstance::eDone); ++i) {
            results.push_back(node->Update());
            counts.push_back(Counts(node));
        }
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(mRoot->GetExecutionCount(mpParallel->GetID()), 1);
    }
}

TEST_F(DlgParallelNodeTest, ARunWaitsOnTheNodeUntilItsLongestChainEndedThenGoesOn) {
    AddElements({0, 2});
    DlgExecutor executor;
    executor.RunDlg(Root(), Id(1), false);
    std::vector<std::string> frames;
    for (int i = 0; i < 6 && executor.GetInstanceCount() > 0; ++i) {
        executor.Update();
        std::string begun;
        for (const std::string& entry : TakeLog())
            begun += entry;
        frames.push_back(begun);
    }
    // Both chains start in the node's first frame and b's holds it two frames more: the node is
    // done in the pass that ends b's chain, and the dialog goes on to T in it.
    EXPECT_EQ(frames, (std::vector<std::string>{"S+S-P+a+a-b+", "", "b-P-T+T-"}));
}

TEST_F(DlgParallelNodeTest, StoppingTheNodeStopsTheChainOfEveryElement) {
    AddElements({5, 5, 5});
    DlgNodeInstanceParallel* node = Make();
    EXPECT_EQ(node->Update(), DlgNodeInstance::eRunning);
    EXPECT_EQ(Counts(node), (std::vector<int>{1, 1, 1}));
    Ptr<DlgInstance> sub;
    node->GetSubInstance(sub);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub, node->GetElemExecutor(0).GetInstances().front());
    node->Stop();
    EXPECT_EQ(Counts(node), (std::vector<int>{0, 0, 0}));
    node->GetSubInstance(sub);
    EXPECT_FALSE(sub);
}

TEST_F(DlgParallelNodeTest, AnEvaluationRunsTheChainsInEvaluationModeAndCountsNothing) {
    AddElements({1});
    DlgNodeInstanceParallel* node = Make(DlgContext::eModeEvaluate);
    EXPECT_EQ(node->Update(), DlgNodeInstance::eRunning);
    Ptr<DlgInstance> sub;
    node->GetSubInstance(sub);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->GetMode(), DlgContext::eModeEvaluate);
    EXPECT_EQ(node->Update(), DlgNodeInstance::eDone);
    EXPECT_EQ(mRoot->GetExecutionCount(mpParallel->GetID()), 0);
    EXPECT_EQ(mRoot->GetExecutionCount(Id(40)), 0);
    // Node callbacks are for real runs only.
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(DlgParallelNodeTest, AnElementRemovedAfterTheVisitBeganStartsNoChain) {
    AddElements({1, 1});
    DlgNodeInstanceParallel* node = Make();
    // The first element goes; the second is replaced by one of the same id.
    mpParallel->mPElements.ClearChildren();
    mpParallel->mPElements.AddChild(NewChild<PElement>(951, 41));
    EXPECT_EQ(node->Update(), DlgNodeInstance::eRunning);
    EXPECT_EQ(Counts(node), (std::vector<int>{0, 1}));
    EXPECT_EQ(node->Update(), DlgNodeInstance::eDone);
    const std::vector<std::string> log = TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "a+"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "b+"), 1);
}

} // namespace
