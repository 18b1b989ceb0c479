#include "meta/IntrinsicEquivalence.h"

#include "core/Crc.h"
#include "meta/DebugString.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

class IntrinsicEquivalenceTest : public ::testing::Test {
protected:
    void SetUp() override { MetaClassDescription::FreeAll(); }
    void TearDown() override { MetaClassDescription::FreeAll(); }
};

// Operation eMetaOpEquivalence through the registry: {result, equal}.
template <class T> std::pair<MetaOpResult, bool> Equivalent(const T& a, const T& b) {
    Meta::Equivalence equivalence;
    equivalence.mbEqual = !(a == b); // make sure the operation writes it
    equivalence.mpOther = &b;
    const MetaOpResult result = Meta::PerformOperation(const_cast<T*>(&a), GetMetaClassDescription<T>(), nullptr,
                                                       eMetaOpEquivalence, &equivalence);
    return {result, equivalence.mbEqual};
}

template <class T> std::uint32_t StateOf(const T& value, std::uint32_t start = 0) {
    Meta::ObjectState state;
    state.mCRC = start;
    EXPECT_EQ(Meta::PerformOperation(const_cast<T*>(&value), GetMetaClassDescription<T>(), nullptr, eMetaOpObjectState,
                                     &state),
              eMetaOp_Succeed);
    return state.mCRC;
}

std::uint32_t Crc(std::uint32_t start, std::initializer_list<std::uint8_t> bytes) {
    const std::vector<std::uint8_t> data(bytes);
    return CRC32(start, data.data(), data.size());
}

// A record whose members are walked by the default object state.
struct Reading {
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<Reading> b(description);
        b.Member<&Reading::mCount>("mCount");
        b.Member<&Reading::mLabel>("mLabel");
        b.Member<&Reading::mScale>("mScale");
        b.Member<&Reading::mbOn>("mbOn");
    }
    int mCount = 0;
    String mLabel;
    float mScale = 0.0f;
    bool mbOn = false;
};

} // namespace

META_TYPE_NAME(Reading, "struct Reading");

TEST_F(IntrinsicEquivalenceTest, NumbersCompareTheirBitPatterns) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Equivalent(1.5f, 1.5f), std::make_pair(eMetaOp_Succeed, true));
    EXPECT_EQ(Equivalent(0.0f, -0.0f), std::make_pair(eMetaOp_Succeed, false));
    EXPECT_EQ(Equivalent(nan, nan), std::make_pair(eMetaOp_Succeed, true));
    EXPECT_EQ(Equivalent(0.0, -0.0), std::make_pair(eMetaOp_Succeed, false));
    EXPECT_EQ(Equivalent(dnan, dnan), std::make_pair(eMetaOp_Succeed, true));
    // Doubles differing only in the low word.
    EXPECT_EQ(Equivalent(1.0, std::nextafter(1.0, 2.0)), std::make_pair(eMetaOp_Succeed, false));
    EXPECT_EQ(Equivalent(-7, -7), std::make_pair(eMetaOp_Succeed, true));
    EXPECT_EQ(Equivalent(long32(1), long32(2)), std::make_pair(eMetaOp_Succeed, false));
    EXPECT_EQ(Equivalent(ulong32(9u), ulong32(9u)), std::make_pair(eMetaOp_Succeed, true));
    EXPECT_EQ(Equivalent(static_cast<short>(-2), static_cast<short>(-2)), std::make_pair(eMetaOp_Succeed, true));
    EXPECT_EQ(Equivalent('a', 'b'), std::make_pair(eMetaOp_Succeed, false));
    EXPECT_EQ(Equivalent(true, true), std::make_pair(eMetaOp_Succeed, true));
    EXPECT_EQ(Equivalent(Symbol("Key"), Symbol("KEY")), std::make_pair(eMetaOp_Succeed, true));
    EXPECT_EQ(Equivalent(Symbol("a"), Symbol("b")), std::make_pair(eMetaOp_Succeed, false));
}

TEST_F(IntrinsicEquivalenceTest, TextsCompareTheirCharactersNotTheirStorage) {
    // The same text held inline and on the heap.
    String longA(40, 'x');
    String longB(longA.c_str());
    EXPECT_EQ(Equivalent(longA, longB), std::make_pair(eMetaOp_Succeed, true));
    EXPECT_EQ(Equivalent(String("abc"), String("abd")), std::make_pair(eMetaOp_Succeed, false));
    EXPECT_EQ(Equivalent(String("ab"), String("abc")), std::make_pair(eMetaOp_Succeed, false));
    EXPECT_EQ(Equivalent(DebugString(longA), DebugString(longB)), std::make_pair(eMetaOp_Succeed, true));
}

TEST_F(IntrinsicEquivalenceTest, UnsignedIntUsesTheDefaultByteComparison) {
    unsigned int a = 5;
    unsigned int b = 5;
    Meta::Equivalence equivalence;
    equivalence.mpOther = &b;
    EXPECT_EQ(
        Meta::PerformOperation(&a, GetMetaClassDescription<unsigned int>(), nullptr, eMetaOpEquivalence, &equivalence),
        eMetaOp_Fail);
    EXPECT_TRUE(equivalence.mbEqual);
}

TEST_F(IntrinsicEquivalenceTest, ChecksumContinuesTheCrcOverTheValuesLittleEndianBytes) {
    const std::uint32_t start = 0x12345678;
    EXPECT_EQ(StateOf(true, start), Crc(start, {0x01}));
    EXPECT_EQ(StateOf(static_cast<unsigned char>(0xAB), start), Crc(start, {0xAB}));
    EXPECT_EQ(StateOf(static_cast<short>(-2), start), Crc(start, {0xFE, 0xFF}));
    EXPECT_EQ(StateOf(0x01020304, start), Crc(start, {0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(StateOf(long32(-1), start), Crc(start, {0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(StateOf(1.0f, start), Crc(start, {0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(StateOf(std::uint64_t{0x0102030405060708ull}, start),
              Crc(start, {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(StateOf(1.0, start), Crc(start, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(StateOf(String("hi"), start), Crc(start, {'h', 'i'}));
    EXPECT_EQ(StateOf(DebugString("hi"), start), Crc(start, {'h', 'i'}));
    EXPECT_EQ(StateOf(String(), start), start) << "an empty text adds nothing";
}

TEST_F(IntrinsicEquivalenceTest, ObjectStateOfARecordIsTheCrcOfItsValuesInMemberOrder) {
    Reading reading;
    reading.mCount = 2;
    reading.mLabel = "ok";
    reading.mScale = 1.0f;
    reading.mbOn = true;
    EXPECT_EQ(StateOf(reading), Crc(0, {0x02, 0x00, 0x00, 0x00, 'o', 'k', 0x00, 0x00, 0x80, 0x3F, 0x01}));
    // unsigned int registers no checksum: its value adds nothing.
    EXPECT_EQ(StateOf(123u, 99u), 99u);
}
