#include "containers/IntrusiveSet.h"

#include "core/Symbol.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TagTestKeySet {};

// A key record that lives in a set through its hook, like a property set's key records.
struct KeyRecord : IntrusiveSetHook<TagTestKeySet> {
    static void RegisterMetaClass(MetaClassDescription* description);
    static std::vector<int> sVisits;

    KeyRecord(const char* name, int value) : mKeyName(name), mValue(value) {}
    const Symbol& GetIntrusiveSetKey() const { return mKeyName; }

    Symbol mKeyName;
    int mValue;
};
std::vector<int> KeyRecord::sVisits;

MetaOpResult KeyRecordObjectState(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
    const int value = static_cast<KeyRecord*>(object)->mValue;
    KeyRecord::sVisits.push_back(value);
    return value < 0 ? eMetaOp_Fail : eMetaOp_Succeed;
}

void KeyRecord::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<KeyRecord>(description).Operation<eMetaOpObjectState>(&KeyRecordObjectState);
}

using KeySet = IntrusiveSet<Symbol, KeyRecord, TagTestKeySet>;

std::vector<int> Values(const KeySet& set) {
    std::vector<int> values;
    for (const KeyRecord& record : set)
        values.push_back(record.mValue);
    return values;
}

// Elements inserted out of order, every fifth removed again: a tree deep and unbalanced
// enough to take every turn of a walk.
void FillShaped(int count, std::vector<std::unique_ptr<KeyRecord>>& records, KeySet& set) {
    for (int i = 0; i < count; ++i) {
        const int value = (i * 7919) % (count + 1);
        records.push_back(std::make_unique<KeyRecord>(("k" + std::to_string(value)).c_str(), value));
        set.insert_unique(*records.back());
    }
    for (int i = 0; i < count; i += 5)
        records[static_cast<std::size_t>(i)].reset();
}

} // namespace

META_TYPE_NAME(TagTestKeySet, "struct TagTestKeySet");
META_TYPE_NAME(KeyRecord, "class KeyRecord");

TEST(IntrusiveSet, KeepsOneElementPerKeyInKeyOrder) {
    KeyRecord a("alpha", 1);
    KeyRecord b("beta", 2);
    KeyRecord again("ALPHA", 3); // the same Symbol as "alpha"
    KeySet set;
    EXPECT_TRUE(set.insert_unique(a).second);
    EXPECT_TRUE(set.insert_unique(b).second);
    EXPECT_FALSE(set.insert_unique(again).second);
    EXPECT_FALSE(again.is_linked());
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set.begin()->mKeyName < std::next(set.begin())->mKeyName, true);
    auto found = set.find(Symbol("beta"));
    ASSERT_NE(found, set.end());
    EXPECT_EQ(&*found, &b);
    EXPECT_NE(set.lower_bound(Symbol("alpha")), set.end());
}

TEST(IntrusiveSet, ForEachAscendingVisitsEveryElementOnceInIterationOrder) {
    // Empty, a root alone, and trees deep and unbalanced enough to take every turn of the walk
    // (elements inserted in order, in reverse and out of order, some removed again).
    for (const int count : {0, 1, 2, 3, 7, 100, 1000}) {
        std::vector<std::unique_ptr<KeyRecord>> records;
        KeySet set;
        FillShaped(count, records, set);
        std::vector<int> visited;
        set.ForEachAscending([&visited](KeyRecord& record) { visited.push_back(record.mValue); });
        EXPECT_EQ(visited, Values(set)) << count << " elements";
    }
}

TEST(IntrusiveSet, ForEachAscendingReadPairsEachElementWithItsOwnRecordInIterationOrder) {
    // The same shapes of tree; read runs once per element before any visit, and each visit gets
    // its element with the record read from that element, in key order.
    for (const int count : {0, 1, 2, 3, 7, 100, 1000}) {
        std::vector<std::unique_ptr<KeyRecord>> records;
        KeySet set;
        FillShaped(count, records, set);
        struct Read {
            const KeyRecord* mpFrom;
            int mValue;
        };
        std::vector<Read> kept;
        int reads = 0;
        std::vector<int> visited;
        bool readsBeforeVisits = true;
        set.ForEachAscendingRead(
            kept,
            [&reads, &visited, &readsBeforeVisits](KeyRecord& record) {
                ++reads;
                readsBeforeVisits &= visited.empty();
                return Read{&record, record.mValue * 2};
            },
            [&visited](KeyRecord& record, const Read& read) {
                EXPECT_EQ(read.mpFrom, &record);
                EXPECT_EQ(read.mValue, record.mValue * 2);
                visited.push_back(record.mValue);
            });
        const std::vector<int> values = Values(set);
        EXPECT_EQ(visited, values) << count << " elements";
        EXPECT_EQ(reads, static_cast<int>(values.size()));
        EXPECT_EQ(kept.size(), values.size());
        EXPECT_TRUE(readsBeforeVisits);
    }
}

TEST(IntrusiveSet, AnElementUnlinksItselfWhenDestroyed) {
    KeySet set;
    KeyRecord kept("kept", 1);
    set.insert_unique(kept);
    {
        KeyRecord shortLived("short lived", 2);
        set.insert_unique(shortLived);
        EXPECT_EQ(set.size(), 2u);
    }
    EXPECT_EQ(Values(set), (std::vector<int>{1}));
}

TEST(IntrusiveSet, DestroyingTheSetUnlinksItsElementsWithoutFreeingThem) {
    MetaClassDescription* description = GetMetaClassDescription<KeySet>();
    KeyRecord a("alpha", 1);
    KeyRecord b("beta", 2);
    void* set = description->New();
    ASSERT_NE(set, nullptr);
    static_cast<KeySet*>(set)->insert_unique(a);
    static_cast<KeySet*>(set)->insert_unique(b);
    description->Delete(set);
    EXPECT_FALSE(a.is_linked());
    EXPECT_FALSE(b.is_linked());
    EXPECT_EQ(a.mValue, 1);
}

TEST(IntrusiveSet, CopyingThroughTheDescriptionYieldsAnEmptySet) {
    MetaClassDescription* description = GetMetaClassDescription<KeySet>();
    KeyRecord a("alpha", 1);
    KeySet source;
    source.insert_unique(a);
    alignas(KeySet) unsigned char memory[sizeof(KeySet)];
    description->CopyConstruct(memory, &source);
    auto* copy = reinterpret_cast<KeySet*>(memory);
    EXPECT_TRUE(copy->empty());
    EXPECT_EQ(Values(source), (std::vector<int>{1}));
    description->Destroy(copy);
    EXPECT_TRUE(a.is_linked());
}

TEST(IntrusiveSet, ObjectStateVisitsTheElementsInKeyOrder) {
    KeyRecord records[] = {{"c", 3}, {"a", -1}, {"d", 4}, {"b", 2}};
    KeySet set;
    for (KeyRecord& record : records)
        set.insert_unique(record);
    std::vector<int> expected = Values(set);
    Meta::ObjectState state;
    KeyRecord::sVisits.clear();
    EXPECT_EQ(Meta::PerformOperation(&set, GetMetaClassDescription<KeySet>(), nullptr, eMetaOpObjectState, &state),
              eMetaOp_Fail);
    EXPECT_EQ(KeyRecord::sVisits, expected);
    EXPECT_EQ(expected.size(), 4u);
}

TEST(IntrusiveSet, ItsDescriptionIsNotSerialisedAndHasNoMembers) {
    MetaClassDescription* description = GetMetaClassDescription<KeySet>();
    EXPECT_EQ(std::string(description->GetTypeName()), "IntrusiveSet<Symbol,KeyRecord,TagTestKeySet,less<Symbol>>");
    EXPECT_EQ(description->mFlags & ~kMetaClassInitialized, kMetaClassNotSerialized);
    EXPECT_EQ(description->mpFirstMember, nullptr);
}

TEST(IntrusiveSet, ForEachAscendingReadWithTheCallersListsKeepsTheirRoomAndNothingOfTheLastWalk) {
    // One pair of lists through walks of shrinking and growing sets: each walk gives exactly its
    // own elements, and a walk no larger than an earlier one works in the room it left.
    KeySet::ReadWalkEntries entries;
    std::vector<int> kept;
    std::size_t largest = 0;
    for (const int count : {1000, 7, 0, 100, 1000, 3}) {
        std::vector<std::unique_ptr<KeyRecord>> records;
        KeySet set;
        FillShaped(count, records, set);
        const std::vector<int> values = Values(set);
        const int* room = largest >= values.size() ? kept.data() : nullptr;
        const KeySet::ReadWalkEntry* entryRoom = largest >= values.size() ? entries.data() : nullptr;
        std::vector<int> visited;
        set.ForEachAscendingRead(
            kept, entries, [](KeyRecord& record) { return record.mValue + 1; },
            [&visited](KeyRecord& record, const int& read) {
                EXPECT_EQ(read, record.mValue + 1);
                visited.push_back(record.mValue);
            });
        EXPECT_EQ(visited, values) << count << " elements";
        EXPECT_EQ(kept.size(), values.size()) << count << " elements";
        EXPECT_EQ(entries.size(), values.size()) << count << " elements";
        if (room != nullptr) {
            EXPECT_EQ(kept.data(), room) << count << " elements";
            EXPECT_EQ(entries.data(), entryRoom) << count << " elements";
        }
        largest = std::max(largest, values.size());
    }
}
