#include "core/Crc.h"

#include "core/AsciiCase.h"

#include <libdeflate.h>

#include <array>
#include <cstring>

namespace {

constexpr uint64_t kPolynomial64 = 0x42F0E1EBA9EA3693ull;
constexpr uint32_t kPolynomial32 = 0xEDB88320u;

// Slicing: kCrc64Tables[k][b] is the effect of byte b followed by k zero bytes, so sixteen
// bytes are folded in with sixteen independent look-ups instead of sixteen dependent steps.
constexpr int kSlices = 16;
using Crc64Tables = std::array<std::array<uint64_t, 256>, kSlices>;

constexpr Crc64Tables MakeCrc64Tables() {
    Crc64Tables tables{};
    for (uint64_t i = 0; i < 256; ++i) {
        uint64_t crc = i << 56;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000000000000000ull) != 0 ? (crc << 1) ^ kPolynomial64 : crc << 1;
        tables[0][i] = crc;
    }
    for (int k = 1; k < kSlices; ++k) {
        for (int i = 0; i < 256; ++i) {
            uint64_t previous = tables[k - 1][i];
            tables[k][i] = (previous << 8) ^ tables[0][previous >> 56];
        }
    }
    return tables;
}

constexpr Crc64Tables kCrc64Tables = MakeCrc64Tables();

constexpr std::array<uint32_t, 256> MakeCrc32Table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ kPolynomial32 : crc >> 1;
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();

using AsciiCase::FoldByte;
using AsciiCase::FoldWord;

inline uint64_t Crc64Step(uint64_t crc, unsigned char b) {
    return (crc << 8) ^ kCrc64Tables[0][(crc >> 56) ^ b];
}

template <bool kFold> uint64_t Crc64Bytes(uint64_t crc, const unsigned char* p, std::size_t length) {
    const auto& t = kCrc64Tables;
    while (length >= 16) {
        uint64_t first;
        uint64_t second;
        std::memcpy(&first, p, 8);
        std::memcpy(&second, p + 8, 8);
        if constexpr (kFold) {
            first = FoldWord(first);
            second = FoldWord(second);
        }
        // The first byte in memory is the most significant one of the step.
        crc ^= __builtin_bswap64(first);
        crc = t[15][crc >> 56] ^ t[14][(crc >> 48) & 0xFF] ^ t[13][(crc >> 40) & 0xFF] ^ t[12][(crc >> 32) & 0xFF] ^
              t[11][(crc >> 24) & 0xFF] ^ t[10][(crc >> 16) & 0xFF] ^ t[9][(crc >> 8) & 0xFF] ^ t[8][crc & 0xFF] ^
              t[7][second & 0xFF] ^ t[6][(second >> 8) & 0xFF] ^ t[5][(second >> 16) & 0xFF] ^
              t[4][(second >> 24) & 0xFF] ^ t[3][(second >> 32) & 0xFF] ^ t[2][(second >> 40) & 0xFF] ^
              t[1][(second >> 48) & 0xFF] ^ t[0][second >> 56];
        p += 16;
        length -= 16;
    }
    if (length >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if constexpr (kFold)
            word = FoldWord(word);
        crc ^= __builtin_bswap64(word);
        crc = t[7][crc >> 56] ^ t[6][(crc >> 48) & 0xFF] ^ t[5][(crc >> 40) & 0xFF] ^ t[4][(crc >> 32) & 0xFF] ^
              t[3][(crc >> 24) & 0xFF] ^ t[2][(crc >> 16) & 0xFF] ^ t[1][(crc >> 8) & 0xFF] ^ t[0][crc & 0xFF];
        p += 8;
        length -= 8;
    }
    while (length-- > 0) {
        unsigned char b = *p++;
        crc = Crc64Step(crc, kFold ? FoldByte(b) : b);
    }
    return crc;
}

} // namespace

uint64_t CRC64(uint64_t crc, const void* data, std::size_t length) {
    if (data == nullptr)
        return crc;
    return Crc64Bytes<false>(crc, static_cast<const unsigned char*>(data), length);
}

uint64_t CRC64(uint64_t crc, const char* text) {
    if (text == nullptr)
        return crc;
    return Crc64Bytes<false>(crc, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

uint64_t CRC64Lowercase(uint64_t crc, const void* data, std::size_t length) {
    if (data == nullptr)
        return crc;
    return Crc64Bytes<true>(crc, static_cast<const unsigned char*>(data), length);
}

uint64_t CRC64Lowercase(uint64_t crc, const char* text) {
    if (text == nullptr)
        return crc;
    return Crc64Bytes<true>(crc, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

uint32_t CRC32(uint32_t previous, const void* data, std::size_t length) {
    if (data == nullptr)
        return 0;
    return libdeflate_crc32(previous, data, length);
}

uint32_t CRC32Lowercase(uint32_t previous, const void* data, std::size_t length) {
    if (data == nullptr)
        return 0;
    // Folded a word at a time into a small stack block, so the library's wide loop still does
    // the checksum.
    const auto* p = static_cast<const unsigned char*>(data);
    alignas(8) unsigned char folded[512];
    uint32_t crc = previous;
    while (length > 0) {
        const std::size_t n = length < sizeof folded ? length : sizeof folded;
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            word = FoldWord(word);
            std::memcpy(folded + i, &word, 8);
        }
        for (; i < n; ++i)
            folded[i] = FoldByte(p[i]);
        crc = libdeflate_crc32(crc, folded, n);
        p += n;
        length -= n;
    }
    return crc;
}

uint32_t CRC32Words(uint32_t hash, const uint32_t* words, std::size_t count) {
    if (words == nullptr)
        return hash;
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t word = words[i];
        hash = (hash << 8) ^ kCrc32Table[(hash + word) >> 24] ^ word;
    }
    return hash;
}
