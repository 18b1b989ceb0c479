#include "animation/CompressedPhonemeKeys.h"

#include "animation/PhonemeKey.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* CompressedPhonemeKeys::GetValueType() {
    return ::GetMetaClassDescription<PhonemeKey>();
}

void CompressedPhonemeKeys::ComputeValue(void* /*result*/, float /*time*/, float /*weight*/) {}

MetaClassDescription* CompressedPhonemeKeys::GetMetaClassDescription() {
    return ::GetMetaClassDescription<CompressedPhonemeKeys>();
}

void CompressedPhonemeKeys::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<CompressedPhonemeKeys> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
}
