#include "containers/ContainerInterface.h"

#include "ContainerTestTypes.h"
#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/Deque.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/Crc.h"
#include "meta/Meta.h"
#include "meta/TypedObjectCollection.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

TEST(ContainerInterface, TheBareInterfaceCreatesNoObject) {
    MetaClassDescription* description = GetMetaClassDescription<ContainerInterface>();
    EXPECT_EQ(std::string(description->GetTypeName()), "ContainerInterface");
    EXPECT_EQ(description->New(), nullptr);
    alignas(std::max_align_t) unsigned char memory[64] = {};
    description->Construct(memory); // does nothing
    EXPECT_EQ(memory[0], 0);
    EXPECT_EQ(description->mpFirstMember, nullptr);
}

TEST(ContainerInterface, ScriptReferencesAnswerDone) {
    MetaClassDescription* description = GetMetaClassDescription<ContainerInterface>();
    Set<int> set;
    ContainerInterface* container = &set;
    EXPECT_EQ(Meta::PerformOperation(container, description, nullptr, eMetaOpScriptLock, nullptr), eMetaOp_Succeed);
    EXPECT_EQ(Meta::PerformOperation(container, description, nullptr, eMetaOpScriptUnlock, nullptr), eMetaOp_Succeed);
}

TEST(ContainerInterface, EveryContainerTypeCastsToTheInterfaceAndNothingElseDoes) {
    MetaClassDescription* interface = GetMetaClassDescription<ContainerInterface>();
    DCArray<String> array;
    Map<String, int> map;
    Set<Symbol> set;
    struct Case {
        const char* name;
        MetaClassDescription* description;
        void* object;
        ContainerInterface* expected;
    };
    const Case kCases[] = {
        {"DCArray", GetMetaClassDescription<DCArray<String>>(), &array, &array},
        {"Map", GetMetaClassDescription<Map<String, int>>(), &map, &map},
        {"Set", GetMetaClassDescription<Set<Symbol>>(), &set, &set},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.description->IsA(interface));
        EXPECT_EQ(c.description->CastToBaseClass(c.object, interface), static_cast<void*>(c.expected));
    }
    DArray<int> plain;
    EXPECT_EQ(GetMetaClassDescription<DArray<int>>()->CastToBaseClass(&plain, interface), nullptr);
}

TEST(ContainerInterface, ChecksumFoldsTheFirstFourBytesOfEachElement) {
    // A set registers no checksum of its own: the default walk reaches the interface's through
    // the base member.
    Set<Record28> set;
    Record28 first;
    Record28 second;
    for (int i = 0; i < 7; ++i) {
        first.mWords[i] = 0x01010101u * static_cast<std::uint32_t>(i + 1);
        second.mWords[i] = 0x10101010u * static_cast<std::uint32_t>(i + 1);
    }
    set.insert(second);
    set.insert(first);
    std::uint32_t expected = 0x5A5A5A5Au;
    expected = CRC32(expected, &first.mWords[0], 4);
    expected = CRC32(expected, &second.mWords[0], 4);

    Meta::ObjectState state;
    state.mCRC = 0x5A5A5A5Au;
    EXPECT_EQ(
        Meta::PerformOperation(&set, GetMetaClassDescription<Set<Record28>>(), nullptr, eMetaOpObjectState, &state),
        eMetaOp_Succeed);
    EXPECT_EQ(state.mCRC, expected);
}

TEST(ContainerInterface, ChecksumNeverReadsPastASmallElement) {
    Set<bool> set{false, true};
    const bool values[] = {false, true};
    std::uint32_t expected = 0;
    expected = CRC32(expected, &values[0], 1);
    expected = CRC32(expected, &values[1], 1);
    Meta::ObjectState state;
    Meta::PerformOperation(&set, GetMetaClassDescription<Set<bool>>(), nullptr, eMetaOpObjectState, &state);
    EXPECT_EQ(state.mCRC, expected);
}

TEST(ContainerInterface, CollectReachesEveryElementOfTheWantedType) {
    MetaClassDescription* wanted = GetMetaClassDescription<Labelled>();
    DCArray<Labelled> array;
    for (int id : {1, 2, 3})
        array.AppendElement(Labelled{id, 0});
    Map<int, Labelled> map{{7, {70, 0}}, {5, {50, 0}}};

    TypedObjectCollection fromArray(wanted);
    Meta::CollectTyped request{&fromArray, wanted, 0};
    EXPECT_EQ(Meta::PerformOperation(&array, GetMetaClassDescription<DCArray<Labelled>>(), nullptr, eMetaOpCollectTyped,
                                     &request),
              eMetaOp_Succeed);
    ASSERT_EQ(fromArray.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fromArray.GetItem(i), &array[i]);

    TypedObjectCollection fromMap(wanted);
    request.mpCollection = &fromMap;
    Meta::PerformOperation(&map, GetMetaClassDescription<Map<int, Labelled>>(), nullptr, eMetaOpCollectTyped, &request);
    ASSERT_EQ(fromMap.GetCount(), 2);
    EXPECT_EQ(fromMap.GetItem(0), &map[5]);
    EXPECT_EQ(fromMap.GetItem(1), &map[7]);
}

// What the script functions of the container family do through the interface alone.
TEST(ContainerInterface, GenericInsertAndClearWorkOnEveryKind) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ContainerInterface>()> make;
    };
    const Case kCases[] = {
        {"DCArray", [] { return std::make_unique<DCArray<int>>(); }},
        {"Deque", [] { return std::make_unique<Deque<int>>(); }},
        {"Set", [] { return std::make_unique<Set<int>>(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ContainerInterface> container = c.make();
        // Inserting without an index appends (arrays, deques) or inserts (sets).
        for (int value : {10, 20, 30})
            container->AddElement(container->GetNumberOfElements(), nullptr, &value, nullptr);
        ASSERT_EQ(container->GetNumberOfElements(), 3);
        EXPECT_EQ(*static_cast<int*>(container->GetElement(2)), 30);
        // ContainerClear: remove index 0 while there are elements.
        while (container->GetNumberOfElements() > 0)
            container->RemoveElement(0);
        EXPECT_EQ(container->GetElement(0), nullptr);
    }
}
