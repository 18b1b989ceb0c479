// Departures of particular container instances from their kind's pattern that come from the
// element, key or value type.
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/SerializedVersionInfo.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Sets element 0 of a container holding one non-default value, then sets it again without a
// value, and returns what element 0 then holds.
template <class Container, class Value>
Value SetWithoutValue(Container& container, const void* key, const Value& nonDefault) {
    container.AddElement(0, key, &nonDefault, nullptr);
    container.SetElement(0, key, nullptr, nullptr);
    return *static_cast<Value*>(container.GetElement(0));
}

TEST(ContainerInstances, SettingWithoutValueStoresTheElementTypesDefault) {
    {
        DCArray<unsigned short> shorts;
        EXPECT_EQ(SetWithoutValue(shorts, nullptr, static_cast<unsigned short>(0xBEEF)), 0);
    }
    {
        DCArray<Vector3> vectors;
        EXPECT_EQ(SetWithoutValue(vectors, nullptr, Vector3(1.0f, 2.0f, 3.0f)), Vector3(0.0f, 0.0f, 0.0f));
    }
    {
        Map<int, bool> flags;
        const int key = 4;
        EXPECT_FALSE(SetWithoutValue(flags, &key, true));
    }
    {
        Map<int, String> texts;
        const int key = 4;
        EXPECT_EQ(SetWithoutValue(texts, &key, String("kept")), "");
    }
}

TEST(ContainerInstances, NestedVersionMapSetWithoutValueEmptiesTheInnerMap) {
    Map<std::uint64_t, Map<ulong32, SerializedVersionInfo>> versions;
    Map<ulong32, SerializedVersionInfo> inner;
    inner[ulong32{7}].mVersionCrc = 0x1234;
    const std::uint64_t key = 0xFEDCBA9876543210ull;
    versions.SetElement(0, &key, &inner, nullptr);
    ASSERT_EQ(versions.Find(key)->size(), 1u);
    EXPECT_EQ(versions.Find(key)->Find(ulong32{7})->mVersionCrc, 0x1234u);

    versions.SetElement(0, &key, nullptr, nullptr);
    ASSERT_NE(versions.Find(key), nullptr);
    EXPECT_TRUE(versions.Find(key)->empty());
}

TEST(ContainerInstances, KeysWithoutTextGiveEmptyElementNames) {
    int object = 0;
    Map<void*, void*> pointers;
    pointers[&object] = &object;
    EXPECT_EQ(pointers.GetElementName(0), "");

    Map<Symbol, int> symbols;
    symbols[Symbol("walk")] = 1;
    EXPECT_EQ(symbols.GetElementName(0), "");

    Map<String, String> texts;
    texts["key"] = "value";
    EXPECT_EQ(texts.GetElementName(0), "key");
}

TEST(ContainerInstances, SymbolSetAddsTheEmptySymbolForNoValue) {
    Set<Symbol> keys;
    const Symbol walk("walk");
    keys.AddElement(0, nullptr, &walk, nullptr);
    keys.AddElement(0, nullptr, nullptr, nullptr);
    keys.AddElement(0, nullptr, nullptr, nullptr);
    ASSERT_EQ(keys.GetNumberOfElements(), 2);
    EXPECT_EQ(*static_cast<Symbol*>(keys.GetElement(0)), Symbol());
    EXPECT_EQ(*static_cast<Symbol*>(keys.GetElement(1)), walk);
}

} // namespace
