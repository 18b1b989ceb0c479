#include "meta/IntrinsicText.h"

#include "core/Symbol.h"
#include "meta/DebugString.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

class IntrinsicTextTest : public ::testing::Test {
protected:
    void SetUp() override { MetaClassDescription::FreeAll(); }
    void TearDown() override { MetaClassDescription::FreeAll(); }
};

// Operation eMetaOpToString on a value, through the registry as every requester calls it.
template <class T> MetaOpResult ToText(const T& value, String& out) {
    return Meta::PerformOperation(const_cast<T*>(&value), GetMetaClassDescription<T>(), nullptr, eMetaOpToString, &out);
}

template <class T> MetaOpResult FromText(T& value, const char* text) {
    String source(text);
    return Meta::PerformOperation(&value, GetMetaClassDescription<T>(), nullptr, eMetaOpFromString, &source);
}

struct TextCase {
    std::string label;
    MetaOpResult result;
    String text;
};

template <class T> TextCase Print(const char* label, const T& value) {
    String out("unchanged");
    const MetaOpResult result = ToText(value, out);
    return {label, result, out};
}

} // namespace

TEST_F(IntrinsicTextTest, NumbersPrintInTheirTypesForm) {
    unsigned char oddBool = 2; // a stored bool byte other than 0 or 1
    String oddBoolText;
    const MetaOpResult oddBoolResult =
        Meta::PerformOperation(&oddBool, GetMetaClassDescription<bool>(), nullptr, eMetaOpToString, &oddBoolText);
    struct Case {
        TextCase actual;
        const char* expected;
    };
    const Case cases[] = {
        {Print("true", true), "True"},
        {Print("false", false), "False"},
        {{"bool byte 2", oddBoolResult, oddBoolText}, "True"},
        {Print("unsigned char 200", static_cast<unsigned char>(200)), "200"},
        {Print("unsigned short 65535", static_cast<unsigned short>(65535)), "65535"},
        {Print("int -12", -12), "-12"},
        {Print("unsigned int 4294967295", 4294967295u), "-1"},
        {Print("long -5", long32(-5)), "-5"},
        {Print("unsigned long 4294967295", ulong32(4294967295u)), "-1"},
        {Print("unsigned long 2147483648", ulong32(2147483648u)), "-2147483648"},
        {Print("unsigned __int64 max", std::uint64_t{18446744073709551615ull}), "18446744073709551615"},
        {Print("float 1.5", 1.5f), "1.500000"},
        {Print("float -0.25", -0.25f), "-0.250000"},
        {Print("float 1e10", 1e10f), "10000000000.000000"},
        {Print("float 1e-7", 1e-7f), "0.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actual.label);
        EXPECT_EQ(c.actual.result, eMetaOp_Succeed);
        EXPECT_EQ(std::string(c.actual.text), c.expected);
    }
}

TEST_F(IntrinsicTextTest, TextTypesCopyAndASymbolPrintsNothing) {
    String out("unchanged");
    EXPECT_EQ(ToText(String("some text"), out), eMetaOp_Succeed);
    EXPECT_EQ(std::string(out), "some text");
    EXPECT_EQ(ToText(DebugString("debug"), out), eMetaOp_Succeed);
    EXPECT_EQ(std::string(out), "debug");
    EXPECT_EQ(ToText(Symbol("Name"), out), eMetaOp_Succeed);
    EXPECT_EQ(std::string(out), "");
}

TEST_F(IntrinsicTextTest, TypesWithoutATextFormFailAndLeaveTheOutputAlone) {
    String out("unchanged");
    EXPECT_EQ(ToText(static_cast<char>('a'), out), eMetaOp_Fail);
    EXPECT_EQ(ToText(static_cast<short>(3), out), eMetaOp_Fail);
    EXPECT_EQ(ToText(2.5, out), eMetaOp_Fail);
    EXPECT_EQ(std::string(out), "unchanged");
}

TEST_F(IntrinsicTextTest, IntegersParseAsAtoiAndSaturate) {
    struct Case {
        const char* text;
        MetaOpResult result;
        int value;
    };
    const Case cases[] = {
        {"42", eMetaOp_Succeed, 42},
        {"  -17xyz", eMetaOp_Succeed, -17},
        {"\t+8", eMetaOp_Succeed, 8},
        {"2147483647", eMetaOp_Succeed, INT_MAX},
        {"99999999999", eMetaOp_Succeed, INT_MAX},
        {"-99999999999", eMetaOp_Succeed, INT_MIN},
        {"0", eMetaOp_Succeed, 0},
        // No number at all: a failure, and the value keeps what it had.
        {"", eMetaOp_Fail, 555},
        {"abc", eMetaOp_Fail, 555},
        {"+", eMetaOp_Fail, 555},
        {"- 5", eMetaOp_Fail, 555},
        {"1.5", eMetaOp_Succeed, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int value = 555;
        EXPECT_EQ(FromText(value, c.text), c.result);
        EXPECT_EQ(value, c.value);
    }
    unsigned int bits = 0;
    EXPECT_EQ(FromText(bits, "-1"), eMetaOp_Succeed);
    EXPECT_EQ(bits, 0xFFFFFFFFu);
    EXPECT_EQ(FromText(bits, "4294967295"), eMetaOp_Succeed) << "atoi saturates";
    EXPECT_EQ(bits, 0x7FFFFFFFu);
}

TEST_F(IntrinsicTextTest, UnsignedLongParsesAsStrtoulAndPrintsBackAsSigned) {
    struct Case {
        const char* text;
        MetaOpResult result;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"4294967295", eMetaOp_Succeed, 4294967295u},
        {"4294967296", eMetaOp_Succeed, 0xFFFFFFFFu},
        {"-1", eMetaOp_Succeed, 0xFFFFFFFFu},
        {" 12 apples", eMetaOp_Succeed, 12u},
        {"apples", eMetaOp_Fail, 7u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ulong32 value(7u);
        EXPECT_EQ(FromText(value, c.text), c.result);
        EXPECT_EQ(static_cast<std::uint32_t>(value), c.value);
    }
    // Printing and parsing back gives the same value.
    ulong32 value(4294967295u);
    String text;
    ToText(value, text);
    EXPECT_EQ(std::string(text), "-1");
    ulong32 back(0u);
    EXPECT_EQ(FromText(back, text.c_str()), eMetaOp_Succeed);
    EXPECT_EQ(static_cast<std::uint32_t>(back), 4294967295u);
}

TEST_F(IntrinsicTextTest, FloatsParseAsAtof) {
    struct Case {
        const char* text;
        MetaOpResult result;
        float value;
    };
    const Case cases[] = {
        {"2.5", eMetaOp_Succeed, 2.5f}, {" .5", eMetaOp_Succeed, 0.5f},   {"-1e3x", eMetaOp_Succeed, -1000.0f},
        {"7,5", eMetaOp_Succeed, 7.0f}, {"0x10", eMetaOp_Succeed, 16.0f}, {"", eMetaOp_Fail, 9.0f},
        {"abc", eMetaOp_Fail, 9.0f},    {".", eMetaOp_Fail, 9.0f},        {"-", eMetaOp_Fail, 9.0f},
        {"e5", eMetaOp_Fail, 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float value = 9.0f;
        EXPECT_EQ(FromText(value, c.text), c.result);
        EXPECT_EQ(value, c.value);
    }
    float value = 0.0f;
    EXPECT_EQ(FromText(value, "-inf"), eMetaOp_Succeed);
    EXPECT_TRUE(std::isinf(value) && value < 0.0f);
    EXPECT_EQ(FromText(value, "NaN"), eMetaOp_Succeed);
    EXPECT_TRUE(std::isnan(value));
}

TEST_F(IntrinsicTextTest, BoolIsTrueOnlyForTheExactWords) {
    struct Case {
        const char* text;
        bool value;
    };
    const Case cases[] = {
        {"true", true}, {"1", true},      {"True", true},   {"TRUE", true},   {"t", true},
        {"T", true},    {"yes", false},   {"True ", false}, {" true", false}, {"TRUe", false},
        {"0", false},   {"false", false}, {"", false},      {"11", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool value = !c.value;
        EXPECT_EQ(FromText(value, c.text), eMetaOp_Succeed);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(IntrinsicTextTest, AnUnsignedInt64IsNotParsedAndKeepsItsValue) {
    std::uint64_t value = 77;
    EXPECT_EQ(FromText(value, "12345"), eMetaOp_Fail);
    EXPECT_EQ(value, 77u);
}

TEST_F(IntrinsicTextTest, TextTypesCopyAndASymbolHashesTheText) {
    String text("old");
    EXPECT_EQ(FromText(text, "new text"), eMetaOp_Succeed);
    EXPECT_EQ(std::string(text), "new text");
    DebugString debug;
    EXPECT_EQ(FromText(debug, "note"), eMetaOp_Succeed);
    EXPECT_EQ(std::string(debug), "note");
    Symbol symbol;
    EXPECT_EQ(FromText(symbol, "ABC"), eMetaOp_Succeed);
    EXPECT_EQ(symbol.mCrc64, 0x66501A349A0E0855ull);
}

TEST_F(IntrinsicTextTest, TypesWithoutAParserFail) {
    short value = 4;
    EXPECT_EQ(FromText(value, "12"), eMetaOp_Fail);
    EXPECT_EQ(value, 4);
}

TEST(PerformToString, UsesTheTypesTextOperationOrLeavesTheTextAlone) {
    String out;
    PerformToString(out, 1.5f);
    EXPECT_EQ(std::string(out), "1.500000");
    PerformToString(out, ulong32(3000000000u));
    EXPECT_EQ(std::string(out), "-1294967296");
    PerformToString(out, std::uint64_t{5});
    EXPECT_EQ(std::string(out), "5");
    out = "kept";
    PerformToString(out, 2.0); // double has no text operation
    EXPECT_EQ(std::string(out), "kept");
    PerformToString(out, Symbol("x"));
    EXPECT_EQ(std::string(out), "");
}
