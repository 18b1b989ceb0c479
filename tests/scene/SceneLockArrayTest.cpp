// The array of locked scenes that keeps scenes loaded: a copy holds its own locks.
#include "scene/Scene.h"

#include "resources/ObjCacheMgr.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SceneLockArray, CopyingTwoLocksAddsTwoToTheRecordUntilTheCopyGoes) {
    auto cache = std::make_unique<ObjCacheMgr>();
    GetMetaClassDescription<Scene>();
    DCArray<HandleLock<Scene>> locks;
    const HandleLock<Scene> lock(String("bar.scene"));
    HandleObjectInfo* record = lock.GetObjectInfo();
    ASSERT_NE(record, nullptr);
    locks.AddElement(0, nullptr, &lock, nullptr);
    locks.AddElement(1, nullptr, &lock, nullptr);
    EXPECT_EQ(record->GetLockCount(), 3);
    const int handles = record->GetHandleCount();
    {
        DCArray<HandleLock<Scene>> copy(locks);
        EXPECT_EQ(record->GetLockCount(), 5);
        EXPECT_EQ(record->GetHandleCount(), handles + 2);
    }
    EXPECT_EQ(record->GetLockCount(), 3);
    EXPECT_EQ(record->GetHandleCount(), handles);
}

} // namespace
