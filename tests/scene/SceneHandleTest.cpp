#include "scene/Scene.h"

#include "meta/Meta.h"
#include "meta/MetaConversion.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/DescriptionInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An object cache for scene handles; nothing is loaded, only records are made.
class SceneHandleTest : public testing::Test {
protected:
    SceneHandleTest() {
        GetMetaClassDescription<Scene>();
        HandleObjectInfo::DeleteDeadRecords();
    }

    static MetaOpResult Convert(HandleLock<Scene>& lock, void* source, MetaClassDescription* sourceType) {
        Meta::ConvertFrom from{source, sourceType};
        return Meta::PerformOperation(&lock, GetMetaClassDescription<HandleLock<Scene>>(), nullptr, eMetaOpConvertFrom,
                                      &from);
    }

    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
};

TEST_F(SceneHandleTest, HandleAndLockDescriptionsCarryTheirFlagsAndOperations) {
    MetaClassDescription* handle = GetMetaClassDescription<Handle<Scene>>();
    EXPECT_STREQ(handle->mpTypeInfoName, "class Handle<class Scene>");
    EXPECT_EQ(handle->mFlags & ~kMetaClassInitialized, 0x20004u);
    // eMetaOpCreateAnimMixer (a mixer) comes later, from the start-up's registration of animated values.
    EXPECT_EQ(OperationsOf(handle), (std::vector<int>{20, 15, 23, 10, 9, 6, 13, 24, 48}));

    MetaClassDescription* lock = GetMetaClassDescription<HandleLock<Scene>>();
    EXPECT_STREQ(lock->mpTypeInfoName, "class HandleLock<class Scene>");
    EXPECT_EQ(lock->mFlags & ~kMetaClassInitialized, 0x4u);
    EXPECT_EQ(OperationsOf(lock), (std::vector<int>{20, 15, 23, 10, 9, 6}));

    EXPECT_EQ(MetaClassDescription::FindByExtension("SCENE"), GetMetaClassDescription<Scene>());
}

TEST_F(SceneHandleTest, ConvertingANameMovesOneLockAndOneReferenceToTheNamedScene) {
    HandleLock<Scene> lock(String("a.scene"));
    HandleObjectInfo* a = lock.GetObjectInfo();
    ASSERT_NE(a, ObjCacheMgr::GetNullObjectInfo());
    const int aHandles = a->GetHandleCount();
    ASSERT_EQ(a->GetLockCount(), 1);

    String name("B.scene");
    EXPECT_EQ(Convert(lock, &name, GetMetaClassDescription<String>()), eMetaOp_Succeed);
    HandleObjectInfo* b = lock.GetObjectInfo();
    EXPECT_EQ(b->GetObjectName(), "b.scene");
    EXPECT_EQ(a->GetLockCount(), 0);
    EXPECT_EQ(a->GetHandleCount(), aHandles - 1);
    EXPECT_EQ(b->GetLockCount(), 1);
    EXPECT_EQ(b->GetHandleCount(), 2); // the cache's and the lock's
}

TEST_F(SceneHandleTest, ConvertingAHandleLocksItsRecordAndTheSameSceneChangesNothing) {
    HandleLock<Scene> lock(String("a.scene"));
    HandleObjectInfo* a = lock.GetObjectInfo();
    Handle<Scene> same(String("a.scene"));
    const int handles = a->GetHandleCount();
    EXPECT_EQ(Convert(lock, &same, GetMetaClassDescription<Handle<Scene>>()), eMetaOp_Succeed);
    EXPECT_EQ(lock.GetObjectInfo(), a);
    EXPECT_EQ(a->GetLockCount(), 1);
    EXPECT_EQ(a->GetHandleCount(), handles);

    Handle<Scene> other(String("c.scene"));
    EXPECT_EQ(Convert(lock, &other, GetMetaClassDescription<Handle<Scene>>()), eMetaOp_Succeed);
    EXPECT_EQ(lock.GetObjectInfo(), other.GetObjectInfo());
    EXPECT_EQ(a->GetLockCount(), 0);
    EXPECT_EQ(other.GetObjectInfo()->GetLockCount(), 1);
}

TEST_F(SceneHandleTest, AnIntGoesToTheDefaultConversionAndLeavesTheLock) {
    HandleLock<Scene> lock(String("a.scene"));
    HandleObjectInfo* a = lock.GetObjectInfo();
    int number = 7;
    EXPECT_EQ(Convert(lock, &number, GetMetaClassDescription<int>()), eMetaOp_Fail);
    EXPECT_EQ(lock.GetObjectInfo(), a);
    EXPECT_EQ(a->GetLockCount(), 1);
}

} // namespace
