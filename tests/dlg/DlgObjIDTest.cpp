// Dialog ids: the null id, fresh ids, their order and text, and the id-keyed maps.
#include "dlg/data/DlgObjID.h"
#include "DlgTestSupport.h"
#include "containers/Map.h"
#include "core/Symbol.h"
#include "meta/IntrinsicText.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
using IdMap = Map<DlgObjID, int, DlgObjIDLess>;
} // namespace

TEST(DlgObjID, DefaultIsTheNullIdWhichIsNotTheFreshId) {
    DlgObjID id;
    EXPECT_EQ(id, DlgObjID::kNullID);
    EXPECT_EQ(id.mID, Symbol("_*_**_TheEnd_**_*_"));
    EXPECT_TRUE(id.IsNull());
    id.GenerateNewID();
    EXPECT_EQ(id.mID.GetCRC(), 0u);
    EXPECT_FALSE(id.IsNull());
}

TEST(DlgObjID, IdsDifferingAboveTheLow32BitsShareABucketButDiffer) {
    const DlgObjIDHash hash;
    EXPECT_EQ(hash(Id(0x0000000112345678ull)), hash(Id(0xFFFFFFFF12345678ull)));
    EXPECT_EQ(hash(Id(0xFFFFFFFF12345678ull)), 0x12345678u);
    EXPECT_NE(Id(0x0000000112345678ull), Id(0xFFFFFFFF12345678ull));
    EXPECT_NE(hash(Id(1)), hash(Id(2)));
}

TEST(DlgObjID, OrdersAsUnsigned64BitValuesUpperHalfFirst) {
    struct Case {
        std::uint64_t mLess;
        std::uint64_t mGreater;
    };
    const Case cases[] = {
        {0x00000001'FFFFFFFFull, 0x00000002'00000000ull}, // the upper half decides
        {0x00000002'00000000ull, 0x00000002'00000001ull}, // then the lower
        {0x7FFFFFFF'FFFFFFFFull, 0x80000000'00000000ull}, // the top bit sorts last
        {0x00000000'80000000ull, 0x00000001'00000000ull}, // the lower half is unsigned too
    };
    DlgObjIDLess less;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLess);
        EXPECT_TRUE(less(Id(c.mLess), Id(c.mGreater)));
        EXPECT_FALSE(less(Id(c.mGreater), Id(c.mLess)));
        EXPECT_FALSE(less(Id(c.mLess), Id(c.mLess)));
    }
}

TEST(DlgObjID, IdKeyedMapIteratesInTheOrderOfSymbolKeys) {
    const std::uint64_t values[] = {0x80000000'00000001ull, 5, 0x00000001'00000000ull, 0xFFFFFFFF'FFFFFFFFull, 0};
    IdMap ids;
    Map<Symbol, int> symbols;
    for (std::uint64_t v : values) {
        ids[Id(v)] = 1;
        symbols[Symbol::FromCRC(v)] = 1;
    }
    std::vector<std::uint64_t> byId, bySymbol;
    for (const auto& entry : ids)
        byId.push_back(entry.first.mID.GetCRC());
    for (const auto& entry : symbols)
        bySymbol.push_back(entry.first.GetCRC());
    EXPECT_EQ(byId, bySymbol);
    EXPECT_EQ(byId.front(), 0u);
    EXPECT_EQ(byId.back(), 0xFFFFFFFF'FFFFFFFFull);
}

TEST(DlgObjID, TextIsTheValueInHex) {
    String text;
    PerformToString(text, Id(0x0123456789ABCDEFull));
    EXPECT_EQ(std::string(text), "0123456789abcdef");
}

TEST(DlgObjIDMap, ElementNamesAreTheKeysTextEmptyPastTheEnd) {
    IdMap map;
    for (int index : {0, 1, -1})
        EXPECT_EQ(std::string(map.GetElementName(index)), "") << index;
    map[Id(0x20)] = 2;
    map[Id(0x10)] = 1;
    EXPECT_EQ(std::string(map.GetElementName(-3)), "0000000000000010");
    EXPECT_EQ(std::string(map.GetElementName(1)), "0000000000000020");
    EXPECT_EQ(std::string(map.GetElementName(2)), "");
}

TEST(DlgObjIDMap, RemoveElementOutOfRangeLeavesTheMap) {
    IdMap map;
    map[Id(1)] = 1;
    map[Id(2)] = 2;
    for (int index : {-1, 2, 100}) {
        map.RemoveElement(index);
        EXPECT_EQ(map.size(), 2u) << index;
    }
    map.RemoveElement(1);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, Id(1));
}

TEST(DlgObjIDMap, SetElementWithoutValueStoresZeroAndReplacesInPlace) {
    IdMap map;
    const DlgObjID key = Id(7);
    const int seven = 7;
    map.SetElement(0, &key, &seven, nullptr);
    map.AddElement(5, &key, nullptr, nullptr);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[key], 0);
    map.SetElement(0, &key, &seven, nullptr);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map[key], 7);
}

TEST(DlgObjIDMap, StoresCountThenKeysAndValuesInKeyOrder) {
    ObjectStreams streams;
    IdMap map;
    map[Id(0x80000000'00000000ull)] = -1;
    map[Id(3)] = 9;
    const ObjectStreams::Written written = streams.Write(map);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    // A key is its one Symbol, which carries no size block; this file also holds the Symbol's
    // debug text (empty).
    EXPECT_EQ(written.mFile.mBody,
              LE32(2) + LE64(3) + Text("") + LE32(9) + LE64(0x80000000'00000000ull) + Text("") + LE32(0xFFFFFFFF));
    IdMap read;
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read, map);
}
