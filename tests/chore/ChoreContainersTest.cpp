// A chore attached to an owner, and the arrays of counted chore agents.
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "containers/DCArray.h"
#include "containers/ObjOwner.h"

#include <gtest/gtest.h>

namespace {

TEST(ChoreContainers, AnOwnerMakesFindsAndDeletesItsChore) {
    const std::int64_t usedBefore = ObjOwner::GetObjDataPool().GetUsedBytes();
    {
        ObjOwner controller;
        Chore* chore = controller.GetObjData<Chore>(Symbol(), true);
        ASSERT_NE(chore, nullptr);
        chore->mName = "walk.chore";
        EXPECT_EQ(controller.GetObjData<Chore>(Symbol(), false), chore);
        EXPECT_EQ(controller.GetObjData<Chore>(Symbol("other"), false), nullptr);
    }
    EXPECT_EQ(ObjOwner::GetObjDataPool().GetUsedBytes(), usedBefore);
}

TEST(ChoreContainers, AgentArraysCountEveryCopyAndRelease) {
    auto* agent = new ChoreAgent;
    agent->mAgentName = "wanderer";
    DCArray<Ptr<ChoreAgent>> agents;
    agents.AppendElement(Ptr<ChoreAgent>(agent));
    EXPECT_EQ(agent->mRefCount, 1);
    {
        DCArray<Ptr<ChoreAgent>> copy(agents);
        EXPECT_EQ(agent->mRefCount, 2);
        copy.SetElement(0, nullptr, nullptr, nullptr);
        EXPECT_EQ(agent->mRefCount, 1);
        EXPECT_EQ(copy[0].Get(), nullptr);
    }
    EXPECT_EQ(agents.GetContainerDataClassDescription(), GetPtrBaseMetaClassDescription());
    const Ptr<ChoreAgent> kept(agent);
    agents.RemoveElement(0);
    EXPECT_EQ(agents.GetSize(), 0);
    EXPECT_EQ(agent->mRefCount, 1);
}

} // namespace
