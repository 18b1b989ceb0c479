// Containers of rules and logic groups set without a value take the default record.
#include "services/LogicGroup.h"
#include "services/Rule.h"

#include <gtest/gtest.h>

namespace {

TEST(RuleContainers, GroupArraySetWithoutValueGivesADefaultGroup) {
    DCArray<LogicGroup> groups;
    LogicGroup changed(2, 3);
    changed.mName = "doors";
    changed.mLogicGroups.AddNewElement();
    groups.AddElement(0, nullptr, &changed, nullptr);
    groups.SetElement(0, nullptr, nullptr, nullptr);
    ASSERT_EQ(groups.GetSize(), 1);
    EXPECT_EQ(groups[0].mOperator, 1);
    EXPECT_EQ(groups[0].mGroupOperator, 1);
    EXPECT_EQ(groups[0].mType, 1);
    EXPECT_EQ(groups[0].mName, "0");
    EXPECT_EQ(groups[0].mLogicGroups.GetSize(), 0);
}

TEST(RuleContainers, ItemMapSetWithoutValueGivesADefaultItem) {
    Map<String, LogicGroup::LogicItem> items;
    LogicGroup::LogicItem item("door");
    item.mKeyNegateList[Symbol("open")] = true;
    const String key("door");
    items.SetElement(0, &key, &item, nullptr);
    ASSERT_EQ(items.Find(key)->mName, "door");

    items.SetElement(0, &key, nullptr, nullptr);
    const LogicGroup::LogicItem* reset = items.Find(key);
    ASSERT_NE(reset, nullptr);
    EXPECT_TRUE(reset->mName.empty());
    EXPECT_TRUE(reset->mKeyNegateList.empty());
    EXPECT_TRUE(reset->mPropertyFlags.Test(LogicGroup::LogicItem::kFlagLogicItem));
}

TEST(RuleContainers, RuleMapHoldsBarePointersNamedByTheirKeys) {
    Map<String, Rule*> rules;
    Rule rule;
    const String key("open door");
    rules.SetElement(0, &key, nullptr, nullptr);
    EXPECT_EQ(*rules.Find(key), nullptr);
    Rule* pointer = &rule;
    rules.SetElement(0, &key, &pointer, nullptr);
    EXPECT_EQ(*rules.Find(key), &rule);
    EXPECT_EQ(rules.GetElementName(0), "open door");
    EXPECT_STREQ(rules.GetContainerDataClassDescription()->mpTypeInfoName, "class Rule *");
    EXPECT_EQ(rules.GetContainerDataClassDescription()->mMetaOperationsList, nullptr);
}

} // namespace
