#include "render/Z4RenderStateBlock.h"

#include "meta/MetaClassBuilder.h"

#include <utility>

Z4RenderStateBlock::Z4RenderStateBlock() {
    for (int i = 0; i < kRenderStateWordCount; ++i)
        mData[i] = kDefaultRenderStateWords[i];
}

std::uint32_t Z4RenderStateBlock::GetValue(RenderStateField field) const {
    if (field < 0 || field >= eRenderStateFieldCount)
        return 0;
    const PackedStateField& layout = kRenderStateFields[field];
    return GetPackedField(mData[layout.mWord], layout);
}

void Z4RenderStateBlock::SetValue(RenderStateField field, std::uint32_t value) {
    if (field < 0 || field >= eRenderStateFieldCount)
        return;
    const PackedStateField& layout = kRenderStateFields[field];
    mData[layout.mWord] = SetPackedField(mData[layout.mWord], layout, value);
}

bool Z4RenderStateBlock::SetBlendMode(int mode, bool alpha) {
    if (mode < 0 || mode >= kBlendModeCount)
        return false;
    if (alpha) {
        // Normal, alpha test and add (0, 3, 5) take their blending twins (1, 2, 8).
        static constexpr int kAlphaTwin[kBlendModeCount] = {1, 1, 2, 2, 4, 8, 6, 7, 8, 9};
        mode = kAlphaTwin[mode];
    }
    const BlendModeStates& states = kBlendModeStates[mode];
    const std::pair<RenderStateField, std::int32_t> fields[] = {
        {eRenderStateAlphaTest, states.mAlphaTest},
        {eRenderStateAlphaFunction, states.mAlphaFunction},
        {eRenderStateAlphaReference, states.mAlphaReference},
        {eRenderStateBlend, states.mBlend},
        {eRenderStateBlendOperation, states.mBlendOperation},
        {eRenderStateSourceBlend, states.mSourceBlend},
        {eRenderStateDestinationBlend, states.mDestinationBlend},
    };
    for (const auto& [field, value] : fields) {
        if (value != kKeepStateField)
            SetValue(field, static_cast<std::uint32_t>(value));
    }
    return true;
}

bool Z4RenderStateBlock::operator==(const Z4RenderStateBlock& other) const {
    for (int i = 0; i < kRenderStateWordCount; ++i) {
        if (mData[i] != other.mData[i])
            return false;
    }
    return true;
}

const Z4RenderStateBlock& Z4RenderStateBlock::GetDefault() {
    static const Z4RenderStateBlock sDefault;
    return sDefault;
}

void Z4RenderStateBlock::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Z4RenderStateBlock>(description).Member<&Z4RenderStateBlock::mData>("mData");
}
