#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "render/Z4EffectBinaryDataCg.h"

#include <cstdint>

// The compiled effects of the Direct3D device: a Z4EffectBinaryDataCg of platform 2. The
// registry creates it (empty technique array) and copies it.
class Z4EffectBinaryDataHlsl_D3D : public Z4EffectBinaryDataCg {
public:
    static constexpr std::int32_t kPlatform = 2;

    Z4EffectBinaryDataHlsl_D3D() : Z4EffectBinaryDataCg(kPlatform) {}
    Z4EffectBinaryDataHlsl_D3D(const Z4EffectBinaryDataHlsl_D3D&) = default;
    Z4EffectBinaryDataHlsl_D3D& operator=(const Z4EffectBinaryDataHlsl_D3D&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(Z4EffectBinaryDataHlsl_D3D, "class Z4EffectBinaryDataHlsl_D3D");
