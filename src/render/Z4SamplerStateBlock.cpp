#include "render/Z4SamplerStateBlock.h"

#include "meta/MetaClassBuilder.h"

std::uint32_t Z4SamplerStateBlock::GetValue(SamplerStateField field) const {
    if (field < 0 || field >= eSamplerStateFieldCount)
        return 0;
    return GetPackedField(mData, kSamplerStateFields[field]);
}

void Z4SamplerStateBlock::SetValue(SamplerStateField field, std::uint32_t value) {
    if (field < 0 || field >= eSamplerStateFieldCount)
        return;
    mData = SetPackedField(mData, kSamplerStateFields[field], value);
}

void Z4SamplerStateBlock::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Z4SamplerStateBlock>(description).Member<&Z4SamplerStateBlock::mData>("mData");
}
