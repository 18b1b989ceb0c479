#pragma once

#include "core/String.h"
#include "resources/Handle.h"

#include <cstdint>

class Z4EffectBinary;

// The effect manager: hands out the compiled effect of a built-in effect index, compiled for a
// set of material features, as a handle to the resource "<name><suffixes>.z4fxb". Main thread
// only.
//
// Features add suffixes in this order: 0x1 "_SKN", 0x2 "_BMP", 0x4 "_SCM", 0x8 "_LGT", 0x10
// "_ENV", 0x20 "_AMB", 0x40 "_SPC", 0x80 "_ATST", 0x100 "_SLG"; other bits add nothing.
class Z4EffectManager {
public:
    static constexpr std::int32_t kEffectCount = 50;
    static constexpr std::int32_t kMovieEffect = 6;

    // The effect's base name: the names the mesh and scene passes use (0 "NormalMap3Lights" ..
    // 46 "SceneEnvLighting"), "Effect<index>" for the other indices; empty outside 0 .. 49.
    static String GetEffectName(std::int32_t index);
    // The resource name of the effect for the features; empty outside 0 .. 49.
    static String GetEffectFileName(std::int32_t index, std::uint32_t features);
    // The handle of that resource (empty outside 0 .. 49); the variant bits select nothing yet.
    static Handle<Z4EffectBinary> GetEffectHandle(std::int32_t index, std::uint32_t features, std::uint32_t variant);
    // The effect itself, loaded on demand; null when it cannot be had.
    static Z4EffectBinary* GetEffect(std::int32_t index, std::uint32_t features, std::uint32_t variant);
    // The renderer's soft-shadow switch, read when shadow-pass effects are chosen. Nothing in
    // the engine turns it on; it starts off.
    static bool IsSoftShadowEnabled();
    static void SetSoftShadowEnabled(bool enabled);
    // Whether the base effect (index 0 with every feature) draws at an effect quality tier on
    // the device: the lowest tier always; the others when the device's shader level offers a
    // quality level of that tier (shader level 3: every tier; 2: tiers 3 to 6; 1 and 0: only the
    // lowest). What RenderHooks::mpEffectAcceptsQualityTier answers.
    static bool AcceptsQualityTier(int tier);
    // The passes of the effect (Z4EffectBinary::GetPassCount); 0 when it cannot be had.
    static std::int32_t GetPassCount(const Handle<Z4EffectBinary>& effect);
};
