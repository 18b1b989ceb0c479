// The conditional node in a run: the first case whose conditions pass runs its chain, later cases
// are not tested, die-off cases, look-aheads that mark nothing, and cases without a chain.
#include "DlgContainerSupport.h"
#include "dlg/data/DlgConditionalCase.h"
#include "dlg/data/DlgNodeConditional.h"
#include "dlg/runtime/DlgNodeInstanceConditional.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Text S(1) -> conditional C(5) -> text T(3); case n (id 970 + n) leads to a text node named by
// its lower-case letter (id 60 + n) and passes unless "<letter> ok" is hidden.
class DlgConditionalNodeTest : public DlgContainerTest {
public:
    void SetUp() override {
        DlgContainerTest::SetUp();
        Add<DlgNodeText>('S', 1, 5);
        mpConditional = Add<DlgNodeConditional>('C', 5, 3);
        Add<DlgNodeText>('T', 3);
    }

    DlgConditionalCase* AddCase(char letter, bool scripted = true) {
        const int n = letter - 'a';
        Add<DlgNodeText>(letter, 60 + n);
        auto* each = NewChild<DlgConditionalCase>(970 + n, 60 + n);
        if (scripted)
            ShowUnless(each, std::string(1, letter) + " ok");
        mpConditional->mCases.AddChild(each);
        return each;
    }
    // The case a look-ahead from a fresh instance in an evaluation root would run.
    DlgObjID LookAhead() {
        mpDlg->RebuildTables();
        Ptr<DlgNodeInstance> instance = mpConditional->CreateInstance(Root(DlgContext::eModeEvaluate), mhDlg);
        DlgObjID chosen;
        instance->IsOrganized(chosen);
        // An evaluation run of the node selects the same case.
        EXPECT_EQ(instance->Update(), DlgNodeInstance::eDone);
        return chosen;
    }

    DlgNodeConditional* mpConditional = nullptr;
};

TEST_F(DlgConditionalNodeTest, TheFirstPassingCaseRunsAndLaterCasesAreNotTested) {
    AddCase('a');
    AddCase('b');
    AddCase('c');
    struct Case {
        const char* name;
        std::set<std::string> hidden;
        const char* run;
        std::vector<int> tests; // how often each case's script ran
    } cases[] = {
        {"a fails, b and c pass", {"a ok"}, "SCbT", {1, 2, 0}},
        {"all pass", {}, "SCaT", {2, 0, 0}},
        {"none passes", {"a ok", "b ok", "c ok"}, "SCT", {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mHidden = c.hidden;
        EXPECT_EQ(Run(1), c.run);
        // A passing case is tested twice before it is taken.
        EXPECT_EQ((std::vector<int>{Logged("?a ok"), Logged("?b ok"), Logged("?c ok")}), c.tests);
    }
}

TEST_F(DlgConditionalNodeTest, ACaseWithoutConditionsPlacedFirstIsAlwaysTaken) {
    AddCase('a', false);
    AddCase('b');
    for (const auto& hidden : {std::set<std::string>{}, std::set<std::string>{"b ok"}}) {
        mHidden = hidden;
        EXPECT_EQ(Run(1), "SCaT");
        EXPECT_EQ(Logged("?b ok"), 0);
    }
}

TEST_F(DlgConditionalNodeTest, ADieOffCaseRunsOnceAndLookAheadsMarkNothing) {
    AddCase('a', false)->mVisCond.mbDiesOff = true;
    AddCase('b');
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(LookAhead(), Id(970));
    EXPECT_EQ(Run(1), "SCaT");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(LookAhead(), Id(971));
        EXPECT_EQ(Run(1), "SCbT");
    }
    // Die-off lives in the instance properties: other ones start afresh.
    mpProps.reset(NewRuntimeProps());
    EXPECT_EQ(Run(1), "SCaT");
}

TEST_F(DlgConditionalNodeTest, ACaseWithoutAChainIsMarkedUsedAndTheNodeGoesOnAtOnce) {
    auto* empty = NewChild<DlgConditionalCase>(990, 0);
    empty->mVisCond.mbDiesOff = true;
    mpConditional->mCases.AddChild(empty);
    AddCase('b');
    EXPECT_EQ(Run(1), "SCT");
    EXPECT_EQ(Run(1), "SCbT");
}

TEST_F(DlgConditionalNodeTest, WithoutCasesOrNodeNothingIsSelected) {
    EXPECT_EQ(Run(1), "SCT");
    AddCase('a');
    mpDlg->RebuildTables();
    Ptr<DlgNodeInstance> instance = mpConditional->CreateInstance(Root(), mhDlg);
    auto* conditional = static_cast<DlgNodeInstanceConditional*>(instance.Get());
    EXPECT_EQ(conditional->mCaseInstances.size(), 1u);
    // The node data goes while its instance exists.
    instance->mpNode = nullptr;
    DlgObjID chosen = Id(1);
    EXPECT_TRUE(conditional->SelectNextChain(DlgContext::eModeRun, chosen, 1, true, nullptr).IsNull());
    EXPECT_TRUE(chosen.IsNull());
    EXPECT_TRUE(conditional->IsCaseVisible(Id(970)));
    EXPECT_EQ(instance->Update(), DlgNodeInstance::eDone);
}

} // namespace
