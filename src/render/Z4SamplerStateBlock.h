#pragma once

#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "render/RenderStateLayout.h"

#include <cstdint>

// The sampler fields of a texture, packed into one 32-bit word (render/RenderStateLayout.h). A
// new block holds the default sampler word. Stored as its one member "mData" (unsigned long).
class Z4SamplerStateBlock {
public:
    Z4SamplerStateBlock() : mData(kDefaultSamplerStateWord) {}

    // 0 for a field outside the table.
    std::uint32_t GetValue(SamplerStateField field) const;
    // Nothing for a field outside the table; bits beyond the field's width are dropped.
    void SetValue(SamplerStateField field, std::uint32_t value);

    bool operator==(const Z4SamplerStateBlock& other) const { return mData == other.mData; }

    static void RegisterMetaClass(MetaClassDescription* description);

    ulong32 mData;
};
META_TYPE_NAME(Z4SamplerStateBlock, "class Z4SamplerStateBlock");
