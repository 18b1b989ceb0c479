// Stored forms of the containers (operation eMetaOpSerialize) and the arrays' text forms.
#include "ContainerTestTypes.h"
#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/List.h"
#include "containers/Map.h"
#include "containers/Ptr.h"
#include "containers/SArray.h"
#include "containers/Set.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

Word W(std::uint32_t value) {
    return Word{value};
}

template <class Container> std::vector<std::uint32_t> Values(const Container& container) {
    std::vector<std::uint32_t> values;
    for (const Word& word : container)
        values.push_back(word.mValue);
    return values;
}

DCArray<Word> Array(std::initializer_list<std::uint32_t> values) {
    DCArray<Word> array;
    for (std::uint32_t value : values)
        array.AddNewElement()->mValue = value;
    return array;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> Entries(const Map<Word, Word>& map) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    for (const auto& [key, value] : map)
        entries.emplace_back(key.mValue, value.mValue);
    return entries;
}

} // namespace

TEST(ContainerDescription, OperationsAreInstalledInTheirOrder) {
    struct Case {
        const char* name;
        MetaClassDescription* description;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"DCArray", GetMetaClassDescription<DCArray<Word>>(), {20, 15, 9, 10, 23}},
        {"Map", GetMetaClassDescription<Map<Word, Word>>(), {20, 15, 9}},
        {"Set", GetMetaClassDescription<Set<Word>>(), {20}},
        {"DArray", GetMetaClassDescription<DArray<Word>>(), {20, 15}},
        {"List", GetMetaClassDescription<List<Word>>(), {20, 15}},
        {"SArray", GetMetaClassDescription<SArray<Word, 2>>(), {20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OperationsOf(c.description), c.ids);
    }
}

TEST(DCArray, WritesTheCountThenEachElementInIndexOrder) {
    ObjectStreams streams;
    struct Case {
        DCArray<Word> array;
        std::string body;
    };
    Case cases[] = {
        {Array({}), Bytes({0, 0, 0, 0})},
        {Array({0x11223344, 5}), Bytes({2, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 5, 0, 0, 0})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.array.GetSize());
        const ObjectStreams::Written written = streams.Write(c.array);
        EXPECT_EQ(written.mResult, eMetaOp_Succeed);
        EXPECT_EQ(written.mFile.mBody, c.body);
    }
}

TEST(DCArray, ReadingAppendsAfterTheHeldElementsAndReservesForTheCountFirst) {
    ObjectStreams streams;
    DCArray<Word> array = Array({7}); // [z], capacity 4
    ASSERT_EQ(array.GetCapacity(), 4);
    const ObjectStreams::Read read = streams.ReadInto(array, LE32(2) + LE32(8) + LE32(9));
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(read.mConsumed, 12u);
    EXPECT_EQ(Values(array), (std::vector<std::uint32_t>{7, 8, 9}));
    // Grown by the count in one step, not by the add rule (which would give 4 -> 8).
    EXPECT_EQ(array.GetCapacity(), 6);
}

TEST(DCArray, AnEmptyFormLeavesTheArrayUntouched) {
    ObjectStreams streams;
    DCArray<Word> array = Array({7});
    const ObjectStreams::Read read = streams.ReadInto(array, LE32(0));
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mConsumed, 4u);
    EXPECT_EQ(Values(array), (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(array.GetCapacity(), 4);
}

TEST(DCArray, NestedArraysNestWithoutFramingAndReadBack) {
    ObjectStreams streams;
    DCArray<DCArray<Word>> nested;
    *nested.AddNewElement() = Array({0x78});
    nested.AddNewElement();
    const ObjectStreams::Written written = streams.Write(nested);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, Bytes({2, 0, 0, 0, 1, 0, 0, 0, 0x78, 0, 0, 0, 0, 0, 0, 0}));

    DCArray<DCArray<Word>> back;
    const ObjectStreams::Read read = streams.ReadInto(back, written.mFile.mBody);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(Values(back[0]), (std::vector<std::uint32_t>{0x78}));
    EXPECT_TRUE(back[1].IsEmpty());
}

TEST(DCArray, AnArrayOfCountedPointersIsItsCountAloneAndReadsBackAsNulls) {
    ObjectStreams streams;
    Labelled agents[3];
    DCArray<Ptr<Labelled>> array;
    for (Labelled& agent : agents)
        *array.AddNewElement() = &agent;
    const ObjectStreams::Written written = streams.Write(array);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(3));

    const ObjectStreams::Read read = streams.ReadInto(array, written.mFile.mBody);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    ASSERT_EQ(array.GetSize(), 6);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(array[i].Get(), &agents[i]);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(array[i].Get(), nullptr);
}

TEST(DCArray, AFailedElementFailsTheOperationAndTheOthersAreStillDone) {
    ObjectStreams streams;
    DCArray<Word> array = Array({1, Word::kRefused, 3});
    const ObjectStreams::Written written = streams.Write(array);
    EXPECT_EQ(written.mResult, eMetaOp_Fail);
    EXPECT_EQ(written.mFile.mBody, LE32(3) + LE32(1) + LE32(Word::kRefused) + LE32(3));

    DCArray<Word> back;
    const ObjectStreams::Read read = streams.ReadInto(back, written.mFile.mBody);
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    EXPECT_EQ(read.mErrorFlags, 0u); // the element failed, not the data
    EXPECT_EQ(Values(back), (std::vector<std::uint32_t>{1, Word::kRefused, 3}));
}

TEST(DCArray, FromTextEmptiesTheArrayAndToTextWritesNothing) {
    MetaClassDescription* description = GetMetaClassDescription<DCArray<Word>>();
    DCArray<Word> array = Array({1, 2});
    String text("3,4");
    EXPECT_EQ(Meta::PerformOperation(&array, description, nullptr, eMetaOpFromString, &text), eMetaOp_Succeed);
    EXPECT_TRUE(array.IsEmpty());
    EXPECT_EQ(array.GetCapacity(), 4);

    array = Array({1, 2});
    String out("unchanged");
    EXPECT_EQ(Meta::PerformOperation(&array, description, nullptr, eMetaOpToString, &out), eMetaOp_Succeed);
    EXPECT_EQ(out, "unchanged");
}

TEST(Map, WritesTheCountThenKeyAndValueInKeyOrder) {
    ObjectStreams streams;
    Map<Word, Word> map;
    map[W(2)] = W(0xA);
    map[W(1)] = W(0xB);
    const ObjectStreams::Written written = streams.Write(map);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(2) + LE32(1) + LE32(0xB) + LE32(2) + LE32(0xA));

    Map<Word, Word> empty;
    EXPECT_EQ(streams.Write(empty).mFile.mBody, LE32(0));
}

TEST(Map, ReadingMergesAndAKeyReadTwiceKeepsTheLastValue) {
    ObjectStreams streams;
    Map<Word, Word> map;
    map[W(1)] = W(0x4);
    map[W(2)] = W(0x5);
    // {1: x} into {1: y, 2: z}
    ObjectStreams::Read read = streams.ReadInto(map, LE32(1) + LE32(1) + LE32(0x3));
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(Entries(map), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 0x3}, {2, 0x5}}));

    read = streams.ReadInto(map, LE32(2) + LE32(9) + LE32(0x6) + LE32(9) + LE32(0x7));
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(Entries(map), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 0x3}, {2, 0x5}, {9, 0x7}}));
}

TEST(Map, ValuesThatAreContainersAreReadIntoTheHeldValue) {
    ObjectStreams streams;
    Map<Word, DCArray<Word>> map;
    map[W(1)] = Array({0x10});
    const std::string body = LE32(1) + LE32(1) + LE32(2) + LE32(0x11) + LE32(0x12);
    EXPECT_EQ(streams.Write(map).mFile.mBody, LE32(1) + LE32(1) + LE32(1) + LE32(0x10));
    const ObjectStreams::Read read = streams.ReadInto(map, body);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(Values(map[W(1)]), (std::vector<std::uint32_t>{0x10, 0x11, 0x12}));
}

TEST(Map, AFailedKeyOrValueFailsTheOperationAndTheOthersAreStillDone) {
    ObjectStreams streams;
    Map<Word, Word> map;
    map[W(1)] = W(Word::kRefused);
    map[W(2)] = W(3);
    const ObjectStreams::Written written = streams.Write(map);
    EXPECT_EQ(written.mResult, eMetaOp_Fail);
    EXPECT_EQ(written.mFile.mBody, LE32(2) + LE32(1) + LE32(Word::kRefused) + LE32(2) + LE32(3));
    Map<Word, Word> back;
    const ObjectStreams::Read read = streams.ReadInto(back, written.mFile.mBody);
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    EXPECT_EQ(Entries(back), Entries(map));
}

TEST(Set, WritesInOrderAndReadingKeepsOneOfEqualElements) {
    ObjectStreams streams;
    Set<Word> set;
    set.insert(W(5));
    set.insert(W(2));
    const ObjectStreams::Written written = streams.Write(set);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(2) + LE32(2) + LE32(5));

    // Two equal elements in the stream, one of them already held.
    const ObjectStreams::Read read = streams.ReadInto(set, LE32(3) + LE32(7) + LE32(7) + LE32(5));
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mConsumed, 16u);
    EXPECT_EQ(Values(set), (std::vector<std::uint32_t>{2, 5, 7}));
}

TEST(List, WritesFromTheFrontAndReadingAppendsAtTheBack) {
    ObjectStreams streams;
    List<Word> list;
    list.push_back(W(9));
    list.push_back(W(1));
    const ObjectStreams::Written written = streams.Write(list);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(2) + LE32(9) + LE32(1));

    List<Word> one;
    one.push_back(W(4));
    const ObjectStreams::Read read = streams.ReadInto(one, written.mFile.mBody);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(Values(one), (std::vector<std::uint32_t>{4, 9, 1}));
}

TEST(DArray, WritesTheCountAndReadingAppendsAfterReservingForTheCount) {
    ObjectStreams streams;
    DArray<Word> array;
    array.Add(W(3));
    const ObjectStreams::Written written = streams.Write(array);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(1) + LE32(3));

    const ObjectStreams::Read read = streams.ReadInto(array, LE32(2) + LE32(6) + LE32(Word::kRefused));
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    EXPECT_EQ(Values(array), (std::vector<std::uint32_t>{3, 6, Word::kRefused}));
    EXPECT_EQ(array.GetCapacity(), 10); // 8 + 2, reserved at once
}

TEST(DArray, ElementsThatStoreNothingReadAsZero) {
    ObjectStreams streams;
    DArray<Unstored> array;
    const ObjectStreams::Read read = streams.ReadInto(array, LE32(2));
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    ASSERT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array[0].mValue, 0);
    EXPECT_EQ(array[1].mValue, 0);
}

TEST(SArray, IsItsElementsWithoutACountBothWays) {
    ObjectStreams streams;
    SArray<Word, 4> array;
    for (int i = 0; i < 4; ++i)
        array[i] = W(static_cast<std::uint32_t>(i + 1));
    const ObjectStreams::Written written = streams.Write(array);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(1) + LE32(2) + LE32(3) + LE32(4));

    SArray<Word, 4> back;
    const ObjectStreams::Read read = streams.ReadInto(back, LE32(7) + LE32(Word::kRefused) + LE32(8) + LE32(9));
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    EXPECT_EQ(read.mConsumed, 16u);
    EXPECT_EQ(Values(back), (std::vector<std::uint32_t>{7, Word::kRefused, 8, 9}));
}

TEST(DCArray, NestedStringArraysHaveTheExactStoredForm) {
    ObjectStreams streams;
    DCArray<DCArray<String>> nested;
    *nested.AddNewElement()->AddNewElement() = String("x");
    nested.AddNewElement();
    const ObjectStreams::Written written = streams.Write(nested);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    // count 2; [count 1, length 1, 'x']; [count 0]
    EXPECT_EQ(written.mFile.mBody, Bytes({2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x78, 0, 0, 0, 0}));

    DCArray<DCArray<String>> empty;
    EXPECT_EQ(streams.Write(empty).mFile.mBody, Bytes({0, 0, 0, 0}));

    DCArray<DCArray<String>> back;
    const ObjectStreams::Read read = streams.ReadInto(back, written.mFile.mBody);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    ASSERT_EQ(back.GetSize(), 2);
    ASSERT_EQ(back[0].GetSize(), 1);
    EXPECT_EQ(std::string(back[0][0].c_str()), "x");
    EXPECT_TRUE(back[1].IsEmpty());
}

TEST(SArray, OfFourFloatsIsSixteenBytesWithoutACount) {
    ObjectStreams streams;
    SArray<float, 4> array;
    const float values[4] = {1.0f, -2.5f, 0.0f, 3.25f};
    for (int i = 0; i < 4; ++i)
        array[i] = values[i];
    const ObjectStreams::Written written = streams.Write(array);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    ASSERT_EQ(written.mFile.mBody.size(), 16u);

    SArray<float, 4> back;
    const ObjectStreams::Read read = streams.ReadInto(back, written.mFile.mBody);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mConsumed, 16u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back[i], values[i]);
}
