#include "animation/CompressedVertexNormalKeys.h"

#include "animation/Z4VertexBufferSample.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* CompressedVertexNormalKeys::GetValueType() {
    return ::GetMetaClassDescription<Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>>();
}

void CompressedVertexNormalKeys::ComputeValue(void* /*result*/, float /*time*/, float /*weight*/) {}

MetaClassDescription* CompressedVertexNormalKeys::GetMetaClassDescription() {
    return ::GetMetaClassDescription<CompressedVertexNormalKeys>();
}

void CompressedVertexNormalKeys::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<CompressedVertexNormalKeys> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
}
