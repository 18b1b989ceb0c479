#include "resources/ObjCacheMgr.h"

#include "CacheFixture.h"
#include "StringComparison.h"
#include "rendercounters/RenderCounters.h"
#include "resources/HandleLock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ObjCacheMgrReclaimTest = CacheTest;

// The names at the head of the global record list.
std::vector<std::string> ListHead(int count) {
    std::vector<std::string> names;
    for (HandleObjectInfo* record = HandleObjectInfo::GetFirstRecord();
         record != nullptr && static_cast<int>(names.size()) < count; record = HandleObjectInfo::GetNextRecord(record))
        names.push_back(std::string(record->GetObjectName()));
    return names;
}

TEST_F(ObjCacheMgrReclaimTest, CandidatesGoToTheHeadLeastRecentlyUsedFirstThenLargestFirst) {
    // Sizes 5, 1 and 9 KB, last used in frames base + 10, + 12 and + 12.
    Handle<TestResource> five = mCache.AddCachedObject("five.tres", NewTestObject<TestResource>());
    Handle<TestResource> one = mCache.AddCachedObject("one.tres", NewTestObject<TestResource>());
    Handle<TestResource> nine = mCache.AddCachedObject("nine.tres", NewTestObject<TestResource>());
    five.GetObjectInfo()->SetHeapSize(5 * 1024);
    one.GetObjectInfo()->SetHeapSize(1024);
    nine.GetObjectInfo()->SetHeapSize(9 * 1024);
    AdvanceFrames(10);
    five.GetObject();
    AdvanceFrames(2);
    one.GetObject();
    nine.GetObject();
    AdvanceFrames(2);

    EXPECT_EQ(mCache.SortReclaimCandidates(nullptr, false, false), 3);
    EXPECT_EQ(ListHead(3), (std::vector<std::string>{"five.tres", "nine.tres", "one.tres"}));
}

TEST(ObjCacheMgrReclaimOrder, ALaterFrameComesFirstWhateverTheSizeAndThenTheSmaller) {
    using Order = bool (*)(const HandleObjectInfo*, const HandleObjectInfo*);
    struct Case {
        const char* mName;
        Order mOrder;
        std::uint64_t mHeap;
        std::uint64_t mVram;
    };
    // Each record of a pair is given the size under test; "small" and "large" differ only there.
    const Case cases[] = {
        {"heap", &ObjCacheMgr::ReclaimOrderByHeapSize, 1, 0},
        {"video", &ObjCacheMgr::ReclaimOrderByVramSize, 0, 1},
        {"total", &ObjCacheMgr::ReclaimOrderByTotalSize, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const HandleBase records[] = {HandleBase(HandleObjectInfo::Create("a", nullptr, nullptr)),
                                      HandleBase(HandleObjectInfo::Create("b", nullptr, nullptr)),
                                      HandleBase(HandleObjectInfo::Create("c", nullptr, nullptr))};
        HandleObjectInfo* recentLarge = records[0].GetObjectInfo();
        HandleObjectInfo* oldSmall = records[1].GetObjectInfo();
        HandleObjectInfo* recentSmall = records[2].GetObjectInfo();
        recentLarge->mLastUsedFrame = 20;
        recentSmall->mLastUsedFrame = 20;
        oldSmall->mLastUsedFrame = 10;
        recentLarge->SetHeapSize(c.mHeap * 90 * 1024);
        recentLarge->SetVramSize(c.mVram * 90 * 1024);
        for (HandleObjectInfo* small : {oldSmall, recentSmall}) {
            small->SetHeapSize(c.mHeap * 1024);
            small->SetVramSize(c.mVram * 1024);
        }
        EXPECT_TRUE(c.mOrder(recentLarge, oldSmall));
        EXPECT_FALSE(c.mOrder(oldSmall, recentLarge));
        EXPECT_TRUE(c.mOrder(recentSmall, recentLarge));
        EXPECT_FALSE(c.mOrder(recentLarge, recentSmall));
        EXPECT_FALSE(c.mOrder(recentSmall, recentSmall));
    }
    HandleObjectInfo::DeleteDeadRecords();
}

TEST_F(ObjCacheMgrReclaimTest, RecentlyUsedDrawnLockedAndPersistentObjectsAreNoCandidates) {
    Handle<TestResource> current = mCache.AddCachedObject("current.tres", NewTestObject<TestResource>());
    Handle<TestResource> previous = mCache.AddCachedObject("previous.tres", NewTestObject<TestResource>());
    Handle<TestResource> drawn = mCache.AddCachedObject("drawn.tres", NewTestObject<TestResource>());
    Handle<TestResource> persistent = mCache.AddCachedObject("persistent.tres", NewTestObject<TestResource>());
    HandleLock<TestResource> locked(
        mCache.AddCachedObject("locked.tres", NewTestObject<TestResource>()).GetObjectInfo());
    Handle<TestResource> idle = mCache.AddCachedObject("idle.tres", NewTestObject<TestResource>());
    Handle<TestResource> pending("pending.tres");
    AdvanceFrames(5);
    previous.GetObject();
    AdvanceFrames(1);
    current.GetObject();
    drawn.GetObjectInfo()->SetLastRenderedFrame(RenderCounters::GetRenderFrameNumber());
    persistent.GetObjectInfo()->SetPersistent(true);

    EXPECT_EQ(mCache.SortReclaimCandidates(nullptr, false, false), 1);
    EXPECT_EQ(ListHead(1), (std::vector<std::string>{"idle.tres"}));
    // With all, recent use does not matter; drawing, locks and persistence still do.
    EXPECT_EQ(mCache.SortReclaimCandidates(nullptr, true, false), 3);
    // Restricted to a type.
    EXPECT_EQ(mCache.SortReclaimCandidates(GetMetaClassDescription<TestOther>(), true, false), 0);
    // The video variant wants video memory.
    EXPECT_EQ(mCache.SortReclaimCandidates(nullptr, true, true), 0);
}

// Textures of 1000, 2000 and 3000 bytes of video memory, which counts against the heap, used in
// that order, and each referenced by a handle.
class ObjCacheMgrReclaimTexturesTest : public CacheTest {
protected:
    ObjCacheMgrReclaimTexturesTest() {
        const int bytes[] = {1000, 2000, 3000};
        for (int i = 0; i < 3; ++i) {
            const std::string name = "t" + std::to_string(bytes[i]) + ".ttex";
            AddTextureFile(name, bytes[i]);
            mTextures[i].SetObject(name.c_str());
            EXPECT_NE(mTextures[i].GetObject(), nullptr);
            AdvanceFrames(1);
        }
        AdvanceFrames(2);
        mConsole.Clear();
    }

    Handle<TestTexture> mTextures[3];
};

TEST_F(ObjCacheMgrReclaimTexturesTest, TheHeapReclaimUnloadsTheOldestUntilItReachesItsTarget) {
    EXPECT_EQ(ObjCacheMgr::GetHeapInUse(0), 6000);
    EXPECT_TRUE(mCache.ReclaimHeap(2500, 0, nullptr, false));
    EXPECT_EQ(ObjCacheMgr::GetHeapInUse(0), 3000);
    EXPECT_TRUE(mConsole.HasLine({0, "", "Reclaimed 3000 bytes from heap 0 (2500 bytes requested) : "}));
    EXPECT_FALSE(mTextures[0].IsLoaded());
    EXPECT_FALSE(mTextures[1].IsLoaded());
    EXPECT_TRUE(mTextures[2].IsLoaded());
    // Referenced: unloaded, still cached, loaded again on use.
    EXPECT_TRUE(mCache.ExistObject("t1000.ttex"));
    ASSERT_NE(mTextures[0].GetObject(), nullptr);
    EXPECT_EQ(ObjCacheMgr::GetHeapInUse(0), 4000);
}

TEST_F(ObjCacheMgrReclaimTexturesTest, WhatOnlyTheCacheHeldLeavesIt) {
    mTextures[0].Clear();
    EXPECT_TRUE(mCache.ReclaimHeap(1000, 0, nullptr, false));
    EXPECT_FALSE(mCache.ExistObject("t1000.ttex"));
    EXPECT_TRUE(mTextures[1].IsLoaded());
}

TEST_F(ObjCacheMgrReclaimTexturesTest, AReclaimThatCannotReachItsTargetSaysSoAndKeepsWhatItDid) {
    HandleLock<TestTexture> pinned(mTextures[2]);
    EXPECT_FALSE(mCache.ReclaimHeap(5000, 0, nullptr, false));
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{
                                    {2, "", "HandleObjectInfo::Unload : Unloading: t1000.ttex (5 frames old.)"},
                                    {2, "", "HandleObjectInfo::Unload : Unloading: t2000.ttex (4 frames old.)"},
                                    {0, "", "Reclaimed 3000 bytes from heap 0 (5000 bytes requested) : "},
                                    {0, "", "Failed to reclaim requested memory!"},
                                }));
    EXPECT_EQ(ObjCacheMgr::GetHeapInUse(0), 3000);
    EXPECT_TRUE(pinned.IsLoaded());
}

TEST_F(ObjCacheMgrReclaimTexturesTest, ReclaimingToALimitAboveTheUsageDoesNothing) {
    EXPECT_TRUE(mCache.ReclaimHeapTo(10000, 0, nullptr));
    EXPECT_TRUE(mConsole.Lines().empty());
    EXPECT_TRUE(mCache.ReclaimHeapTo(5000, 0, nullptr));
    EXPECT_EQ(ObjCacheMgr::GetHeapInUse(0), 5000);
}

TEST_F(ObjCacheMgrReclaimTexturesTest, WithoutAVideoBudgetTheVideoReclaimUnloadsOneObject) {
    EXPECT_EQ(ObjCacheMgr::GetVramBudget(), 0);
    EXPECT_EQ(ObjCacheMgr::GetVramFree(), 0);
    EXPECT_TRUE(mCache.ReclaimVramTo(0)); // no budget: nothing to do
    EXPECT_EQ(ObjCacheMgr::GetVramInUse(), 6000);

    EXPECT_TRUE(mCache.ReclaimVram(4000, false));
    EXPECT_TRUE(mConsole.HasLine({0, "", "Reclaimed 0 bytes of vram (4000 bytes requested) : "}));
    EXPECT_EQ(ObjCacheMgr::GetVramInUse(), 5000);
    EXPECT_FALSE(mTextures[0].IsLoaded());
}

TEST_F(ObjCacheMgrReclaimTexturesTest, TheReleaseHookRunsFirst) {
    static int sReleases;
    static std::int64_t sInUseAtRelease;
    sReleases = 0;
    sInUseAtRelease = -1;
    ResourcesHooks hooks = GetResourcesHooks();
    hooks.mpReleaseForReclaim = [] {
        ++sReleases;
        sInUseAtRelease = ObjCacheMgr::GetHeapInUse(0);
    };
    SetResourcesHooks(hooks);
    mCache.ReclaimHeap(1, 0, nullptr, false);
    EXPECT_EQ(sReleases, 1);
    EXPECT_EQ(sInUseAtRelease, 6000);
}

} // namespace
