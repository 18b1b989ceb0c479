#include "animation/CompressedVertexPositionKeys.h"

#include "animation/Z4VertexBufferSample.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* CompressedVertexPositionKeys::GetValueType() {
    return ::GetMetaClassDescription<Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>>();
}

void CompressedVertexPositionKeys::ComputeValue(void* /*result*/, float /*time*/, float /*weight*/) {}

MetaClassDescription* CompressedVertexPositionKeys::GetMetaClassDescription() {
    return ::GetMetaClassDescription<CompressedVertexPositionKeys>();
}

void CompressedVertexPositionKeys::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<CompressedVertexPositionKeys> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
}
