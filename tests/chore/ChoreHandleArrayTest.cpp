// Arrays of chore handles and the phoneme entries that maps of lip-sync tables hold: one handle
// reference per element or handle, given back exactly once.
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "chore/PhonemeTable.h"

#include "meta/MetaClassDescription_Typed.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/HandleArrayChecks.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Entry = PhonemeTable::PhonemeEntry;

class ChoreHandleArrayTest : public testing::Test {
protected:
    ChoreHandleArrayTest() {
        GetMetaClassDescription<Chore>();
        HandleObjectInfo::DeleteDeadRecords();
    }

    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
};

TEST_F(ChoreHandleArrayTest, ThreeChoresWithOneEmptyWriteCountThreeAndAZeroLengthName) {
    DCArray<Handle<Chore>> chores;
    for (const char* name : {"walk.chore", "", "talk.chore"}) {
        Handle<Chore> handle;
        if (*name != '\0')
            handle.SetObject(String(name));
        chores.AddElement(chores.GetSize(), nullptr, &handle, nullptr);
    }
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(chores);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(3) + LE32(10) + "walk.chore" + LE32(0) + LE32(10) + "talk.chore");

    DCArray<Handle<AnimOrChore>> references;
    EXPECT_STREQ(GetMetaClassDescription<DCArray<Handle<AnimOrChore>>>()->mpTypeInfoName,
                 "class DCArray<class Handle<class AnimOrChore> >");
    EXPECT_EQ(references.GetContainerDataClassDescription(), GetMetaClassDescription<Handle<AnimOrChore>>());
}

TEST_F(ChoreHandleArrayTest, PhonemeEntryCopiesAddAReferenceAndALockedCopyUnlocksWhenDestroyed) {
    Entry entry;
    entry.mAnimation.SetChore(Handle<Chore>(String("mouth.chore")));
    entry.mRelativePriority = 3;
    HandleObjectInfo* record = entry.mAnimation.mhChore.GetObjectInfo();
    const int handles = record->GetHandleCount();

    MetaClassDescription* d = GetMetaClassDescription<Entry>();
    alignas(Entry) unsigned char memory[sizeof(Entry)];
    d->CopyConstruct(memory, &entry);
    auto* copy = reinterpret_cast<Entry*>(memory);
    EXPECT_EQ(record->GetHandleCount(), handles + 1);
    EXPECT_EQ(copy->mRelativePriority, 3);
    EXPECT_EQ(copy->mAnimation.mhChore.GetObjectInfo(), record);
    copy->mAnimation.Lock();
    EXPECT_EQ(record->GetLockCount(), 1);
    d->Destroy(copy);
    EXPECT_EQ(record->GetLockCount(), 0);
    EXPECT_EQ(record->GetHandleCount(), handles);

    {
        PhonemeTable::EntryMap entries;
        entries.emplace(Symbol("AA"), entry);
        EXPECT_EQ(record->GetHandleCount(), handles + 1);
        entries.begin()->second.mAnimation.Lock();
        EXPECT_EQ(record->GetLockCount(), 1);
    }
    EXPECT_EQ(record->GetLockCount(), 0);
    EXPECT_EQ(record->GetHandleCount(), handles);
}

TEST_F(ChoreHandleArrayTest, ArraysOfChoreHandlesStoreEachResourceName) {
    ExpectHandleArrayOf<Chore>("Chore", "wave.chore", "bow.chore");
}

} // namespace
