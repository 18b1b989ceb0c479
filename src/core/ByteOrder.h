#pragma once

// Little-endian values in byte buffers: every stored form is little-endian whatever the host's
// order, and values are built from their bytes, never copied as structs or native integers.
// The pointers must hold the value's width in bytes; nothing here checks bounds.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

constexpr std::uint16_t LoadLE16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

constexpr std::uint32_t LoadLE32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

constexpr std::uint64_t LoadLE64(const std::uint8_t* bytes) {
    return std::uint64_t{LoadLE32(bytes)} | std::uint64_t{LoadLE32(bytes + 4)} << 32;
}

constexpr void StoreLE16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void StoreLE32(std::uint8_t* bytes, std::uint32_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

constexpr void StoreLE64(std::uint8_t* bytes, std::uint64_t value) {
    StoreLE32(bytes, static_cast<std::uint32_t>(value));
    StoreLE32(bytes + 4, static_cast<std::uint32_t>(value >> 32));
}

// The same for an unsigned integer of any of the widths, 1 byte included.
template <class T> constexpr T LoadLE(const std::uint8_t* bytes) {
    static_assert(std::is_unsigned_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
    if constexpr (sizeof(T) == 1)
        return bytes[0];
    else if constexpr (sizeof(T) == 2)
        return LoadLE16(bytes);
    else if constexpr (sizeof(T) == 4)
        return LoadLE32(bytes);
    else
        return LoadLE64(bytes);
}

template <class T> constexpr void StoreLE(std::uint8_t* bytes, T value) {
    static_assert(std::is_unsigned_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
    if constexpr (sizeof(T) == 1)
        bytes[0] = value;
    else if constexpr (sizeof(T) == 2)
        StoreLE16(bytes, value);
    else if constexpr (sizeof(T) == 4)
        StoreLE32(bytes, value);
    else
        StoreLE64(bytes, value);
}

// The first count bytes (0 to 8) as an unsigned value, for odd widths such as 24-bit pixels.
constexpr std::uint64_t LoadLEBytes(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count && i < 8; ++i)
        value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
}

// Arrays of plain numbers (integers, float, double and 4-byte wrappers of them): count values
// as their little-endian bytes, one after another, and back. On a little-endian host both are
// one copy. LoadLEArray may read the bytes from the values' own storage.
template <class T> struct LEArrayWidth {
    static_assert(std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool> &&
                  (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
    using Bits =
        std::conditional_t<sizeof(T) == 1, std::uint8_t,
                           std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                              std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
};

template <class T> void StoreLEArray(std::uint8_t* bytes, const T* values, std::size_t count) {
    using Bits = typename LEArrayWidth<T>::Bits;
    if constexpr (std::endian::native == std::endian::little) {
        if (count != 0)
            std::memcpy(bytes, values, count * sizeof(T));
    } else {
        for (std::size_t i = 0; i < count; ++i)
            StoreLE(bytes + i * sizeof(T), std::bit_cast<Bits>(values[i]));
    }
}

template <class T> void LoadLEArray(T* values, const std::uint8_t* bytes, std::size_t count) {
    using Bits = typename LEArrayWidth<T>::Bits;
    if constexpr (std::endian::native == std::endian::little) {
        if (count != 0 && static_cast<const void*>(values) != bytes)
            std::memmove(values, bytes, count * sizeof(T));
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const Bits bits = LoadLE<Bits>(bytes + i * sizeof(T)); // read whole before the value is written
            values[i] = std::bit_cast<T>(bits);
        }
    }
}
