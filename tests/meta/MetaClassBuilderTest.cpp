#include "meta/MetaClassBuilder.h"

#include "MetaTestTypes.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::int32_t OffsetIn(const void* object, const void* part) {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(part) - reinterpret_cast<std::uintptr_t>(object));
}

enum class TestMood : std::int32_t { eCalm, eAngry };

// Not standard-layout: a virtual base table, two bases with members, members of its own.
class TestLamp : public TestShape, public TestLabel {
public:
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<TestLamp> b(description);
        b.Flags(kMetaClassSetOnly8).Flags(kMetaClassContainer).Extension("lamp");
        b.BaseClass<TestLabel>();
        b.Member<&TestLamp::mWatts>("mWatts", kMetaMemberSetOnly20);
        b.BaseClass<TestShape>("Baseclass_Shape<T>");
        b.Member<&TestLamp::meMood, int>("meMood");
        b.Member<&TestLamp::mText>("mInheritedText"); // declared in TestLabel
        b.Operation<eMetaOpToString>(&ToText);
        b.Operation<eMetaOpFromString>(&FromText);
    }
    static MetaOpResult ToText(void*, MetaClassDescription*, MetaMemberDescription*, void*) { return eMetaOp_Succeed; }
    static MetaOpResult FromText(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
        return eMetaOp_Succeed;
    }
    void* GetThis() override { return this; }
    MetaClassDescription* GetMetaClassDescription() override { return ::GetMetaClassDescription<TestLamp>(); }

    double mPadding = 0;
    long32 mWatts = 60;
    TestMood meMood = TestMood::eCalm;
};

// Lists one member twice by mistake.
struct TestTwice {
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<TestTwice> b(description);
        b.Member<&TestTwice::mA>("mA");
        b.Member<&TestTwice::mB>("mB");
        b.Member<&TestTwice::mA>("mAgain");
    }
    int mA = 0;
    int mB = 0;
};

} // namespace

META_TYPE_NAME(TestLamp, "class TestLamp");
META_TYPE_NAME(TestTwice, "struct TestTwice");

namespace {

class MetaClassBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { MetaClassDescription::FreeAll(); }
    void TearDown() override { MetaClassDescription::FreeAll(); }
};

} // namespace

TEST_F(MetaClassBuilderTest, MembersAreChainedInListedOrderWithTheirOffsetsFlagsAndTypes) {
    MetaClassDescription* lamp = GetMetaClassDescription<TestLamp>();
    TestLamp object;
    struct Expected {
        const char* name;
        std::int32_t offset;
        std::uint32_t flags;
        MetaClassDescription* type;
    };
    const Expected expected[] = {
        {"Baseclass_TestLabel", OffsetIn(&object, static_cast<TestLabel*>(&object)), kMetaMemberBaseClass,
         GetMetaClassDescription<TestLabel>()},
        {"mWatts", OffsetIn(&object, &object.mWatts), kMetaMemberSetOnly20, GetMetaClassDescription<long32>()},
        {"Baseclass_Shape<T>", OffsetIn(&object, static_cast<TestShape*>(&object)), kMetaMemberBaseClass,
         GetMetaClassDescription<TestShape>()},
        {"meMood", OffsetIn(&object, &object.meMood), 0, GetMetaClassDescription<int>()},
        {"mInheritedText", OffsetIn(&object, &object.mText), 0, GetMetaClassDescription<String>()},
    };
    MetaMemberDescription* member = lamp->mpFirstMember;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_NE(member, nullptr);
        EXPECT_STREQ(member->mpName, e.name);
        EXPECT_EQ(member->mOffset, e.offset);
        EXPECT_EQ(member->mFlags, e.flags); // the type is not resolved before first use
        EXPECT_EQ(member->mpHostClass, lamp);
        EXPECT_EQ(member->GetMemberType(), e.type);
        EXPECT_EQ(member->mFlags, e.flags | kMetaMemberTypeResolved);
        member = member->mpNextMember;
    }
    EXPECT_EQ(member, nullptr);
    // The base offsets are real: casts through the registry agree with the compiler's.
    EXPECT_EQ(lamp->CastToBaseClass(&object, GetMetaClassDescription<TestLabel>()), static_cast<TestLabel*>(&object));
    EXPECT_NE(OffsetIn(&object, static_cast<TestLabel*>(&object)), 0);
}

TEST_F(MetaClassBuilderTest, FlagsExtensionAndOperationsAreStored) {
    MetaClassDescription* lamp = GetMetaClassDescription<TestLamp>();
    EXPECT_EQ(lamp->mFlags, kMetaClassInitialized | kMetaClassSetOnly8 | kMetaClassContainer);
    EXPECT_STREQ(lamp->mpExt, "lamp");
    EXPECT_EQ(MetaClassDescription::FindByExtension("LAMP"), lamp);
    // Installed in listed order, so the list runs from the last to the first.
    ASSERT_NE(lamp->mMetaOperationsList, nullptr);
    EXPECT_EQ(lamp->mMetaOperationsList->id, eMetaOpFromString);
    ASSERT_NE(lamp->mMetaOperationsList->mpNext, nullptr);
    EXPECT_EQ(lamp->mMetaOperationsList->mpNext->id, eMetaOpToString);
    EXPECT_EQ(lamp->mMetaOperationsList->mpNext->mpNext, nullptr);
    EXPECT_EQ(lamp->FindOperation(eMetaOpToString), &TestLamp::ToText);
}

TEST_F(MetaClassBuilderTest, ATypeNestedInAnotherTypesMemberUsesItsOwnDescription) {
    MetaClassDescription* circle = GetMetaClassDescription<TestCircle>();
    MetaMemberDescription* centre = circle->FindMember("mCentre");
    ASSERT_NE(centre, nullptr);
    MetaClassDescription* point = centre->GetMemberType();
    EXPECT_EQ(point, GetMetaClassDescription<TestPoint>());
    ASSERT_NE(point->FindMember("y"), nullptr);
    EXPECT_EQ(point->FindMember("y")->mOffset, static_cast<std::int32_t>(sizeof(float)));
}

TEST_F(MetaClassBuilderTest, AMemberListedTwiceIsReportedAndKeepsTheChainFinite) {
    ConsoleRecorder console;
    MetaClassDescription* twice = GetMetaClassDescription<TestTwice>();
    EXPECT_EQ(console.Echo(), "Member \"mAgain\" of TestTwice is registered twice\n");
    std::vector<std::string> names;
    for (MetaMemberDescription* m = twice->mpFirstMember; m != nullptr && names.size() < 10; m = m->mpNextMember)
        names.push_back(m->mpName);
    EXPECT_EQ(names, (std::vector<std::string>{"mA", "mB"}));
}
