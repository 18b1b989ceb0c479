#include "meta/MathTypes.h"

#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

class MathTypesTest : public ::testing::Test {
protected:
    void SetUp() override { MetaClassDescription::FreeAll(); }
    void TearDown() override { MetaClassDescription::FreeAll(); }
};

template <class T> std::string ToText(const T& value) {
    String out("unchanged");
    EXPECT_EQ(
        Meta::PerformOperation(const_cast<T*>(&value), GetMetaClassDescription<T>(), nullptr, eMetaOpToString, &out),
        eMetaOp_Succeed);
    return std::string(out);
}

template <class T> T FromText(const char* text, T value = T()) {
    String source(text);
    EXPECT_EQ(Meta::PerformOperation(&value, GetMetaClassDescription<T>(), nullptr, eMetaOpFromString, &source),
              eMetaOp_Succeed);
    return value;
}

// Asked twice, starting from either answer, so an operation that writes nothing is caught.
template <class T> bool Equivalent(const T& a, const T& b) {
    bool answers[2];
    for (bool initial : {false, true}) {
        Meta::Equivalence equivalence;
        equivalence.mbEqual = initial;
        equivalence.mpOther = &b;
        EXPECT_EQ(Meta::PerformOperation(const_cast<T*>(&a), GetMetaClassDescription<T>(), nullptr, eMetaOpEquivalence,
                                         &equivalence),
                  eMetaOp_Succeed);
        answers[initial] = equivalence.mbEqual;
    }
    EXPECT_EQ(answers[0], answers[1]);
    return answers[0];
}

} // namespace

TEST_F(MathTypesTest, VectorsAndQuaternionsPrintEachComponentWithSixDecimals) {
    EXPECT_EQ(ToText(Vector3(1.0f, 2.5f, -3.0f)), "1.000000,2.500000,-3.000000");
    EXPECT_EQ(ToText(Quaternion()), "0.000000,0.000000,0.000000,1.000000");
    EXPECT_EQ(ToText(Quaternion(0.5f, -0.5f, 0.125f, 1e6f)), "0.500000,-0.500000,0.125000,1000000.000000");
}

TEST_F(MathTypesTest, AVector3ParsesOneNumberPerCommaAndRepeatsTheLastWhenCommasRunOut) {
    struct Case {
        const char* text;
        Vector3 expected;
    };
    const Case cases[] = {
        {"1,2,3", {1.0f, 2.0f, 3.0f}},      {"1,2", {1.0f, 2.0f, 2.0f}},
        {"5", {5.0f, 5.0f, 5.0f}},          {"", {0.0f, 0.0f, 0.0f}},
        {" 1 , 2 ,3 ", {1.0f, 2.0f, 3.0f}}, {"1.000000,2.500000,-3.000000", {1.0f, 2.5f, -3.0f}},
        {"1,,3", {1.0f, 0.0f, 3.0f}},       {"x,2,3", {0.0f, 2.0f, 3.0f}},
        {"1,2,3,4", {1.0f, 2.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FromText<Vector3>(c.text, Vector3(9.0f, 9.0f, 9.0f)), c.expected);
    }
}

TEST_F(MathTypesTest, AQuaternionParsesFourNumbersWithoutNormalising) {
    EXPECT_EQ(FromText<Quaternion>("0,0,0,1"), Quaternion());
    EXPECT_EQ(FromText<Quaternion>("1,2,3,4"), Quaternion(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(FromText<Quaternion>("1,2"), Quaternion(1.0f, 2.0f, 2.0f, 2.0f));
    // Printing and parsing back gives the same rotation.
    const Quaternion q(0.25f, -0.5f, 0.75f, 0.125f);
    EXPECT_EQ(FromText<Quaternion>(ToText(q).c_str()), q);
}

TEST_F(MathTypesTest, VectorEquivalenceAllowsASmallDistance) {
    EXPECT_TRUE(Equivalent(Vector2(1.0f, 1.0f), Vector2(1.0009f, 1.0f)));
    EXPECT_FALSE(Equivalent(Vector2(1.0f, 1.0f), Vector2(1.0011f, 1.0f)));
    EXPECT_FALSE(Equivalent(Vector2(0.0f, 0.0f), Vector2(0.0008f, 0.0008f))) << "the distance, not each component";
    EXPECT_TRUE(Equivalent(Vector3(1.0f, 2.0f, 3.0f), Vector3(1.0f, 2.00009f, 3.0f)));
    EXPECT_FALSE(Equivalent(Vector3(1.0f, 2.0f, 3.0f), Vector3(1.0f, 2.00011f, 3.0f)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Equivalent(Vector3(nan, 0.0f, 0.0f), Vector3(nan, 0.0f, 0.0f)));
}

TEST_F(MathTypesTest, QuaternionEquivalenceIsExact) {
    EXPECT_TRUE(Equivalent(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Quaternion(-0.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_FALSE(Equivalent(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Quaternion(0.0f, 0.0f, 0.0f, -1.0f)))
        << "q and -q are the same rotation, not the same value";
    EXPECT_FALSE(Equivalent(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Quaternion(0.0f, 0.0f, 1e-7f, 1.0f)));
}

TEST_F(MathTypesTest, PolarEquivalenceAllowsOneMillionthOnEachComponent) {
    EXPECT_TRUE(Equivalent(Polar(1.0f, 0.5f, 0.25f), Polar(1.0f + 1e-6f, 0.5f, 0.25f)));
    EXPECT_FALSE(Equivalent(Polar(1.0f, 0.5f, 0.25f), Polar(1.00001f, 0.5f, 0.25f)));
    EXPECT_FALSE(Equivalent(Polar(1.0f, 0.5f, 0.25f), Polar(1.0f, 0.5001f, 0.25f)));
    EXPECT_FALSE(Equivalent(Polar(1.0f, 0.5f, 0.25f), Polar(1.0f, 0.5f, 0.2501f)));
}

// A placement rectangle: four int32 in the order left, right, top, bottom; flag kMetaClassNoSizeBlock keeps a
// size block from framing it where it is a member of another record.
TEST_F(MathTypesTest, RectIsFourSignedWordsLeftRightTopBottom) {
    MetaClassDescription* d = GetMetaClassDescription<Rect>();
    EXPECT_EQ(d->GetTypeName(), "Rect");
    EXPECT_EQ(d->mHash, Symbol("Rect").GetCRC());
    EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, kMetaClassNoSizeBlock);
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{
                                {"left", "int", 0}, {"right", "int", 0}, {"top", "int", 0}, {"bottom", "int", 0}}));
    EXPECT_TRUE(OperationsOf(d).empty());

    ObjectStreams streams;
    Rect placement{100, 600, -100, 450};
    const ObjectStreams::Written written = streams.Write(placement);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, std::string("\x64\x00\x00\x00"
                                               "\x58\x02\x00\x00"
                                               "\x9C\xFF\xFF\xFF"
                                               "\xC2\x01\x00\x00",
                                               16));
    Rect back;
    const ObjectStreams::Read read = streams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(read.mConsumed, 16u);
    EXPECT_EQ(back, placement);
}
