#pragma once

#include "core/Symbol.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

class BitBuffer;

// A prefix (Huffman) code over 64-bit Symbol values, built from symbol weights. Bit i of a
// code is the branch taken at depth i (0 left, 1 right) and is read first bit first. The tree
// shape is a file-format matter: encoder and decoder must build it from the same weights, in
// the same leaf order, with the same 32-bit wrapping sums.
class SymbolCodeTable {
public:
    static constexpr uint32_t kMaxCodeLength = 32;
    // Bytes of one stored leaf: the symbol (low word first) and its weight.
    static constexpr std::size_t kStoredLeafBytes = 12;

    struct Node {
        uint64_t mSymbol = 0;
        uint32_t mWeight = 0;
        Node* mpLeft = nullptr;
        Node* mpRight = nullptr;
        // A leaf's code and its length in bits. A code longer than kMaxCodeLength does not fit
        // mCode (it keeps the first 32 bits): such a leaf cannot be encoded.
        uint32_t mCodeLength = 0;
        uint32_t mCode = 0;
    };

    SymbolCodeTable() = default;
    SymbolCodeTable(const SymbolCodeTable&) = delete;
    SymbolCodeTable& operator=(const SymbolCodeTable&) = delete;
    // The nodes stay where they are: a moved table's node pointers remain valid in its new owner.
    SymbolCodeTable(SymbolCodeTable&& other) noexcept;
    SymbolCodeTable& operator=(SymbolCodeTable&& other) noexcept;

    // Adds weight to the symbol's leaf (32-bit wrapping), or appends a new leaf with it. The
    // tree is stale until the next Build.
    void AddSymbol(Symbol symbol, uint32_t weight = 1);

    // Builds the tree and the codes from the leaves. With no leaves there is no root; a single
    // leaf is the root, with a code of length 0. False, with a console error, when some code is
    // longer than kMaxCodeLength; the tree is still built and decodes.
    bool Build();

    // Replaces the table with the one stored in the byteCount bytes at data (an int32 leaf
    // count, then kStoredLeafBytes per leaf) and builds it. A symbol listed twice adds its
    // weights. False, with a console error and the table unchanged, for a negative count or one
    // that the bytes do not hold. bytesRead (when given) receives the bytes the table took.
    bool Read(const void* data, std::size_t byteCount, std::size_t* bytesRead = nullptr);
    // Appends the stored form to out: the leaf count, then each leaf in leaf order.
    void Write(std::vector<uint8_t>& out) const;

    // Reads one code at the bit buffer's position, advancing it by the code's length. A table
    // with one symbol decodes it without reading. A table with no symbols, or bits that run out,
    // marks the bit buffer failed; the result is then the empty Symbol or a symbol of the table.
    Symbol Decode(BitBuffer& bits) const;

    // The leaf of a symbol, or null.
    const Node* FindLeaf(Symbol symbol) const;
    const Node* GetRoot() const { return mpRoot; }
    std::size_t GetLeafCount() const { return mLeaves.size(); }
    // Leaves in the order their symbols were first added; joins in the order the build made them.
    const std::deque<Node>& GetLeaves() const { return mLeaves; }
    const std::deque<Node>& GetJoins() const { return mJoins; }

    void Clear();

private:
    std::deque<Node> mLeaves;
    std::deque<Node> mJoins;
    std::unordered_map<uint64_t, std::size_t> mLeafIndex;
    Node* mpRoot = nullptr;
};
