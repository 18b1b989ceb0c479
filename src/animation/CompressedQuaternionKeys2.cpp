#include "animation/CompressedQuaternionKeys2.h"

#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* CompressedQuaternionKeys2::GetValueType() {
    return ::GetMetaClassDescription<Quaternion>();
}

void CompressedQuaternionKeys2::ComputeValue(void* /*result*/, float /*time*/, float /*weight*/) {}

MetaClassDescription* CompressedQuaternionKeys2::GetMetaClassDescription() {
    return ::GetMetaClassDescription<CompressedQuaternionKeys2>();
}

void CompressedQuaternionKeys2::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<CompressedQuaternionKeys2> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
}
