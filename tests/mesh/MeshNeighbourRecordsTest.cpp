// Records of neighbouring subsystems that the mesh types register beside them.
#include "animation/Skeleton.h"
#include "meta/MetaConversion.h"
#include "resources/HandleLock.h"
#include "testsupport/ObjectCacheTest.h"

#include <gtest/gtest.h>

namespace {

using SkeletonLockTest = ObjectCacheTest;

TEST_F(SkeletonLockTest, ConvertingASkeletonHandleToALockLocksItsRecordOnceAndReassigningReleasesIt) {
    Handle<Skeleton> plain("walker.skl");
    HandleObjectInfo* record = plain.GetObjectInfo();
    ASSERT_NE(record, nullptr);
    const std::int32_t before = record->GetLockCount();

    HandleLock<Skeleton> lock;
    MetaClassDescription* lockType = GetMetaClassDescription<HandleLock<Skeleton>>();
    Meta::ConvertFrom fromHandle{&plain, GetMetaClassDescription<Handle<Skeleton>>()};
    ASSERT_EQ(Meta::PerformOperation(&lock, lockType, nullptr, eMetaOpConvertFrom, &fromHandle), eMetaOp_Succeed);
    EXPECT_EQ(lock.GetObjectInfo(), record);
    EXPECT_EQ(record->GetLockCount(), before + 1);

    // The same record again takes no second lock; a name moves the lock.
    ASSERT_EQ(Meta::PerformOperation(&lock, lockType, nullptr, eMetaOpConvertFrom, &fromHandle), eMetaOp_Succeed);
    EXPECT_EQ(record->GetLockCount(), before + 1);
    String other("runner.skl");
    Meta::ConvertFrom fromName{&other, GetMetaClassDescription<String>()};
    ASSERT_EQ(Meta::PerformOperation(&lock, lockType, nullptr, eMetaOpConvertFrom, &fromName), eMetaOp_Succeed);
    EXPECT_EQ(record->GetLockCount(), before);
    EXPECT_EQ(lock.GetObjectName(), "runner.skl");
    EXPECT_EQ(lock.GetObjectInfo()->GetLockCount(), 1);

    // Anything else is the default conversion, which refuses and leaves the lock.
    float number = 1.0f;
    Meta::ConvertFrom fromNumber{&number, GetMetaClassDescription<float>()};
    EXPECT_EQ(Meta::PerformOperation(&lock, lockType, nullptr, eMetaOpConvertFrom, &fromNumber), eMetaOp_Fail);
    EXPECT_EQ(lock.GetObjectName(), "runner.skl");
}

} // namespace
