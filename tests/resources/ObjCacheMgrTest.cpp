#include "resources/ObjCacheMgr.h"

#include "CacheFixture.h"
#include "StringComparison.h"
#include "core/Crc.h"
#include "core/FunctionBase.h"
#include "resources/Handle.h"
#include "resources/HandleLock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using ObjCacheMgrTest = CacheTest;

MetaClassDescription* Resource() {
    return GetMetaClassDescription<TestResource>();
}
MetaClassDescription* Other() {
    return GetMetaClassDescription<TestOther>();
}

// The names of the records an iteration visits.
std::vector<std::string> Iterate(ObjCacheMgr& cache) {
    std::vector<std::string> names;
    for (HandleObjectInfo* record = cache.GetFirstCachedObject(); record != ObjCacheMgr::GetNullObjectInfo();
         record = cache.GetNextCachedObject())
        names.push_back(std::string(record->GetObjectName()));
    return names;
}

// Two names of the extension that fall in the same bucket, the first ordering before the second.
std::pair<std::string, std::string> NamesSharingABucket(const std::string& extension) {
    std::vector<std::string> seen[ObjCacheMgr::kBucketCount];
    for (int i = 0;; ++i) {
        const std::string name = "n" + std::to_string(i) + "." + extension;
        auto& bucket = seen[ObjCacheMgr::GetNameBucket(String(name.c_str()))];
        if (!bucket.empty())
            return bucket[0] < name ? std::pair{bucket[0], name} : std::pair{name, bucket[0]};
        bucket.push_back(name);
    }
}

TEST_F(ObjCacheMgrTest, ANameFindsItsRecordWhateverTheCase) {
    HandleObjectInfo* lower = mCache.FindOrAddObjectInfo("foo.prop", Resource());
    ASSERT_NE(lower, ObjCacheMgr::GetNullObjectInfo());
    EXPECT_EQ(lower->GetObjectName(), "foo.prop");
    EXPECT_EQ(mCache.FindOrAddObjectInfo("Foo.PROP", Resource()), lower);
    EXPECT_EQ(mCache.FindOrAddObjectInfo("FOO.prop", nullptr), lower); // no type: whatever is cached
    EXPECT_TRUE(mCache.ExistObject("fOO.PROP"));
    EXPECT_EQ(mCache.FindCachedObject("FOO.PROP"), lower);
    EXPECT_EQ(lower->GetBucketIndex(), ObjCacheMgr::GetNameBucket("foo.prop"));
    // Another type for a cached name: the null record, and the cached record is untouched.
    EXPECT_EQ(mCache.FindOrAddObjectInfo("Foo.PROP", Other()), ObjCacheMgr::GetNullObjectInfo());
    EXPECT_EQ(lower->GetTypeDescription(), Resource());
    EXPECT_EQ(mCache.GetCachedObjectCount(), 1);
}

TEST_F(ObjCacheMgrTest, WithoutATypeTheExtensionNamesIt) {
    HandleObjectInfo* record = mCache.FindOrAddObjectInfo("Lamp.TRES", nullptr);
    ASSERT_NE(record, ObjCacheMgr::GetNullObjectInfo());
    EXPECT_EQ(record->GetTypeDescription(), Resource());
    EXPECT_TRUE(record->IsCacheEntry());
    EXPECT_TRUE(record->TestFlags(HandleObjectInfo::kFlagLoadPending));
    EXPECT_EQ(record->GetHandleCount(), 1); // the cache's own
}

TEST_F(ObjCacheMgrTest, NamesThatNameNoTypeGiveTheNullRecordAndCreateNothing) {
    const int records = HandleObjectInfo::GetRecordCount();
    for (const char* name : {"", "thing.unknownext", "no_extension"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(mCache.FindOrAddObjectInfo(name, nullptr), ObjCacheMgr::GetNullObjectInfo());
    }
    EXPECT_EQ(mCache.FindOrAddObjectInfo("", Resource()), ObjCacheMgr::GetNullObjectInfo());
    EXPECT_EQ(mCache.GetCachedObjectCount(), 0);
    EXPECT_EQ(HandleObjectInfo::GetRecordCount(), records);
    EXPECT_FALSE(mCache.ExistObject(""));
    EXPECT_EQ(mCache.FindCachedObject("thing.unknownext"), ObjCacheMgr::GetNullObjectInfo());
}

TEST_F(ObjCacheMgrTest, TheBucketOfANameDependsOnItsCase) {
    const std::string upper = "Props/Foo.PROP";
    const std::string lower = "props/foo.prop";
    EXPECT_EQ(ObjCacheMgr::GetNameBucket(upper.c_str()), CRC32(0, upper.data(), upper.size()) >> 24);
    EXPECT_EQ(ObjCacheMgr::GetNameBucket(lower.c_str()), CRC32(0, lower.data(), lower.size()) >> 24);
    EXPECT_NE(ObjCacheMgr::GetNameBucket(upper.c_str()), ObjCacheMgr::GetNameBucket(lower.c_str()));
    EXPECT_EQ(ObjCacheMgr::GetNameBucket(""), 0u);
}

TEST_F(ObjCacheMgrTest, AnObjectAddedUnderANameIsLoadedAndAttached) {
    auto* lamp = NewTestObject<TestResource>();
    lamp->mValue = 3;
    Handle<TestResource> handle = mCache.AddCachedObject("Made/Lamp.tres", lamp);
    HandleObjectInfo* record = handle.GetObjectInfo();
    EXPECT_EQ(record->GetObjectName(), "made/lamp.tres");
    EXPECT_EQ(record->GetObject(), lamp);
    EXPECT_EQ(lamp->mpAttachedTo, record);
    EXPECT_TRUE(record->IsCacheEntry());
    EXPECT_TRUE(record->TestFlags(HandleObjectInfo::kFlagLoaded));
    EXPECT_EQ(record->GetHandleCount(), 2);
    EXPECT_EQ(handle.GetObject(), lamp);
}

TEST_F(ObjCacheMgrTest, AddingANameAlreadyCachedGivesItsRecordAndLeavesTheObjectWithTheCaller) {
    Handle<TestResource> first("shared.tres");
    const int records = HandleObjectInfo::GetRecordCount();
    auto* second = NewTestObject<TestResource>();
    Handle<TestResource> again = mCache.AddCachedObject("SHARED.tres", second);
    EXPECT_EQ(again.GetObjectInfo(), first.GetObjectInfo());
    EXPECT_EQ(again.GetObjectInfo()->GetObject(), nullptr);
    EXPECT_EQ(HandleObjectInfo::GetRecordCount(), records); // no record left outside the buckets
    EXPECT_EQ(mCache.GetCachedObjectCount(), 1);
    // Under another type: the null record.
    EXPECT_EQ(mCache.AddCachedObject("shared.tres", second, Other()).Get(), ObjCacheMgr::GetNullObjectInfo());
    Resource()->Delete(second);
}

TEST_F(ObjCacheMgrTest, RenamingMovesTheRecordAndKeepsItsHandles) {
    Handle<TestResource> handle("before.tres");
    HandleObjectInfo* record = handle.GetObjectInfo();
    Handle<TestResource> taken("taken.tres");
    EXPECT_TRUE(mCache.RenameCachedObject("BEFORE.tres", "After.TRES"));
    EXPECT_FALSE(mCache.ExistObject("before.tres"));
    EXPECT_EQ(mCache.FindCachedObject("after.tres"), record);
    EXPECT_EQ(record->GetObjectName(), "after.tres");
    EXPECT_EQ(record->GetBucketIndex(), ObjCacheMgr::GetNameBucket("after.tres"));
    EXPECT_EQ(record->GetHandleCount(), 2);
    EXPECT_TRUE(record->IsCacheEntry());
    // A name in use or a name not cached: nothing happens.
    EXPECT_FALSE(mCache.RenameCachedObject("after.tres", "taken.tres"));
    EXPECT_EQ(mCache.FindCachedObject("after.tres"), record);
    EXPECT_EQ(mCache.FindCachedObject("taken.tres"), taken.GetObjectInfo());
    EXPECT_FALSE(mCache.RenameCachedObject("absent.tres", "other.tres"));
    EXPECT_EQ(mCache.GetCachedObjectCount(), 2);
}

TEST_F(ObjCacheMgrTest, FlushingTakesTheRecordOutOfTheCacheButNotFromItsHandles) {
    AddResourceFile("flushed.tres", 1);
    Handle<TestResource> handle("flushed.tres");
    ASSERT_NE(handle.GetObject(), nullptr);
    HandleObjectInfo* record = handle.GetObjectInfo();
    const int live = TestResource::sLive;
    mConsole.Clear();
    EXPECT_TRUE(mCache.FlushCachedObject(record));
    EXPECT_TRUE(mConsole.HasLine({2, "", "ObjCacheMgr::FlushCachedObject: Flushing \"flushed.tres\""}));
    EXPECT_EQ(TestResource::sLive, live - 1);
    EXPECT_FALSE(record->IsCacheEntry());
    EXPECT_EQ(record->GetHandleCount(), 1);
    EXPECT_FALSE(mCache.ExistObject("flushed.tres"));
    EXPECT_EQ(handle.GetObjectName(), "flushed.tres");
    // The name now makes a new record.
    Handle<TestResource> fresh("flushed.tres");
    EXPECT_NE(fresh.GetObjectInfo(), record);
}

// Many records flushed and renamed in between: every record left is still found by its name
// and none that left is, whatever it shared a probe run with.
TEST_F(ObjCacheMgrTest, AfterFlushesAndRenamesAmongManyRecordsEveryNameFindsExactlyItsRecord) {
    std::vector<HandleObjectInfo*> records;
    for (int i = 0; i < 3000; ++i)
        records.push_back(
            mCache.FindOrAddObjectInfo(String(("Many_" + std::to_string(i) + ".tres").c_str()), Resource()));
    for (int i = 0; i < 3000; i += 3)
        EXPECT_TRUE(mCache.FlushCachedObject(records[i]));
    for (int i = 1; i < 3000; i += 3)
        EXPECT_TRUE(mCache.RenameCachedObject(String(("many_" + std::to_string(i) + ".tres").c_str()),
                                              String(("moved_" + std::to_string(i) + ".tres").c_str())));
    EXPECT_EQ(mCache.GetCachedObjectCount(), 2000);
    for (int i = 0; i < 3000; ++i) {
        const String many(("MANY_" + std::to_string(i) + ".TRES").c_str());
        const String moved(("moved_" + std::to_string(i) + ".tres").c_str());
        switch (i % 3) {
        case 0:
            EXPECT_FALSE(mCache.ExistObject(many)) << i;
            EXPECT_FALSE(mCache.ExistObject(moved)) << i;
            break;
        case 1:
            EXPECT_FALSE(mCache.ExistObject(many)) << i;
            EXPECT_EQ(mCache.FindCachedObject(moved), records[i]) << i;
            break;
        default:
            EXPECT_EQ(mCache.FindCachedObject(many), records[i]) << i;
            EXPECT_FALSE(mCache.ExistObject(moved)) << i;
        }
    }
    // A flushed name is cached anew as a new record.
    HandleObjectInfo* again = mCache.FindOrAddObjectInfo("many_0.tres", Resource());
    EXPECT_NE(again, ObjCacheMgr::GetNullObjectInfo());
    EXPECT_EQ(mCache.FindCachedObject("Many_0.tres"), again);
}

// A cached record renamed through the record itself, not the cache: its index slot is found by
// the record, so flushing it leaves no slot behind and every other name still finds its record.
TEST_F(ObjCacheMgrTest, ARecordRenamedBehindTheCachesBackIsFlushedWithoutDisturbingOthers) {
    const auto [oldName, newName] = NamesSharingABucket("tres");
    std::vector<HandleObjectInfo*> records;
    for (int i = 0; i < 500; ++i)
        records.push_back(
            mCache.FindOrAddObjectInfo(String(("Many_" + std::to_string(i) + ".tres").c_str()), Resource()));
    HandleObjectInfo* renamed = mCache.FindOrAddObjectInfo(String(oldName.c_str()), Resource());
    ASSERT_NE(renamed, ObjCacheMgr::GetNullObjectInfo());
    renamed->SetObjectName(String(newName.c_str()));

    EXPECT_TRUE(mCache.FlushCachedObject(renamed));
    EXPECT_EQ(mCache.GetCachedObjectCount(), 500);
    EXPECT_FALSE(mCache.ExistObject(String(oldName.c_str())));
    EXPECT_FALSE(mCache.ExistObject(String(newName.c_str())));
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(mCache.FindCachedObject(String(("many_" + std::to_string(i) + ".TRES").c_str())), records[i]) << i;
    // Its place is taken by the next new name.
    HandleObjectInfo* next = mCache.FindOrAddObjectInfo("next.tres", Resource());
    EXPECT_EQ(mCache.FindCachedObject("NEXT.tres"), next);
}

TEST_F(ObjCacheMgrTest, FlushingWhatTheCacheDoesNotHoldChangesNoCount) {
    Handle<TestResource> handle("once.tres");
    HandleObjectInfo* record = handle.GetObjectInfo();
    ASSERT_TRUE(mCache.FlushCachedObject(record));
    EXPECT_FALSE(mCache.FlushCachedObject(record));
    EXPECT_EQ(record->GetHandleCount(), 1);
    HandleObjectInfo* null = ObjCacheMgr::GetNullObjectInfo();
    const int nullCount = null->GetHandleCount();
    EXPECT_FALSE(mCache.FlushCachedObject(null));
    EXPECT_EQ(null->GetHandleCount(), nullCount);
    EXPECT_FALSE(mCache.FlushCachedObject(nullptr));
}

TEST_F(ObjCacheMgrTest, FlushingAHandleClearsIt) {
    Handle<TestResource> handle("mine.tres");
    EXPECT_TRUE(mCache.FlushCachedObjectOfHandle(handle));
    EXPECT_TRUE(handle.IsEmpty());
    EXPECT_FALSE(mCache.ExistObject("mine.tres"));
}

TEST_F(ObjCacheMgrTest, UnloadingAllSparesLockedPersistentAndJustDrawnObjects) {
    for (const char* name : {"locked.tres", "persistent.tres", "drawn.tres", "held.tres", "alone.tres"})
        AddResourceFile(name, 1);
    HandleLock<TestResource> locked("locked.tres");
    Handle<TestResource> persistent("persistent.tres"), drawn("drawn.tres"), held("held.tres"), alone("alone.tres");
    for (HandleBase* handle : std::vector<HandleBase*>{&persistent, &drawn, &held, &alone})
        ASSERT_NE(handle->GetObject(), nullptr);
    ASSERT_NE(locked.GetObject(), nullptr);
    persistent.GetObjectInfo()->SetPersistent(true);
    drawn.GetObjectInfo()->SetLastRenderedFrame(RenderCounters::GetRenderFrameNumber());
    alone.Clear();
    const int live = TestResource::sLive;

    mConsole.Clear();
    EXPECT_EQ(mCache.UnloadAllUnloadable(), 2);
    EXPECT_TRUE(mConsole.HasLine({2, "", "ObjCacheMgr::UnloadAllUnloadable : Unloaded 2 objects"}));
    EXPECT_TRUE(locked.GetObjectInfo()->TestFlags(HandleObjectInfo::kFlagLoaded));
    EXPECT_TRUE(persistent.GetObjectInfo()->TestFlags(HandleObjectInfo::kFlagLoaded));
    EXPECT_TRUE(drawn.GetObjectInfo()->TestFlags(HandleObjectInfo::kFlagLoaded));
    // Referenced: unloaded, still cached. Held by the cache alone: flushed.
    EXPECT_EQ(held.GetObjectInfo()->GetObject(), nullptr);
    EXPECT_TRUE(mCache.ExistObject("held.tres"));
    EXPECT_FALSE(mCache.ExistObject("alone.tres"));
    EXPECT_EQ(TestResource::sLive, live - 2);

    // Drawn in an earlier render frame, it goes too.
    RenderCounters::BeginRenderFrame();
    EXPECT_EQ(mCache.UnloadAllUnloadable(), 1);
    EXPECT_EQ(drawn.GetObjectInfo()->GetObject(), nullptr);
}

TEST_F(ObjCacheMgrTest, UnloadingAllOfATypeLeavesTheOthers) {
    AddResourceFile("a.tres", 1);
    Handle<TestResource> resource("a.tres");
    ASSERT_NE(resource.GetObject(), nullptr);
    Handle<TestOther> other = mCache.AddCachedObject("b.toth", NewTestObject<TestOther>());
    mConsole.Clear();
    EXPECT_EQ(mCache.UnloadAllOfType(Other()), 1);
    EXPECT_TRUE(mConsole.HasLine({2, "", "ObjCacheMgr::UnloadAllOfType : Unloaded 1 objects"}));
    EXPECT_EQ(other.GetObjectInfo()->GetObject(), nullptr);
    EXPECT_NE(resource.GetObjectInfo()->GetObject(), nullptr);
}

TEST_F(ObjCacheMgrTest, FlushingTheCacheUnloadsAllAndDropsWhatOnlyItHolds) {
    AddResourceFile("loaded.tres", 1);
    AddResourceFile("kept.tres", 2);
    Handle<TestResource> kept("kept.tres");
    ASSERT_NE(kept.GetObject(), nullptr);
    {
        Handle<TestResource> loaded("loaded.tres");
        ASSERT_NE(loaded.GetObject(), nullptr);
    }
    Handle<TestResource> failed("failed.tres");
    EXPECT_EQ(failed.GetObject(), nullptr);
    Handle<TestResource> pending("pending.tres");
    mCache.FindOrAddObjectInfo("unreferenced.tres", Resource());
    Handle<TestResource> persistent("persistent.tres");
    persistent.GetObjectInfo()->SetPersistent(true);

    mCache.FlushCache();
    EXPECT_FALSE(mCache.ExistObject("loaded.tres"));
    EXPECT_FALSE(mCache.ExistObject("unreferenced.tres"));
    EXPECT_TRUE(mCache.ExistObject("kept.tres"));
    EXPECT_EQ(kept.GetObjectInfo()->GetObject(), nullptr);
    // Still referenced elsewhere: they stay, to be found again by name.
    EXPECT_TRUE(mCache.ExistObject("failed.tres"));
    EXPECT_TRUE(mCache.ExistObject("pending.tres"));
    EXPECT_TRUE(mCache.ExistObject("persistent.tres"));
}

TEST_F(ObjCacheMgrTest, FlushingTheCacheEndsWhenARecordMarkedForReloadKeepsItsObject) {
    AddResourceFile("stale.tres", 1);
    Handle<TestResource> stale("stale.tres");
    ASSERT_NE(stale.GetObject(), nullptr);
    // Marked for reload, the record keeps its object until the next load and refuses to unload.
    stale.GetObjectInfo()->MarkForReload();
    mConsole.Clear();
    ASSERT_EQ(mCache.UnloadAllUnloadable(), 0);
    EXPECT_TRUE(mConsole.HasLine({2, "", "ObjCacheMgr::UnloadAllUnloadable : Unloaded 0 objects"}));
    // Shut-down flushes the same way.
    mCache.FlushCache();
    EXPECT_TRUE(mCache.ExistObject("stale.tres"));
    EXPECT_NE(stale.GetObjectInfo()->GetObject(), nullptr);
}

// A load callback that lets go of a handle.
class ReleaseOnLoad : public FunctionBase {
public:
    explicit ReleaseOnLoad(HandleBase* handle) : mpHandle(handle) {}
    bool Equals(const FunctionBase& other) const override { return &other == this; }
    void Call1(const void* value, MetaClassDescription* type) override {
        ++mCalls;
        mbSawZero = value != nullptr && *static_cast<const int*>(value) == 0 && type == GetMetaClassDescription<int>();
        mpHandle->Clear();
    }
    HandleBase* mpHandle;
    int mCalls = 0;
    bool mbSawZero = false;
};

TEST_F(ObjCacheMgrTest, FlushingTheCacheDropsEntriesWhoseReferencesGoDuringTheLoadingUpdate) {
    Handle<TestResource> failed("failed.tres");
    EXPECT_EQ(failed.GetObject(), nullptr);
    auto* callback = new ReleaseOnLoad(&failed);
    mCache.AddLoadCallback(callback);
    RenderCounters::SetLoadingUpdatesEnabled(true);
    mCache.FlushCache();
    RenderCounters::SetLoadingUpdatesEnabled(false);
    EXPECT_GE(callback->mCalls, 1);
    EXPECT_TRUE(callback->mbSawZero);
    EXPECT_TRUE(failed.IsEmpty());
    EXPECT_FALSE(mCache.ExistObject("failed.tres"));
}

TEST_F(ObjCacheMgrTest, EveryDefaultSerialiseGivesTheCacheItsLoadingUpdate) {
    AddResourceFile("counted.tres", 1);
    Handle<TestResource> handle("counted.tres");
    HandleBase other;
    auto* callback = new ReleaseOnLoad(&other);
    mCache.AddLoadCallback(callback);
    handle.GetObject();             // updates: the load's own, then the serialise's
    EXPECT_EQ(callback->mCalls, 0); // loading updates are off until the render device is up
    RenderCounters::SetLoadingUpdatesEnabled(true);
    handle.Reload(String());
    RenderCounters::SetLoadingUpdatesEnabled(false);
    EXPECT_EQ(callback->mCalls, 2);
    mCache.RemoveLoadCallback(callback);
    delete callback;
}

TEST_F(ObjCacheMgrTest, IterationOfAnEmptyCacheEndsAtOnce) {
    EXPECT_EQ(mCache.GetFirstCachedObject(), ObjCacheMgr::GetNullObjectInfo());
    EXPECT_EQ(mCache.GetNextCachedObject(), ObjCacheMgr::GetNullObjectInfo());
}

TEST_F(ObjCacheMgrTest, IterationVisitsEveryRecordThatHasNotFailedInBucketOrder) {
    const auto [first, second] = NamesSharingABucket("tres");
    Handle<TestResource> a(first.c_str()), b(second.c_str()), c("other.tres"), d("zz.tres");
    a.GetObjectInfo()->SetFlags(HandleObjectInfo::kFlagFailed); // first of its bucket
    d.GetObjectInfo()->SetFlags(HandleObjectInfo::kFlagFailed);

    std::vector<std::pair<std::uint32_t, std::string>> expected;
    for (const HandleBase* h : std::vector<const HandleBase*>{&b, &c})
        expected.push_back({h->GetObjectInfo()->GetBucketIndex(), std::string(h->GetObjectName())});
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> names;
    for (const auto& entry : expected)
        names.push_back(entry.second);
    EXPECT_EQ(Iterate(mCache), names);
}

TEST_F(ObjCacheMgrTest, FlushingTheCurrentRecordDuringIterationGoesOnWithTheNext) {
    const auto [first, second] = NamesSharingABucket("tres");
    Handle<TestResource> a(first.c_str()), b(second.c_str()), c("other.tres");
    std::vector<std::string> visited;
    for (HandleObjectInfo* record = mCache.GetFirstCachedObject(); record != ObjCacheMgr::GetNullObjectInfo();
         record = mCache.GetNextCachedObject()) {
        visited.push_back(std::string(record->GetObjectName()));
        mCache.FlushCachedObject(record);
    }
    std::sort(visited.begin(), visited.end());
    std::vector<std::string> all{first, second, "other.tres"};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(visited, all);
    EXPECT_EQ(mCache.GetCachedObjectCount(), 0);
}

TEST_F(ObjCacheMgrTest, CollectingNamesMatchesTheWildcardIgnoringCase) {
    Handle<TestResource> a("Menu/Title.tres"), b("menu/options.tres"), c("scene.tres");
    Handle<TestOther> d("menu/extra.toth");
    struct Case {
        const char* mPattern;
        std::vector<std::string> mNames;
    };
    const Case cases[] = {
        {nullptr, {"menu/extra.toth", "menu/options.tres", "menu/title.tres", "scene.tres"}},
        {"MENU/*", {"menu/extra.toth", "menu/options.tres", "menu/title.tres"}},
        {"*.TRES", {"menu/options.tres", "menu/title.tres", "scene.tres"}},
        {"scene?tres", {}}, // '?' never stands for '.'
        {"scen?.tres", {"scene.tres"}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.mPattern != nullptr ? cs.mPattern : "(null)");
        Set<String> names;
        mCache.CollectCachedObjects(names, cs.mPattern);
        std::vector<std::string> got;
        for (const String& name : names)
            got.push_back(std::string(name));
        EXPECT_EQ(got, cs.mNames);
    }
}

TEST_F(ObjCacheMgrTest, AnObjectFindsItsRecord) {
    auto* lamp = NewTestObject<TestResource>();
    Handle<TestResource> handle = mCache.AddCachedObject("lamp.tres", lamp);
    Handle<TestResource> empty("empty.tres");
    EXPECT_EQ(mCache.FindObjectInfoByObject(lamp), handle.GetObjectInfo());
    EXPECT_TRUE(HandleBase::IsObjectCached(lamp));
    TestResource stranger;
    EXPECT_EQ(mCache.FindObjectInfoByObject(&stranger), ObjCacheMgr::GetNullObjectInfo());
    EXPECT_FALSE(HandleBase::IsObjectCached(&stranger));
    // Records without an object are not found by a null object.
    EXPECT_EQ(mCache.FindObjectInfoByObject(nullptr), ObjCacheMgr::GetNullObjectInfo());
}

TEST_F(ObjCacheMgrTest, ClearingPersistentFlagsLetsEverythingGo) {
    Handle<TestResource> handle = mCache.AddCachedObject("keep.tres", NewTestObject<TestResource>());
    handle.GetObjectInfo()->SetPersistent(true);
    EXPECT_EQ(mCache.UnloadAllUnloadable(), 0);
    mCache.ClearPersistentFlags();
    EXPECT_EQ(mCache.UnloadAllUnloadable(), 1);
    EXPECT_TRUE(ObjCacheMgr::GetNullObjectInfo()->TestFlags(HandleObjectInfo::kFlagPersistent));
}

TEST(ObjCacheMgrLife, TheNullRecordAndTheProcessPointerFollowTheCache) {
    ConsoleRecorder console;
    EXPECT_EQ(ObjCacheMgr::Get(), nullptr);
    Handle<TestResource> outlives;
    {
        ObjCacheMgr cache;
        EXPECT_EQ(ObjCacheMgr::Get(), &cache);
        HandleObjectInfo* null = ObjCacheMgr::GetNullObjectInfo();
        ASSERT_NE(null, nullptr);
        EXPECT_TRUE(null->TestFlags(HandleObjectInfo::kFlagPersistent | HandleObjectInfo::kFlagFailed));
        EXPECT_EQ(null->GetObjectName(), "");
        outlives.SetObject("outlives.tres");
    }
    EXPECT_EQ(ObjCacheMgr::Get(), nullptr);
    EXPECT_EQ(ObjCacheMgr::GetNullObjectInfo(), nullptr);
    // The record outlives the cache for the handle that still holds it.
    EXPECT_EQ(outlives.GetObjectName(), "outlives.tres");
    EXPECT_FALSE(outlives.GetObjectInfo()->IsCacheEntry());
    // Without a cache a handle set by name stays empty.
    Handle<TestResource> late("late.tres");
    EXPECT_TRUE(late.IsEmpty());
}

} // namespace
