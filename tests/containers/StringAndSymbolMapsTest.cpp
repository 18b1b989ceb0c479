// The String- and Symbol-keyed map instances, the nested string arrays and the integer set.
#include "ContainerTestTypes.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/math/Vector3.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string StringBody(const std::string& text) {
    return LE32(static_cast<std::uint32_t>(text.size())) + text;
}

DCArray<String> Strings(std::initializer_list<const char*> texts, int capacity) {
    DCArray<String> array;
    array.Reallocate(capacity);
    for (const char* text : texts)
        *array.AddNewElement() = text;
    return array;
}

std::vector<std::string> Texts(const DCArray<String>& array) {
    std::vector<std::string> texts;
    for (const String& text : array)
        texts.emplace_back(text);
    return texts;
}

} // namespace

TEST(StringKeyedMap, KeysIterateByteWiseSoUpperCaseComesFirst) {
    Map<String, String> map;
    for (const char* key : {"ab", "a", "B"})
        map[key] = String("value of ") + key;
    ContainerInterface& container = map;
    ASSERT_EQ(container.GetNumberOfElements(), 3);
    const char* expected[] = {"B", "a", "ab"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The element name is the key itself.
        EXPECT_EQ(container.GetElementName(i), expected[i]);
        EXPECT_EQ(*static_cast<String*>(container.GetElement(i)), String("value of ") + expected[i]);
    }
}

TEST(StringKeyedMap, KeyAndTextValueAreEachALengthAndTheirBytes) {
    ObjectStreams streams;
    Map<String, String> map;
    map["b"] = "";
    map["a"] = "xy";
    const std::string body = LE32(2) + StringBody("a") + StringBody("xy") + StringBody("b") + StringBody("");
    ObjectStreams::Written written = streams.Write(map);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, body);

    Map<String, String> back;
    EXPECT_EQ(streams.ReadInto(back, body).mResult, eMetaOp_Succeed);
    EXPECT_EQ(back, map);
}

TEST(StringKeyedMap, ReadingAnEntryForAHeldKeyReplacesItsValueAndKeepsTheOthers) {
    ObjectStreams streams;
    Map<String, bool> map;
    map["held"] = false;
    map["other"] = true;
    // One entry: "held" -> true (a bool is stored as the character '1' or '0').
    const ObjectStreams::Read read = streams.ReadInto(map, LE32(1) + StringBody("held") + "1");
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_TRUE(map["held"]);
    EXPECT_TRUE(map["other"]);
}

TEST(StringKeyedMap, PositionsDefaultToZeroAndAreNotReachedPastTheEnd) {
    Map<String, Vector3> map;
    ContainerInterface& container = map;
    EXPECT_EQ(container.GetElement(0), nullptr);
    EXPECT_EQ(container.GetElement(-1), nullptr);

    map["spot"] = Vector3(1.0f, 2.0f, 3.0f);
    const String key("spot");
    container.SetElement(0, &key, nullptr, nullptr);
    const Vector3* stored = static_cast<const Vector3*>(container.GetElement(0));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->x, 0.0f);
    EXPECT_EQ(stored->y, 0.0f);
    EXPECT_EQ(stored->z, 0.0f);
    EXPECT_EQ(container.GetElement(1), nullptr);
    EXPECT_EQ(container.GetElement(5), nullptr);
}

TEST(StringKeyedMap, PositionsCompareByTheirOwnToleranceAndAreStoredAsThreeFloats) {
    MetaClassDescription* description = GetMetaClassDescription<Map<String, Vector3>>();
    Map<String, Vector3> a;
    Map<String, Vector3> b;
    a["spot"] = Vector3(1.0f, 2.0f, 3.0f);
    b["spot"] = Vector3(1.00001f, 2.0f, 3.0f);
    auto equal = [&] {
        Meta::Equivalence record{false, &b};
        Meta::PerformOperation(&a, description, nullptr, eMetaOpEquivalence, &record);
        return record.mbEqual;
    };
    EXPECT_TRUE(equal());
    b["spot"].z = 3.1f;
    EXPECT_FALSE(equal());

    ObjectStreams streams;
    const std::string body = LE32(1) + StringBody("spot") + LE32(std::bit_cast<std::uint32_t>(1.0f)) +
                             LE32(std::bit_cast<std::uint32_t>(2.0f)) + LE32(std::bit_cast<std::uint32_t>(3.0f));
    EXPECT_EQ(streams.Write(a).mFile.mBody, body);
}

TEST(StringKeyedMap, SettingAListReplacesItsTextsAndKeepsTheLargerCapacity) {
    struct Case {
        const char* name;
        int heldCapacity;
        int givenCapacity;
        int expectedCapacity;
    };
    const Case cases[] = {
        {"held list larger", 16, 4, 16},
        {"given list larger", 4, 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map<String, DCArray<String>> map;
        const String key("names");
        map[key] = Strings({"old one", "old two", "old three"}, c.heldCapacity);
        DCArray<String> given = Strings({"new one"}, c.givenCapacity);
        ContainerInterface& container = map;
        container.SetElement(0, &key, &given, nullptr);
        EXPECT_EQ(Texts(map[key]), (std::vector<std::string>{"new one"}));
        EXPECT_EQ(map[key].GetCapacity(), c.expectedCapacity);
        // A copy, not a share.
        given[0] = "changed";
        EXPECT_EQ(Texts(map[key]), (std::vector<std::string>{"new one"}));
    }

    Map<String, DCArray<String>> map;
    const String key("fresh");
    static_cast<ContainerInterface&>(map).SetElement(0, &key, nullptr, nullptr);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_TRUE(map[key].IsEmpty());
    EXPECT_EQ(map.GetContainerDataClassDescription(), GetMetaClassDescription<DCArray<String>>());
    EXPECT_EQ(map.GetElementName(0), "fresh");
}

TEST(StringKeyedMap, ListsAreStoredWithTheirOwnCountsAndReadIntoTheHeldList) {
    ObjectStreams streams;
    Map<String, DCArray<String>> map;
    map["k"] = Strings({"p", "q"}, 4);
    map["e"] = Strings({}, 0);
    const std::string body =
        LE32(2) + StringBody("e") + LE32(0) + StringBody("k") + LE32(2) + StringBody("p") + StringBody("q");
    EXPECT_EQ(streams.Write(map).mFile.mBody, body);

    // Reading appends to the list already held under a key.
    Map<String, DCArray<String>> back;
    back["k"] = Strings({"held"}, 4);
    EXPECT_EQ(streams.ReadInto(back, body).mResult, eMetaOp_Succeed);
    EXPECT_EQ(Texts(back["k"]), (std::vector<std::string>{"held", "p", "q"}));
    EXPECT_TRUE(back["e"].IsEmpty());
}

TEST(NestedStringArray, AddElementAtTheFrontMovesTheHeldListUp) {
    DCArray<DCArray<String>> lists;
    *lists.AddNewElement() = Strings({"old"}, 4);
    const DCArray<String> value = Strings({"new", "newer"}, 4);
    static_cast<ContainerInterface&>(lists).AddElement(0, nullptr, &value, nullptr);
    ASSERT_EQ(lists.GetSize(), 2);
    EXPECT_EQ(Texts(lists[0]), (std::vector<std::string>{"new", "newer"}));
    EXPECT_EQ(Texts(lists[1]), (std::vector<std::string>{"old"}));

    // Without a value the new list is empty.
    static_cast<ContainerInterface&>(lists).AddElement(1, nullptr, nullptr, nullptr);
    ASSERT_EQ(lists.GetSize(), 3);
    EXPECT_TRUE(lists[1].IsEmpty());
    EXPECT_EQ(Texts(lists[2]), (std::vector<std::string>{"old"}));
}

TEST(NestedStringArray, ACopyKeepsTheCapacityAndOwnsItsInnerLists) {
    DCArray<DCArray<String>> lists;
    lists.Reallocate(8);
    *lists.AddNewElement() = Strings({"a", "b"}, 6);
    lists.AddNewElement();

    void* copied = GetMetaClassDescription<DCArray<DCArray<String>>>()->New();
    ASSERT_NE(copied, nullptr);
    GetMetaClassDescription<DCArray<DCArray<String>>>()->Destroy(copied);
    GetMetaClassDescription<DCArray<DCArray<String>>>()->CopyConstruct(copied, &lists);
    auto& copy = *static_cast<DCArray<DCArray<String>>*>(copied);
    EXPECT_EQ(copy.GetCapacity(), 8);
    ASSERT_EQ(copy.GetSize(), 2);
    EXPECT_EQ(copy[0].GetCapacity(), 6);

    lists[0][0] = "changed";
    lists[1] = Strings({"added"}, 4);
    EXPECT_EQ(Texts(copy[0]), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(copy[1].IsEmpty());
    GetMetaClassDescription<DCArray<DCArray<String>>>()->Delete(copied);
}

TEST(SymbolKeyedMap, AKeyWithTheTopBitSetSortsAfterEveryKeyWithout) {
    Map<Symbol, int> map;
    const std::uint64_t keys[] = {0x8000000000000000ull, 0x7FFFFFFFFFFFFFFFull, 0x00000000FFFFFFFFull, 1};
    for (std::uint64_t key : keys)
        map[Symbol::FromCRC(key)] = 0;
    std::vector<std::uint64_t> order;
    for (const auto& entry : map)
        order.push_back(entry.first.GetCRC());
    EXPECT_EQ(order,
              (std::vector<std::uint64_t>{1, 0x00000000FFFFFFFFull, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull}));
}

TEST(SymbolKeyedMap, IndicesNameNothingOnAnEmptyMapAndANegativeIndexRemovesNothing) {
    Map<Symbol, float> map;
    ContainerInterface& container = map;
    for (int index : {-3, 0, 1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(container.GetElementName(index), "");
        EXPECT_EQ(container.GetElement(index), nullptr);
    }

    map[Symbol::FromCRC(5)] = 5.0f;
    map[Symbol::FromCRC(9)] = 9.0f;
    // A negative index reaches the first entry, whose name is empty (a Symbol keeps no text).
    ASSERT_NE(container.GetElement(-3), nullptr);
    EXPECT_EQ(*static_cast<float*>(container.GetElement(-3)), 5.0f);
    EXPECT_EQ(container.GetElementName(-3), "");
    container.RemoveElement(-3);
    EXPECT_EQ(map.size(), 2u);
    container.RemoveElement(0);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, Symbol::FromCRC(9));
}

TEST(SymbolKeyedMap, AddingAKeyTwiceKeepsOneEntryWithTheSecondValue) {
    Map<Symbol, int> map;
    const Symbol key("walk");
    const int first = 1;
    const int second = 2;
    ContainerInterface& container = map;
    container.AddElement(7, &key, &first, nullptr);
    container.AddElement(0, &key, &second, nullptr);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[key], 2);
}

TEST(SymbolKeyedMap, SetElementWithoutAValueStoresTheDefault) {
    const Symbol key("key");
    Map<Symbol, bool> flags;
    flags[key] = true;
    static_cast<ContainerInterface&>(flags).SetElement(0, &key, nullptr, nullptr);
    EXPECT_FALSE(flags[key]);

    Map<Symbol, int> numbers;
    numbers[key] = 12;
    static_cast<ContainerInterface&>(numbers).SetElement(0, &key, nullptr, nullptr);
    EXPECT_EQ(numbers[key], 0);

    Map<Symbol, Symbol> names;
    names[key] = Symbol("other");
    static_cast<ContainerInterface&>(names).SetElement(0, &key, nullptr, nullptr);
    EXPECT_EQ(names[key].GetCRC(), 0u);
}

TEST(SymbolKeyedMap, KeysAndValuesAreStoredAsTheir64BitValues) {
    ObjectStreams streams;
    Map<Symbol, Symbol> map;
    map[Symbol::FromCRC(0x8000000000000001ull)] = Symbol::FromCRC(2);
    map[Symbol::FromCRC(3)] = Symbol::FromCRC(0x1122334455667788ull);
    // A Symbol is its 64-bit value and an empty debug text.
    auto form = [](std::uint64_t crc) {
        return LE32(static_cast<std::uint32_t>(crc)) + LE32(static_cast<std::uint32_t>(crc >> 32)) + LE32(0);
    };
    const std::string body = LE32(2) + form(3) + form(0x1122334455667788ull) + form(0x8000000000000001ull) + form(2);
    EXPECT_EQ(streams.Write(map).mFile.mBody, body);
    Map<Symbol, Symbol> back;
    EXPECT_EQ(streams.ReadInto(back, body).mResult, eMetaOp_Succeed);
    EXPECT_EQ(back, map);
}

TEST(IntegerSet, OnlyItsSerialiseIsItsOwnAndItsTypedEntriesMakeWorkingSets) {
    MetaClassDescription* description = GetMetaClassDescription<Set<int>>();
    EXPECT_EQ(OperationsOf(description), (std::vector<int>{20}));

    Set<int> source;
    source.insert(3);
    source.insert(-1);
    void* made = description->New();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(static_cast<Set<int>*>(made)->empty());
    description->Destroy(made);
    description->CopyConstruct(made, &source);
    EXPECT_EQ(*static_cast<Set<int>*>(made), source);
    // Object state falls to the default walk, which reaches the elements through the interface.
    Meta::ObjectState mine;
    Meta::ObjectState theirs;
    Meta::ObjectState empty;
    Set<int> nothing;
    Meta::PerformOperation(made, description, nullptr, eMetaOpObjectState, &mine);
    Meta::PerformOperation(&source, description, nullptr, eMetaOpObjectState, &theirs);
    Meta::PerformOperation(&nothing, description, nullptr, eMetaOpObjectState, &empty);
    EXPECT_EQ(mine.mCRC, theirs.mCRC);
    EXPECT_NE(mine.mCRC, empty.mCRC);
    description->Delete(made);
}

TEST(PointerKeyedMap, EntriesAreNamedByTheObjectTheKeyPointsAt) {
    NamedKey first{1};
    NamedKey second{2};
    Map<NamedKey*, int> map;
    map[&first] = 1;
    map[&second] = 2;
    map[nullptr] = 0;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i)
        names.emplace_back(map.GetElementName(i));
    // Keys order by address; the null key first, with no name.
    std::vector<std::string> expected = {"", "key1", "key2"};
    if (&second < &first)
        expected = {"", "key2", "key1"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(map.GetElementName(3), "");

    Map<void*, int> untyped;
    untyped[&first] = 1;
    EXPECT_EQ(untyped.GetElementName(0), "");
}
