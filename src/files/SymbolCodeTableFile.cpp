#include "files/SymbolCodeTableFile.h"

#include "core/ByteOrder.h"
#include "files/FileInterface.h"
#include "files/SymbolCodeTable.h"

#include <algorithm>
#include <cstdint>
#include <vector>

bool ReadSymbolCodeTable(FileInterface& file, SymbolCodeTable& table) {
    const uint32_t size = file.GetSize();
    const uint32_t position = file.Tell();
    const uint32_t left = size > position ? size - position : 0;
    uint8_t countBytes[4];
    if (left < 4 || file.Read(countBytes, 4) != 4)
        return false;
    const auto count = static_cast<int32_t>(LoadLE32(countBytes));
    const uint64_t holds = (left - 4) / SymbolCodeTable::kStoredLeafBytes;
    if (count < 0 || uint64_t(count) > holds)
        return false;
    const uint32_t leafBytes = static_cast<uint32_t>(count) * SymbolCodeTable::kStoredLeafBytes;
    std::vector<uint8_t> bytes(4 + std::size_t(leafBytes));
    std::copy(countBytes, countBytes + 4, bytes.begin());
    if (file.Read(bytes.data() + 4, leafBytes) != leafBytes)
        return false;
    return table.Read(bytes.data(), bytes.size());
}

bool WriteSymbolCodeTable(FileInterface& file, const SymbolCodeTable& table) {
    std::vector<uint8_t> bytes;
    table.Write(bytes);
    return file.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
}
