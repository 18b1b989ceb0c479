#include "render/Z4RenderStateBlock.h"

#include "meta/MetaClassBuilder.h"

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
