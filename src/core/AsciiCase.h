#pragma once

#include <cstdint>

// ASCII case folding of one byte or of eight at once, for the loops that lower-case names on
// their way to a hash or a compare. Only 'A'..'Z' change; bytes of 0x80 and above never do.
namespace AsciiCase {

inline unsigned char FoldByte(unsigned char b) {
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + 32) : b;
}

// Bytes with the top bit set are excluded explicitly, so 0xC1 (whose low seven bits read 'A')
// stays as it is.
inline std::uint64_t FoldWord(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    std::uint64_t low7 = word & ~kHigh;
    std::uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;   // top bit set where low7 >= 'A'
    std::uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * kOnes; // top bit set where low7 > 'Z'
    std::uint64_t upper = (atLeastA ^ aboveZ) & ~word & kHigh;
    return word | (upper >> 2); // 0x80 >> 2 is the case bit 0x20
}

} // namespace AsciiCase
