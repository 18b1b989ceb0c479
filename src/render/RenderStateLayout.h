#pragma once

#include <cstddef>
#include <cstdint>

// Where the fields of the packed render-state words (three per Z4RenderStateBlock) and of the
// packed sampler-state word (one per sampler block) lie, and the values of a new block. A field
// is a run of bits in one word; the same entry places a value when it is set and finds it when
// it is read, and blocks are stored word for word, so what is written reads back unchanged.
//
// Words 1 and 2 of the render state are unused so far: the fields the engine sets all fit in
// word 0. Values use the device's numbering (comparison 4 "less or equal", cull mode 1 none,
// 2 clockwise, 3 counter-clockwise; sampler address 0 clamp, 1 wrap, 2 border).

struct PackedStateField {
    int mWord;
    int mShift;
    int mBits;
};

enum RenderStateField : int {
    eRenderStateDepthTest,      // 0 or 1
    eRenderStateDepthWrite,     // 0 or 1
    eRenderStateDepthFunction,  // comparison, 1..8
    eRenderStateCullMode,       // 1..3
    eRenderStateBlendMode,      // the device's blend modes, 0..9
    eRenderStateColorWriteMask, // one bit per channel: red 1, green 2, blue 4, alpha 8
    eRenderStateFieldCount
};

inline constexpr int kRenderStateWordCount = 3;

inline constexpr PackedStateField kRenderStateFields[eRenderStateFieldCount] = {
    {0, 0, 1}, {0, 1, 1}, {0, 2, 4}, {0, 6, 2}, {0, 8, 4}, {0, 12, 4},
};

// Sampler fields in the numbering scripts and textures use.
enum SamplerStateField : int {
    eSamplerStateAddressU = 0,
    eSamplerStateAddressV = 1,
    eSamplerStateFiltered = 2,
    eSamplerStateFieldCount
};

inline constexpr PackedStateField kSamplerStateFields[eSamplerStateFieldCount] = {
    {0, 0, 2},
    {0, 2, 2},
    {0, 4, 1},
};

constexpr std::uint32_t PackedFieldMask(const PackedStateField& field) {
    return field.mBits >= 32 ? 0xFFFFFFFFu : (1u << field.mBits) - 1u;
}

// The field's value in word.
constexpr std::uint32_t GetPackedField(std::uint32_t word, const PackedStateField& field) {
    return (word >> field.mShift) & PackedFieldMask(field);
}

// word with the field set to value; bits of value beyond the field's width are dropped.
constexpr std::uint32_t SetPackedField(std::uint32_t word, const PackedStateField& field, std::uint32_t value) {
    const std::uint32_t mask = PackedFieldMask(field) << field.mShift;
    return (word & ~mask) | ((value << field.mShift) & mask);
}

// Sets each field of fields to its value in values.
template <std::size_t N>
constexpr std::uint32_t PackFields(std::uint32_t word, int wordIndex, const PackedStateField (&fields)[N],
                                   const std::uint32_t (&values)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].mWord == wordIndex)
            word = SetPackedField(word, fields[i], values[i]);
    }
    return word;
}

// A new render-state block: depth test and depth write on, "less or equal", counter-clockwise
// culling, blend mode 0, every colour channel written.
inline constexpr std::uint32_t kDefaultRenderStateValues[eRenderStateFieldCount] = {1, 1, 4, 3, 0, 0xF};
inline constexpr std::uint32_t kDefaultRenderStateWords[kRenderStateWordCount] = {
    PackFields(0, 0, kRenderStateFields, kDefaultRenderStateValues),
    PackFields(0, 1, kRenderStateFields, kDefaultRenderStateValues),
    PackFields(0, 2, kRenderStateFields, kDefaultRenderStateValues),
};

// A new sampler-state block: wrap, wrap, filtered.
inline constexpr std::uint32_t kDefaultSamplerStateValues[eSamplerStateFieldCount] = {1, 1, 1};
inline constexpr std::uint32_t kDefaultSamplerStateWord =
    PackFields(0, 0, kSamplerStateFields, kDefaultSamplerStateValues);

static_assert(kDefaultRenderStateWords[0] == 0xF0D3 && kDefaultSamplerStateWord == 0x15);
