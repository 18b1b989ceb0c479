#include "animation/CompressedVector3Keys2.h"

#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* CompressedVector3Keys2::GetValueType() {
    return ::GetMetaClassDescription<Vector3>();
}

void CompressedVector3Keys2::ComputeValue(void* /*result*/, float /*time*/, float /*weight*/) {}

MetaClassDescription* CompressedVector3Keys2::GetMetaClassDescription() {
    return ::GetMetaClassDescription<CompressedVector3Keys2>();
}

void CompressedVector3Keys2::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<CompressedVector3Keys2> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
}
