#pragma once

#include <cstdint>

// Members that stored layouts give as long or unsigned long are 32 bits wide and registered
// under the type names "long" and "unsigned long". The C++ long of this platform is 64 bits, so
// those members use these two types instead. They convert to and from the 32-bit integers, so
// arithmetic and comparisons read as with the plain integers.
struct long32 {
    std::int32_t mValue;

    long32() = default;
    constexpr long32(std::int32_t value) : mValue(value) {}
    constexpr operator std::int32_t() const { return mValue; }
};

struct ulong32 {
    std::uint32_t mValue;

    ulong32() = default;
    constexpr ulong32(std::uint32_t value) : mValue(value) {}
    constexpr operator std::uint32_t() const { return mValue; }
};

static_assert(sizeof(long32) == 4 && sizeof(ulong32) == 4);
