#include "scene/Scene.h"

#include "resources/ObjCacheMgr.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Arrays of handles release exactly one reference per element they drop and add one per
// element they copy. Scenes stand for every handle type: the arrays do not depend on it.
namespace {

using Scenes = DCArray<Handle<Scene>>;

class HandleArrayTest : public testing::Test {
protected:
    HandleArrayTest() {
        GetMetaClassDescription<Scene>();
        HandleObjectInfo::DeleteDeadRecords();
        mA = Handle<Scene>(String("a.scene")).GetObjectInfo();
        mB = Handle<Scene>(String("b.scene")).GetObjectInfo();
    }

    // References beyond the cache's own.
    static int Held(const HandleObjectInfo* record) { return record->GetHandleCount() - 1; }

    static Scenes Make(std::initializer_list<HandleObjectInfo*> records) {
        Scenes array;
        for (HandleObjectInfo* record : records) {
            const Handle<Scene> handle(record);
            array.AddElement(array.GetSize(), nullptr, &handle, nullptr);
        }
        return array;
    }

    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    HandleObjectInfo* mA = nullptr;
    HandleObjectInfo* mB = nullptr;
};

TEST_F(HandleArrayTest, RemovingTheFirstOfTwoLeavesTheSecondWithOneReference) {
    Scenes array = Make({mA, mB});
    ASSERT_EQ(Held(mA), 1);
    ASSERT_EQ(Held(mB), 1);
    array.RemoveElement(0);
    ASSERT_EQ(array.GetSize(), 1);
    EXPECT_EQ(array[0].GetObjectInfo(), mB);
    EXPECT_EQ(Held(mB), 1);
    EXPECT_EQ(Held(mA), 0);

    array.RemoveElement(0);
    EXPECT_EQ(Held(mB), 0);
    array.RemoveElement(0); // empty: nothing
    EXPECT_EQ(array.GetSize(), 0);
}

TEST_F(HandleArrayTest, SettingNoValueEmptiesTheElementAndDropsItsReference) {
    Scenes array = Make({mA, mB});
    array.SetElement(0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(array[0].IsEmpty());
    EXPECT_EQ(Held(mA), 0);

    const Handle<Scene> b(mB);
    array.SetElement(0, nullptr, &b, nullptr);
    EXPECT_EQ(array[0].GetObjectInfo(), mB);
    EXPECT_EQ(Held(mB), 3); // b, and two elements
}

TEST_F(HandleArrayTest, ClearingDropsOneReferencePerElementAndKeepsTheCapacity) {
    Scenes array = Make({mA, mB, mA});
    ASSERT_EQ(Held(mA), 2);
    const int capacity = array.GetCapacity();
    array.ClearElements();
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(array.GetCapacity(), capacity);
    EXPECT_EQ(Held(mA), 0);
    EXPECT_EQ(Held(mB), 0);
}

TEST_F(HandleArrayTest, InsertingAndResizingCountEveryHandleOnce) {
    Scenes array = Make({mA});
    const Handle<Scene> b(mB);
    array.AddElement(0, nullptr, &b, nullptr);
    ASSERT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array[0].GetObjectInfo(), mB);
    EXPECT_EQ(array[1].GetObjectInfo(), mA);
    EXPECT_EQ(Held(mA), 1);
    EXPECT_EQ(Held(mB), 2);

    // Growing past the capacity copies into a new block and releases the old handles.
    for (int i = 0; i < 5; ++i)
        array.AddElement(array.GetSize(), nullptr, &b, nullptr);
    EXPECT_EQ(Held(mA), 1);
    EXPECT_EQ(Held(mB), 7);

    // New slots are empty handles; dropped ones are released, also by a count of 0.
    array.Resize(8);
    EXPECT_TRUE(array[7].IsEmpty());
    array.Resize(1);
    EXPECT_EQ(Held(mB), 2);
    array.Resize(0);
    EXPECT_EQ(Held(mB), 1);
    EXPECT_EQ(Held(mA), 0);
}

TEST_F(HandleArrayTest, CopiesAndTheRegistryEntriesAddAReferencePerElement) {
    Scenes array = Make({mA, mB});
    MetaClassDescription* d = GetMetaClassDescription<Scenes>();
    void* copy = d->New();
    ASSERT_NE(copy, nullptr);
    d->Destroy(copy);
    d->CopyConstruct(copy, &array);
    EXPECT_EQ(static_cast<Scenes*>(copy)->GetCapacity(), array.GetCapacity());
    EXPECT_EQ(Held(mA), 2);
    EXPECT_EQ(Held(mB), 2);
    d->Delete(copy);
    EXPECT_EQ(Held(mA), 1);
    EXPECT_EQ(Held(mB), 1);

    MetaClassDescription* handle = GetMetaClassDescription<Handle<Scene>>();
    void* single = handle->New();
    ASSERT_NE(single, nullptr);
    handle->Destroy(single);
    handle->CopyConstruct(single, &array[0]);
    EXPECT_EQ(Held(mA), 2);
    handle->Delete(single);
    EXPECT_EQ(Held(mA), 1);
}

TEST_F(HandleArrayTest, AnEmptyElementIsStoredAsAZeroLengthName) {
    Scenes array = Make({mA, nullptr, mB});
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(array);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(3) + LE32(7) + "a.scene" + LE32(0) + LE32(7) + "b.scene");

    // Reading appends, one reference per element read.
    Scenes read = Make({mB});
    const ObjectStreams::Read result = streams.ReadInto(read, written.mFile.mBody);
    EXPECT_EQ(result.mResult, eMetaOp_Succeed);
    ASSERT_EQ(read.GetSize(), 4);
    EXPECT_EQ(read[1].GetObjectInfo(), mA);
    EXPECT_TRUE(read[2].IsEmpty());
    EXPECT_EQ(read[3].GetObjectInfo(), mB);
    EXPECT_EQ(Held(mA), 2);
    EXPECT_EQ(Held(mB), 3); // the written array's and two read
}

TEST_F(HandleArrayTest, ArraysOfLocksDropOneLockAndOneReferencePerElement) {
    DCArray<HandleLock<Scene>> locks;
    for (HandleObjectInfo* record : {mA, mB, mB}) {
        const HandleLock<Scene> lock(record);
        locks.AddElement(locks.GetSize(), nullptr, &lock, nullptr);
    }
    EXPECT_EQ(mA->GetLockCount(), 1);
    EXPECT_EQ(mB->GetLockCount(), 2);
    locks.RemoveElement(0);
    EXPECT_EQ(mA->GetLockCount(), 0);
    EXPECT_EQ(Held(mA), 0);
    EXPECT_EQ(mB->GetLockCount(), 2);
    EXPECT_EQ(Held(mB), 2);
    locks.ClearElements();
    EXPECT_EQ(mB->GetLockCount(), 0);
    EXPECT_EQ(Held(mB), 0);
}

} // namespace
