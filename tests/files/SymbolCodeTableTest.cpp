#include "files/SymbolCodeTable.h"

#include "files/BitBuffer.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// The stored form: int32 count, then per leaf the symbol (low word first) and the weight.
Bytes StoredTable(const std::vector<std::pair<Symbol, uint32_t>>& leaves, int32_t count) {
    Bytes bytes;
    PutU32(bytes, uint32_t(count));
    for (const auto& [symbol, weight] : leaves) {
        PutU32(bytes, uint32_t(symbol.GetCRC()));
        PutU32(bytes, uint32_t(symbol.GetCRC() >> 32));
        PutU32(bytes, weight);
    }
    return bytes;
}

Bytes StoredTable(const std::vector<std::pair<Symbol, uint32_t>>& leaves) {
    return StoredTable(leaves, int32_t(leaves.size()));
}

// Writes each symbol's code, first bit first, into a new bit buffer.
BitBuffer Encode(const SymbolCodeTable& table, const std::vector<Symbol>& symbols) {
    std::size_t total = 0;
    for (Symbol symbol : symbols)
        total += table.FindLeaf(symbol)->mCodeLength;
    BitBuffer bits;
    EXPECT_TRUE(bits.Allocate(total));
    for (Symbol symbol : symbols) {
        const SymbolCodeTable::Node* leaf = table.FindLeaf(symbol);
        bits.WriteBits(leaf->mCode, leaf->mCodeLength);
    }
    bits.SetPosition(0);
    return bits;
}

const Symbol kW("W"), kX("X"), kY("Y"), kZ("Z");

TEST(SymbolCodeTable, WorkedExampleJoinsAndCodes) {
    const Bytes stored = StoredTable({{kW, 5}, {kX, 2}, {kY, 2}, {kZ, 1}});
    SymbolCodeTable table;
    std::size_t used = 0;
    ASSERT_TRUE(table.Read(stored.data(), stored.size(), &used));
    EXPECT_EQ(used, stored.size());

    const auto& joins = table.GetJoins();
    ASSERT_EQ(joins.size(), 3u);
    EXPECT_EQ(joins[0].mWeight, 3u);
    EXPECT_EQ(joins[0].mpLeft, table.FindLeaf(kZ));
    EXPECT_EQ(joins[0].mpRight, table.FindLeaf(kX));
    EXPECT_EQ(joins[1].mWeight, 5u);
    EXPECT_EQ(joins[1].mpLeft, table.FindLeaf(kY));
    EXPECT_EQ(joins[1].mpRight, &joins[0]);
    EXPECT_EQ(joins[2].mWeight, 10u);
    EXPECT_EQ(joins[2].mpLeft, table.FindLeaf(kW));
    EXPECT_EQ(joins[2].mpRight, &joins[1]);
    EXPECT_EQ(table.GetRoot(), &joins[2]);

    struct Code {
        Symbol symbol;
        uint32_t code;
        uint32_t length;
    };
    for (const Code& c : {Code{kW, 0, 1}, Code{kY, 1, 2}, Code{kZ, 3, 3}, Code{kX, 7, 3}}) {
        const SymbolCodeTable::Node* leaf = table.FindLeaf(c.symbol);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->mCode, c.code);
        EXPECT_EQ(leaf->mCodeLength, c.length);
    }
}

TEST(SymbolCodeTable, DecodeReadsBackWhatTheCodesEncode) {
    SymbolCodeTable table;
    for (auto [symbol, weight] : std::vector<std::pair<Symbol, uint32_t>>{{kW, 5}, {kX, 2}, {kY, 2}, {kZ, 1}})
        table.AddSymbol(symbol, weight);
    ASSERT_TRUE(table.Build());
    const std::vector<Symbol> message = {kZ, kW, kX, kX, kY, kW, kZ};

    BitBuffer bits = Encode(table, message);
    // Z (1, 1, 0) then W (0), first bit first.
    EXPECT_EQ(bits.PeekBits(0, 4), 0x3u);

    for (std::size_t i = 0; i < message.size(); ++i)
        EXPECT_EQ(table.Decode(bits), message[i]) << "symbol " << i;
    EXPECT_EQ(bits.GetPosition(), bits.GetSize());
    EXPECT_FALSE(bits.HasFailed());
}

TEST(SymbolCodeTable, SymbolListedTwiceHasOneLeafWithBothWeights) {
    const Bytes stored = StoredTable({{kX, 2}, {kY, 4}, {kX, 3}});
    SymbolCodeTable table;
    ASSERT_TRUE(table.Read(stored.data(), stored.size()));
    ASSERT_EQ(table.GetLeafCount(), 2u);
    EXPECT_EQ(table.FindLeaf(kX)->mWeight, 5u);
    EXPECT_EQ(table.GetLeaves()[0].mSymbol, kX.GetCRC());
}

TEST(SymbolCodeTable, SingleSymbolDecodesWithoutReading) {
    SymbolCodeTable table;
    table.AddSymbol(kY);
    ASSERT_TRUE(table.Build());
    EXPECT_EQ(table.GetRoot(), table.FindLeaf(kY));
    EXPECT_EQ(table.FindLeaf(kY)->mCodeLength, 0u);

    BitBuffer empty;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(table.Decode(empty), kY);
    EXPECT_EQ(empty.GetPosition(), 0u);
    EXPECT_FALSE(empty.HasFailed());
}

TEST(SymbolCodeTable, EmptyTableHasNoRootAndDecodingFails) {
    const Bytes stored = StoredTable({});
    SymbolCodeTable table;
    ASSERT_TRUE(table.Read(stored.data(), stored.size()));
    EXPECT_EQ(table.GetRoot(), nullptr);

    const uint8_t byte = 0xFF;
    BitBuffer bits;
    bits.SetBuffer(&byte, 1);
    EXPECT_EQ(table.Decode(bits), Symbol());
    EXPECT_TRUE(bits.HasFailed());
    EXPECT_EQ(bits.GetPosition(), 0u);
}

TEST(SymbolCodeTable, DecodingPastTheEndOfTheBitsFails) {
    SymbolCodeTable table;
    table.AddSymbol(kW, 5);
    table.AddSymbol(kX, 2);
    table.AddSymbol(kY, 2);
    ASSERT_TRUE(table.Build());
    BitBuffer bits;
    ASSERT_TRUE(bits.Allocate(0));
    table.Decode(bits);
    EXPECT_TRUE(bits.HasFailed());
}

TEST(SymbolCodeTable, WriteThenReadGivesTheSameTable) {
    SymbolCodeTable table;
    std::mt19937 random(17);
    for (int i = 0; i < 300; ++i)
        table.AddSymbol(Symbol::FromCRC(uint64_t(random()) << 32 | random()), static_cast<uint32_t>(random() % 1000));
    ASSERT_TRUE(table.Build());

    Bytes stored = {0xEE}; // Write appends
    table.Write(stored);
    ASSERT_EQ(stored.size(), 1 + 4 + 300 * SymbolCodeTable::kStoredLeafBytes);

    SymbolCodeTable copy;
    ASSERT_TRUE(copy.Read(stored.data() + 1, stored.size() - 1));
    ASSERT_EQ(copy.GetLeafCount(), table.GetLeafCount());
    for (std::size_t i = 0; i < table.GetLeafCount(); ++i) {
        const SymbolCodeTable::Node& a = table.GetLeaves()[i];
        const SymbolCodeTable::Node& b = copy.GetLeaves()[i];
        EXPECT_EQ(a.mSymbol, b.mSymbol);
        EXPECT_EQ(a.mWeight, b.mWeight);
        EXPECT_EQ(a.mCode, b.mCode);
        EXPECT_EQ(a.mCodeLength, b.mCodeLength);
    }
}

TEST(SymbolCodeTable, ReadRefusesCountsTheBytesDoNotHold) {
    const Bytes good = StoredTable({{kW, 5}, {kX, 2}});
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    Bytes truncated = good;
    truncated.pop_back();
    const Case cases[] = {
        {"no count", Bytes{0x02, 0x00}, "Symbol code table is truncated: 2 bytes, no symbol count\n"},
        {"short last leaf", truncated, "Symbol code table lists 2 symbols but holds room for 1\n"},
        {"negative count", StoredTable({{kW, 5}}, -1), "Symbol code table lists -1 symbols but holds room for 1\n"},
        {"huge count", StoredTable({{kW, 5}}, 0x7FFFFFFF),
         "Symbol code table lists 2147483647 symbols but holds room for 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SymbolCodeTable table;
        ASSERT_TRUE(table.Read(good.data(), good.size()));
        ConsoleRecorder console;
        std::size_t used = 99;

        EXPECT_FALSE(table.Read(c.bytes.data(), c.bytes.size(), &used));

        EXPECT_EQ(console.Echo(), c.message);
        EXPECT_EQ(used, 0u);
        EXPECT_EQ(table.GetLeafCount(), 2u); // the table read before is kept
        EXPECT_NE(table.GetRoot(), nullptr);
    }
}

TEST(SymbolCodeTable, ReadTakesOnlyTheTableFromLongerBytes) {
    Bytes stored = StoredTable({{kW, 5}, {kX, 2}});
    stored.insert(stored.end(), {1, 2, 3});
    SymbolCodeTable table;
    std::size_t used = 0;
    ASSERT_TRUE(table.Read(stored.data(), stored.size(), &used));
    EXPECT_EQ(used, stored.size() - 3);
    EXPECT_EQ(table.GetLeafCount(), 2u);
}

TEST(SymbolCodeTable, EqualWeightsGiveACompleteCode) {
    // All-zero weights: every join weighs 0 and queues behind the leaves.
    SymbolCodeTable table;
    std::vector<Symbol> symbols;
    for (uint64_t i = 1; i <= 16; ++i) {
        symbols.push_back(Symbol::FromCRC(i));
        table.AddSymbol(symbols.back(), 0);
    }
    ASSERT_TRUE(table.Build());
    for (Symbol symbol : symbols)
        EXPECT_EQ(table.FindLeaf(symbol)->mCodeLength, 4u);

    BitBuffer bits = Encode(table, symbols);
    for (Symbol symbol : symbols)
        EXPECT_EQ(table.Decode(bits), symbol);
    EXPECT_FALSE(bits.HasFailed());
}

TEST(SymbolCodeTable, WrappingWeightsBuildADeepChainWithoutRecursion) {
    // Joins of two maximal weights wrap below every leaf, so each join takes the next leaf:
    // a chain as deep as the table has leaves less one.
    constexpr uint64_t kLeaves = 50000;
    SymbolCodeTable table;
    for (uint64_t i = 0; i < kLeaves; ++i)
        table.AddSymbol(Symbol::FromCRC(i + 1), 0xFFFFFFFF);
    ConsoleRecorder console;

    EXPECT_FALSE(table.Build());

    EXPECT_EQ(console.Echo(), "Symbol code table of 50000 symbols needs codes of 49999 bits; at most 32 fit\n");
    const SymbolCodeTable::Node* last = table.FindLeaf(Symbol::FromCRC(kLeaves));
    EXPECT_EQ(last->mCodeLength, 1u);
    EXPECT_EQ(last->mCode, 1u);
    EXPECT_EQ(table.FindLeaf(Symbol::FromCRC(1))->mCodeLength, kLeaves - 1);

    // The deepest leaf still decodes: its path is all left branches.
    BitBuffer zeros;
    ASSERT_TRUE(zeros.Allocate(kLeaves - 1));
    EXPECT_EQ(table.Decode(zeros), Symbol::FromCRC(1));
    EXPECT_EQ(zeros.GetPosition(), kLeaves - 1);
    EXPECT_FALSE(zeros.HasFailed());
}

TEST(SymbolCodeTable, RebuildingReplacesTheTree) {
    SymbolCodeTable table;
    table.AddSymbol(kW, 5);
    table.AddSymbol(kX, 2);
    ASSERT_TRUE(table.Build());
    table.AddSymbol(kY, 2);
    table.AddSymbol(kZ, 1);
    ASSERT_TRUE(table.Build());
    EXPECT_EQ(table.GetJoins().size(), 3u);
    EXPECT_EQ(table.FindLeaf(kX)->mCode, 7u);
    EXPECT_EQ(table.FindLeaf(kW)->mCodeLength, 1u);
}

TEST(SymbolCodeTable, MovingKeepsTheTreeUsable) {
    SymbolCodeTable table;
    table.AddSymbol(kW, 5);
    table.AddSymbol(kX, 2);
    table.AddSymbol(kY, 2);
    ASSERT_TRUE(table.Build());
    SymbolCodeTable moved(std::move(table));
    EXPECT_EQ(table.GetRoot(), nullptr);
    EXPECT_EQ(table.FindLeaf(kW), nullptr);

    BitBuffer bits = Encode(moved, {kY, kW});
    EXPECT_EQ(moved.Decode(bits), kY);
    EXPECT_EQ(moved.Decode(bits), kW);
}

} // namespace
