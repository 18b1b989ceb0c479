// Arrays of plain values and of arrays: the element each instance makes without a value, and
// what reading and clearing do to those elements.
#include "containers/DCArray.h"
#include "core/String.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every way an array makes an element without a source gives T's default: setting no value
// over a changed element, inserting no value in front, and reading (before the read fills it).
template <class T> void ExpectDefaultElements(const T& changed, const T& expected) {
    DCArray<T> array;
    array.AddElement(0, nullptr, &changed, nullptr);
    array.SetElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(array[0], expected);
    array.AddElement(0, nullptr, &changed, nullptr);
    array.AddElement(0, nullptr, nullptr, nullptr);
    ASSERT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array[0], expected);
    EXPECT_EQ(array[1], changed);
    EXPECT_EQ(array[2], expected);
}

TEST(ValueArrays, ElementsMadeWithoutAValueHoldTheElementDefault) {
    {
        SCOPED_TRACE("bool");
        ExpectDefaultElements<bool>(true, false);
    }
    {
        SCOPED_TRACE("int");
        ExpectDefaultElements<int>(-5, 0);
    }
    {
        SCOPED_TRACE("float");
        ExpectDefaultElements<float>(2.5f, 0.0f);
    }
    {
        SCOPED_TRACE("Color");
        ExpectDefaultElements<Color>(Color(0.5f, 0.25f, 1.0f, 0.0f), Color(0.0f, 0.0f, 0.0f, 1.0f));
    }
}

TEST(ValueArrays, AColourIsStoredAsItsFourChannels) {
    DCArray<Color> array;
    array.AddNewElement()->g = 0.5f;
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(array);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(1) + LE32(0) + LE32(0x3F000000) + LE32(0) + LE32(0x3F800000));
}

TEST(ValueArrays, AColourThatFailsToReadStaysAsTheDefaultAndTheReadFails) {
    // The stream lists no classes, so the colour's member walk cannot read it; its bytes are
    // there, so the element is kept.
    DCArray<Color> array;
    ObjectStreams streams;
    const ObjectStreams::Read read =
        streams.ReadInto(array, LE32(1) + LE32(0x3F800000) + LE32(0x3F800000) + LE32(0x3F800000) + LE32(0));
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    ASSERT_EQ(array.GetSize(), 1);
    EXPECT_EQ(array[0], Color(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST(ValueArrays, ArraysOfStringArraysDestroyEachInnerArrayWhenClearedOrRemoved) {
    // The sanitizer reports an inner array or string that is not freed.
    DCArray<DCArray<String>> outer;
    for (int i = 0; i < 3; ++i) {
        DCArray<String>* inner = outer.AddNewElement();
        ASSERT_NE(inner, nullptr);
        inner->AppendElement(String("a rather long text that does not fit the inline buffer"));
    }
    outer.RemoveElement(0);
    EXPECT_EQ(outer.GetSize(), 2);
    const int capacity = outer.GetCapacity();
    outer.ClearElements();
    EXPECT_EQ(outer.GetSize(), 0);
    EXPECT_EQ(outer.GetCapacity(), capacity);

    outer.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(outer[0].GetSize(), 0);
}

} // namespace
