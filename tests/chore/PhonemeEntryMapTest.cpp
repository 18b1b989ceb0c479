// The phoneme table's entries by phoneme: resetting an entry releases its references, and a
// locked entry copied in holds locks of its own, so every lock taken is given back once.
#include "chore/PhonemeTable.h"

#include "testsupport/ObjectCacheTest.h"

#include <gtest/gtest.h>

namespace {

using PhonemeEntryMapTest = ObjectCacheTest;
using EntryMap = PhonemeTable::EntryMap;

} // namespace

TEST_F(PhonemeEntryMapTest, SetElementWithoutAValueEmptiesTheEntryAndReleasesItsHandles) {
    EntryMap map;
    const Symbol key("AI");
    PhonemeTable::PhonemeEntry& entry = map[key];
    entry.mAnimation.SetAnimation(Handle<Animation>(String("mouth_ai.anm")));
    entry.mRelativePriority = 3;
    HandleObjectInfo* record = entry.mAnimation.mhAnim.GetObjectInfo();
    ASSERT_NE(record, nullptr);
    const int handles = record->GetHandleCount();

    static_cast<ContainerInterface&>(map).SetElement(0, &key, nullptr, nullptr);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_TRUE(map[key].mAnimation.IsEmpty());
    EXPECT_FALSE(map[key].mAnimation.IsLocked());
    EXPECT_EQ(map[key].mRelativePriority, 0);
    EXPECT_EQ(record->GetHandleCount(), handles - 1);
    EXPECT_EQ(static_cast<ContainerInterface&>(map).GetElementName(0), "");
}

TEST_F(PhonemeEntryMapTest, ALockedEntrySetIntoTheMapGivesBackEveryLockItTakes) {
    PhonemeTable::PhonemeEntry locked;
    locked.mAnimation.SetChore(Handle<Chore>(String("mouth_o.chore")));
    locked.mAnimation.Lock();
    HandleObjectInfo* record = locked.mAnimation.mhChore.GetObjectInfo();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->GetLockCount(), 1);
    {
        EntryMap map;
        const Symbol key("O");
        static_cast<ContainerInterface&>(map).SetElement(0, &key, &locked, nullptr);
        EXPECT_TRUE(map[key].mAnimation.IsLocked());
        EXPECT_EQ(record->GetLockCount(), 2);
        static_cast<ContainerInterface&>(map).SetElement(0, &key, nullptr, nullptr);
        EXPECT_EQ(record->GetLockCount(), 1);
        static_cast<ContainerInterface&>(map).SetElement(0, &key, &locked, nullptr);
    }
    EXPECT_EQ(record->GetLockCount(), 1);
    locked.mAnimation.Unlock();
    EXPECT_EQ(record->GetLockCount(), 0);
}
