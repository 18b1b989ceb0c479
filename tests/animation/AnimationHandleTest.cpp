// Handles of every resource type as animation values: the computed value the animation library
// makes for them, and locked animations set from text.
#include "animation/Animation.h"
#include "animation/AnimationHooks.h"
#include "animation/ComputedValueDerived.h"

#include "meta/Meta.h"
#include "resources/Handle.h"
#include "resources/HandleBase.h"
#include "resources/HandleLock.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ResourcesHooks.h"
#include "testsupport/ObjectCacheTest.h"

#include <gtest/gtest.h>

namespace {

class ComputedHandleValueTest : public ObjectCacheTest {
protected:
    ComputedHandleValueTest() { InstallAnimationHooks(); }
    ~ComputedHandleValueTest() override { SetResourcesHooks(mPreviousHooks); }

    static ComputedValueDerived<HandleBase>* Create() {
        void* made = nullptr;
        EXPECT_EQ(Meta::PerformOperation(nullptr, GetMetaClassDescription<Handle<Animation>>(), nullptr,
                                         eMetaOpCreateComputedValue, &made),
                  eMetaOp_Succeed);
        return static_cast<ComputedValueDerived<HandleBase>*>(static_cast<ComputedValueBase*>(made));
    }

    const ResourcesHooks mPreviousHooks = GetResourcesHooks();
};

TEST_F(ComputedHandleValueTest, EachCreationGivesAnIndependentEmptyRecord) {
    ComputedValueDerived<HandleBase>* first = Create();
    ComputedValueDerived<HandleBase>* second = Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    for (ComputedValueDerived<HandleBase>* record : {first, second}) {
        EXPECT_TRUE(record->mValue.IsEmpty());
        EXPECT_TRUE(record->mAdditiveValue.IsEmpty());
        EXPECT_EQ(record->mContribution, 0.0f);
        EXPECT_EQ(record->mPassThrough, 1.0f);
        EXPECT_FALSE(record->HasContribution());
        EXPECT_EQ(record->GetValue(), &record->mValue);
    }
    first->mContribution = 2e-6f;
    EXPECT_TRUE(first->HasContribution());
    EXPECT_FALSE(second->HasContribution());
    delete static_cast<ComputedValueBase*>(first);
    delete static_cast<ComputedValueBase*>(second);
}

TEST_F(ComputedHandleValueTest, ApplyingSwitchesTheTargetWhateverTheWeightAndDeletingReleasesBothHandles) {
    Handle<Animation> target(String("old.anm"));
    HandleObjectInfo* old = target.GetObjectInfo();
    ComputedValueDerived<HandleBase>* record = Create();
    ASSERT_NE(record, nullptr);
    record->mValue = Handle<Animation>(String("new.anm"));
    record->mAdditiveValue = Handle<Animation>(String("new.anm"));
    HandleObjectInfo* fresh = record->mValue.GetObjectInfo();
    EXPECT_EQ(fresh->GetHandleCount(), 3);

    record->ApplyTo(&target, 0.0f);
    EXPECT_EQ(target.GetObjectInfo(), fresh);
    EXPECT_EQ(old->GetHandleCount(), 1);
    EXPECT_EQ(fresh->GetHandleCount(), 4);

    delete static_cast<ComputedValueBase*>(record);
    EXPECT_EQ(fresh->GetHandleCount(), 2);

    ComputedValueDerived<HandleBase>* empty = Create();
    ASSERT_NE(empty, nullptr);
    empty->ApplyTo(&target, 1.0f);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(fresh->GetHandleCount(), 1);
    delete static_cast<ComputedValueBase*>(empty);
}

TEST_F(ComputedHandleValueTest, WithoutTheCreatorTheOperationAnswersNullAndSucceeds) {
    ResourcesHooks hooks = GetResourcesHooks();
    hooks.mpCreateComputedValue = nullptr;
    SetResourcesHooks(hooks);
    void* made = &made;
    EXPECT_EQ(Meta::PerformOperation(nullptr, GetMetaClassDescription<Handle<Animation>>(), nullptr,
                                     eMetaOpCreateComputedValue, &made),
              eMetaOp_Succeed);
    EXPECT_EQ(made, nullptr);
}

} // namespace

using AnimationHandleTest = ObjectCacheTest;

TEST_F(AnimationHandleTest, ALockedAnimationSetFromTextMovesItsLock) {
    MetaClassDescription* description = GetMetaClassDescription<HandleLock<Animation>>();
    HandleLock<Animation> lock(String("walk.anm"));
    HandleObjectInfo* walk = lock.GetObjectInfo();
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->GetLockCount(), 1);
    const int walkHandles = walk->GetHandleCount();

    String same("walk.anm");
    EXPECT_EQ(Meta::PerformOperation(&lock, description, nullptr, eMetaOpFromString, &same), eMetaOp_Succeed);
    EXPECT_EQ(lock.GetObjectInfo(), walk);
    EXPECT_EQ(walk->GetLockCount(), 1);
    EXPECT_EQ(walk->GetHandleCount(), walkHandles);

    String other("run.anm");
    EXPECT_EQ(Meta::PerformOperation(&lock, description, nullptr, eMetaOpFromString, &other), eMetaOp_Succeed);
    HandleObjectInfo* run = lock.GetObjectInfo();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetObjectName(), "run.anm");
    EXPECT_EQ(run->GetLockCount(), 1);
    EXPECT_EQ(walk->GetLockCount(), 0);
    EXPECT_EQ(walk->GetHandleCount(), walkHandles - 1);
}
