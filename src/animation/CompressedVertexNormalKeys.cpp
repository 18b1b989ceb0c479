#include "animation/CompressedVertexNormalKeys.h"

#include "animation/CompressedVertexStreams.h"
#include "animation/VertexKeyFrames.h"
#include "animation/Z4VertexBufferSample.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* CompressedVertexNormalKeys::GetValueType() {
    return ::GetMetaClassDescription<Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>>();
}

namespace {

struct NormalCodec {
    static bool Decode(void* destination, std::int32_t vertexCount, std::int32_t stride, BitBuffer& bits) {
        return DecodeNormalStream(destination, vertexCount, stride, bits);
    }
    static bool DecodeDelta(void* destination, const void* source, std::int32_t vertexCount, std::int32_t stride,
                            std::int32_t sourceStride, BitBuffer& bits) {
        return DecodeNormalDeltaStream(destination, source, vertexCount, stride, sourceStride, bits);
    }
};

} // namespace

MetaOpResult CompressedVertexNormalKeys::Serialize(AnimationLoadContext& context, std::uint16_t /*typeWord*/) {
    return VertexKeyFrames::Serialize<NormalCodec>(*this, context, "CompressedVertexNormalKeys");
}

void CompressedVertexNormalKeys::ComputeValue(void* result, float time, float /*weight*/) {
    using Sample = Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>;
    VertexKeyFrames::ComputeValue<NormalCodec>(*this, *static_cast<ComputedValue<Sample>*>(result), time);
}

MetaClassDescription* CompressedVertexNormalKeys::GetMetaClassDescription() {
    return ::GetMetaClassDescription<CompressedVertexNormalKeys>();
}

void CompressedVertexNormalKeys::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<CompressedVertexNormalKeys> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
    MarkStoredKind(description);
}
