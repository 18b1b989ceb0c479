// Maps from an integer to a small map from an integer to a value, and the inner maps' stored form.
#include "containers/Map.h"
#include "meta/Meta.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Float(float value) {
    return LE32(std::bit_cast<std::uint32_t>(value));
}

template <class V> std::map<int, V> Plain(const Map<int, V>& map) {
    return std::map<int, V>(map.begin(), map.end());
}

} // namespace

TEST(NestedIntegerMap, InnerMapsAreRegisteredValueTypes) {
    Map<int, Map<int, int>> ints;
    Map<int, Map<int, float>> floats;
    EXPECT_EQ(ints.GetContainerDataClassDescription(), (GetMetaClassDescription<Map<int, int>>()));
    EXPECT_EQ(floats.GetContainerDataClassDescription(), (GetMetaClassDescription<Map<int, float>>()));
    EXPECT_EQ(ints.GetContainerDataClassDescription()->GetTypeName(), "Map<int,int,less<int>>");
    EXPECT_EQ(floats.GetContainerDataClassDescription()->GetTypeName(), "Map<int,float,less<int>>");
}

TEST(NestedIntegerMap, KeysOrderBySignedValueAndIndicesStopAtTheEnd) {
    Map<int, Map<int, int>> map;
    map[7][0] = 70;
    map[-3][0] = -30;
    ContainerInterface& container = map;
    EXPECT_EQ(container.GetElementName(0), "-3");
    EXPECT_EQ(container.GetElementName(1), "7");
    EXPECT_EQ(*static_cast<int*>(container.GetKey(1)), 7);
    EXPECT_EQ((*static_cast<Map<int, int>*>(container.GetElement(1)))[0], 70);
    EXPECT_EQ(container.GetElementName(2), "");
    EXPECT_EQ(container.GetKey(2), nullptr);
    EXPECT_EQ(container.GetElement(2), nullptr);
    container.RemoveElement(-1);
    container.RemoveElement(2);
    EXPECT_EQ(map.size(), 2u);
    container.RemoveElement(0);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, 7);
}

TEST(NestedIntegerMap, SetElementReplacesOrEmptiesTheInnerMapAndKeepsTheEntry) {
    Map<int, Map<int, int>> map;
    map[4][0] = 1;
    map[4][1] = 2;
    const int key = 4;
    ContainerInterface& container = map;

    Map<int, int> given;
    given[5] = 50;
    container.SetElement(0, &key, &given, nullptr);
    EXPECT_EQ(Plain(map[4]), (std::map<int, int>{{5, 50}}));

    // The inner map given as its own value stays as it is.
    container.SetElement(0, &key, &map[4], nullptr);
    EXPECT_EQ(Plain(map[4]), (std::map<int, int>{{5, 50}}));

    container.SetElement(0, &key, nullptr, nullptr);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_TRUE(map[4].empty());

    const int absent = 9;
    container.SetElement(0, &absent, nullptr, nullptr);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_TRUE(map[9].empty());
}

TEST(NestedIntegerMap, FloatMapIsStoredInKeyOrderAndReadingMerges) {
    ObjectStreams streams;
    Map<int, float> map;
    map[2] = 0.5f;
    map[1] = 1.5f;
    const std::string body = LE32(2) + LE32(1) + Float(1.5f) + LE32(2) + Float(0.5f);
    EXPECT_EQ(streams.Write(map).mFile.mBody, body);

    Map<int, float> held;
    held[1] = 9.0f;
    held[5] = 3.0f;
    EXPECT_EQ(streams.ReadInto(held, body).mResult, eMetaOp_Succeed);
    EXPECT_EQ(Plain(held), (std::map<int, float>{{1, 1.5f}, {2, 0.5f}, {5, 3.0f}}));

    // A zero count changes nothing.
    EXPECT_EQ(streams.ReadInto(held, LE32(0)).mResult, eMetaOp_Succeed);
    EXPECT_EQ(held.size(), 3u);
}

TEST(NestedIntegerMap, OuterMapsStoreTheirInnerMapsNested) {
    ObjectStreams streams;
    Map<int, Map<int, int>> map;
    map[-1][3] = 30;
    map[2];
    const std::string body = LE32(2) + LE32(0xFFFFFFFF) + LE32(1) + LE32(3) + LE32(30) + LE32(2) + LE32(0);
    EXPECT_EQ(streams.Write(map).mFile.mBody, body);
    Map<int, Map<int, int>> back;
    EXPECT_EQ(streams.ReadInto(back, body).mResult, eMetaOp_Succeed);
    EXPECT_EQ(back, map);
}

TEST(NestedIntegerMap, InnerMapsCompareEntryByEntry) {
    MetaClassDescription* description = GetMetaClassDescription<Map<int, float>>();
    auto equal = [&](Map<int, float>& a, const Map<int, float>& b) {
        Meta::Equivalence record{false, &b};
        Meta::PerformOperation(&a, description, nullptr, eMetaOpEquivalence, &record);
        return record.mbEqual;
    };
    Map<int, float> a;
    Map<int, float> b;
    EXPECT_TRUE(equal(a, b));
    a[1] = 1.0f;
    EXPECT_FALSE(equal(a, b));
    b[1] = 1.0f;
    EXPECT_TRUE(equal(a, b));
    b[1] = 2.0f;
    EXPECT_FALSE(equal(a, b));
    b.clear();
    b[2] = 1.0f;
    EXPECT_FALSE(equal(a, b));
}
