#include "files/SymbolCodeTable.h"

#include "core/ByteOrder.h"
#include "core/Console.h"
#include "files/BitBuffer.h"

#include <limits>
#include <map>
#include <utility>

namespace {

inline void AppendLE32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

} // namespace

SymbolCodeTable::SymbolCodeTable(SymbolCodeTable&& other) noexcept
    : mLeaves(std::move(other.mLeaves)), mJoins(std::move(other.mJoins)), mLeafIndex(std::move(other.mLeafIndex)),
      mpRoot(std::exchange(other.mpRoot, nullptr)) {
    other.Clear();
}

SymbolCodeTable& SymbolCodeTable::operator=(SymbolCodeTable&& other) noexcept {
    if (this != &other) {
        mLeaves = std::move(other.mLeaves);
        mJoins = std::move(other.mJoins);
        mLeafIndex = std::move(other.mLeafIndex);
        mpRoot = std::exchange(other.mpRoot, nullptr);
        other.Clear();
    }
    return *this;
}

void SymbolCodeTable::Clear() {
    mLeaves.clear();
    mJoins.clear();
    mLeafIndex.clear();
    mpRoot = nullptr;
}

void SymbolCodeTable::AddSymbol(Symbol symbol, uint32_t weight) {
    auto [it, added] = mLeafIndex.try_emplace(symbol.GetCRC(), mLeaves.size());
    if (!added) {
        mLeaves[it->second].mWeight += weight;
        return;
    }
    Node& leaf = mLeaves.emplace_back();
    leaf.mSymbol = symbol.GetCRC();
    leaf.mWeight = weight;
}

const SymbolCodeTable::Node* SymbolCodeTable::FindLeaf(Symbol symbol) const {
    auto it = mLeafIndex.find(symbol.GetCRC());
    return it != mLeafIndex.end() ? &mLeaves[it->second] : nullptr;
}

bool SymbolCodeTable::Build() {
    mJoins.clear();
    mpRoot = nullptr;
    for (Node& leaf : mLeaves) {
        leaf.mCodeLength = 0;
        leaf.mCode = 0;
    }
    if (mLeaves.empty())
        return true;

    // A multimap inserts after the equal keys already present, so among equal weights the
    // earliest inserted node comes out first.
    std::multimap<uint32_t, Node*> queue;
    for (Node& leaf : mLeaves)
        queue.emplace(leaf.mWeight, &leaf);
    while (queue.size() > 1) {
        Node* a = queue.begin()->second;
        queue.erase(queue.begin());
        Node* b = queue.begin()->second;
        queue.erase(queue.begin());
        Node& join = mJoins.emplace_back();
        join.mWeight = a->mWeight + b->mWeight;
        join.mpLeft = a;
        join.mpRight = b;
        queue.emplace(join.mWeight, &join);
    }
    mpRoot = queue.begin()->second;

    // Skewed weights can make the tree as deep as it has leaves, so no recursion here.
    struct Pending {
        Node* node;
        uint32_t depth;
        uint32_t code;
    };
    std::vector<Pending> pending{{mpRoot, 0, 0}};
    uint32_t deepest = 0;
    while (!pending.empty()) {
        Pending item = pending.back();
        pending.pop_back();
        if (item.node->mpLeft == nullptr) {
            item.node->mCodeLength = item.depth;
            item.node->mCode = item.code;
            deepest = item.depth > deepest ? item.depth : deepest;
            continue;
        }
        const uint32_t rightCode = item.depth < kMaxCodeLength ? item.code | uint32_t(1) << item.depth : item.code;
        pending.push_back({item.node->mpRight, item.depth + 1, rightCode});
        pending.push_back({item.node->mpLeft, item.depth + 1, item.code});
    }
    if (deepest > kMaxCodeLength) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "Symbol code table of %zu symbols needs codes of %u bits; at most %u fit\n", mLeaves.size(), deepest,
                   kMaxCodeLength);
        return false;
    }
    return true;
}

bool SymbolCodeTable::Read(const void* data, std::size_t byteCount, std::size_t* bytesRead) {
    if (bytesRead != nullptr)
        *bytesRead = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || byteCount < 4) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "Symbol code table is truncated: %zu bytes, no symbol count\n",
                   bytes == nullptr ? std::size_t(0) : byteCount);
        return false;
    }
    const int32_t count = int32_t(LoadLE32(bytes));
    const std::size_t available = (byteCount - 4) / kStoredLeafBytes;
    if (count < 0 || std::size_t(count) > available) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "Symbol code table lists %d symbols but holds room for %zu\n", count, available);
        return false;
    }

    SymbolCodeTable table;
    const uint8_t* entry = bytes + 4;
    for (int32_t i = 0; i < count; ++i, entry += kStoredLeafBytes) {
        const uint64_t symbol = LoadLE64(entry);
        table.AddSymbol(Symbol::FromCRC(symbol), LoadLE32(entry + 8));
    }
    table.Build();
    *this = std::move(table);
    if (bytesRead != nullptr)
        *bytesRead = 4 + std::size_t(count) * kStoredLeafBytes;
    return true;
}

void SymbolCodeTable::Write(std::vector<uint8_t>& out) const {
    out.reserve(out.size() + 4 + mLeaves.size() * kStoredLeafBytes);
    AppendLE32(out, uint32_t(mLeaves.size()));
    for (const Node& leaf : mLeaves) {
        uint8_t bytes[kStoredLeafBytes];
        StoreLE64(bytes, leaf.mSymbol);
        StoreLE32(bytes + 8, leaf.mWeight);
        out.insert(out.end(), bytes, bytes + kStoredLeafBytes);
    }
}

Symbol SymbolCodeTable::Decode(BitBuffer& bits) const {
    if (mpRoot == nullptr) {
        bits.MarkFailed();
        return Symbol();
    }
    const Node* node = mpRoot;
    while (node->mpLeft != nullptr)
        node = bits.ReadBits(1) != 0 ? node->mpRight : node->mpLeft;
    return Symbol::FromCRC(node->mSymbol);
}
