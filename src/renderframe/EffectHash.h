#pragma once

#include "core/math/Color.h"
#include "core/math/Matrix4.h"
#include "core/math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// FNV-1 (32 bits) over the values a parameter block applies: blocks whose hashes match apply
// the same values, so a repeat can be skipped.
namespace EffectHash {

inline constexpr std::uint32_t kOffset = 2166136261u;
inline constexpr std::uint32_t kPrime = 16777619u;

inline void Add(std::uint32_t& hash, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        hash *= kPrime;
        hash ^= p[i];
    }
}

inline void Add(std::uint32_t& hash, float value) {
    Add(hash, &value, sizeof(value));
}

inline void Add(std::uint32_t& hash, const Vector3& v) {
    for (float f : {v.x, v.y, v.z})
        Add(hash, f);
}

inline void Add(std::uint32_t& hash, const Color& color) {
    for (float channel : {color.r, color.g, color.b, color.a})
        Add(hash, channel);
}

inline void Add(std::uint32_t& hash, const Matrix4& matrix) {
    for (const auto& row : matrix.m) {
        for (float f : row)
            Add(hash, f);
    }
}

inline void AddPointer(std::uint32_t& hash, const void* pointer) {
    const auto value = reinterpret_cast<std::uintptr_t>(pointer);
    Add(hash, &value, sizeof(value));
}

} // namespace EffectHash
