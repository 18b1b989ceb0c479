#include "files/DummyFile.h"

#include "files/FileInterface_MemBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(DummyFile, CountsWrittenBytesButHoldsNone) {
    DummyFile file;
    const char bytes[10] = {};
    EXPECT_EQ(file.Write(bytes, 4), 4u);
    EXPECT_EQ(file.Write(bytes, 10), 10u);
    EXPECT_EQ(file.Tell(), 14u);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.Seek(3, 0), 0u); // ignored
    EXPECT_EQ(file.Tell(), 14u);
    char c = '#';
    EXPECT_EQ(file.Read(&c, 1), 0u);
    EXPECT_EQ(c, '#');
}

// The measuring pass: a writer runs once into a DummyFile to learn its byte count, then again
// into a window of exactly that size.
TEST(DummyFile, MeasuresAWriterForAWindowOfExactlyItsSize) {
    auto writer = [](FileInterface& out) {
        const std::string name = "folder/file.bin";
        const uint32_t length = static_cast<uint32_t>(name.size());
        out.Write(&length, 4);
        out.Write(name.data(), length);
        out.Write("\x01\x02\x03", 3);
    };
    DummyFile measure;
    writer(measure);
    ASSERT_EQ(measure.Tell(), 22u);

    std::vector<char> block(measure.Tell());
    FileInterface_MemBuffer window;
    window.SetBuffer(block.data(), static_cast<int32_t>(block.size()), 0, true);
    writer(window);
    EXPECT_EQ(window.Tell(), measure.Tell());
    EXPECT_EQ(std::string(block.begin() + 4, block.end()), "folder/file.bin\x01\x02\x03");
}

} // namespace
