#include "animation/CompressedVector3Keys2.h"

#include "animation/AnimationLoadContext.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* CompressedVector3Keys2::GetValueType() {
    return ::GetMetaClassDescription<Vector3>();
}

MetaOpResult CompressedVector3Keys2::Serialize(AnimationLoadContext& context, std::uint16_t /*typeWord*/) {
    std::uint32_t count = 0;
    if (!ReadPackedStreamSize(context, count) || !ReadPackedStream(context, mValueStream, count, "a key stream") ||
        mTimeKeys.Serialize(context) == eMetaOp_Fail) {
        mDecoder.mKeyCount = 0;
        return eMetaOp_Fail;
    }
    mDecoder.Load(mValueStream, mTimeKeys, DescribePackedTrack(context, "CompressedVector3Keys2").c_str());
    return eMetaOp_Succeed;
}

void CompressedVector3Keys2::ComputeValue(void* result, float time, float /*weight*/) {
    mDecoder.ComputeValue(mValueStream, mTimeKeys, *static_cast<ComputedValue<Vector3>*>(result), time, IsAdditive());
}

MetaClassDescription* CompressedVector3Keys2::GetMetaClassDescription() {
    return ::GetMetaClassDescription<CompressedVector3Keys2>();
}

void CompressedVector3Keys2::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<CompressedVector3Keys2> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
    MarkStoredKind(description);
}
