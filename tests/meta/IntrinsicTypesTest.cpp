#include "meta/IntrinsicTypes.h"

#include "core/Symbol.h"
#include "meta/DebugString.h"
#include "meta/EnumBase.h"
#include "meta/Flags.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

class IntrinsicTypesTest : public ::testing::Test {
protected:
    void SetUp() override { MetaClassDescription::FreeAll(); }
    void TearDown() override { MetaClassDescription::FreeAll(); }
};

std::set<int> OperationIds(const MetaClassDescription* description) {
    std::set<int> ids;
    for (const MetaOperationDescription* r = description->mMetaOperationsList; r != nullptr; r = r->mpNext)
        ids.insert(r->id);
    return ids;
}

struct MemberRow {
    std::string name;
    std::int32_t offset;
    MetaClassDescription* type;
};

std::vector<MemberRow> Members(MetaClassDescription* description) {
    std::vector<MemberRow> rows;
    for (MetaMemberDescription* m = description->mpFirstMember; m != nullptr; m = m->mpNextMember)
        rows.push_back({m->mpName, m->mOffset, m->GetMemberType()});
    return rows;
}

bool operator==(const MemberRow& a, const MemberRow& b) {
    return a.name == b.name && a.offset == b.offset && a.type == b.type;
}

} // namespace

// The operations each type answers itself; every other id goes to the requester's default.
TEST_F(IntrinsicTypesTest, EachTypeRegistersItsSizeFlagsAndOperations) {
    struct Case {
        const char* name;
        MetaClassDescription* description;
        std::uint32_t size;
        std::uint32_t flags;
        std::set<int> operations;
    };
    const Case cases[] = {
        {"bool", GetMetaClassDescription<bool>(), 1, 6, {20, 23, 10, 14, 15, 9, 12}},
        {"char", GetMetaClassDescription<char>(), 1, 6, {20, 15, 9, 41, 42}},
        {"unsigned char", GetMetaClassDescription<unsigned char>(), 1, 6, {20, 23, 15, 9, 41, 42}},
        {"short", GetMetaClassDescription<short>(), 2, 6, {20, 15, 9, 41, 42}},
        {"unsigned short", GetMetaClassDescription<unsigned short>(), 2, 6, {20, 23, 15, 9, 41, 42}},
        {"int", GetMetaClassDescription<int>(), 4, 6, {20, 23, 10, 14, 15, 9, 12, 6, 41, 42}},
        {"unsigned int", GetMetaClassDescription<unsigned int>(), 4, 6, {20, 23, 10}},
        {"long", GetMetaClassDescription<long32>(), 4, 6, {20, 23, 15, 9, 41, 42}},
        {"unsigned long", GetMetaClassDescription<ulong32>(), 4, 6, {20, 23, 10, 15, 9, 12, 6, 41, 42}},
        {"unsigned __int64", GetMetaClassDescription<std::uint64_t>(), 8, 6, {20, 23, 10, 15}},
        {"float", GetMetaClassDescription<float>(), 4, 6, {20, 23, 10, 14, 15, 9, 12, 41, 42}},
        {"double", GetMetaClassDescription<double>(), 8, 6, {20, 15, 9, 41, 42}},
        {"String", GetMetaClassDescription<String>(), sizeof(String), 4, {20, 23, 10, 15, 9, 12, 6}},
        {"DebugString", GetMetaClassDescription<DebugString>(), sizeof(String), 0, {20, 23, 10, 15, 9, 6}},
        {"Symbol", GetMetaClassDescription<Symbol>(), 8, 0x400002, {9, 6, 23, 10, 20}},
        {"Flags", GetMetaClassDescription<Flags>(), 4, 2, {6, 4}},
        {"EnumBase", GetMetaClassDescription<EnumBase>(), 1, 0x21, {}},
        {"Vector2", GetMetaClassDescription<Vector2>(), 8, 6, {9}},
        {"Vector3", GetMetaClassDescription<Vector3>(), 12, 6, {20, 23, 10, 9, 12}},
        {"Quaternion", GetMetaClassDescription<Quaternion>(), 16, 6, {20, 23, 10, 9, 12}},
        {"Polar", GetMetaClassDescription<Polar>(), 12, 0, {9}},
        {"TRange<float>", GetMetaClassDescription<TRange<float>>(), 8, 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String name(c.name);
        EXPECT_EQ(std::string(c.description->GetTypeName()),
                  std::string(MetaClassDescription::NormalizeTypeName(name)));
        EXPECT_EQ(c.description->mClassSize, c.size);
        EXPECT_EQ(c.description->mFlags & ~kMetaClassInitialized, c.flags);
        EXPECT_EQ(OperationIds(c.description), c.operations);
    }
}

TEST_F(IntrinsicTypesTest, SmallValuesListTheirMembersInChainOrder) {
    MetaClassDescription* f = GetMetaClassDescription<float>();
    MetaClassDescription* i = GetMetaClassDescription<int>();
    struct Case {
        const char* name;
        MetaClassDescription* description;
        std::vector<MemberRow> members;
    };
    const Case cases[] = {
        {"Symbol", GetMetaClassDescription<Symbol>(), {{"mCrc64", 0, GetMetaClassDescription<std::uint64_t>()}}},
        {"Flags", GetMetaClassDescription<Flags>(), {{"mFlags", 0, i}}},
        {"Vector2", GetMetaClassDescription<Vector2>(), {{"x", 0, f}, {"y", 4, f}}},
        {"Vector3", GetMetaClassDescription<Vector3>(), {{"x", 0, f}, {"y", 4, f}, {"z", 8, f}}},
        {"Quaternion", GetMetaClassDescription<Quaternion>(), {{"x", 0, f}, {"y", 4, f}, {"z", 8, f}, {"w", 12, f}}},
        {"Polar", GetMetaClassDescription<Polar>(), {{"mR", 0, f}, {"mTheta", 4, f}, {"mPhi", 8, f}}},
        {"TRange<float>", GetMetaClassDescription<TRange<float>>(), {{"min", 0, f}, {"max", 4, f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Members(c.description) == c.members);
    }
}

TEST_F(IntrinsicTypesTest, NewValuesAreZeroExceptTheQuaternionWhichIsTheIdentity) {
    MetaClassDescription* q = GetMetaClassDescription<Quaternion>();
    auto* rotation = static_cast<Quaternion*>(q->New());
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(*rotation, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    q->Delete(rotation);

    MetaClassDescription* v = GetMetaClassDescription<Vector3>();
    auto* vector = static_cast<Vector3*>(v->New());
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(*vector, Vector3(0.0f, 0.0f, 0.0f));
    v->Delete(vector);

    MetaClassDescription* flags = GetMetaClassDescription<Flags>();
    auto* set = static_cast<Flags*>(flags->New());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->mFlags, 0u);
    flags->Delete(set);
}

TEST_F(IntrinsicTypesTest, RegistrationMakesTheTypesFindableAndASecondRunChangesNothing) {
    const Symbol intName("int");
    const Symbol quaternionName("Quaternion");
    EXPECT_EQ(MetaClassDescription::FindBySymbol(intName), nullptr);

    RegisterMetaTypes();
    MetaClassDescription* number = MetaClassDescription::FindBySymbol(intName);
    ASSERT_EQ(number, GetMetaClassDescription<int>());
    ASSERT_EQ(MetaClassDescription::FindBySymbol(quaternionName), GetMetaClassDescription<Quaternion>());
    EXPECT_NE(MetaClassDescription::FindBySymbol(Symbol("DebugString")), nullptr);
    EXPECT_NE(MetaClassDescription::FindBySymbol(Symbol("Flags")), nullptr);

    const MetaOperationDescription* head = number->mMetaOperationsList;
    const std::set<int> ids = OperationIds(number);
    RegisterMetaTypes();
    EXPECT_EQ(number->mMetaOperationsList, head);
    EXPECT_EQ(OperationIds(number), ids);
}

TEST_F(IntrinsicTypesTest, AfterARestartTheSameOperationsAreInstalledAgainWithoutLoops) {
    RegisterMetaTypes();
    const std::set<int> before = OperationIds(GetMetaClassDescription<String>());
    MetaClassDescription::FreeAll();
    RegisterMetaTypes();
    MetaClassDescription* text = GetMetaClassDescription<String>();
    EXPECT_EQ(OperationIds(text), before);
    // The static records are linked again, each once.
    std::size_t records = 0;
    for (const MetaOperationDescription* r = text->mMetaOperationsList; r != nullptr && records < 100; r = r->mpNext)
        ++records;
    EXPECT_EQ(records, before.size());
}
