#pragma once

#include "containers/SArray.h"
#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "render/RenderStateLayout.h"

#include <cstdint>

// The render-state fields of a draw or an effect pass, packed into three 32-bit words
// (render/RenderStateLayout.h). A new block is a copy of the default block. Stored as its one
// member "mData": the three words, no count.
class Z4RenderStateBlock {
public:
    Z4RenderStateBlock();

    // 0 for a field outside the table.
    std::uint32_t GetValue(RenderStateField field) const;
    // Nothing for a field outside the table; bits beyond the field's width are dropped.
    void SetValue(RenderStateField field, std::uint32_t value);

    // Sets the alpha-test and blend fields of one of the device's blend modes
    // (RenderDevice::kBlendNormal .. kBlendAlphaSubtract); the other fields keep their values.
    // With alpha, the modes without blending that have a blending twin take it: normal becomes
    // alpha, alpha test becomes alpha with alpha test, add becomes alpha add. False, and nothing
    // changes, for a mode outside 0..9.
    bool SetBlendMode(int mode, bool alpha);

    bool operator==(const Z4RenderStateBlock& other) const;

    // The block new blocks copy.
    static const Z4RenderStateBlock& GetDefault();

    static void RegisterMetaClass(MetaClassDescription* description);

    SArray<ulong32, kRenderStateWordCount> mData;
};
META_TYPE_NAME(Z4RenderStateBlock, "class Z4RenderStateBlock");
