#include "meta/MetaConversion.h"

#include "core/Symbol.h"
#include "meta/DebugString.h"
#include "meta/EnumBase.h"
#include "meta/Flags.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaHooks.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// An enumeration wrapper: the value in "mVal", at the EnumBase's own address.
struct TestEnumMode : EnumBase {
    static void RegisterMetaClass(MetaClassDescription* description);
    int mVal = 0;
};

// A class deriving from a wrapper behind another base, so its EnumBase lies at a non-zero offset.
struct TestTagged {
    static void RegisterMetaClass(MetaClassDescription* description);
    int mTag = 0;
};
struct TestTaggedMode : TestTagged, TestEnumMode {
    static void RegisterMetaClass(MetaClassDescription* description);
};

} // namespace

META_TYPE_NAME(TestEnumMode, "struct TestEnumMode");
META_TYPE_NAME(TestTagged, "struct TestTagged");
META_TYPE_NAME(TestTaggedMode, "struct TestTaggedMode");

namespace {

void TestEnumMode::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TestEnumMode> b(description);
    b.Member<&TestEnumMode::mVal>("mVal");
    b.BaseClass<EnumBase>();
}
void TestTagged::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TestTagged>(description).Member<&TestTagged::mTag>("mTag");
}
void TestTaggedMode::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TestTaggedMode> b(description);
    b.BaseClass<TestTagged>();
    b.BaseClass<TestEnumMode>();
}

class MetaConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        MetaClassDescription::FreeAll();
        UseContainerConversion(nullptr);
    }
    void TearDown() override {
        SetMetaHooks(mPreviousHooks);
        MetaClassDescription::FreeAll();
    }
    static void UseContainerConversion(decltype(MetaHooks::mpConvertContainer) conversion) {
        MetaHooks hooks = GetMetaHooks();
        hooks.mpConvertContainer = conversion;
        SetMetaHooks(hooks);
    }

    const MetaHooks mPreviousHooks = GetMetaHooks();
};

// Operation eMetaOpConvertFrom into target from source, as the requesters call it.
template <class T, class S> MetaOpResult Convert(T& target, const S& source) {
    Meta::ConvertFrom from;
    from.mpFromObject = const_cast<S*>(&source);
    from.mpFromObjDescription = GetMetaClassDescription<S>();
    return Meta::PerformOperation(&target, GetMetaClassDescription<T>(), nullptr, eMetaOpConvertFrom, &from);
}

template <class T, class S> MetaOpResult ConvertByDefault(T& target, const S& source) {
    Meta::ConvertFrom from;
    from.mpFromObject = const_cast<S*>(&source);
    from.mpFromObjDescription = GetMetaClassDescription<S>();
    return Meta::MetaOperation_ConvertFrom(&target, GetMetaClassDescription<T>(), nullptr, &from);
}

} // namespace

TEST_F(MetaConversionTest, IntToShortKeepsTheLow16Bits) {
    short value = 1;
    EXPECT_EQ(Convert(value, 70000), eMetaOp_Succeed);
    EXPECT_EQ(value, 4464);
    EXPECT_EQ(Convert(value, -1), eMetaOp_Succeed);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(Convert(value, 32768), eMetaOp_Succeed);
    EXPECT_EQ(value, -32768);
}

TEST_F(MetaConversionTest, AnEnumerationWrapperConvertsToItsInt) {
    TestEnumMode mode;
    mode.mVal = 3;
    int value = 0;
    EXPECT_EQ(ConvertByDefault(value, mode), eMetaOp_Succeed);
    EXPECT_EQ(value, 3);
    // Through int's own operation, which hands sources it does not know to the default.
    mode.mVal = -8;
    EXPECT_EQ(Convert(value, mode), eMetaOp_Succeed);
    EXPECT_EQ(value, -8);
    TestTaggedMode tagged;
    tagged.mTag = 99;
    tagged.mVal = 6;
    EXPECT_EQ(Convert(value, tagged), eMetaOp_Succeed);
    EXPECT_EQ(value, 6);
    // Only into int.
    short narrow = 5;
    EXPECT_EQ(ConvertByDefault(narrow, mode), eMetaOp_Fail);
    EXPECT_EQ(narrow, 5);
}

TEST_F(MetaConversionTest, ABareEnumBaseIsNotReadPastItsEnd) {
    EnumBase bare;
    int value = 11;
    EXPECT_EQ(Convert(value, bare), eMetaOp_Fail);
    EXPECT_EQ(value, 11);
}

TEST_F(MetaConversionTest, UnsupportedPairsFailSilently) {
    ConsoleRecorder console;
    float decimal = 2.0f;
    EXPECT_EQ(Convert(decimal, 7), eMetaOp_Fail) << "float registers no conversion, the default has none";
    EXPECT_EQ(decimal, 2.0f);
    short narrow = 5;
    EXPECT_EQ(Convert(narrow, long32(7)), eMetaOp_Fail);
    EXPECT_EQ(narrow, 5);
    String text("kept");
    EXPECT_EQ(Convert(text, DebugString("from debug")), eMetaOp_Fail) << "String converts from nothing";
    EXPECT_EQ(std::string(text), "kept");
    ulong32 wide(4u);
    EXPECT_EQ(Convert(wide, 1.5f), eMetaOp_Fail);
    EXPECT_EQ(static_cast<std::uint32_t>(wide), 4u);
    EXPECT_EQ(console.Echo(), "");
}

TEST_F(MetaConversionTest, RegisteredConversionsCopyTheirSourcesWord) {
    ulong32 wide(0u);
    EXPECT_EQ(Convert(wide, -1), eMetaOp_Succeed);
    EXPECT_EQ(static_cast<std::uint32_t>(wide), 0xFFFFFFFFu);

    int value = 0;
    EXPECT_EQ(Convert(value, Flags(0x80000001u)), eMetaOp_Succeed);
    EXPECT_EQ(value, static_cast<int>(0x80000001u));
    EXPECT_EQ(Convert(value, 4000000000u), eMetaOp_Succeed);
    EXPECT_EQ(value, static_cast<int>(4000000000u));

    Flags flags;
    EXPECT_EQ(Convert(flags, 0x30), eMetaOp_Succeed);
    EXPECT_EQ(flags.mFlags, 0x30u);
}

TEST_F(MetaConversionTest, TextConvertsIntoADebugStringAndASymbol) {
    DebugString debug("old");
    EXPECT_EQ(Convert(debug, String("new")), eMetaOp_Succeed);
    EXPECT_EQ(std::string(debug), "new");

    Symbol symbol;
    EXPECT_EQ(Convert(symbol, String("abc")), eMetaOp_Succeed);
    EXPECT_EQ(symbol.mCrc64, 0x66501A349A0E0855ull);
    EXPECT_EQ(Convert(symbol, 5), eMetaOp_Fail);
    EXPECT_EQ(symbol.mCrc64, 0x66501A349A0E0855ull);
}

namespace {

std::vector<std::string> gContainerCalls;

MetaOpResult FakeContainers(void*, MetaClassDescription* target, void*, MetaClassDescription* source) {
    gContainerCalls.push_back(std::string(target->GetTypeName()) + "<-" + std::string(source->GetTypeName()));
    return target == GetMetaClassDescription<double>() ? eMetaOp_Succeed : eMetaOp_NotHandled;
}

} // namespace

TEST_F(MetaConversionTest, TheInstalledContainerConversionIsAskedFirst) {
    gContainerCalls.clear();
    UseContainerConversion(&FakeContainers);
    double pretend = 0.0;
    EXPECT_EQ(ConvertByDefault(pretend, 1), eMetaOp_Succeed);
    // Not handled there: the default goes on with its own steps.
    short narrow = 0;
    EXPECT_EQ(ConvertByDefault(narrow, 70000), eMetaOp_Succeed);
    EXPECT_EQ(narrow, 4464);
    EXPECT_EQ(gContainerCalls, (std::vector<std::string>{"double<-int", "short<-int"}));
}
