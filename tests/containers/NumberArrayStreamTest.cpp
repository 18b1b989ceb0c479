// Arrays of plain numbers are written and read as one block of bytes: the stored bytes, the
// results and the console lines are those of the element-by-element form.
#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "meta/IntrinsicSerialize.h"
#include "meta/Long32.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace {

template <class Array> using ElementOf = std::remove_reference_t<decltype(std::declval<Array&>()[0])>;

// Every byte of every element differs from its neighbours', so a byte out of place shows.
template <class T> T ValueAt(int index) {
    unsigned char bytes[sizeof(T)];
    for (std::size_t k = 0; k < sizeof(T); ++k)
        bytes[k] = static_cast<unsigned char>(index * 7 + static_cast<int>(k) * 31 + 1);
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template <class Array> Array Filled(int count) {
    Array array;
    for (int i = 0; i < count; ++i)
        *array.AddNewElement() = ValueAt<ElementOf<Array>>(i);
    return array;
}

// The count, then each element through the element type's own serialiser, one call each.
template <class T> std::string ElementByElementBody(const std::vector<T>& values) {
    {
        MetaStream stream;
        if (!stream.Open("mem/elements.bin", MetaStream::eModeWrite))
            return std::string();
        auto count = static_cast<std::int32_t>(values.size());
        stream.Serialize(count);
        for (T value : values)
            Intrinsic::MetaOperation_Serialize<T>(&value, GetMetaClassDescription<T>(), nullptr, &stream);
        if (!stream.Close())
            return std::string();
    }
    return ReadStreamFile("elements.bin").mBody;
}

template <class Array> std::vector<ElementOf<Array>> ElementsOf(Array& array) {
    return std::vector<ElementOf<Array>>(array.begin(), array.end());
}

template <class T> bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

template <class Array> class NumberArrayStream : public ::testing::Test {};

using NumberArrays =
    ::testing::Types<DCArray<char>, DCArray<unsigned char>, DCArray<short>, DCArray<unsigned short>, DCArray<int>,
                     DCArray<unsigned int>, DCArray<long32>, DCArray<ulong32>, DCArray<std::uint64_t>, DCArray<float>,
                     DCArray<double>, DArray<unsigned short>, DArray<int>, DArray<float>, DArray<double>>;
TYPED_TEST_SUITE(NumberArrayStream, NumberArrays);

TYPED_TEST(NumberArrayStream, StoresTheElementByElementBytesAndReadsThemBack) {
    using T = ElementOf<TypeParam>;
    ObjectStreams streams;
    // One element, and enough for many blocks and pages of the written file.
    for (const int count : {1, 70000}) {
        SCOPED_TRACE(count);
        TypeParam array = Filled<TypeParam>(count);
        const std::string body = streams.StoredBody(array);
        EXPECT_TRUE(body == ElementByElementBody(ElementsOf(array))) << "the stored bytes differ";

        // Reading appends after an element already held.
        TypeParam read;
        *read.AddNewElement() = ValueAt<T>(-1);
        const ObjectStreams::Read result = streams.ReadInto(read, body);
        EXPECT_EQ(result.mResult, eMetaOp_Succeed);
        EXPECT_EQ(result.mErrorFlags, 0u);
        EXPECT_EQ(result.mConsumed, body.size());
        std::vector<T> expected = {ValueAt<T>(-1)};
        for (const T& value : ElementsOf(array))
            expected.push_back(value);
        EXPECT_TRUE(SameBytes(ElementsOf(read), expected));
    }
}

TYPED_TEST(NumberArrayStream, ACutShortArrayKeepsItsWholeElementsAndFailsWithOneLine) {
    using T = ElementOf<TypeParam>;
    constexpr std::uint32_t kWidth = sizeof(T);
    // A count of 10 with 6 whole elements after it, then all but one byte of the seventh (none
    // for one-byte numbers).
    for (const std::uint32_t whole : {0u, 6u}) {
        SCOPED_TRACE(whole);
        TypeParam stored = Filled<TypeParam>(static_cast<int>(whole) + 1);
        const std::string all = ObjectStreams().StoredBody(stored);
        const std::uint32_t cut = kWidth - 1;
        const std::string body = LE32(10) + all.substr(4, whole * kWidth + cut);

        ConsoleRecorder console;
        ObjectStreams streams;
        TypeParam read;
        const ObjectStreams::Read result = streams.ReadInto(read, body);
        EXPECT_EQ(result.mResult, eMetaOp_Fail);
        EXPECT_EQ(result.mErrorFlags, kMetaStreamErrorFailed);
        std::vector<T> expected = ElementsOf(stored);
        expected.pop_back();
        EXPECT_TRUE(SameBytes(ElementsOf(read), expected));
        // The stream's one line names what the cut element found; the offset is the end of the
        // file (8 bytes of header before the body).
        char line[160];
        std::snprintf(line, sizeof line,
                      "MetaStream: \"mem/in.bin\": read past the end of the data (%u of %u bytes) at offset 0x%X.", cut,
                      kWidth, static_cast<unsigned>(8 + body.size()));
        EXPECT_EQ(console.Lines(), (std::vector<ConsoleLine>{{0, "FileSystem", line}}));
    }
}

} // namespace
