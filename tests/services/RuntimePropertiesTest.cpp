#include "services/SaveGame.h"

#include "meta/Function1.h"
#include "testsupport/PropertySetTest.h"

#include <gtest/gtest.h>

namespace {

void RuntimeKeyWatcher(int) {}

class RuntimePropertiesTest : public PropertySetTest {
protected:
    bool IsCached(const char* name) {
        return mCache.FindCachedObject(String(name)) != ObjCacheMgr::GetNullObjectInfo();
    }
    static bool IsPinned(const Handle<PropertySet>& handle) {
        return handle.GetObjectInfo()->TestFlags(HandleObjectInfo::kFlagPersistent);
    }
    static int KeyCount(PropertySet& set) {
        Set<Symbol> keys;
        set.GetKeys(keys, false);
        return static_cast<int>(keys.size());
    }
    static bool IsRuntime(const Handle<PropertySet>& handle) {
        return Of(handle).mPropertyFlags.Test(PropertySet::kFlagRuntime);
    }
    // A prop file holding one int key.
    static std::string OneKeyFile(const char* key, int value) {
        return HandFile(1, 0, {},
                        LE32(1) + StoredSymbol(GetMetaClassDescription<int>()->GetTypeSymbol()) + LE32(1) +
                            StoredSymbol(key) + LE32(static_cast<std::uint32_t>(value)));
    }
};

} // namespace

TEST_F(RuntimePropertiesTest, AMadeSetIsARuntimeSetPinnedInTheCacheAndFoundAgain) {
    const Handle<PropertySet> made = FindOrCreatePropertySet("Town:  OpenDoor");
    ASSERT_NE(made.GetObject(), nullptr);
    EXPECT_TRUE(IsRuntime(made));
    EXPECT_TRUE(IsPinned(made));
    EXPECT_EQ(FindOrCreatePropertySet("town:  opendoor").GetObject(), made.GetObject());
}

TEST_F(RuntimePropertiesTest, ASetWhoseFileExistsIsNoRuntimeSetAndClearingLeavesIt) {
    mData.AddFile("stored.prop", OneKeyFile("kept", 4));
    Handle<PropertySet> stored = FindOrCreatePropertySet("stored.prop");
    ASSERT_NE(stored.GetObject(), nullptr);
    EXPECT_FALSE(IsRuntime(stored));
    EXPECT_FALSE(IsPinned(stored));
    PropertySet* before = stored.GetObject();
    stored.Clear();

    SaveGame::ClearRuntimeProperties(false);
    ASSERT_TRUE(IsCached("stored.prop"));
    Handle<PropertySet> again("stored.prop");
    EXPECT_EQ(again.GetObject(), before);
    EXPECT_EQ(*Of(again).GetKeyValuePtr<int>(Symbol("kept"), false), 4);
}

TEST_F(RuntimePropertiesTest, ClearingDestroysASetOnlyTheCacheHoldsAndEmptiesOneHeldElsewhere) {
    struct Case {
        const char* mName;
        bool mbUnpin;
    };
    for (const Case c : {Case{"keep pins", false}, Case{"unpin", true}}) {
        SCOPED_TRACE(c.mName);
        FindOrCreatePropertySet("alone").GetObject()->SetKeyValue<int>(Symbol("a"), 1, true);
        Handle<PropertySet> held = FindOrCreatePropertySet("held");
        PropertySet* heldSet = held.GetObject();
        heldSet->SetKeyValue<int>(Symbol("b"), 2, true);
        ASSERT_TRUE(heldSet->AddKeyCallback(Symbol("b"), &RuntimeKeyWatcher));
        ASSERT_TRUE(IsCached("alone"));

        SaveGame::ClearRuntimeProperties(c.mbUnpin);
        EXPECT_FALSE(IsCached("alone"));
        ASSERT_TRUE(IsCached("held"));
        EXPECT_EQ(held.GetObject(), heldSet);
        EXPECT_EQ(KeyCount(*heldSet), 0);
        EXPECT_EQ(heldSet->FindKeyCallbacks(Symbol("b")), nullptr);
        EXPECT_EQ(IsPinned(held), !c.mbUnpin);

        // Once let go, an unpinned set goes when the cache flushes; a pinned one stays.
        held.Clear();
        mCache.FlushCache();
        EXPECT_EQ(IsCached("held"), !c.mbUnpin);
        if (!c.mbUnpin)
            SaveGame::ClearRuntimeProperties(false);
        EXPECT_FALSE(IsCached("held"));
    }
}

TEST_F(RuntimePropertiesTest, ShutdownClearsAndUnpinsEveryRuntimeSet) {
    Handle<PropertySet> held = FindOrCreatePropertySet("held");
    held.GetObject()->SetKeyValue<int>(Symbol("b"), 2, true);
    FindOrCreatePropertySet("alone");
    SaveGame::Shutdown();
    EXPECT_FALSE(IsCached("alone"));
    EXPECT_EQ(KeyCount(Of(held)), 0);
    EXPECT_FALSE(IsPinned(held));
}

TEST_F(RuntimePropertiesTest, UnpinningLetsTheCacheDropTheSetAndFlushingDropsItAtOnce) {
    Handle<PropertySet> unpinned = FindOrCreatePropertySet("unpinned");
    UnpinPropertySet(unpinned);
    EXPECT_FALSE(IsPinned(unpinned));
    EXPECT_EQ(unpinned.GetObjectInfo()->GetLastUsedFrame(), 0);
    unpinned.Clear();
    mCache.FlushCache();
    EXPECT_FALSE(IsCached("unpinned"));

    Handle<PropertySet> flushed = FindOrCreatePropertySet("flushed");
    FlushPropertySet(flushed);
    EXPECT_FALSE(IsCached("flushed"));
    EXPECT_FALSE(flushed.GetObjectInfo()->TestFlags(HandleObjectInfo::kFlagPersistent));

    UnpinPropertySet(Handle<PropertySet>());
    FlushPropertySet(Handle<PropertySet>());
}
