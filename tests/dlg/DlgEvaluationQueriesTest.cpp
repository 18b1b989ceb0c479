// The node-finder and property-collector visitors, and the evaluation queries that walk a dialog
// without playing it.
#include "DlgGraphSupport.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeNotes.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/runtime/DlgExecutor.h"
#include "dlg/runtime/DlgVisitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for an exchange: the full prologue, then work; notes its stops and its last answer.
class ProbeExchange : public DlgNodeExchange {
public:
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;
    int mStops = 0;
    int mWork = 0;
    int mLastAnswer = 0;
};

class ProbeExchangeInstance : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    int Update() override {
        auto* node = static_cast<ProbeExchange*>(GetNode());
        if (!RunPrologue(true)) {
            node->mLastAnswer = eStopped;
            return eStopped;
        }
        ++node->mWork;
        mRunState = eDone;
        node->mLastAnswer = mRunState;
        return mRunState;
    }
    void OnStop() override { ++static_cast<ProbeExchange*>(GetNode())->mStops; }
    void Accept(const Ptr<DlgContextVisitor>& visitor) override {
        if (visitor)
            visitor->VisitNodeInstance(Ptr<DlgNodeInstance>(this));
    }
};

Ptr<DlgNodeInstance> ProbeExchange::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<ProbeExchangeInstance>(parent, dlg, this);
}

DlgNodeCriteria Kinds(std::initializer_list<int> types) {
    DlgNodeCriteria criteria;
    for (const int type : types)
        criteria.AddClassID(type);
    return criteria;
}

std::vector<DlgObjID> Ids(const DCArray<DlgObjIDAndDlg>& found) {
    std::vector<DlgObjID> ids;
    for (int i = 0; i < found.GetSize(); ++i)
        ids.push_back(found[i].mID);
    return ids;
}

class DlgEvaluationTest : public DlgGraphTest {};

TEST_F(DlgEvaluationTest, TheFinderCollectsMatchesInOrderAndHaltsTheRunAtEach) {
    auto* first = Add<ProbeExchange>('X', 1);
    auto* second = Add<ProbeExchange>('Y', 2);
    auto* text = Add<DlgNodeText>('T', 3);
    struct Case {
        const char* name;
        DlgNodeCriteria criteria;
        std::vector<DlgObjID> found;
    } cases[] = {
        {"exchanges", Kinds({DlgNodeExchange::kType}), {Id(1), Id(2)}},
        {"default criteria pass nothing", DlgNodeCriteria(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<DlgContext> root = Root(DlgContext::eModeEvaluate);
        Ptr<DlgContextVisitor> visitor = root->AddVisitor(DlgVisitorNodeFinderCritFactory::Get().CreateVisitor());
        auto* finder = static_cast<DlgVisitorNodeFinderCrit*>(visitor.Get());
        EXPECT_TRUE(finder->mbStopAtMatch);
        finder->mCriteria = c.criteria;
        std::vector<Ptr<DlgNodeInstance>> instances;
        for (DlgNode* node : std::vector<DlgNode*>{first, text, second}) {
            instances.push_back(node->CreateInstance(root, mhDlg));
            instances.back()->ApplyVisitorsOnce();
        }
        EXPECT_EQ(Ids(finder->mResults), c.found);
        EXPECT_EQ(finder->mVisitCount, 3);
        const bool matched = !c.found.empty();
        EXPECT_EQ(instances[0]->mbStopRequested, matched);
        EXPECT_FALSE(instances[1]->mbStopRequested);
        EXPECT_EQ(instances[2]->mbStopRequested, matched);
        PrioritizedPropsList* requests = root->GetRequests(true);
        EXPECT_EQ(requests->GetCount(), matched ? 2 : 0);
        if (matched) {
            EXPECT_EQ(requests->Front()->mID, DlgContext::eRequestHalt);
            EXPECT_EQ(requests->Front()->mPriority, 2000);
            EXPECT_TRUE(finder->mResults[0].mDlg.EqualTo(mhDlg));
        }
    }
}

class DlgPropCollectorTest : public DlgGraphTest {
public:
    // A node with user props {key: value, ...} and one parent set of its own.
    DlgNode* PropsNode(char letter, std::uint64_t id, std::vector<std::pair<const char*, int>> keys) {
        DlgNode* node = Add<DlgNodeText>(letter, id);
        PropertySet* props = node->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps);
        for (const auto& [key, value] : keys)
            props->SetKeyValue<int>(Symbol(key), value, true);
        props->AddParent(FindOrCreatePropertySet(String((std::string("parent of ") + letter).c_str())), false);
        return node;
    }
    void Visit(DlgVisitorPropCollector& collector, std::vector<DlgNode*> nodes) {
        Ptr<DlgContext> root = Root();
        for (DlgNode* node : nodes)
            collector.VisitNodeInstance(node->CreateInstance(root, mhDlg));
    }
    static int ValueOf(PropertySet& props, const char* key) {
        int value = -1;
        props.GetKeyValue<int>(Symbol(key), value, false);
        return value;
    }
    static int ParentCount(PropertySet& props) {
        Set<Handle<PropertySet>> parents;
        props.GetParents(parents, false);
        return static_cast<int>(parents.size());
    }
};

TEST_F(DlgPropCollectorTest, AKeyFilterTakesOnlyItsKeysAndNoParents) {
    DlgNode* node = PropsNode('N', 1, {{"A", 1}, {"C", 3}});
    Ptr<DlgContextVisitor> visitor = DlgVisitorPropCollectorFactory::Get().CreateVisitor();
    auto& collector = static_cast<DlgVisitorPropCollector&>(*visitor);
    collector.mKeyFilter.SetKeyValue<int>(Symbol("A"), 0, true);
    collector.mKeyFilter.SetKeyValue<int>(Symbol("B"), 0, true);
    Visit(collector, {node});
    EXPECT_EQ(ValueOf(collector.mProps, "A"), 1);
    EXPECT_FALSE(collector.mProps.ExistKey(Symbol("C"), true));
    EXPECT_FALSE(collector.mProps.ExistKey(Symbol("B"), false));
    EXPECT_EQ(ParentCount(collector.mProps), 0);
}

TEST_F(DlgPropCollectorTest, WithoutAFilterEveryKeyAndParentMergesAndTheLaterNodeWins) {
    DlgNode* earlier = PropsNode('E', 1, {{"A", 1}, {"B", 2}});
    DlgNode* later = PropsNode('L', 2, {{"A", 10}, {"C", 30}});
    DlgNode* bare = Add<DlgNodeText>('P', 3);
    Ptr<DlgContextVisitor> visitor = DlgVisitorPropCollectorFactory::Get().CreateVisitor();
    auto& collector = static_cast<DlgVisitorPropCollector&>(*visitor);
    Visit(collector, {earlier, later, bare});
    EXPECT_EQ(ValueOf(collector.mProps, "A"), 10);
    EXPECT_EQ(ValueOf(collector.mProps, "B"), 2);
    EXPECT_EQ(ValueOf(collector.mProps, "C"), 30);
    EXPECT_EQ(ParentCount(collector.mProps), 2);
    EXPECT_EQ(collector.mVisitCount, 3);
    // A node without props of the kind gets none made for it.
    EXPECT_FALSE(bare->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
}

class DlgEvaluationQueryTest : public DlgGraphTest {
public:
    // S -> n -> (exchange X) -> T (text) -> m -> U (text) -> exit -> V (text).
    void SetUp() override {
        DlgGraphTest::SetUp();
        Add<DlgNodeStart>('S', 1, 2);
        Add<DlgNodeNotes>('n', 2, 3);
        mpExchange = Add<ProbeExchange>('X', 3, 4);
        Add<DlgNodeText>('T', 4, 5);
        Add<DlgNodeNotes>('m', 5, 6);
        Add<DlgNodeText>('U', 6, 7);
        Add<DlgNodeExit>('x', 7, 8);
        Add<DlgNodeText>('V', 8);
    }
    ProbeExchange* mpExchange = nullptr;
    DlgExecutor mExecutor;
};

TEST_F(DlgEvaluationQueryTest, EvaluateToNodeAnswersTheFirstMatchAndNothingAfterItRuns) {
    Ptr<DlgContext> root = Root();
    const DlgNodeAndDlg found = mExecutor.EvaluateToNode(root, Handle<Dlg>(), Kinds({DlgNodeText::kType}), Id(1), true);
    ASSERT_NE(found.mpNode, nullptr);
    EXPECT_EQ(found.mpNode->GetID(), Id(4));
    EXPECT_TRUE(found.mDlg.EqualTo(mhDlg));
    // Counted in mode 3: the walk reached the text node and nothing after it.
    EXPECT_EQ(root->GetExecutionCount(Id(2)), 1);
    EXPECT_EQ(root->GetExecutionCount(Id(4)), 1);
    EXPECT_EQ(root->GetExecutionCount(Id(5)), 0);
    EXPECT_EQ(mExecutor.GetInstanceCount(), 0);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(DlgEvaluationQueryTest, AMatchedNodeWithTheFullPrologueIsStoppedBeforeItsWork) {
    Ptr<DlgContext> root = Root();
    const DlgNodeAndDlg found =
        mExecutor.EvaluateToNode(root, mhDlg, Kinds({DlgNodeExchange::kType}), Id(1), DlgObjID::kNullID, false);
    EXPECT_EQ(found.mpNode, mpExchange);
    EXPECT_EQ(mpExchange->mStops, 1);
    EXPECT_EQ(mpExchange->mWork, 0);
    EXPECT_EQ(mpExchange->mLastAnswer, DlgNodeInstance::eStopped);
    // Mode 2 counts nothing.
    EXPECT_EQ(root->GetExecutionCount(Id(2)), 0);
}

TEST_F(DlgEvaluationQueryTest, CollectNodesAppendsEveryMatchUpToTheFirstYieldingNode) {
    Ptr<DlgContext> root = Root();
    DCArray<DlgObjIDAndDlg> found;
    found.AppendElement(DlgObjIDAndDlg(Id(99), mhDlg));
    mExecutor.CollectNodes(root, Handle<Dlg>(), Kinds({DlgNodeText::kType}), Id(1), DlgObjID::kNullID, found, false);
    EXPECT_EQ(Ids(found), (std::vector<DlgObjID>{Id(99), Id(4), Id(6)}));
    EXPECT_EQ(mpExchange->mWork, 1);
}

TEST_F(DlgEvaluationQueryTest, QueriesWithNothingToWalkAnswerEmpty) {
    mpExchange->mName = Symbol("exchange");
    mpDlg->RebuildTables();
    Ptr<DlgContext> root = Root();
    const DlgNodeCriteria texts = Kinds({DlgNodeText::kType});
    struct Case {
        const char* name;
        Handle<Dlg> dlg;
        const char* start;
        bool found;
    } cases[] = {
        {"named start", Handle<Dlg>(), "exchange", true},
        {"no node of that name", Handle<Dlg>(), "nowhere", false},
        {"empty name", Handle<Dlg>(), "", false},
        {"document not to be found", Handle<Dlg>(String("missing.dlog")), "exchange", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DlgNodeAndDlg found = mExecutor.EvaluateToNamedNode(root, c.dlg, texts, String(c.start), false);
        EXPECT_EQ(found.mpNode != nullptr, c.found);
        if (c.found && found.mpNode != nullptr)
            EXPECT_EQ(found.mpNode->GetID(), Id(4));
        else
            EXPECT_TRUE(found.mDlg.IsEmpty());
    }
    EXPECT_EQ(mExecutor.EvaluateToNode(root, Handle<Dlg>(), texts, Id(404), false).mpNode, nullptr);
    DCArray<DlgObjIDAndDlg> none;
    mExecutor.CollectNodes(root, Handle<Dlg>(String("missing.dlog")), texts, Id(1), DlgObjID::kNullID, none, false);
    EXPECT_EQ(none.GetSize(), 0);
}

TEST_F(DlgEvaluationQueryTest, LeadsToUnplayedNodeLooksAtTheExecutionCountsOfWhatIsReached) {
    Ptr<DlgContext> root = Root();
    const DlgNodeCriteria texts = Kinds({DlgNodeText::kType});
    EXPECT_FALSE(mExecutor.LeadsToUnplayedNode(root, Handle<Dlg>(), texts, Id(1), DlgObjID::kNullID, -1, true));
    EXPECT_TRUE(mExecutor.LeadsToUnplayedNode(root, Handle<Dlg>(), texts, Id(1), DlgObjID::kNullID, 0, true));
    // The query itself counts nothing.
    EXPECT_EQ(root->GetExecutionCount(Id(4)), 0);
    root->IncrementExecutionCount(Id(4));
    EXPECT_TRUE(mExecutor.LeadsToUnplayedNode(root, Handle<Dlg>(), texts, Id(1), DlgObjID::kNullID, 0, true));
    root->IncrementExecutionCount(Id(6));
    // Both reached texts played; V lies behind the exit and is never reached.
    EXPECT_FALSE(mExecutor.LeadsToUnplayedNode(root, Handle<Dlg>(), texts, Id(1), DlgObjID::kNullID, 0, true));
    EXPECT_FALSE(mExecutor.LeadsToUnplayedNode(root, Handle<Dlg>(), texts, Id(1), DlgObjID::kNullID, 2, false));
}

} // namespace
