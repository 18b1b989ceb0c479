#pragma once

#include <cstddef>
#include <cstdint>

// CRC-64 (ECMA-182 polynomial 0x42F0E1EBA9EA3693, most significant bit first) with no
// inversion before or after: each call takes the running value and returns the updated one, so
// a text hashed in pieces gives the value of the whole. Starting from 0 gives the published
// CRC-64/ECMA-182. Type hashes and Symbols stored in files are these values.

// Over length bytes; every byte is taken as unsigned.
uint64_t CRC64(uint64_t crc, const void* data, std::size_t length);
// Over the bytes before the terminating NUL; a null text leaves crc unchanged.
uint64_t CRC64(uint64_t crc, const char* text);

// As CRC64, with 'A'..'Z' folded to 'a'..'z' first; other bytes (0x80 and above too) are
// hashed as they are. This is the hash of Symbol.
uint64_t CRC64Lowercase(uint64_t crc, const void* data, std::size_t length);
uint64_t CRC64Lowercase(uint64_t crc, const char* text);

// The standard reflected CRC-32 (zlib's convention): previous is 0 to start a checksum, or the
// result of an earlier call to continue one. Null data gives 0 whatever previous is.
uint32_t CRC32(uint32_t previous, const void* data, std::size_t length);

// As CRC32 with 'A'..'Z' folded to 'a'..'z' before each byte is taken.
uint32_t CRC32Lowercase(uint32_t previous, const void* data, std::size_t length);

// A hash over 32-bit words with the CRC-32 table, no inversion:
// hash = (hash << 8) ^ table[(hash + word) >> 24] ^ word for each word.
uint32_t CRC32Words(uint32_t hash, const uint32_t* words, std::size_t count);
