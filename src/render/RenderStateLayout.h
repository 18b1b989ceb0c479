#pragma once

#include <cstddef>
#include <cstdint>

// Where the fields of the packed render-state words (three per Z4RenderStateBlock) and of the
// packed sampler-state word (one per sampler block) lie, and the values of a new block. A field
// is a run of bits in one word; the same entry places a value when it is set and finds it when
// it is read, and blocks are stored word for word, so what is written reads back unchanged.
//
// Fields are numbered as the device's SetRenderStateField numbers them; numbers 0 and 1 are
// kept free (no bits: setting them changes nothing). Values use the device's numbering
// (platform/RenderBackend.h): comparisons 1 never .. 8 always, cull mode 1 none, 2 clockwise,
// 3 counter-clockwise, blend operation 1 add, blend factors 1 zero, 2 one, ...; sampler address
// 0 clamp, 1 wrap, 2 border.

struct PackedStateField {
    int mWord;
    int mShift;
    int mBits;
};

enum RenderStateField : int {
    eRenderStateReserved0,
    eRenderStateReserved1,
    eRenderStateDepthTest,        // 0 or 1
    eRenderStateDepthWrite,       // 0 or 1
    eRenderStateDepthFunction,    // comparison
    eRenderStateCullMode,         // 1..3
    eRenderStateCullFlip,         // 1: clockwise and counter-clockwise swap places
    eRenderStateAlphaTest,        // 0 or 1
    eRenderStateAlphaFunction,    // comparison
    eRenderStateAlphaReference,   // 0..255
    eRenderStateBlend,            // 0 or 1
    eRenderStateBlendOperation,   // 1..5
    eRenderStateSourceBlend,      // blend factor
    eRenderStateDestinationBlend, // blend factor
    eRenderStateColorWriteMask,   // one bit per channel: red 1, green 2, blue 4, alpha 8
    eRenderStateBlendFactor,      // packed ARGB colour
    eRenderStateFieldCount
};

inline constexpr int kRenderStateWordCount = 3;

// Word 0 holds the switches and small numbers, word 1 the alpha reference, word 2 the blend
// factor colour.
inline constexpr PackedStateField kRenderStateFields[eRenderStateFieldCount] = {
    {0, 0, 0},  {0, 0, 0}, {0, 0, 1},  {0, 1, 1},  {0, 2, 4},  {0, 6, 2},  {0, 8, 1},  {0, 9, 1},
    {0, 10, 4}, {1, 0, 8}, {0, 14, 1}, {0, 15, 3}, {0, 18, 5}, {0, 23, 5}, {0, 28, 4}, {2, 0, 32},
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

// 0 for a field without bits.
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
// culling, no alpha test ("always", reference 0), no blending (add, one, zero), every colour
// channel written, blend factor white.
inline constexpr std::uint32_t kDefaultRenderStateValues[eRenderStateFieldCount] = {0, 0, 1, 1, 4, 3, 0,   0,
                                                                                    8, 0, 0, 1, 2, 1, 0xF, 0xFFFFFFFFu};
inline constexpr std::uint32_t kDefaultRenderStateWords[kRenderStateWordCount] = {
    PackFields(0, 0, kRenderStateFields, kDefaultRenderStateValues),
    PackFields(0, 1, kRenderStateFields, kDefaultRenderStateValues),
    PackFields(0, 2, kRenderStateFields, kDefaultRenderStateValues),
};

// A new sampler-state block: wrap, wrap, filtered.
inline constexpr std::uint32_t kDefaultSamplerStateValues[eSamplerStateFieldCount] = {1, 1, 1};
inline constexpr std::uint32_t kDefaultSamplerStateWord =
    PackFields(0, 0, kSamplerStateFields, kDefaultSamplerStateValues);

static_assert(kDefaultRenderStateWords[0] == 0xF088A0D3u && kDefaultRenderStateWords[1] == 0 &&
              kDefaultRenderStateWords[2] == 0xFFFFFFFFu && kDefaultSamplerStateWord == 0x15);

// The fields each of the device's blend modes sets (RenderDevice::kBlendNormal ..
// kBlendAlphaSubtract); kKeepStateField leaves a field as it is.
inline constexpr int kBlendModeCount = 10;
inline constexpr std::int32_t kKeepStateField = -1;

struct BlendModeStates {
    std::int32_t mAlphaTest;
    std::int32_t mAlphaFunction;
    std::int32_t mAlphaReference;
    std::int32_t mBlend;
    std::int32_t mBlendOperation;
    std::int32_t mSourceBlend;
    std::int32_t mDestinationBlend;
};

// Operations: add 1, reverse subtract 3. Factors: zero 1, one 2, inverse source colour 4,
// source alpha 5, inverse source alpha 6, destination colour 9. Comparisons: less 2, greater 5.
inline constexpr BlendModeStates kBlendModeStates[kBlendModeCount] = {
    {0, kKeepStateField, kKeepStateField, 0, kKeepStateField, kKeepStateField, kKeepStateField}, // normal
    {0, kKeepStateField, kKeepStateField, 1, 1, 5, 6},                                           // alpha
    {1, 5, 127, 1, 1, 5, 6},                                                                     // alpha, alpha test
    {1, 5, 127, 0, kKeepStateField, kKeepStateField, kKeepStateField},                           // alpha test
    {1, 2, 128, 0, kKeepStateField, kKeepStateField, kKeepStateField},                           // inverse alpha test
    {0, kKeepStateField, kKeepStateField, 1, 1, 2, 2},                                           // add
    {0, kKeepStateField, kKeepStateField, 1, 1, 9, 1},                                           // multiply
    {0, kKeepStateField, kKeepStateField, 1, 1, 1, 4},                                           // inverse multiply
    {0, kKeepStateField, kKeepStateField, 1, 1, 5, 2},                                           // alpha add
    {0, kKeepStateField, kKeepStateField, 1, 3, 5, 2},                                           // alpha subtract
};
