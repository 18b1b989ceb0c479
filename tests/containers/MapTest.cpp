#include "containers/Map.h"

#include "ContainerTestTypes.h"
#include "core/Symbol.h"
#include "meta/Meta.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The map {2: "value a", 1: "value b"} of the worked example.
Map<int, String> MakeExample() {
    Map<int, String> map;
    map[2] = "value a";
    map[1] = "value b";
    return map;
}

std::string ValueAt(ContainerInterface& container, int index) {
    const void* value = container.GetElement(index);
    return value != nullptr ? std::string(*static_cast<const String*>(value)) : std::string("<null>");
}

int KeyAt(ContainerInterface& container, int index) {
    const void* key = container.GetKey(index);
    return key != nullptr ? *static_cast<const int*>(key) : -999;
}

} // namespace

TEST(Map, IndicesCountEntriesInKeyOrder) {
    Map<int, String> map = MakeExample();
    ContainerInterface& container = map;
    EXPECT_EQ(container.GetNumberOfElements(), 2);
    EXPECT_EQ(KeyAt(container, 0), 1);
    EXPECT_EQ(ValueAt(container, 0), "value b");
    EXPECT_EQ(KeyAt(container, 1), 2);
    EXPECT_EQ(ValueAt(container, 1), "value a");
    // A negative index names the smallest entry.
    EXPECT_EQ(KeyAt(container, -1), 1);
    EXPECT_EQ(ValueAt(container, -1), "value b");
    // Past the end: null.
    EXPECT_EQ(container.GetElement(2), nullptr);
    EXPECT_EQ(container.GetKey(2), nullptr);
    EXPECT_EQ(container.GetElement(1000), nullptr);
}

TEST(Map, ElementNamesAreTheKeysTextsAndEmptyPastTheEnd) {
    Map<NamedKey, String> map;
    map[NamedKey{2}] = "value a";
    map[NamedKey{1}] = "value b";
    EXPECT_EQ(map.GetElementName(0), "key1");
    EXPECT_EQ(map.GetElementName(1), "key2");
    EXPECT_EQ(map.GetElementName(-5), "key1");
    EXPECT_EQ(map.GetElementName(2), "");
    Map<NamedKey, String> empty;
    EXPECT_EQ(empty.GetElementName(0), "");
}

TEST(Map, AKeyTypeWithoutTextOperationGivesEmptyNames) {
    Map<Record28, int> map;
    map[Record28{}] = 5;
    EXPECT_EQ(map.GetElementName(0), "");
}

TEST(Map, AddAndSetElementAssignUnderTheKeyWhateverTheIndex) {
    Map<int, String> map = MakeExample();
    const int existing = 2;
    const int added = 7;
    const String value("replacing value");
    map.AddElement(0, &existing, &value, nullptr);
    map.SetElement(55, &added, &value, nullptr);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(std::string(map[2]), "replacing value");
    EXPECT_EQ(std::string(map[7]), "replacing value");

    // A null value stores the default value; a null key changes nothing.
    map.AddElement(0, &existing, nullptr, nullptr);
    EXPECT_EQ(std::string(map[2]), "");
    map.SetElement(0, nullptr, &value, nullptr);
    map.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(map.size(), 3u);
}

TEST(Map, RemoveElementErasesTheIndexedEntryAndIgnoresOtherIndices) {
    struct Case {
        int index;
        std::vector<int> keys;
    };
    const Case kCases[] = {
        {0, {2, 3}}, {1, {1, 3}}, {2, {1, 2}}, {-1, {1, 2, 3}}, {3, {1, 2, 3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        Map<int, int> map{{1, 10}, {2, 20}, {3, 30}};
        map.RemoveElement(c.index);
        std::vector<int> keys;
        for (const auto& entry : map)
            keys.push_back(entry.first);
        EXPECT_EQ(keys, c.keys);
    }
    Map<int, int> empty;
    empty.RemoveElement(0);
    EXPECT_TRUE(empty.empty());
}

TEST(Map, ClearElementsAndResizeLeaveTheMapUnchanged) {
    Map<int, String> map = MakeExample();
    map.ClearElements();
    map.Resize(0);
    map.Resize(9);
    EXPECT_EQ(map.size(), 2u);

    // Generic code empties a keyed container by removing index 0 while it has elements.
    while (map.GetNumberOfElements() > 0)
        map.RemoveElement(0);
    EXPECT_TRUE(map.empty());
}

TEST(Map, IsKeyedAndDescribesKeyAndValue) {
    Map<String, int> map;
    EXPECT_TRUE(map.IsKeyed());
    EXPECT_EQ(map.GetContainerKeyClassDescription(), GetMetaClassDescription<String>());
    EXPECT_EQ(map.GetContainerDataClassDescription(), GetMetaClassDescription<int>());
}

TEST(Map, FindAnswersTheStoredValueOrNull) {
    Map<String, int> map;
    map["present"] = 4;
    ASSERT_NE(map.Find("present"), nullptr);
    EXPECT_EQ(*map.Find("present"), 4);
    EXPECT_EQ(map.Find("absent"), nullptr);
    EXPECT_EQ(map.Find("Present"), nullptr); // case matters
}

TEST(Map, StringKeysOrderByUnsignedBytesWithAPrefixFirst) {
    Map<String, int> map;
    for (const char* key : {"b", "\x80", "ab", "a", "A", ""})
        map[key] = 0;
    std::vector<std::string> keys;
    for (const auto& entry : map)
        keys.emplace_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"", "A", "a", "ab", "b", "\x80"}));
}

TEST(Map, SymbolKeysOrderAsUnsigned64BitValues) {
    Map<Symbol, int> map;
    map[Symbol::FromCRC(0x8000000000000000ull)] = 3;
    map[Symbol::FromCRC(0x00000001FFFFFFFFull)] = 2;
    map[Symbol::FromCRC(0xFFFFFFFFull)] = 1;
    std::vector<int> values;
    for (const auto& entry : map)
        values.push_back(entry.second);
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
}

TEST(Map, EquivalenceComparesKeysThenValuesInKeyOrder) {
    MetaClassDescription* description = GetMetaClassDescription<Map<int, Labelled>>();
    auto equivalent = [&](Map<int, Labelled>& a, const Map<int, Labelled>& b) {
        Meta::Equivalence record{false, &b};
        EXPECT_EQ(Meta::PerformOperation(&a, description, nullptr, eMetaOpEquivalence, &record), eMetaOp_Succeed);
        return record.mbEqual;
    };
    Map<int, Labelled> a{{1, {10, 0}}, {2, {20, 0}}};
    Map<int, Labelled> otherNotes{{1, {10, 5}}, {2, {20, 6}}};
    Map<int, Labelled> oneValueDiffers{{1, {10, 0}}, {2, {21, 0}}};
    Map<int, Labelled> otherKey{{1, {10, 0}}, {3, {20, 0}}};
    Map<int, Labelled> smaller{{1, {10, 0}}};
    Map<int, Labelled> emptyA;
    Map<int, Labelled> emptyB;

    EXPECT_TRUE(equivalent(a, otherNotes)); // values compare by their own operation
    EXPECT_FALSE(equivalent(a, oneValueDiffers));
    EXPECT_FALSE(equivalent(a, otherKey));
    EXPECT_FALSE(equivalent(a, smaller));
    EXPECT_FALSE(equivalent(smaller, a));
    EXPECT_TRUE(equivalent(emptyA, emptyB));
}

TEST(Map, ObjectStateVisitsEachKeyThenItsValueInKeyOrder) {
    MetaClassDescription* description = GetMetaClassDescription<Map<Labelled, Labelled>>();
    Map<Labelled, Labelled> map;
    map[Labelled{3, 0}] = Labelled{30, 0};
    map[Labelled{1, 0}] = Labelled{10, 0};
    Meta::ObjectState state;
    Labelled::sVisits.clear();
    EXPECT_EQ(Meta::PerformOperation(&map, description, nullptr, eMetaOpObjectState, &state), eMetaOp_Succeed);
    EXPECT_EQ(Labelled::sVisits, (std::vector<int>{1, 10, 3, 30}));

    map[Labelled{1, 0}] = Labelled{-10, 0};
    Labelled::sVisits.clear();
    EXPECT_EQ(Meta::PerformOperation(&map, description, nullptr, eMetaOpObjectState, &state), eMetaOp_Fail);
    EXPECT_EQ(Labelled::sVisits, (std::vector<int>{1, -10, 3, 30}));
}

TEST(Map, TheDescriptionsCopyConstructCopiesEveryEntry) {
    MetaClassDescription* description = GetMetaClassDescription<Map<int, String>>();
    const Map<int, String> source = MakeExample();
    void* copy = description->New();
    ASSERT_NE(copy, nullptr);
    description->Destroy(copy);
    description->CopyConstruct(copy, &source);
    EXPECT_EQ((*static_cast<Map<int, String>*>(copy)), source);
    description->Delete(copy);
}
