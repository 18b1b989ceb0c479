#include "files/SymbolCodeTableFile.h"

#include "files/SymbolCodeTable.h"
#include "testsupport/StringFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Int32(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    return {char(bits), char(bits >> 8), char(bits >> 16), char(bits >> 24)};
}

// A leaf: the symbol's low word, high word, then the weight.
std::string Leaf(uint64_t symbol, uint32_t weight) {
    return Int32(int32_t(symbol)) + Int32(int32_t(symbol >> 32)) + Int32(int32_t(weight));
}

TEST(SymbolCodeTableFile, ReadsATableAtTheFilesPositionAndStopsAfterIt) {
    StringFile file("head" + Int32(3) + Leaf(10, 5) + Leaf(11, 2) + Leaf(10, 1) + "tail");
    file.Seek(4, FileInterface::kSeekBegin);
    SymbolCodeTable table;
    ASSERT_TRUE(ReadSymbolCodeTable(file, table));
    EXPECT_EQ(file.Tell(), 4u + 4u + 36u);
    EXPECT_EQ(table.GetLeafCount(), 2u);
    EXPECT_EQ(table.FindLeaf(Symbol::FromCRC(10))->mWeight, 6u);
    ASSERT_NE(table.GetRoot(), nullptr);
}

TEST(SymbolCodeTableFile, RefusesCountsTheFileCannotHoldAndLeavesTheTable) {
    const std::string cases[] = {
        "", std::string("\x01\x00", 2), Int32(-1), Int32(2) + Leaf(1, 1), Int32(0x7FFFFFFF) + Leaf(1, 1),
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        StringFile file(bytes);
        SymbolCodeTable table;
        table.AddSymbol(Symbol::FromCRC(99), 1);
        table.Build();
        EXPECT_FALSE(ReadSymbolCodeTable(file, table));
        EXPECT_EQ(table.GetLeafCount(), 1u);
        EXPECT_EQ(file.mReads.size() <= 2, true);
    }
}

TEST(SymbolCodeTableFile, WritesWhatReadsBack) {
    SymbolCodeTable table;
    table.AddSymbol(Symbol::FromCRC(0x0102030405060708ull), 4);
    table.AddSymbol(Symbol::FromCRC(7), 9);
    StringFile file;
    ASSERT_TRUE(WriteSymbolCodeTable(file, table));
    EXPECT_EQ(file.mBytes, Int32(2) + Leaf(0x0102030405060708ull, 4) + Leaf(7, 9));
    file.mWriteLimit = 10;
    file.mWritten = 0;
    file.Seek(0, FileInterface::kSeekBegin);
    EXPECT_FALSE(WriteSymbolCodeTable(file, table));
}

} // namespace
