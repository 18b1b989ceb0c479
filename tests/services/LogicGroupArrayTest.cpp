// Arrays of logic groups: their element description and the element made without a value.
#include "services/LogicGroup.h"

#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"

#include <gtest/gtest.h>

namespace {

class LogicGroupArrayTest : public testing::Test {
protected:
    ~LogicGroupArrayTest() override { PropertySet::UpdateModifiedSets(); }
};

TEST_F(LogicGroupArrayTest, ElementsAreLogicGroupsAndNoValueGivesTheDefaultGroup) {
    DCArray<LogicGroup> groups;
    EXPECT_EQ(groups.GetContainerDataClassDescription(), GetMetaClassDescription<LogicGroup>());
    LogicGroup changed(2, 3);
    changed.mName = "changed";
    changed.mLogicGroups.AddNewElement()->mName = "child";
    groups.AddElement(0, nullptr, &changed, nullptr);
    groups.AddElement(0, nullptr, nullptr, nullptr);
    groups.SetElement(1, nullptr, nullptr, nullptr);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(groups[i].mOperator, 1);
        EXPECT_EQ(groups[i].mGroupOperator, 1);
        EXPECT_EQ(groups[i].mType, 1);
        EXPECT_EQ(groups[i].mName, "0");
        EXPECT_EQ(groups[i].mLogicGroups.GetSize(), 0);
    }
}

TEST_F(LogicGroupArrayTest, ObjectStateWalksEachGroupsMembers) {
    DCArray<LogicGroup> groups;
    groups.AddNewElement()->mName = "first";
    MetaClassDescription* d = GetMetaClassDescription<DCArray<LogicGroup>>();
    Meta::ObjectState before;
    ASSERT_EQ(Meta::PerformOperation(&groups, d, nullptr, eMetaOpObjectState, &before), eMetaOp_Succeed);
    groups[0].mName = "renamed";
    Meta::ObjectState after;
    ASSERT_EQ(Meta::PerformOperation(&groups, d, nullptr, eMetaOpObjectState, &after), eMetaOp_Succeed);
    EXPECT_NE(before.mCRC, after.mCRC);
}

} // namespace
