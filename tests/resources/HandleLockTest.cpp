#include "resources/HandleLock.h"

#include "CacheFixture.h"
#include "StringComparison.h"
#include "meta/Meta.h"
#include "meta/MetaConversion.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using HandleLockTest = CacheTest;
using Lock = HandleLock<TestResource>;

std::string NameBody(const std::string& name) {
    return LE32(static_cast<std::uint32_t>(name.size())) + name;
}

MetaClassDescription* LockDescription() {
    return GetMetaClassDescription<Lock>();
}

TEST_F(HandleLockTest, ACopyHoldsOneMoreLockUntilItIsDestroyed) {
    Lock lock("copied.tres");
    HandleObjectInfo* record = lock.GetObjectInfo();
    EXPECT_EQ(record->GetLockCount(), 1);
    {
        Lock copy(lock);
        EXPECT_EQ(record->GetLockCount(), 2);
        EXPECT_EQ(record->GetHandleCount(), 3);
    }
    EXPECT_EQ(record->GetLockCount(), 1);
    EXPECT_EQ(record->GetHandleCount(), 2);

    // The registry's typed entries do the same.
    void* made = LockDescription()->New();
    ASSERT_NE(made, nullptr);
    LockDescription()->Destroy(made);
    LockDescription()->CopyConstruct(made, &lock);
    EXPECT_EQ(record->GetLockCount(), 2);
    LockDescription()->Delete(made);
    EXPECT_EQ(record->GetLockCount(), 1);
    EXPECT_EQ(record->GetHandleCount(), 2);
}

TEST_F(HandleLockTest, AssigningMovesTheLock) {
    AddResourceFile("first.tres", 1);
    Lock lock("first.tres");
    TestResource* first = lock.GetObject();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mLockOps, 1);

    Lock& alias = lock;
    lock = alias;
    EXPECT_EQ(lock.GetObjectInfo()->GetLockCount(), 1);
    EXPECT_EQ(first->mUnlockOps, 0); // never down to 0 on the way

    HandleObjectInfo* firstRecord = lock.GetObjectInfo();
    Lock second("second.tres");
    lock = second;
    EXPECT_EQ(firstRecord->GetLockCount(), 0);
    EXPECT_EQ(first->mUnlockOps, 1);
    EXPECT_EQ(second.GetObjectInfo()->GetLockCount(), 2);

    lock.Clear();
    EXPECT_TRUE(lock.IsEmpty());
    EXPECT_EQ(second.GetObjectInfo()->GetLockCount(), 1);
}

TEST_F(HandleLockTest, ALockedObjectStaysWhenTheCacheIsFlushed) {
    AddResourceFile("pinned.tres", 1);
    Lock lock("pinned.tres");
    ASSERT_NE(lock.GetObject(), nullptr);
    mCache.FlushCache();
    EXPECT_NE(lock.GetObjectInfo()->GetObject(), nullptr);
    EXPECT_TRUE(lock.IsLoaded());
}

TEST_F(HandleLockTest, AStoredNameIsLockedWhenItIsOfTheLocksType) {
    ObjectStreams streams;
    Lock lock;
    EXPECT_EQ(streams.ReadInto(lock, NameBody("Locked.TRES")).mResult, eMetaOp_Succeed);
    EXPECT_EQ(lock.GetObjectName(), "locked.tres");
    EXPECT_EQ(lock.GetObjectInfo()->GetLockCount(), 1);
    EXPECT_EQ(lock.GetObjectInfo()->GetHandleCount(), 2);

    Lock derived;
    streams.ReadInto(derived, NameBody("child.tder"));
    EXPECT_EQ(derived.GetTypeDescription(), GetMetaClassDescription<TestDerivedResource>());
    EXPECT_EQ(derived.GetObjectInfo()->GetLockCount(), 1);
}

TEST_F(HandleLockTest, ANameCutShortAnswersFailureAndLocksNothing) {
    ObjectStreams streams;
    Lock lock;
    const ObjectStreams::Read read = streams.ReadInto(lock, NameBody("Locked.TRES").substr(0, 6));
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    EXPECT_EQ(read.mErrorFlags, kMetaStreamErrorFailed);
    EXPECT_TRUE(lock.IsEmpty());
}

TEST_F(HandleLockTest, ReadingIntoASetLockUnlocksTheOldRecordFirst) {
    ObjectStreams streams;
    Lock lock("old.tres");
    HandleObjectInfo* old = lock.GetObjectInfo();
    streams.ReadInto(lock, NameBody("new.tres"));
    EXPECT_EQ(old->GetLockCount(), 0);
    EXPECT_EQ(lock.GetObjectName(), "new.tres");
    EXPECT_EQ(lock.GetObjectInfo()->GetLockCount(), 1);
    // An empty name leaves it as it was.
    streams.ReadInto(lock, Bytes({0, 0, 0, 0}));
    EXPECT_EQ(lock.GetObjectName(), "new.tres");
    EXPECT_EQ(lock.GetObjectInfo()->GetLockCount(), 1);
}

TEST_F(HandleLockTest, ANameOfAnotherTypeIsNotLockedAndSaysSo) {
    ObjectStreams streams;
    Handle<TestOther> claimsName("claimed.tres");
    const int cached = mCache.GetCachedObjectCount();
    struct Case {
        const char* mName;
    };
    const Case cases[] = {{"wrong.toth"}, {"claimed.tres"}, {"unknown.unknownext"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Lock lock;
        mConsole.Clear();
        EXPECT_EQ(streams.ReadInto(lock, NameBody(c.mName)).mResult, eMetaOp_Succeed);
        EXPECT_TRUE(lock.IsEmpty());
        ASSERT_EQ(mConsole.LinesOn("Cache").size(), 1u);
        EXPECT_EQ(mConsole.LinesOn("Cache")[0].level, 1);
    }
    EXPECT_EQ(mCache.GetCachedObjectCount(), cached); // nothing cached for the refused names
    EXPECT_EQ(claimsName.GetObjectInfo()->GetLockCount(), 0);

    Lock set("set.tres");
    streams.ReadInto(set, NameBody("wrong.toth"));
    EXPECT_EQ(set.GetObjectName(), "set.tres");
    EXPECT_EQ(set.GetObjectInfo()->GetLockCount(), 1);
}

TEST_F(HandleLockTest, OnlyACacheEntryIsStoredByName) {
    ObjectStreams streams;
    Lock cached("cached.tres");
    EXPECT_EQ(streams.Write(cached).mFile.mBody, NameBody("cached.tres"));
    Lock outside(cached);
    mCache.FlushCachedObject(outside.GetObjectInfo());
    EXPECT_EQ(streams.Write(outside).mFile.mBody, Bytes({0, 0, 0, 0}));
    Lock empty;
    EXPECT_EQ(streams.Write(empty).mFile.mBody, Bytes({0, 0, 0, 0}));
}

TEST_F(HandleLockTest, TextAndPlainHandlesOfTheSameTypeConvertIntoALock) {
    Lock lock;
    String text = "From/Text.TRES";
    EXPECT_EQ(Meta::PerformOperation(&lock, LockDescription(), nullptr, eMetaOpFromString, &text), eMetaOp_Succeed);
    EXPECT_EQ(lock.GetObjectName(), "from/text.tres");
    EXPECT_EQ(lock.GetObjectInfo()->GetLockCount(), 1);
    HandleObjectInfo* fromText = lock.GetObjectInfo();

    Handle<TestResource> plain("plain.tres");
    Meta::ConvertFrom fromPlain{&plain, GetMetaClassDescription<Handle<TestResource>>()};
    EXPECT_EQ(Meta::PerformOperation(&lock, LockDescription(), nullptr, eMetaOpConvertFrom, &fromPlain),
              eMetaOp_Succeed);
    EXPECT_EQ(lock.GetObjectInfo(), plain.GetObjectInfo());
    EXPECT_EQ(plain.GetObjectInfo()->GetLockCount(), 1);
    EXPECT_EQ(fromText->GetLockCount(), 0);

    // Another handle type is not a lock conversion: the default, which refuses.
    Handle<TestOther> other("other.toth");
    Meta::ConvertFrom fromOther{&other, GetMetaClassDescription<Handle<TestOther>>()};
    EXPECT_EQ(Meta::PerformOperation(&lock, LockDescription(), nullptr, eMetaOpConvertFrom, &fromOther), eMetaOp_Fail);
    EXPECT_EQ(lock.GetObjectInfo(), plain.GetObjectInfo());
}

TEST_F(HandleLockTest, ALockTypeIsNotAHandleType) {
    MetaClassDescription* description = LockDescription();
    EXPECT_EQ(description->GetTypeName(), "HandleLock<TestResource>");
    EXPECT_EQ(description->mFlags & 0x20004u, 0x4u);
    EXPECT_EQ(description->FindOperation(eMetaOpLoadDependencies), nullptr);
}

} // namespace
