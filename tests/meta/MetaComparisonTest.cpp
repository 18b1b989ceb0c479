#include "meta/MetaComparison.h"

#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

class MetaComparisonTest : public ::testing::Test {
protected:
    void SetUp() override { MetaClassDescription::FreeAll(); }
    void TearDown() override { MetaClassDescription::FreeAll(); }
};

// {equal, greater, less} as a three-letter code: "=" / ">" / "<" / "-" (none set), or more.
template <class T> std::string Compare(const T& a, const T& b) {
    Meta::Comparison comparison;
    comparison.mbEqual = comparison.mbGreater = comparison.mbLess = true; // all must be written
    comparison.mpOther = &b;
    if (Meta::PerformOperation(const_cast<T*>(&a), GetMetaClassDescription<T>(), nullptr, eMetaOpComparison,
                               &comparison) != eMetaOp_Succeed)
        return "failed";
    std::string code;
    if (comparison.mbEqual)
        code += '=';
    if (comparison.mbGreater)
        code += '>';
    if (comparison.mbLess)
        code += '<';
    return code.empty() ? "-" : code;
}

template <class T> T Combine(const T& a, const T& b, std::int32_t operation, MetaOpResult expected = eMetaOp_Succeed) {
    T result = T();
    Meta::Arithmetic arithmetic;
    arithmetic.mOperation = operation;
    arithmetic.mpOther = &b;
    arithmetic.mpResult = &result;
    EXPECT_EQ(Meta::PerformOperation(const_cast<T*>(&a), GetMetaClassDescription<T>(), nullptr, eMetaOpArithmetic,
                                     &arithmetic),
              expected);
    return result;
}

struct TestNoCompare {
    static void RegisterMetaClass(MetaClassDescription*) {}
    int mValue = 0;
};
struct TestNoCompareEither {
    static void RegisterMetaClass(MetaClassDescription*) {}
    int mValue = 0;
};

} // namespace

META_TYPE_NAME(TestNoCompare, "struct TestNoCompare");
META_TYPE_NAME(TestNoCompareEither, "class TestNoCompareEither");

TEST_F(MetaComparisonTest, IntegersCompareWithTheirTypesSign) {
    EXPECT_EQ(Compare<char>(-1, 1), "<");
    EXPECT_EQ(Compare<unsigned char>(255, 1), ">");
    EXPECT_EQ(Compare<short>(-300, 200), "<");
    EXPECT_EQ(Compare<unsigned short>(65535, 1), ">");
    EXPECT_EQ(Compare(-5, 3), "<");
    EXPECT_EQ(Compare(4, 4), "=");
    EXPECT_EQ(Compare(long32(-1), long32(0)), "<");
    EXPECT_EQ(Compare(ulong32(0xFFFFFFFFu), ulong32(0u)), ">");
}

TEST_F(MetaComparisonTest, FloatingPointComparisonsWithANaNAreAllFalse) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Compare(1.5f, 2.5f), "<");
    EXPECT_EQ(Compare(0.0f, -0.0f), "=");
    EXPECT_EQ(Compare(nan, 1.0f), "-");
    EXPECT_EQ(Compare(1.0f, nan), "-");
    EXPECT_EQ(Compare(nan, nan), "-");
    EXPECT_EQ(Compare(3.0, 2.0), ">");
    EXPECT_EQ(Compare(dnan, dnan), "-");
}

TEST_F(MetaComparisonTest, TypesWithoutAComparisonWarnOnceAndLeaveTheResultsAlone) {
    ConsoleRecorder console;
    TestNoCompare a;
    TestNoCompare b;
    Meta::Comparison comparison;
    comparison.mbEqual = true;
    comparison.mpOther = &b;
    MetaClassDescription* d = GetMetaClassDescription<TestNoCompare>();
    EXPECT_EQ(Meta::PerformOperation(&a, d, nullptr, eMetaOpComparison, &comparison), eMetaOp_Fail);
    EXPECT_EQ(Meta::PerformOperation(&a, d, nullptr, eMetaOpComparison, &comparison), eMetaOp_Fail);
    EXPECT_TRUE(comparison.mbEqual);
    EXPECT_FALSE(comparison.mbGreater);
    EXPECT_EQ(console.Echo(), "Need to implement MetaOperation_Comparison for \"TestNoCompare\"\n");

    // Arithmetic keeps its own list: the same type is reported once there too.
    console.Clear();
    Meta::Arithmetic arithmetic;
    arithmetic.mpOther = &b;
    arithmetic.mpResult = &a;
    a.mValue = 12;
    EXPECT_EQ(Meta::PerformOperation(&b, d, nullptr, eMetaOpArithmetic, &arithmetic), eMetaOp_Fail);
    EXPECT_EQ(Meta::PerformOperation(&b, d, nullptr, eMetaOpArithmetic, &arithmetic), eMetaOp_Fail);
    EXPECT_EQ(a.mValue, 12);
    // A second type gets its own line.
    TestNoCompareEither other;
    EXPECT_EQ(Meta::PerformOperation(&other, GetMetaClassDescription<TestNoCompareEither>(), nullptr, eMetaOpComparison,
                                     &comparison),
              eMetaOp_Fail);
    EXPECT_EQ(console.Echo(), "Need to implement MetaOperation_Arithmetic for \"TestNoCompare\"\n"
                              "Need to implement MetaOperation_Comparison for \"TestNoCompareEither\"\n");

    // The sets outlive a restart of the registry.
    console.Clear();
    MetaClassDescription::FreeAll();
    Meta::PerformOperation(&a, GetMetaClassDescription<TestNoCompare>(), nullptr, eMetaOpComparison, &comparison);
    EXPECT_EQ(console.Echo(), "");
}

TEST_F(MetaComparisonTest, ArithmeticWrapsAtTheTypesWidth) {
    EXPECT_EQ(Combine<unsigned char>(250, 10, Meta::eArithmeticAdd), 4);
    EXPECT_EQ(Combine<unsigned char>(5, 10, Meta::eArithmeticSubtract), 251);
    EXPECT_EQ(Combine<char>(127, 1, Meta::eArithmeticAdd), -128);
    EXPECT_EQ(Combine<short>(-32768, 1, Meta::eArithmeticSubtract), 32767);
    EXPECT_EQ(Combine<unsigned short>(65535, 2, Meta::eArithmeticAdd), 1);
    EXPECT_EQ(Combine(2147483647, 1, Meta::eArithmeticAdd), -2147483647 - 1);
    EXPECT_EQ(Combine(10, 25, Meta::eArithmeticSubtract), -15);
    EXPECT_EQ(static_cast<std::int32_t>(Combine(long32(-2147483647 - 1), long32(1), Meta::eArithmeticSubtract)),
              2147483647);
    EXPECT_EQ(static_cast<std::uint32_t>(Combine(ulong32(0u), ulong32(1u), Meta::eArithmeticSubtract)), 0xFFFFFFFFu);
}

TEST_F(MetaComparisonTest, FloatingPointArithmeticRoundsToTheType) {
    EXPECT_EQ(Combine(0.1f, 0.2f, Meta::eArithmeticAdd), 0.1f + 0.2f);
    EXPECT_EQ(Combine(16777216.0f, 1.0f, Meta::eArithmeticAdd), 16777216.0f);
    EXPECT_EQ(Combine(1.5, 0.25, Meta::eArithmeticSubtract), 1.25);
}

TEST_F(MetaComparisonTest, AnUnknownOperationLeavesTheResultUntouched) {
    int value = 3;
    int other = 4;
    int result = 99;
    Meta::Arithmetic arithmetic;
    arithmetic.mOperation = 2;
    arithmetic.mpOther = &other;
    arithmetic.mpResult = &result;
    EXPECT_EQ(Meta::PerformOperation(&value, GetMetaClassDescription<int>(), nullptr, eMetaOpArithmetic, &arithmetic),
              eMetaOp_Succeed);
    EXPECT_EQ(result, 99);
}
