// Arrays of locked handles (scenes kept loaded are held this way): every element holds one lock
// on its record, whatever the array does with it.
#include "resources/HandleLock.h"

#include "CacheFixture.h"
#include "containers/DCArray.h"

#include <gtest/gtest.h>

namespace {

using HandleLockArrayTest = CacheTest;
using Lock = HandleLock<TestResource>;

TEST_F(HandleLockArrayTest, CopyingAnArrayOfTwoLocksAddsTwoLocksUntilTheCopyGoes) {
    DCArray<Lock> locks;
    locks.AppendElement(Lock("room.tres"));
    locks.AppendElement(Lock("room.tres"));
    HandleObjectInfo* record = locks[0].GetObjectInfo();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetLockCount(), 2);
    const int handles = record->GetHandleCount();
    {
        DCArray<Lock> copy(locks);
        EXPECT_EQ(record->GetLockCount(), 4);
        EXPECT_EQ(record->GetHandleCount(), handles + 2);
    }
    EXPECT_EQ(record->GetLockCount(), 2);
    EXPECT_EQ(record->GetHandleCount(), handles);
}

TEST_F(HandleLockArrayTest, GrowingRemovingAndSettingKeepOneLockPerElement) {
    DCArray<Lock> locks;
    const Lock hall("hall.tres");
    const Lock attic("attic.tres");
    HandleObjectInfo* hallRecord = hall.GetObjectInfo();
    HandleObjectInfo* atticRecord = attic.GetObjectInfo();
    // Five adds grow the storage twice (4, then 8), moving the locks each time.
    for (int i = 0; i < 5; ++i)
        locks.AddElement(0, nullptr, &hall, nullptr);
    EXPECT_EQ(hallRecord->GetLockCount(), 6);

    locks.RemoveElement(0);
    EXPECT_EQ(hallRecord->GetLockCount(), 5);

    locks.SetElement(1, nullptr, &attic, nullptr);
    EXPECT_EQ(hallRecord->GetLockCount(), 4);
    EXPECT_EQ(atticRecord->GetLockCount(), 2);

    locks.SetElement(1, nullptr, nullptr, nullptr);
    EXPECT_TRUE(locks[1].IsEmpty());
    EXPECT_EQ(atticRecord->GetLockCount(), 1);

    locks.ClearElements();
    EXPECT_EQ(hallRecord->GetLockCount(), 1);
}

} // namespace
