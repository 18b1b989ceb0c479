#include "animation/CompressedTransformKeys.h"

#include "animation/TransformType.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* CompressedTransformKeys::GetValueType() {
    return ::GetMetaClassDescription<Transform>();
}

void CompressedTransformKeys::ComputeValue(void* /*result*/, float /*time*/, float /*weight*/) {}

MetaClassDescription* CompressedTransformKeys::GetMetaClassDescription() {
    return ::GetMetaClassDescription<CompressedTransformKeys>();
}

void CompressedTransformKeys::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<CompressedTransformKeys> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
}
