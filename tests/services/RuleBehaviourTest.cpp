#include "services/Rule.h"
#include "services/Rules.h"

#include "GameLogicFixture.h"
#include "services/SaveGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RuleBehaviourTest : public GameLogicTest {
protected:
    RuleBehaviourTest() {
        GetMetaClassDescription<Rules>();
        Logic().SetKeyValue<int>(Symbol("Score"), 3, true);
    }

    // A rule named name that adds 2 to "Score" when "Door" is open, else sets "Else" to 1.
    static Rule* MakeScoringRule(Rules& rules, const char* name, bool deactivate) {
        Rule* rule = rules.AddRule(String(name));
        AddKey<bool>(rule->mConditions, "Game Logic", "Door", true);
        AddKey<int>(rule->mActions, "Game Logic", "Score", 2, 0, false, LogicGroup::eActionAdd);
        AddKey<int>(rule->mElse, "Game Logic", "Else", 1);
        if (deactivate)
            rule->ToggleDeactivateOnExecute();
        return rule;
    }

    // The rule set loaded through the cache from a file of that name holding rules.
    Rules* Load(const char* fileName, Rules& rules) {
        mData.AddFile(fileName, WriteWholeFile(rules));
        mLoaded.emplace_back(String(fileName));
        return mLoaded.back().GetObject();
    }

    int Score() { return *Logic().GetKeyValuePtr<int>(Symbol("Score"), false); }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const ConsoleLine& line : mConsole.Lines())
            texts.push_back(line.text);
        return texts;
    }

    std::vector<Handle<Rules>> mLoaded;
};

// The recorder keeps each line without its newline.
const ConsoleLine kExecutedR{1, "", "Executed Rule: \"r\""};
const ConsoleLine kInactiveR{1, "", "Setting Rule to Inactive: \"r\""};

} // namespace

TEST_F(RuleBehaviourTest, ActionsThatChangeAValueLogTheRuleAndUnchangedOnesLogNothing) {
    Rules rules;
    Rule* rule = MakeScoringRule(rules, "r", false);
    rule->mConditions.Clear(); // empty conditions hold
    mConsole.Clear();
    rules.ExecuteAll();
    EXPECT_EQ(Score(), 5);
    EXPECT_EQ(mConsole.Lines(), std::vector<ConsoleLine>{kExecutedR});

    mConsole.Clear();
    rule->mActions.Clear();
    AddKey<int>(rule->mActions, "Game Logic", "Score", 5);
    rules.ExecuteAll();
    EXPECT_TRUE(mConsole.Lines().empty());
    EXPECT_TRUE(rule->IsActive());
}

TEST_F(RuleBehaviourTest, ExecutePerformsTheElseGroupWhenTheConditionsFail) {
    Rules rules;
    Rule* rule = MakeScoringRule(rules, "r", false);
    Logic().SetKeyValue<int>(Symbol("Else"), 0, true);
    Logic().SetKeyValue<bool>(Symbol("Door"), false, true);
    rule->Execute();
    EXPECT_EQ(Score(), 3);
    EXPECT_EQ(*Logic().GetKeyValuePtr<int>(Symbol("Else"), false), 1);

    Logic().SetKeyValue<bool>(Symbol("Door"), true, true);
    EXPECT_TRUE(rule->TestConditions());
    rule->Execute();
    EXPECT_EQ(Score(), 5);
}

TEST_F(RuleBehaviourTest, ARuleMadeInMemorySwitchesNothingOffAndLogsBothLinesEachTime) {
    Rules rules;
    Rule* rule = MakeScoringRule(rules, "r", true);
    EXPECT_TRUE(rule->mhRuntimeProps.IsEmpty());
    mConsole.Clear();
    rule->PerformActions();
    rule->PerformActions();
    EXPECT_EQ(Score(), 7);
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{kExecutedR, kInactiveR, kExecutedR, kInactiveR}));
    EXPECT_TRUE(rule->IsActive());
}

TEST_F(RuleBehaviourTest, ALoadedRuleThatSwitchesItselfOffLogsOnceAndStaysOff) {
    Rules authored;
    MakeScoringRule(authored, "r", true);
    Logic().SetKeyValue<bool>(Symbol("Door"), true, true);
    Logic().SetKeyValue<int>(Symbol("Else"), 0, true);
    Rules* loaded = Load("town.rules", authored);
    ASSERT_NE(loaded, nullptr);
    Rule* rule = loaded->mRuleMap.at(String("r"));
    ASSERT_FALSE(rule->mhRuntimeProps.IsEmpty());
    EXPECT_EQ(rule->mhLogicProps.GetObject(), &Logic());
    EXPECT_TRUE(rule->IsActive());

    mConsole.Clear();
    loaded->ExecuteAll();
    loaded->ExecuteAll();
    EXPECT_EQ(Score(), 5);
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{kExecutedR, kInactiveR}));
    EXPECT_FALSE(rule->IsActive());
    EXPECT_FALSE(rule->TestConditions());
    // Switched off, the else group does nothing either.
    EXPECT_EQ(*Logic().GetKeyValuePtr<int>(Symbol("Else"), false), 0);
    EXPECT_TRUE(*rule->mhRuntimeProps.GetObject()->GetKeyValuePtr<bool>(Symbol("Inactive"), false));
}

TEST_F(RuleBehaviourTest, RunTimeSetsAreNamedAfterTheFileAndTheCleanedRuleNameAndKeepTheirState) {
    Rules authored;
    authored.AddRule(String("a.b/c\\d"));
    authored.AddRule(String("abcd."));
    authored.AddRule(String("plain"));
    Rules* loaded = Load("Town.rules", authored);
    ASSERT_NE(loaded, nullptr);
    const String expected("Town:  abcd");
    Rule* dotted = loaded->mRuleMap.at(String("a.b/c\\d"));
    EXPECT_EQ(dotted->mhRuntimeProps.GetObjectName(), String("town:  abcd"));
    EXPECT_EQ(loaded->mRuleMap.at(String("abcd."))->mhRuntimeProps.GetObject(), dotted->mhRuntimeProps.GetObject());
    PropertySet* plain = loaded->mRuleMap.at(String("plain"))->mhRuntimeProps.GetObject();
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->mPropertyFlags.Test(PropertySet::kFlagRuntime));
    EXPECT_FALSE(*plain->GetKeyValuePtr<bool>(Symbol("Inactive"), false));
    EXPECT_EQ(Rule::GetRuntimePropsName(String("data/levels\\Town.rules"), String("x.y")), String("Town:  xy"));

    // A second copy of the file finds the same sets and keeps what they hold.
    plain->SetKeyValue<bool>(Symbol("Inactive"), true, true);
    Rules again;
    ASSERT_EQ(ReadWholeFile(again, WriteWholeFile(authored), "Town.rules"), eMetaOp_Succeed);
    EXPECT_EQ(again.mRuleMap.at(String("plain"))->mhRuntimeProps.GetObject(), plain);
    EXPECT_FALSE(again.mRuleMap.at(String("plain"))->IsActive());
}

TEST_F(RuleBehaviourTest, ClearingRunTimeSetsSwitchesLoadedRulesBackOn) {
    Rules authored;
    MakeScoringRule(authored, "r", true);
    Logic().SetKeyValue<bool>(Symbol("Door"), true, true);
    Rules* loaded = Load("town.rules", authored);
    ASSERT_NE(loaded, nullptr);
    Rule* rule = loaded->mRuleMap.at(String("r"));
    rule->Execute();
    ASSERT_FALSE(rule->IsActive());
    SaveGame::ClearRuntimeProperties(false);
    EXPECT_TRUE(rule->IsActive());
}

TEST_F(RuleBehaviourTest, ReadingRepairsGroupsWithItemsAndChildrenAndSaysSo) {
    Rules authored;
    Rule* rule = authored.AddRule(String("X"));
    AddKey<int>(rule->mConditions, "Game Logic", "a", 1);
    rule->mConditions.mLogicGroups.AddNewElement();
    AddKey<int>(rule->mActions, "Game Logic", "a", 1);
    rule->mActions.mLogicGroups.AddNewElement();
    rule->mElse.mLogicGroups.AddNewElement();
    AddKey<int>(rule->mElse, "Game Logic", "a", 1);
    const std::string file = WriteWholeFile(authored);

    mConsole.Clear();
    Rules back;
    ASSERT_EQ(ReadWholeFile(back, file, "fix.rules"), eMetaOp_Succeed);
    const Rule* read = back.mRuleMap.at(String("X"));
    EXPECT_EQ(read->mConditions.mLogicGroups.GetSize(), 0);
    EXPECT_EQ(read->mActions.mLogicGroups.GetSize(), 0);
    EXPECT_EQ(read->mElse.mLogicGroups.GetSize(), 1); // the else group is not repaired
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{0, "", "Fixing conditions for rule named X"},
                                                          {0, "", "Fixing actions for rule named X"}}));
}

TEST_F(RuleBehaviourTest, WritingStoresNoBindingAndLeavesTheRuleBoundAsItWas) {
    Handle<PropertySet> own = MakeSet("own.prop");
    Of(own).SetKeyValue<bool>(Symbol("Door"), true, true);
    Rules rules;
    Rule* rule = MakeScoringRule(rules, "r", false);
    rule->SetLogicProps(own);
    const std::string file = WriteWholeFile(*rule);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.find("own.prop"), std::string::npos);
    EXPECT_EQ(rule->mhLogicProps.GetObject(), &Of(own));
    EXPECT_TRUE(rule->mConditions.FindItem(String("Game Logic"))->IsParent(own, false));
    EXPECT_TRUE(rule->mActions.FindItem(String("Game Logic"))->IsParent(own, false));
    EXPECT_TRUE(rule->TestConditions());
}

TEST_F(RuleBehaviourTest, ALoadedSetKeepsItsStoredBindingWhileItsRulesWorkOnTheGameLogicSet) {
    Handle<PropertySet> own = MakeSet("own.prop");
    Rules authored;
    authored.AddRule(String("first"));
    authored.SetLogicProps(own);
    Rules* loaded = Load("bound.rules", authored);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mhLogicProps.GetObject(), &Of(own));
    EXPECT_EQ(loaded->mRuleMap.at(String("first"))->mhLogicProps.GetObject(), &Logic());
    EXPECT_EQ(loaded->AddRule(String("second"))->mhLogicProps.GetObject(), &Of(own));
    loaded->SetLogicProps(mLogic);
    EXPECT_EQ(loaded->mRuleMap.at(String("second"))->mhLogicProps.GetObject(), &Logic());
}

TEST_F(RuleBehaviourTest, TheRuleSetRefusesTakenAndMissingNamesWithAConsoleLine) {
    Rules rules;
    Rule* first = rules.AddRule(String("first"));
    first->mAgentCategory = "kept";
    mConsole.Clear();
    EXPECT_EQ(rules.AddRule(String("first")), first);
    EXPECT_EQ(first->mAgentCategory, "kept");
    rules.RemoveRule(String("none"));
    rules.AddRule(String("second"));
    rules.RenameRule(String("first"), String("second"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Rules::AddRule: A rule name \"first\" already exists.",
                                                 "Rules::RemoveRule: Rule named \"none\" does not exist.",
                                                 "Rules::RenameRule: A rule name \"second\" already exists."}));
    EXPECT_EQ(rules.mRuleMap.at(String("first")), first);
    EXPECT_EQ(rules.mRuleMap.size(), 2u);

    rules.RenameRule(String("first"), String("third"));
    EXPECT_EQ(rules.mRuleMap.count(String("first")), 0u);
    EXPECT_EQ(rules.mRuleMap.at(String("third")), first);
    EXPECT_EQ(first->mName, "third");
    rules.RemoveRule(String("third"));
    Set<String> names;
    rules.CollectRuleNames(names);
    EXPECT_EQ(names, (Set<String>{String("second")}));
}

TEST_F(RuleBehaviourTest, TheSetsFlagAndTheRulesToggleFollowTheirCalls) {
    Rules rules;
    EXPECT_EQ(rules.mFlags.mFlags, Rules::kFlagLoaded);
    rules.SetActive(true);
    EXPECT_EQ(rules.mFlags.mFlags, 0u);
    rules.SetActive(false);
    EXPECT_EQ(rules.mFlags.mFlags, Rules::kFlagLoaded);
    Rule* rule = rules.AddRule(String("r"));
    rules.ToggleDeactivateOnExecute(String("r"));
    EXPECT_EQ(rule->mFlags.mFlags, Rule::kFlagsDefault | Rule::kFlagDeactivateOnExecute);
    rules.ToggleDeactivateOnExecute(String("r"));
    rules.ToggleDeactivateOnExecute(String("missing"));
    EXPECT_EQ(rule->mFlags.mFlags, Rule::kFlagsDefault);
}

TEST_F(RuleBehaviourTest, ClearingItemsLeavesTheElseGroupAndEmptinessIgnoresIt) {
    Rules rules;
    Rule* rule = MakeScoringRule(rules, "r", false);
    EXPECT_FALSE(rule->IsEmpty());
    rule->ClearItems();
    EXPECT_TRUE(rule->IsEmpty());
    EXPECT_EQ(rule->mElse.mItems.size(), 1u);
}
