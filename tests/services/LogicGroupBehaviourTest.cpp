#include "services/LogicGroup.h"

#include "GameLogicFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using LogicGroupBehaviourTest = GameLogicTest;

// Two key names in the order a test visits them (ascending Symbol hash).
struct OrderedKeys {
    const char* mpFirst;
    const char* mpSecond;
};

OrderedKeys KeysInVisitOrder() {
    if (Symbol("alpha") < Symbol("beta"))
        return {"alpha", "beta"};
    return {"beta", "alpha"};
}

} // namespace

TEST_F(LogicGroupBehaviourTest, ComparisonCodesCompareTheTargetWithTheItemAndNegationSwapsThem) {
    struct Case {
        int mCode;
        bool mbNegate;
        int mTarget;
        int mItem;
        bool mbExpected;
    };
    const Case cases[] = {
        {0, false, 3, 3, true}, {0, false, 3, 4, false}, {0, true, 3, 4, true},   {0, true, 3, 3, false},
        {1, false, 2, 3, true}, {1, false, 3, 3, false}, {1, true, 3, 3, true},   {1, true, 4, 3, true},
        {1, true, 2, 3, false}, {2, false, 4, 3, true},  {2, false, 3, 3, false}, {2, true, 3, 3, true},
        {2, true, 4, 3, false}, {3, false, 3, 3, true},  {3, false, 4, 3, false}, {3, true, 4, 3, true},
        {3, true, 3, 3, false}, {4, false, 3, 3, true},  {4, false, 2, 3, false}, {4, true, 2, 3, true},
        {4, true, 3, 3, false}, {5, false, 3, 3, false}, {5, true, 3, 3, false},  {-1, false, 3, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.mCode << " negate " << c.mbNegate << " target " << c.mTarget
                                        << " item " << c.mItem);
        Logic().SetKeyValue<int>(Symbol("Score"), c.mTarget, true);
        LogicGroup group(1, 1);
        AddKey<int>(group, "Game Logic", "Score", c.mItem, c.mCode, c.mbNegate);
        EXPECT_EQ(group.Evaluate(mLogic), c.mbExpected);
    }
}

// The first key decides under "any" when it holds, and a missing key ends the item at once.
TEST_F(LogicGroupBehaviourTest, AKeyTheTargetLacksEndsTheItemFalseOnlyWhenVisitedBeforeAHoldingKey) {
    const OrderedKeys keys = KeysInVisitOrder();
    struct Case {
        const char* mpMissing;
        std::int32_t mOperator;
        bool mbExpected;
    };
    const Case cases[] = {
        {keys.mpFirst, LogicGroup::kOperatorAny, false},
        {keys.mpSecond, LogicGroup::kOperatorAny, true},
        {keys.mpFirst, LogicGroup::kOperatorAll, false},
        {keys.mpSecond, LogicGroup::kOperatorAll, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "missing " << c.mpMissing << " operator " << c.mOperator);
        Logic().ClearKeys(true);
        const char* present = c.mpMissing == keys.mpFirst ? keys.mpSecond : keys.mpFirst;
        Logic().SetKeyValue<int>(Symbol(present), 1, true);
        LogicGroup group(c.mOperator, 1);
        AddKey<int>(group, "Game Logic", keys.mpFirst, 1);
        AddKey<int>(group, "Game Logic", keys.mpSecond, 1);
        EXPECT_EQ(group.Evaluate(mLogic), c.mbExpected);
    }
}

TEST_F(LogicGroupBehaviourTest, EmptyGroupsHoldWhenEvaluatedButNotWhenTestedAndAnUnusableSetNeverHolds) {
    LogicGroup empty;
    empty.mLogicGroups.AddNewElement(); // an empty child keeps the group empty
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.Evaluate(mLogic));
    EXPECT_FALSE(empty.Test(mLogic));
    EXPECT_FALSE(empty.Evaluate(Handle<PropertySet>()));
    mData.AddFile("broken.prop", "not a stream");
    EXPECT_FALSE(empty.Evaluate(Handle<PropertySet>("broken.prop")));
    EXPECT_FALSE(empty.Evaluate(Handle<PropertySet>("missing.prop")));
}

TEST_F(LogicGroupBehaviourTest, ItemsNamedAfterAgentsWorkOnTheirRunTimeSetsAndMissingAgentsOnNothing) {
    PropertySet& guard = MakeAgent("Guard");
    guard.SetKeyValue<int>(Symbol("Alert"), 2, true);

    LogicGroup test(1, 1);
    AddKey<int>(test, "guard", "Alert", 2); // letter case does not matter
    EXPECT_TRUE(test.Evaluate(mLogic));
    LogicGroup absent(1, 1);
    AddKey<int>(absent, "Nobody", "Alert", 2);
    EXPECT_FALSE(absent.Evaluate(mLogic));

    LogicGroup act(1, 2);
    AddKey<int>(act, "Guard", "Alert", 5);
    AddKey<int>(act, "Nobody", "Alert", 5);
    EXPECT_TRUE(act.Perform(mLogic));
    EXPECT_EQ(*guard.GetKeyValuePtr<int>(Symbol("Alert"), false), 5);
    EXPECT_FALSE(Logic().ExistKey(Symbol("Alert"), true));
}

TEST_F(LogicGroupBehaviourTest, ActionCodesSetAddOrSubtractAndReportOnlyRealChanges) {
    struct Case {
        int mAction;
        int mTarget;
        int mItem;
        int mExpected;
        bool mbChanged;
    };
    const Case cases[] = {
        {0, 3, 2, 2, true},  {1, 3, 2, 5, true},  {2, 3, 2, 1, true},
        {0, 2, 2, 2, false}, {1, 3, 0, 3, false}, {7, 3, 2, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.mAction << " target " << c.mTarget << " item " << c.mItem);
        Logic().SetKeyValue<int>(Symbol("Score"), c.mTarget, true);
        LogicGroup group(1, 2);
        AddKey<int>(group, "Game Logic", "Score", c.mItem, 0, false, c.mAction);
        EXPECT_EQ(group.Perform(mLogic), c.mbChanged);
        EXPECT_EQ(*Logic().GetKeyValuePtr<int>(Symbol("Score"), false), c.mExpected);
    }
}

TEST_F(LogicGroupBehaviourTest, PerformingWritesEveryItemAndChildButNeverCreatesKeys) {
    Logic().SetKeyValue<int>(Symbol("Changed"), 1, true);
    Logic().SetKeyValue<int>(Symbol("Same"), 4, true);
    Handle<PropertySet> defaults = MakeSet("defaults.prop");
    Of(defaults).SetKeyValue<int>(Symbol("Inherited"), 6, true);
    Logic().AddParent(defaults, false);

    LogicGroup group(1, 2);
    LogicGroup* first = group.mLogicGroups.AddNewElement();
    AddKey<int>(*first, "Game Logic", "Changed", 9);
    LogicGroup* second = group.mLogicGroups.AddNewElement();
    AddKey<int>(*second, "Game Logic", "Same", 4);
    AddKey<int>(*second, "Game Logic", "Absent", 3);
    AddKey<int>(*second, "Game Logic", "Inherited", 7);
    EXPECT_TRUE(group.Perform(mLogic));
    EXPECT_EQ(*Logic().GetKeyValuePtr<int>(Symbol("Changed"), false), 9);
    EXPECT_FALSE(Logic().ExistKey(Symbol("Absent"), true));
    // A key only a parent holds gets a local value; the parent keeps its own.
    EXPECT_EQ(*Logic().GetKeyValuePtr<int>(Symbol("Inherited"), false), 7);
    EXPECT_EQ(*Of(defaults).GetKeyValuePtr<int>(Symbol("Inherited"), false), 6);

    LogicGroup unchanged(1, 2);
    AddKey<int>(unchanged, "Game Logic", "Same", 4);
    EXPECT_FALSE(unchanged.Perform(mLogic));
}

// Item values come from files: one whose type differs from the target's is never handed to the
// target type's operations.
TEST_F(LogicGroupBehaviourTest, AnItemValueOfAnotherTypeNeverEqualsAndIsOnlyStoredWhole) {
    Logic().SetKeyValue<String>(Symbol("Name"), String("abc"), true);
    struct TestCase {
        int mCode;
        bool mbNegate;
        bool mbExpected;
    };
    for (const TestCase& c :
         {TestCase{0, false, false}, TestCase{0, true, true}, TestCase{1, false, false}, TestCase{1, true, false}}) {
        SCOPED_TRACE(testing::Message() << "code " << c.mCode << " negate " << c.mbNegate);
        LogicGroup group(1, 1);
        AddKey<int>(group, "Game Logic", "Name", 3, c.mCode, c.mbNegate);
        EXPECT_EQ(group.Evaluate(mLogic), c.mbExpected);
    }

    LogicGroup add(1, 2);
    AddKey<int>(add, "Game Logic", "Name", 3, 0, false, LogicGroup::eActionAdd);
    EXPECT_FALSE(add.Perform(mLogic));
    EXPECT_EQ(*Logic().GetKeyValuePtr<String>(Symbol("Name"), false), "abc");

    LogicGroup set(1, 2);
    AddKey<int>(set, "Game Logic", "Name", 3);
    EXPECT_TRUE(set.Perform(mLogic));
    EXPECT_EQ(*Logic().GetKeyValuePtr<int>(Symbol("Name"), false), 3);
}

TEST_F(LogicGroupBehaviourTest, ChildGroupsCombineByTheGroupOperatorAndItemsWinOverChildren) {
    Logic().SetKeyValue<int>(Symbol("Score"), 1, true);
    struct Case {
        std::int32_t mGroupOperator;
        bool mbFirst;
        bool mbSecond;
        bool mbExpected;
    };
    const Case cases[] = {
        {LogicGroup::kOperatorAll, true, true, true},
        {LogicGroup::kOperatorAll, true, false, false},
        {LogicGroup::kOperatorAll, false, true, false},
        {LogicGroup::kOperatorAny, false, true, true},
        {LogicGroup::kOperatorAny, false, false, false},
        {3, true, false, false},
        {3, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "operator " << c.mGroupOperator << " " << c.mbFirst << c.mbSecond);
        LogicGroup group(1, 1);
        group.mGroupOperator = c.mGroupOperator;
        AddKey<int>(*group.mLogicGroups.AddNewElement(), "Game Logic", "Score", c.mbFirst ? 1 : 0);
        AddKey<int>(*group.mLogicGroups.AddNewElement(), "Game Logic", "Score", c.mbSecond ? 1 : 0);
        EXPECT_EQ(group.Evaluate(mLogic), c.mbExpected);
        // With an item of its own the group looks at nothing else.
        AddKey<int>(group, "Game Logic", "Score", 1);
        EXPECT_TRUE(group.Evaluate(mLogic));
    }
}

TEST_F(LogicGroupBehaviourTest, RepairingDestroysChildrenOfGroupsWithItemsAtAnyDepth) {
    LogicGroup childrenOnly;
    AddKey<int>(*childrenOnly.mLogicGroups.AddNewElement(), "Game Logic", "a", 1);
    bool fixed = false;
    childrenOnly.FixStructure(fixed);
    EXPECT_FALSE(fixed);
    EXPECT_EQ(childrenOnly.mLogicGroups.GetSize(), 1);

    LogicGroup both;
    AddKey<int>(both, "Game Logic", "a", 1);
    both.mLogicGroups.AddNewElement();
    both.FixStructure(fixed);
    EXPECT_TRUE(fixed);
    EXPECT_EQ(both.mLogicGroups.GetSize(), 0);
    EXPECT_EQ(both.mItems.size(), 1u);

    LogicGroup deep;
    LogicGroup* middle = deep.mLogicGroups.AddNewElement();
    AddKey<int>(*middle, "Game Logic", "a", 1);
    middle->mLogicGroups.AddNewElement();
    fixed = false;
    deep.FixStructure(fixed);
    EXPECT_TRUE(fixed);
    ASSERT_EQ(deep.mLogicGroups.GetSize(), 1);
    EXPECT_EQ(deep.mLogicGroups[0].mLogicGroups.GetSize(), 0);
}

TEST_F(LogicGroupBehaviourTest, TheGameLogicItemTakesTheBoundSetAsItsOnlyParent) {
    Handle<PropertySet> other = MakeSet("other.prop");
    LogicGroup group(1, 1);
    LogicGroup::LogicItem& top = AddKey<int>(group, "Game Logic", "a", 1);
    top.AddParent(other, false);
    // A group with a game-logic item is not descended into.
    LogicGroup::LogicItem& below = AddKey<int>(*group.mLogicGroups.AddNewElement(), "Game Logic", "a", 1);
    LogicGroup::LogicItem& agentItem = AddKey<int>(group, "Guard", "a", 1);

    group.SetGameLogicParent(mLogic);
    ASSERT_EQ(top.GetParentList().size(), 1u);
    EXPECT_TRUE(top.IsParent(mLogic, false));
    EXPECT_TRUE(below.GetParentList().empty());
    EXPECT_TRUE(agentItem.GetParentList().empty());

    group.ClearGameLogicParents();
    EXPECT_TRUE(top.GetParentList().empty());

    LogicGroup childrenOnly(1, 1);
    LogicGroup::LogicItem& child = AddKey<int>(*childrenOnly.mLogicGroups.AddNewElement(), "Game Logic", "a", 1);
    childrenOnly.SetGameLogicParent(mLogic);
    EXPECT_TRUE(child.IsParent(mLogic, false));
}

TEST_F(LogicGroupBehaviourTest, ItemsAreBuiltFromPropertySetsAndCheckedForTheirKeys) {
    LogicGroup group(1, 1);
    EXPECT_EQ(group.GetItem(String(), false), nullptr);
    PropertySet empty;
    group.AddItemFromProperties(&empty, String());
    EXPECT_TRUE(group.mItems.empty());

    PropertySet source;
    source.SetKeyValue<int>(Symbol("Score"), 3, true);
    source.SetKeyValue<bool>(Symbol("Open"), true, true);
    group.AddItemFromProperties(&source, String());
    LogicGroup::LogicItem* item = group.FindItem(String("Game Logic"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mName, "Game Logic");
    EXPECT_EQ(*item->GetKeyValuePtr<int>(Symbol("Score"), false), 3);
    EXPECT_EQ(item->mKeyNegateList.at(Symbol("Open")), false);
    EXPECT_EQ(item->mKeyComparisonList.at(Symbol("Score")), 0);
    EXPECT_EQ(item->mKeyActionList.at(Symbol("Score")), 0);

    EXPECT_FALSE(group.HasAllKeys(mLogic));
    Logic().SetKeyValue<int>(Symbol("Score"), 0, true);
    Handle<PropertySet> defaults = MakeSet("defaults.prop");
    Of(defaults).SetKeyValue<bool>(Symbol("Open"), false, true);
    Logic().AddParent(defaults, false);
    EXPECT_TRUE(group.HasAllKeys(mLogic));
    AddKey<int>(group, "Guard", "Elsewhere", 1); // only game-logic items count
    EXPECT_TRUE(group.HasAllKeys(mLogic));
}
