#pragma once

#include <cstdint>

class Z4EffectBinary;

// Base of the blocks of values an effect reads (material, textures, lights, screen space ...):
// a 64-bit hash of the block's values, 0 until computed, and the step that gives the values to
// the effect being drawn. Blocks of a frame live in the frame heap.
class Z4EffectParameterInterface {
public:
    virtual ~Z4EffectParameterInterface() = default;
    // The block's hash from its values; stored in mParameterHash.
    virtual std::uint64_t ComputeHash() = 0;
    // Sets the block's effect values (Z4EffectValues) for the effect; null: the values every
    // effect reads.
    virtual void Apply(const Z4EffectBinary* effect) = 0;

    std::uint64_t mParameterHash = 0;
};
