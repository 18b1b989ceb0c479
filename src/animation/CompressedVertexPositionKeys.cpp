#include "animation/CompressedVertexPositionKeys.h"

#include "animation/CompressedVertexStreams.h"
#include "animation/VertexKeyFrames.h"
#include "animation/Z4VertexBufferSample.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* CompressedVertexPositionKeys::GetValueType() {
    return ::GetMetaClassDescription<Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>>();
}

namespace {

struct PositionCodec {
    static bool Decode(void* destination, std::int32_t vertexCount, std::int32_t stride, BitBuffer& bits) {
        return DecodePositionStream(destination, vertexCount, stride, bits);
    }
    static bool DecodeDelta(void* destination, const void* source, std::int32_t vertexCount, std::int32_t stride,
                            std::int32_t sourceStride, BitBuffer& bits) {
        return DecodePositionDeltaStream(destination, source, vertexCount, stride, sourceStride, bits);
    }
};

} // namespace

MetaOpResult CompressedVertexPositionKeys::Serialize(AnimationLoadContext& context, std::uint16_t /*typeWord*/) {
    return VertexKeyFrames::Serialize<PositionCodec>(*this, context, "CompressedVertexPositionKeys");
}

void CompressedVertexPositionKeys::ComputeValue(void* result, float time, float /*weight*/) {
    using Sample = Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>;
    VertexKeyFrames::ComputeValue<PositionCodec>(*this, *static_cast<ComputedValue<Sample>*>(result), time);
}

MetaClassDescription* CompressedVertexPositionKeys::GetMetaClassDescription() {
    return ::GetMetaClassDescription<CompressedVertexPositionKeys>();
}

void CompressedVertexPositionKeys::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<CompressedVertexPositionKeys> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
    MarkStoredKind(description);
}
