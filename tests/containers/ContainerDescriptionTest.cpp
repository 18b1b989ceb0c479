#include "ContainerTestTypes.h"
#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/List.h"
#include "containers/Map.h"
#include "containers/Ptr.h"
#include "containers/SArray.h"
#include "containers/Set.h"
#include "containers/Vector.h"
#include "core/Symbol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct MemberCase {
    const char* name;
    std::uint32_t flags;
    MetaClassDescription* type;
};

struct DescriptionCase {
    MetaClassDescription* description;
    const char* compilerName;
    const char* normalisedName;
    std::uint64_t hash; // 0: only its agreement with the name is checked
    std::uint32_t flags;
    std::vector<MemberCase> members;
};

std::vector<DescriptionCase> Cases() {
    MetaClassDescription* interface = GetMetaClassDescription<ContainerInterface>();
    MetaClassDescription* intType = GetMetaClassDescription<int>();
    const std::vector<MemberCase> arrayMembers = {
        {"Baseclass_ContainerInterface", kMetaMemberBaseClass, interface},
        {"mSize", 0, intType},
        {"mCapacity", 0, intType},
    };
    const std::vector<MemberCase> keyedMembers = {{"Baseclass_ContainerInterface", kMetaMemberBaseClass, interface}};
    return {
        {GetMetaClassDescription<DCArray<String>>(), "class DCArray<class String>", "DCArray<String>", 0,
         kMetaClassContainer, arrayMembers},
        {GetMetaClassDescription<DCArray<DCArray<String>>>(), "class DCArray<class DCArray<class String> >",
         "DCArray<DCArray<String>>", 0, kMetaClassContainer, arrayMembers},
        {GetMetaClassDescription<DCArray<Ptr<Labelled>>>(), "class DCArray<class Ptr<struct Labelled> >",
         "DCArray<Ptr<Labelled>>", 0, kMetaClassContainer, arrayMembers},
        {GetMetaClassDescription<Map<String, int>>(), "class Map<class String,int,struct std::less<class String> >",
         "Map<String,int,less<String>>", 0, kMetaClassContainer, keyedMembers},
        {GetMetaClassDescription<Map<Symbol, Symbol>>(),
         "class Map<class Symbol,class Symbol,struct std::less<class Symbol> >", "Map<Symbol,Symbol,less<Symbol>>", 0,
         kMetaClassContainer, keyedMembers},
        {GetMetaClassDescription<Set<String>>(), "class Set<class String,struct std::less<class String> >",
         "Set<String,less<String>>", 0x2FD428E74998C3F7ull, kMetaClassContainer, keyedMembers},
        {GetMetaClassDescription<Set<Symbol>>(), "class Set<class Symbol,struct std::less<class Symbol> >",
         "Set<Symbol,less<Symbol>>", 0, kMetaClassContainer, keyedMembers},
        {GetMetaClassDescription<SArray<float, 4>>(), "class SArray<float,4>", "SArray<float,4>", 0, 0, {}},
        {GetMetaClassDescription<SArray<int, 3>>(),
         "class SArray<int,3>",
         "SArray<int,3>",
         0xD56E121E42A69323ull,
         0,
         {}},
        {GetMetaClassDescription<DArray<int>>(),
         "class DArray<int>",
         "DArray<int>",
         0,
         0,
         {{"mSize", 0, intType}, {"mCapacity", 0, intType}}},
        {GetMetaClassDescription<List<String>>(), "class List<class String>", "List<String>", 0, 0, {}},
        {GetMetaClassDescription<Vector<Labelled*>>(),
         "class Vector<struct Labelled *>",
         "Vector<Labelled*>",
         0,
         0,
         {}},
        {GetMetaClassDescription<Ptr<PtrBase>>(),
         "class Ptr<class PtrBase>",
         "Ptr<PtrBase>",
         0,
         kMetaClassNotSerialized,
         {}},
    };
}

} // namespace

TEST(ContainerDescription, NamesHashesFlagsAndMembersOfInstances) {
    for (const DescriptionCase& c : Cases()) {
        SCOPED_TRACE(c.compilerName);
        MetaClassDescription* d = c.description;
        EXPECT_EQ(std::string(d->mpTypeInfoName), c.compilerName);
        EXPECT_EQ(std::string(d->GetTypeName()), c.normalisedName);
        EXPECT_EQ(d->mHash, Symbol(c.normalisedName).mCrc64);
        if (c.hash != 0) {
            EXPECT_EQ(d->mHash, c.hash);
        }
        EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, c.flags);
        std::size_t count = 0;
        for (MetaMemberDescription* m = d->mpFirstMember; m != nullptr; m = m->mpNextMember, ++count) {
            ASSERT_LT(count, c.members.size());
            EXPECT_EQ(std::string(m->mpName), c.members[count].name);
            EXPECT_EQ(m->mFlags & ~kMetaMemberTypeResolved, c.members[count].flags);
            EXPECT_EQ(m->GetMemberType(), c.members[count].type);
        }
        EXPECT_EQ(count, c.members.size());
    }
}

TEST(ContainerDescription, MemberOffsetsReachTheCountAndCapacity) {
    DCArray<String> array;
    array.AddNewElement();
    array.AddNewElement();
    MetaClassDescription* d = GetMetaClassDescription<DCArray<String>>();
    auto read = [&](const char* name) {
        const MetaMemberDescription* m = d->FindMember(name);
        std::int32_t value = -1;
        std::memcpy(&value, reinterpret_cast<const char*>(&array) + m->mOffset, sizeof value);
        return value;
    };
    EXPECT_EQ(read("mSize"), 2);
    EXPECT_EQ(read("mCapacity"), 4);
}

TEST(ContainerDescription, FixedArraysHaveTheSizeOfTheirElements) {
    EXPECT_EQ((GetMetaClassDescription<SArray<float, 4>>()->mClassSize), 4 * sizeof(float));
    EXPECT_EQ((GetMetaClassDescription<SArray<int, 3>>()->mClassSize), 3 * sizeof(int));
}

TEST(ContainerDescription, ArraysAndMapsInstallChecksumAndEquivalence) {
    for (MetaClassDescription* d :
         {GetMetaClassDescription<DCArray<String>>(), GetMetaClassDescription<Map<String, int>>()}) {
        SCOPED_TRACE(std::string(d->GetTypeName()));
        EXPECT_NE(d->FindOperation(eMetaOpObjectState), nullptr);
        EXPECT_NE(d->FindOperation(eMetaOpEquivalence), nullptr);
    }
}

TEST(ContainerDescription, NewAndDeleteMakeWorkingContainers) {
    MetaClassDescription* d = GetMetaClassDescription<DCArray<String>>();
    void* object = d->New();
    ASSERT_NE(object, nullptr);
    auto* array = static_cast<DCArray<String>*>(object);
    EXPECT_EQ(array->GetSize(), 0);
    *array->AddNewElement() = "a string long enough for the heap";
    ContainerInterface* container =
        static_cast<ContainerInterface*>(d->CastToBaseClass(object, GetMetaClassDescription<ContainerInterface>()));
    EXPECT_EQ(container->GetNumberOfElements(), 1);
    d->Delete(object);
}
