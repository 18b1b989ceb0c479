#include "containers/ObjOwner.h"

#include "core/memory/MemoryPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every deletion, in order, by the attachment's label.
std::vector<std::string> gDeleted;

struct Attachment {
    static void RegisterMetaClass(MetaClassDescription*) {}
    Attachment() = default;
    explicit Attachment(const char* label) : mLabel(label) {}
    virtual ~Attachment() { gDeleted.push_back(mLabel); }
    std::string mLabel = "made";
};

// Derives from Attachment: a lookup of one never finds the other.
struct DerivedAttachment : Attachment {
    static void RegisterMetaClass(MetaClassDescription*) {}
    using Attachment::Attachment;
};

struct OtherAttachment {
    static void RegisterMetaClass(MetaClassDescription*) {}
    int mValue = 0;
};

// Has no default constructor, so its description has no New.
struct Unmakeable {
    static void RegisterMetaClass(MetaClassDescription*) {}
    explicit Unmakeable(int value) : mValue(value) {}
    int mValue;
};

// Owners are derived and deleted through the base, as nodes and controllers are.
class TestOwner : public ObjOwner {};

} // namespace

META_TYPE_NAME(Attachment, "struct Attachment");
META_TYPE_NAME(DerivedAttachment, "struct DerivedAttachment");
META_TYPE_NAME(OtherAttachment, "struct OtherAttachment");
META_TYPE_NAME(Unmakeable, "struct Unmakeable");

namespace {

// Objects handed to an owner come from the engine heap, as New makes them.
template <class T, class... Args> T* MakeOnHeap(Args&&... args) {
    return ::new (EngineHeap::Alloc(sizeof(T))) T(std::forward<Args>(args)...);
}

class ObjOwnerTest : public ::testing::Test {
protected:
    void SetUp() override { gDeleted.clear(); }
};

TEST_F(ObjOwnerTest, TwoAttachmentsWithOneNameKeepTwoRecordsAndLookupReturnsTheFirst) {
    TestOwner owner;
    auto* first = owner.AddObjData(MakeOnHeap<Attachment>("first"), Symbol("walk"));
    auto* second = owner.AddObjData(MakeOnHeap<Attachment>("second"), Symbol("walk"));
    EXPECT_EQ(owner.GetObjDataCount(), 2);
    EXPECT_NE(first, second);
    EXPECT_EQ(owner.GetObjData<Attachment>(Symbol("walk"), false), first);
    EXPECT_EQ(owner.GetObjData<Attachment>(Symbol("walk"), true), first);
    EXPECT_EQ(owner.GetObjDataCount(), 2);
}

TEST_F(ObjOwnerTest, LookupMatchesExactTypeAndName) {
    TestOwner owner;
    owner.AddObjData(MakeOnHeap<Attachment>("base"), Symbol());
    owner.AddObjData(MakeOnHeap<OtherAttachment>(), Symbol("other"));

    // A name held only by another type gives null, never the other type's object.
    EXPECT_EQ(owner.GetObjData<Attachment>(Symbol("other"), false), nullptr);
    // A derived type is not its base.
    EXPECT_EQ(owner.GetObjData<DerivedAttachment>(Symbol(), false), nullptr);
    // Names compare as their 64-bit values, letter case folded.
    EXPECT_NE(owner.GetObjData<OtherAttachment>(Symbol("OTHER"), false), nullptr);
    EXPECT_EQ(owner.GetObjDataCount(), 2);
}

TEST_F(ObjOwnerTest, LookupWithCreateMakesAttachesAndThenFindsANewObject) {
    TestOwner owner;
    owner.AddObjData(MakeOnHeap<OtherAttachment>(), Symbol("shared"));

    Attachment* made = owner.GetObjData<Attachment>(Symbol("shared"), true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mLabel, "made");
    EXPECT_EQ(owner.GetObjDataCount(), 2);
    EXPECT_EQ(owner.GetObjDataTail()->mpObj, made);
    EXPECT_EQ(owner.GetObjDataTail()->mName, Symbol("shared"));
    EXPECT_EQ(owner.GetObjDataTail()->mpObjDescription, GetMetaClassDescription<Attachment>());
    EXPECT_EQ(owner.GetObjData<Attachment>(Symbol("shared"), true), made);
    EXPECT_EQ(owner.GetObjDataCount(), 2);
}

TEST_F(ObjOwnerTest, TypeThatCannotBeCreatedAttachesNothing) {
    TestOwner owner;
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(owner.GetObjData<Unmakeable>(Symbol(), true), nullptr);
        EXPECT_EQ(owner.GetObjDataCount(), 0);
        EXPECT_EQ(owner.GetObjDataHead(), nullptr);
    }
    // Attached by hand it is found and deleted like any other.
    auto* held = owner.AddObjData(MakeOnHeap<Unmakeable>(7), Symbol());
    EXPECT_EQ(owner.GetObjData<Unmakeable>(Symbol(), true), held);
}

TEST_F(ObjOwnerTest, NullObjectAttachesNothing) {
    TestOwner owner;
    EXPECT_EQ(owner.AddObjData<Attachment>(nullptr, Symbol()), nullptr);
    EXPECT_EQ(owner.GetObjDataCount(), 0);
}

TEST_F(ObjOwnerTest, RemoveDeletesOnlyTheFirstMatchEachCall) {
    TestOwner owner;
    owner.AddObjData(MakeOnHeap<Attachment>("a"), Symbol("x"));
    owner.AddObjData(MakeOnHeap<Attachment>("other name"), Symbol("y"));
    owner.AddObjData(MakeOnHeap<Attachment>("b"), Symbol("x"));

    owner.RemoveObjData<Attachment>(Symbol("x"));
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"a"}));
    EXPECT_EQ(owner.GetObjData<Attachment>(Symbol("x"), false)->mLabel, "b");

    owner.RemoveObjData<Attachment>(Symbol("x"));
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(owner.GetObjDataCount(), 1);

    // Absent: nothing happens, also for another type under a held name.
    owner.RemoveObjData<Attachment>(Symbol("x"));
    owner.RemoveObjData<OtherAttachment>(Symbol("y"));
    EXPECT_EQ(gDeleted.size(), 2u);
    EXPECT_EQ(owner.GetObjDataCount(), 1);
}

TEST_F(ObjOwnerTest, RemovingTheOnlyRecordLeavesHeadAndTailNull) {
    TestOwner owner;
    owner.AddObjData(MakeOnHeap<Attachment>("only"), Symbol());
    owner.RemoveObjData<Attachment>(Symbol());
    EXPECT_EQ(owner.GetObjDataCount(), 0);
    EXPECT_EQ(owner.GetObjDataHead(), nullptr);
    EXPECT_EQ(owner.GetObjDataTail(), nullptr);
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"only"}));
}

TEST_F(ObjOwnerTest, DeleteObjDataDeletesLastAttachedFirstAndEmptiesTheList) {
    TestOwner owner;
    owner.AddObjData(MakeOnHeap<Attachment>("first"), Symbol());
    owner.AddObjData(MakeOnHeap<DerivedAttachment>("second"), Symbol());
    owner.AddObjData(MakeOnHeap<Attachment>("third"), Symbol("3"));

    owner.DeleteObjData();
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_EQ(owner.GetObjDataCount(), 0);
    EXPECT_EQ(owner.GetObjDataHead(), nullptr);
    EXPECT_EQ(owner.GetObjDataTail(), nullptr);
}

// Lookups of absent types answer without walking the records: with more types than the summary
// has bits, after removals and after a clear, every attached type is still found.
TEST_F(ObjOwnerTest, EveryAttachedTypeIsFoundAmongManyAfterRemovalsAndAfterAClear) {
    constexpr int kTypes = 100;
    auto types = std::make_unique<MetaClassDescription[]>(kTypes); // no typed entries: nothing is deleted
    int objects[kTypes] = {};
    MetaClassDescription absent;
    TestOwner owner;
    for (int i = 0; i < kTypes; ++i)
        ASSERT_EQ(owner.AddObjData(&objects[i], &types[i], Symbol()), &objects[i]);
    for (int i = 0; i < kTypes; ++i)
        EXPECT_EQ(owner.GetObjData(&types[i], Symbol(), false), &objects[i]) << i;
    EXPECT_EQ(owner.GetObjData(&absent, Symbol(), false), nullptr);

    for (int i = 0; i < kTypes; i += 2)
        owner.RemoveObjData(&types[i], Symbol());
    for (int i = 0; i < kTypes; ++i)
        EXPECT_EQ(owner.GetObjData(&types[i], Symbol(), false), i % 2 == 0 ? nullptr : &objects[i]) << i;

    owner.DeleteObjData();
    EXPECT_EQ(owner.GetObjData(&types[1], Symbol(), false), nullptr);
    owner.AddObjData(&objects[7], &types[7], Symbol("again"));
    EXPECT_EQ(owner.GetObjData(&types[7], Symbol("again"), false), &objects[7]);
    EXPECT_EQ(owner.GetObjData(&types[7], Symbol(), false), nullptr);
    owner.DeleteObjData();
}

TEST_F(ObjOwnerTest, DestroyingTheOwnerDeletesItsAttachmentsAndReturnsTheRecords) {
    MemoryPool& pool = ObjOwner::GetObjDataPool();
    const std::int64_t usedBefore = pool.GetUsedBytes();
    {
        ObjOwner* owner = new TestOwner;
        owner->AddObjData(MakeOnHeap<Attachment>("one"), Symbol());
        owner->GetObjData<OtherAttachment>(Symbol(), true);
        EXPECT_GT(pool.GetUsedBytes(), usedBefore);
        delete owner;
    }
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"one"}));
    EXPECT_EQ(pool.GetUsedBytes(), usedBefore);
}

TEST_F(ObjOwnerTest, CopyOfAnOwnerStartsWithoutAttachments) {
    TestOwner owner;
    owner.AddObjData(MakeOnHeap<Attachment>("kept"), Symbol());
    {
        TestOwner copy(owner);
        EXPECT_EQ(copy.GetObjDataCount(), 0);
        copy.AddObjData(MakeOnHeap<Attachment>("copy's"), Symbol());
        copy = owner;
        EXPECT_EQ(copy.GetObjData<Attachment>(Symbol(), false)->mLabel, "copy's");
    }
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"copy's"}));
    EXPECT_EQ(owner.GetObjData<Attachment>(Symbol(), false)->mLabel, "kept");
}

} // namespace
