#include "resources/HandleObjectInfo.h"

#include "CacheFixture.h"
#include "StringComparison.h"
#include "core/Crc.h"
#include "meta/Meta.h"
#include "resources/DirectoryWin32.h"
#include "resources/Handle.h"
#include "resources/HandleLock.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using HandleObjectInfoTest = CacheTest;

constexpr std::uint32_t kFailed = HandleObjectInfo::kFlagFailed;
constexpr std::uint32_t kLoaded = HandleObjectInfo::kFlagLoaded;
constexpr std::uint32_t kLocated = HandleObjectInfo::kFlagLocated;
constexpr std::uint32_t kPending = HandleObjectInfo::kFlagLoadPending;
constexpr std::uint32_t kUnloaded = HandleObjectInfo::kFlagUnloaded;

TEST(HandleObjectInfoSizes, KilobytesAreRoundedUpAndCapped) {
    struct Case {
        std::uint64_t mBytes;
        std::uint16_t mKilobytes;
    };
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {1024, 1},
        {1025, 2},
        {65534ull * 1024, 65534},
        {65535ull * 1024 - 1, 65535},
        {65535ull * 1024, 0xFFFF},
        {100ull * 1024 * 1024, 0xFFFF},
        {0xFFFFFFFFFFFFFFFFull, 0xFFFF},
    };
    const HandleBase handle(HandleObjectInfo::Create("sizes", nullptr, nullptr));
    HandleObjectInfo* record = handle.GetObjectInfo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mBytes);
        record->SetHeapSize(c.mBytes);
        record->SetVramSize(c.mBytes);
        EXPECT_EQ(record->GetHeapSizeKB(), c.mKilobytes);
        EXPECT_EQ(record->GetVramSizeKB(), c.mKilobytes);
    }
}

TEST(HandleObjectInfoName, TheTopByteOfTheFlagsIsTheBucketOfTheName) {
    const HandleBase handle(HandleObjectInfo::Create("Props/Foo.PROP", nullptr, nullptr));
    HandleObjectInfo* record = handle.GetObjectInfo();
    const std::string name = "Props/Foo.PROP";
    EXPECT_EQ(record->GetFlags(), CRC32(0, name.data(), name.size()) & 0xFF000000u);
    record->SetFlags(kLoaded | HandleObjectInfo::kFlagCacheEntry);
    record->SetObjectName("props/foo.prop");
    const std::string lower = "props/foo.prop";
    EXPECT_EQ(record->GetBucketIndex(), CRC32(0, lower.data(), lower.size()) >> 24);
    EXPECT_EQ(record->GetFlags() & 0x00FFFFFFu, kLoaded | HandleObjectInfo::kFlagCacheEntry);
    const HandleBase unnamed(HandleObjectInfo::Create("", nullptr, nullptr));
    EXPECT_EQ(unnamed.GetObjectInfo()->GetBucketIndex(), 0u);
}

TEST_F(HandleObjectInfoTest, ANotLoadedEntryWhoseOnlyHandleGoesIsFlushedAndFreedByThePurge) {
    const int records = HandleObjectInfo::GetRecordCount();
    HandleObjectInfo* record = nullptr;
    {
        Handle<TestResource> handle("never.tres");
        record = handle.GetObjectInfo();
        EXPECT_EQ(record->GetHandleCount(), 2); // the cache and the handle
        EXPECT_EQ(HandleObjectInfo::GetRecordCount(), records + 1);
    }
    EXPECT_GT(HandleObjectInfo::GetPendingFlushCount(), 0);
    EXPECT_TRUE(mCache.ExistObject("never.tres"));
    mCache.Purge();
    EXPECT_FALSE(mCache.ExistObject("never.tres"));
    EXPECT_EQ(HandleObjectInfo::GetRecordCount(), records);
    EXPECT_TRUE(mConsole.HasLine({2, "", "ObjCacheMgr::FlushCachedObject: Flushing \"never.tres\""}));
}

TEST_F(HandleObjectInfoTest, OnlyAReleaseThatLeavesTheCacheAloneRaisesThePendingFlush) {
    AddResourceFile("loaded.tres", 1);
    mCache.Purge();
    ASSERT_EQ(HandleObjectInfo::GetPendingFlushCount(), 0);
    // New records, with and without a handle, and a load: nobody let go of anything.
    HandleObjectInfo* lone = mCache.FindOrAddObjectInfo("lone.tres", nullptr);
    Handle<TestResource> held("held.tres");
    Handle<TestResource> loaded("loaded.tres");
    ASSERT_NE(loaded.GetObject(), nullptr);
    const Ptr<HandleObjectInfo> copied(held.GetObjectInfo());
    EXPECT_EQ(lone->GetHandleCount(), 1); // the cache's own
    EXPECT_EQ(held.GetObjectInfo()->GetHandleCount(), 2);
    EXPECT_EQ(loaded.GetObjectInfo()->GetHandleCount(), 2);
    EXPECT_EQ(HandleObjectInfo::GetPendingFlushCount(), 0);
    mCache.Purge();
    for (const char* name : {"lone.tres", "held.tres", "loaded.tres"})
        EXPECT_TRUE(mCache.ExistObject(name)) << name;

    // The handle goes and leaves the cache alone with a record that is not loaded: the next
    // pass flushes every such record.
    held.Clear();
    EXPECT_EQ(HandleObjectInfo::GetPendingFlushCount(), 1);
    mCache.Purge();
    EXPECT_FALSE(mCache.ExistObject("held.tres"));
    EXPECT_FALSE(mCache.ExistObject("lone.tres"));
    EXPECT_TRUE(mCache.ExistObject("loaded.tres"));
}

TEST_F(HandleObjectInfoTest, ThePendingPassFlushesAndTheSweepFrees) {
    const int records = HandleObjectInfo::GetRecordCount();
    { Handle<TestResource> handle("never.tres"); }
    EXPECT_EQ(HandleObjectInfo::FlushUnreferencedObjects(), 1);
    EXPECT_FALSE(mCache.ExistObject("never.tres"));
    EXPECT_EQ(HandleObjectInfo::GetRecordCount(), records + 1); // out of the cache, not yet freed
    EXPECT_EQ(HandleObjectInfo::DeleteDeadRecords(), 1);
    EXPECT_EQ(HandleObjectInfo::GetRecordCount(), records);
    // Nothing pending: both passes do nothing.
    EXPECT_EQ(HandleObjectInfo::FlushUnreferencedObjects(), 0);
    EXPECT_EQ(HandleObjectInfo::DeleteDeadRecords(), 0);
}

TEST_F(HandleObjectInfoTest, ALoadedEntryWhoseLastHandleGoesStaysLoaded) {
    AddResourceFile("kept.tres", 7);
    HandleObjectInfo* record = nullptr;
    {
        Handle<TestResource> handle("kept.tres");
        ASSERT_NE(handle.GetObject(), nullptr);
        record = handle.GetObjectInfo();
    }
    mCache.Purge();
    ASSERT_EQ(mCache.FindCachedObject("kept.tres"), record);
    EXPECT_EQ(record->GetHandleCount(), 1);
    ASSERT_NE(record->GetObject(), nullptr);
    EXPECT_EQ(static_cast<TestResource*>(record->GetObject())->mValue, 7);
}

TEST_F(HandleObjectInfoTest, ALoadReadsTheObjectAttachesItAndLogsIt) {
    AddResourceFile("lamp.tres", 42);
    Handle<TestResource> handle("Lamp.TRES");
    HandleObjectInfo* record = handle.GetObjectInfo();
    EXPECT_TRUE(record->TestFlags(kPending));
    EXPECT_TRUE(record->Load(String()));
    auto* lamp = static_cast<TestResource*>(record->GetObject());
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->mValue, 42);
    EXPECT_EQ(lamp->mpAttachedTo, record);
    EXPECT_EQ(lamp->mSetName, ""); // named only when read from another file
    EXPECT_EQ(record->GetFlags() & HandleObjectInfo::kLoadStateMask, kLoaded | kLocated);
    EXPECT_EQ(record->GetHeapSizeKB(), 1); // the four bytes the stream consumed
    EXPECT_EQ(record->GetLastUsedFrame(), Frame());
    EXPECT_EQ(mConsole.LinesOn("Cache"), (std::vector<ConsoleLine>{{2, "Cache", "Loaded: lamp.tres"}}));
    // Loaded: a second load answers at once.
    mConsole.Clear();
    EXPECT_TRUE(record->Load(String()));
    EXPECT_TRUE(mConsole.Lines().empty());
}

TEST_F(HandleObjectInfoTest, ALoadFromAnotherFileNamesTheObjectAfterItsRecord) {
    AddResourceFile("source.tres", 5);
    Handle<TestResource> handle("target.tres");
    ASSERT_TRUE(handle.GetObjectInfo()->Load("source.tres"));
    EXPECT_EQ(handle.GetObject()->mValue, 5);
    EXPECT_EQ(handle.GetObject()->mSetName, "target.tres");
}

TEST_F(HandleObjectInfoTest, AFailedLoadLogsOnceAndLaterLoadsAnswerFalseSilently) {
    Handle<TestResource> handle("missing.tres");
    HandleObjectInfo* record = handle.GetObjectInfo();
    EXPECT_EQ(handle.GetObject(), nullptr);
    EXPECT_EQ(mConsole.LinesOn("Cache"), (std::vector<ConsoleLine>{{1, "Cache", "Failed to load: missing.tres"}}));
    EXPECT_TRUE(record->HasFailed());
    mConsole.Clear();
    EXPECT_FALSE(record->Load(String()));
    EXPECT_EQ(handle.GetObject(), nullptr);
    EXPECT_TRUE(mConsole.Lines().empty());
}

TEST_F(HandleObjectInfoTest, ReloadAnswersWhatTheLoadDid) {
    AddResourceFile("changing.tres", 1);
    Handle<TestResource> handle("changing.tres");
    ASSERT_NE(handle.GetObject(), nullptr);
    const int live = TestResource::sLive;

    AddResourceFile("changing.tres", 2);
    EXPECT_TRUE(handle.Reload(String()));
    EXPECT_EQ(handle.GetObject()->mValue, 2);
    EXPECT_EQ(TestResource::sLive, live); // the old object was deleted

    Handle<TestResource> missing("gone.tres");
    EXPECT_FALSE(missing.Reload(String()));
    // A reload clears a failure: once the file is there, it loads.
    AddResourceFile("gone.tres", 3);
    EXPECT_TRUE(missing.Reload(String()));
    EXPECT_EQ(missing.GetObject()->mValue, 3);
}

TEST_F(HandleObjectInfoTest, ALoadOfARecordThatIsLoadingAnswersFalseWithoutRecursing) {
    Handle<TestReentrant> handle("self.trec");
    TestReentrant::spRecord = handle.GetObjectInfo();
    TestReentrant::sInnerLoads = 0;
    TestReentrant::sbInnerResult = true;
    EXPECT_FALSE(handle.GetObjectInfo()->Load(String()));
    EXPECT_EQ(TestReentrant::sInnerLoads, 1);
    EXPECT_FALSE(TestReentrant::sbInnerResult);
    TestReentrant::spRecord = nullptr;
}

TEST_F(HandleObjectInfoTest, UnloadingLogsTheAgeInFramesAndLeavesTheRecordToLoadAgain) {
    AddResourceFile("old.tres", 9);
    Handle<TestResource> handle("old.tres");
    ASSERT_NE(handle.GetObject(), nullptr);
    HandleObjectInfo* record = handle.GetObjectInfo();
    const int live = TestResource::sLive;
    AdvanceFrames(3);
    mConsole.Clear();
    EXPECT_TRUE(record->Unload());
    EXPECT_EQ(mConsole.Lines(),
              (std::vector<ConsoleLine>{{2, "", "HandleObjectInfo::Unload : Unloading: old.tres (3 frames old.)"}}));
    EXPECT_EQ(TestResource::sLive, live - 1);
    EXPECT_EQ(record->GetObject(), nullptr);
    EXPECT_EQ(record->GetFlags() & HandleObjectInfo::kLoadStateMask, kLocated | kUnloaded | kPending);
    EXPECT_EQ(record->GetLastUsedFrame(), Frame());
    EXPECT_FALSE(handle.IsLoaded());
    // The next access loads it again.
    ASSERT_NE(handle.GetObject(), nullptr);
    EXPECT_EQ(handle.GetObject()->mValue, 9);
}

TEST_F(HandleObjectInfoTest, UnloadRefusesWhatMustStay) {
    AddResourceFile("a.tres", 1);
    struct Case {
        const char* mName;
        void (*mPrepare)(HandleObjectInfo* record);
    };
    const Case cases[] = {
        {"locked", [](HandleObjectInfo* r) { r->ModifyLockCount(1); }},
        {"persistent", [](HandleObjectInfo* r) { r->SetPersistent(true); }},
        {"failed", [](HandleObjectInfo* r) { r->SetFlags(kFailed); }},
        {"load pending", [](HandleObjectInfo* r) { r->SetFlags(kPending); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Handle<TestResource> handle("a.tres");
        HandleObjectInfo* record = handle.GetObjectInfo();
        record->Reload(String());
        ASSERT_NE(record->GetObject(), nullptr);
        c.mPrepare(record);
        EXPECT_FALSE(record->Unload());
        EXPECT_NE(record->GetObject(), nullptr);
        // Back to a plain loaded record for the next case.
        record->ModifyLockCount(-record->GetLockCount());
        record->SetPersistent(false);
        record->ClearFlags(kFailed | kPending);
    }
    Handle<TestResource> notLoaded("b.tres");
    EXPECT_FALSE(notLoaded.GetObjectInfo()->Unload());
}

TEST_F(HandleObjectInfoTest, ALockTakenBeforeTheLoadAppliesWhenTheObjectArrives) {
    AddResourceFile("pinned.tres", 4);
    Handle<TestResource> handle("pinned.tres");
    HandleObjectInfo* record = handle.GetObjectInfo();
    EXPECT_EQ(record->ModifyLockCount(1), 1); // no object yet: only the count
    TestResource* pinned = handle.GetObject();
    ASSERT_NE(pinned, nullptr);
    EXPECT_EQ(pinned->mLockOps, 1);
    EXPECT_EQ(pinned->mUnlockOps, 0);
    // Further locks only count; the last unlock unlocks.
    record->ModifyLockCount(1);
    record->ModifyLockCount(-1);
    EXPECT_EQ(pinned->mLockOps, 1);
    EXPECT_EQ(pinned->mUnlockOps, 0);
    EXPECT_EQ(record->ModifyLockCount(-1), 0);
    EXPECT_EQ(pinned->mUnlockOps, 1);
}

TEST_F(HandleObjectInfoTest, LocateAsksTheFileSystem) {
    AddResourceFile("here.tres", 1);
    Handle<TestResource> here("here.tres");
    EXPECT_TRUE(here.GetObjectInfo()->Locate());
    EXPECT_TRUE(here.GetObjectInfo()->TestFlags(kLocated));
    EXPECT_TRUE(here.ObjectExists());

    Handle<TestResource> away("away.tres");
    EXPECT_FALSE(away.ObjectExists());
    EXPECT_TRUE(away.GetObjectInfo()->HasFailed());
    EXPECT_FALSE(away.GetObjectInfo()->TestFlags(kLocated));

    const HandleBase unnamed(HandleObjectInfo::Create("", GetMetaClassDescription<TestResource>(), nullptr));
    EXPECT_FALSE(unnamed.GetObjectInfo()->Locate());
    EXPECT_EQ(unnamed.GetObjectInfo()->GetFlags(), 0u);
}

TEST_F(HandleObjectInfoTest, AHandleIsAvailableWhenLoadedOrFoundButNotWhenEmptyOrMissing) {
    AddResourceFile("here.tres", 1);
    Handle<TestResource> found("here.tres");
    EXPECT_FALSE(found.IsLoaded());
    EXPECT_TRUE(found.IsAvailable());
    ASSERT_NE(found.GetObject(), nullptr);
    EXPECT_TRUE(found.IsAvailable());

    EXPECT_FALSE(HandleBase().IsAvailable());
    Handle<TestResource> missing("away.tres");
    EXPECT_FALSE(missing.IsAvailable());
}

TEST_F(HandleObjectInfoTest, QuickSaveOfANameNoDirectoryHoldsWritesNothing) {
    Handle<TestResource> handle("nowhere.tres");
    mConsole.Clear();
    EXPECT_FALSE(handle.QuickSave());
    EXPECT_TRUE(mConsole.HasLine(
        {0, "FileSystem", "HandleObjectInfo::QuickSave: No file named \"nowhere.tres\" could be found!"}));
}

TEST_F(HandleObjectInfoTest, TheSweepDeletesTheObjectOfARecordNobodyCanReach) {
    const int live = TestResource::sLive;
    {
        Handle<TestResource> handle(
            HandleObjectInfo::Create("", GetMetaClassDescription<TestResource>(), NewTestObject<TestResource>()));
        EXPECT_EQ(handle.GetObjectInfo()->GetHandleCount(), 1);
        EXPECT_EQ(TestResource::sLive, live + 1);
    }
    mCache.Purge();
    EXPECT_EQ(TestResource::sLive, live);
}

TEST_F(HandleObjectInfoTest, ScriptReferencesCountAsHandles) {
    Handle<TestResource> handle("scripted.tres");
    HandleObjectInfo* record = handle.GetObjectInfo();
    MetaClassDescription* description = GetMetaClassDescription<HandleObjectInfo>();
    EXPECT_EQ(Meta::PerformOperation(record, description, nullptr, eMetaOpScriptLock, nullptr), eMetaOp_Succeed);
    EXPECT_EQ(record->GetHandleCount(), 3);
    handle.Clear();
    EXPECT_EQ(Meta::PerformOperation(record, description, nullptr, eMetaOpScriptUnlock, nullptr), eMetaOp_Succeed);
    EXPECT_EQ(record->GetHandleCount(), 1);
    String name;
    Meta::PerformOperation(record, description, nullptr, eMetaOpGetObjectName, &name);
    EXPECT_EQ(name, "Cached Object: scripted.tres");
    // Held by the cache alone and not loaded: the next purge flushes it.
    mCache.Purge();
    EXPECT_FALSE(mCache.ExistObject("scripted.tres"));
}

TEST(HandleObjectInfoDescription, ListsTheRecordFieldsAndMakesNoRecords) {
    MetaClassDescription* description = GetMetaClassDescription<HandleObjectInfo>();
    EXPECT_EQ(MemberNames(description),
              (std::vector<std::string>{"mObjectName", "mFlags", "mHandleCount", "mLockCount"}));
    EXPECT_EQ(description->New(), nullptr);
}

// A record saved back to a folder on disk.
class HandleObjectInfoQuickSaveTest : public CacheTest {
protected:
    HandleObjectInfoQuickSaveTest() {
        mFileSystem.AddDirectory(&mFolderDirectory, true);
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, &mFolderDirectory);
    }
    ~HandleObjectInfoQuickSaveTest() override { mFileSystem.SetDirectory(FileSysBase::kRootGameData, nullptr); }

    TestTempFolder mFolder;
    DirectoryWin32 mFolderDirectory{String(mFolder / ""), true};
};

TEST_F(HandleObjectInfoQuickSaveTest, WritesTheObjectBackToItsFile) {
    const std::string stored = StreamFile({CurrentClass(GetMetaClassDescription<TestResource>())}, LE32(10));
    mFolder.WriteFile("saved.tres", stored);
    Handle<TestResource> handle("saved.tres");
    ASSERT_NE(handle.GetObject(), nullptr);
    handle.GetObject()->mValue = 11;
    EXPECT_TRUE(handle.QuickSave());
    EXPECT_TRUE(handle.Reload(String()));
    EXPECT_EQ(handle.GetObject()->mValue, 11);
}

TEST_F(HandleObjectInfoQuickSaveTest, ASerialiseThatFailsHalfWayKeepsTheFile) {
    const std::string stored = StreamFile({}, LE32(10));
    mFolder.WriteFile("kept.tunw", stored);
    Handle<TestUnwritable> handle("kept.tunw");
    ASSERT_NE(handle.GetObject(), nullptr);
    EXPECT_EQ(handle.GetObject()->mValue, 10);
    EXPECT_FALSE(handle.QuickSave());
    EXPECT_EQ(mFolder.ReadFile("kept.tunw"), stored);
    EXPECT_TRUE(mConsole.HasLine(
        {0, "FileSystem", "HandleObjectInfo::QuickSave: \"kept.tunw\" could not be written; the file is kept."}));
}

TEST_F(HandleObjectInfoQuickSaveTest, ARecordThatCannotLoadDoesNotOverwriteItsFile) {
    mFolder.WriteFile("damaged.tres", "not a stream");
    Handle<TestResource> handle("damaged.tres");
    EXPECT_FALSE(handle.QuickSave());
    EXPECT_EQ(mFolder.ReadFile("damaged.tres"), "not a stream");
}

} // namespace
