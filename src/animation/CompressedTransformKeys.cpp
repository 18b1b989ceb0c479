#include "animation/CompressedTransformKeys.h"

#include "animation/AnimationLoadContext.h"
#include "animation/TransformType.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* CompressedTransformKeys::GetValueType() {
    return ::GetMetaClassDescription<Transform>();
}

MetaOpResult CompressedTransformKeys::Serialize(AnimationLoadContext& context, std::uint16_t /*typeWord*/) {
    std::uint32_t count = 0;
    if (!ReadPackedStreamSize(context, count) || !ReadPackedStream(context, mValueStream, count, "a key stream") ||
        mTimeKeys.Serialize(context) == eMetaOp_Fail) {
        mDecoder.mKeyCount = 0;
        return eMetaOp_Fail;
    }
    mDecoder.Load(mValueStream, mTimeKeys, DescribePackedTrack(context, "CompressedTransformKeys").c_str());
    return eMetaOp_Succeed;
}

void CompressedTransformKeys::ComputeValue(void* result, float time, float /*weight*/) {
    mDecoder.ComputeValue(mValueStream, mTimeKeys, *static_cast<ComputedValue<Transform>*>(result), time, IsAdditive());
}

MetaClassDescription* CompressedTransformKeys::GetMetaClassDescription() {
    return ::GetMetaClassDescription<CompressedTransformKeys>();
}

void CompressedTransformKeys::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<CompressedTransformKeys> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
    MarkStoredKind(description);
}
