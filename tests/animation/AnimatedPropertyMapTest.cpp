#include "animation/AnimationManager.h"

#include <gtest/gtest.h>

TEST(AnimatedPropertyMap, EntriesHoldBarePointersThatResetToNull) {
    AnimationManager::AnimatedPropertyMap map;
    ContainerInterface& container = map;
    MetaClassDescription* value = container.GetContainerDataClassDescription();
    EXPECT_EQ(value->GetTypeName(), "AnimationManager::AnimatedPropertyValue*");
    EXPECT_EQ(value->mpFirstMember, nullptr);
    EXPECT_EQ(value->mMetaOperationsList, nullptr);

    // Any address stands for a record: the map never reaches through it.
    int standIn = 0;
    auto* record = reinterpret_cast<AnimationManager::AnimatedPropertyValue*>(&standIn);
    const Symbol key("Alpha");
    container.SetElement(0, &key, &record, nullptr);
    EXPECT_EQ(map[key], record);
    container.SetElement(0, &key, nullptr, nullptr);
    EXPECT_EQ(map[key], nullptr);
    map[key] = record;
    container.RemoveElement(0);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(container.GetElementName(0), "");
}
