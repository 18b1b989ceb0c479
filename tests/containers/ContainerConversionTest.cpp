// The containers' branch of the default conversion (operation eMetaOpConvertFrom) and its installation.
#include "containers/ContainerInterface.h"

#include "ContainerTestTypes.h"
#include "containers/ContainersHooks.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "meta/Long32.h"
#include "meta/Meta.h"
#include "meta/MetaConversion.h"
#include "meta/MetaHooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Converts source into target through target's operation eMetaOpConvertFrom (or the default).
template <class Target, class Source> MetaOpResult Convert(Target& target, Source& source) {
    Meta::ConvertFrom from{&source, GetMetaClassDescription<Source>()};
    return Meta::PerformOperation(&target, GetMetaClassDescription<Target>(), nullptr, eMetaOpConvertFrom, &from);
}

template <class T> DCArray<T> Array(std::initializer_list<T> values) {
    DCArray<T> array;
    for (const T& value : values)
        *array.AddNewElement() = value;
    return array;
}

template <class T> std::vector<T> Elements(const DCArray<T>& array) {
    return std::vector<T>(array.begin(), array.end());
}

// As at start-up: the default conversion asks the containers first.
class ContainerConversion : public testing::Test {
protected:
    void SetUp() override { InstallContainersHooks(); }
};

} // namespace

TEST_F(ContainerConversion, ConversionConvertsElementsWhoseTypesDiffer) {
    DCArray<int> source = Array<int>({1, -2, 3});
    DCArray<ulong32> words;
    EXPECT_EQ(Convert(words, source), eMetaOp_Succeed);
    ASSERT_EQ(words.GetSize(), 3);
    EXPECT_EQ(words[0].mValue, 1u);
    EXPECT_EQ(words[1].mValue, 0xFFFFFFFEu);
    EXPECT_EQ(words[2].mValue, 3u);

    // float takes nothing from an int: each element stays as the fresh float was made, and the
    // conversion still succeeds.
    DCArray<float> floats;
    EXPECT_EQ(Convert(floats, source), eMetaOp_Succeed);
    EXPECT_EQ(Elements(floats), (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

TEST_F(ContainerConversion, ConversionAddsAtTheSourceIndicesWithoutEmptyingTheTarget) {
    DCArray<int> source = Array<int>({1, 2});
    DCArray<int> target = Array<int>({9});
    EXPECT_EQ(Convert(target, source), eMetaOp_Succeed);
    EXPECT_EQ(Elements(target), (std::vector<int>{1, 2, 9}));

    DCArray<int> empty;
    EXPECT_EQ(Convert(target, empty), eMetaOp_Succeed);
    EXPECT_EQ(Elements(target), (std::vector<int>{1, 2, 9}));
}

TEST_F(ContainerConversion, ConversionOfElementsOfTheSameTypeCopiesThem) {
    Tracked::sLive = 0;
    {
        DCArray<Tracked> source;
        *source.AddNewElement() = Tracked("the first tracked element's text");
        *source.AddNewElement() = Tracked("the second tracked element's text");
        DCArray<Tracked> target;
        EXPECT_EQ(Convert(target, source), eMetaOp_Succeed);
        ASSERT_EQ(target.GetSize(), 2);
        EXPECT_EQ(std::string(target[0].mText), "the first tracked element's text");
        EXPECT_EQ(std::string(target[1].mText), "the second tracked element's text");
    }
    EXPECT_EQ(Tracked::sLive, 0);
}

TEST_F(ContainerConversion, ConversionBetweenKeyedAndUnkeyedContainers) {
    Map<int, int> map;
    map[2] = 20;
    map[1] = 10;

    // Keys converted into the target's key type.
    Map<ulong32, int> words;
    EXPECT_EQ(Convert(words, map), eMetaOp_Succeed);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(*words.Find(ulong32{1}), 10);
    EXPECT_EQ(*words.Find(ulong32{2}), 20);

    // An array takes the values in key order and has no key.
    DCArray<int> values;
    EXPECT_EQ(Convert(values, map), eMetaOp_Succeed);
    EXPECT_EQ(Elements(values), (std::vector<int>{10, 20}));

    // An array gives no key: every value lands under a fresh key, the last one staying.
    Map<int, int> fromArray;
    EXPECT_EQ(Convert(fromArray, values), eMetaOp_Succeed);
    ASSERT_EQ(fromArray.size(), 1u);
    EXPECT_EQ(*fromArray.Find(0), 20);

    // A set inserts each element once.
    Set<int> set;
    DCArray<int> repeated = Array<int>({4, 4, 3});
    EXPECT_EQ(Convert(set, repeated), eMetaOp_Succeed);
    EXPECT_EQ(std::vector<int>(set.begin(), set.end()), (std::vector<int>{3, 4}));
}

TEST_F(ContainerConversion, AContainerConvertedIntoItselfStaysAsItIs) {
    DCArray<int> array = Array<int>({1, 2});
    EXPECT_EQ(Convert(array, array), eMetaOp_Succeed);
    EXPECT_EQ(Elements(array), (std::vector<int>{1, 2}));
}

TEST_F(ContainerConversion, ConversionIsNotTheContainersWhenOnlyOneSideIsAContainer) {
    DCArray<int> array = Array<int>({5});
    int number = 7;
    EXPECT_EQ(Convert(number, array), eMetaOp_Fail);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(Convert(array, number), eMetaOp_Fail);
    EXPECT_EQ(Elements(array), (std::vector<int>{5}));
    EXPECT_EQ(ContainerInterface::ConvertContainer(&number, GetMetaClassDescription<int>(), &array,
                                                   GetMetaClassDescription<DCArray<int>>()),
              eMetaOp_NotHandled);
}

TEST(ContainerInterface, TheContainersHooksInstallTheConversionForGood) {
    MetaHooks hooks = GetMetaHooks();
    hooks.mpConvertContainer = nullptr;
    SetMetaHooks(hooks);
    InstallContainersHooks();
    EXPECT_EQ(GetMetaHooks().mpConvertContainer, &ContainerInterface::ConvertContainer);
    // Freeing and building descriptions again leaves it in place.
    const std::pair<const char*, std::function<void()>> builders[] = {
        {"DCArray", [] { GetMetaClassDescription<DCArray<Word>>(); }},
        {"Map", [] { GetMetaClassDescription<Map<Word, int>>(); }},
        {"Set", [] { GetMetaClassDescription<Set<Word>>(); }},
    };
    for (const auto& [name, build] : builders) {
        SCOPED_TRACE(name);
        MetaClassDescription::FreeAll();
        build();
        EXPECT_EQ(GetMetaHooks().mpConvertContainer, &ContainerInterface::ConvertContainer);
    }
}

TEST(ContainerInterface, FromTextEmptiesOnlyUnkeyedContainers) {
    MetaClassDescription* interface = GetMetaClassDescription<ContainerInterface>();
    String text("1,2");
    DCArray<int> array = Array<int>({1, 2});
    EXPECT_EQ(ContainerInterface::MetaOperation_FromString(static_cast<ContainerInterface*>(&array), interface, nullptr,
                                                           &text),
              eMetaOp_Succeed);
    EXPECT_TRUE(array.IsEmpty());

    Map<int, int> map;
    map[1] = 2;
    EXPECT_EQ(
        ContainerInterface::MetaOperation_FromString(static_cast<ContainerInterface*>(&map), interface, nullptr, &text),
        eMetaOp_Succeed);
    EXPECT_EQ(map.size(), 1u);
}
