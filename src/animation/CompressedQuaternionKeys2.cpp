#include "animation/CompressedQuaternionKeys2.h"

#include "animation/AnimationLoadContext.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* CompressedQuaternionKeys2::GetValueType() {
    return ::GetMetaClassDescription<Quaternion>();
}

MetaOpResult CompressedQuaternionKeys2::Serialize(AnimationLoadContext& context, std::uint16_t /*typeWord*/) {
    std::uint32_t count = 0;
    if (!ReadPackedStreamSize(context, count) || !ReadPackedStream(context, mValueStream, count, "a key stream") ||
        mTimeKeys.Serialize(context) == eMetaOp_Fail) {
        mDecoder.mKeyCount = 0;
        return eMetaOp_Fail;
    }
    mDecoder.Load(mValueStream, mTimeKeys, DescribePackedTrack(context, "CompressedQuaternionKeys2").c_str());
    return eMetaOp_Succeed;
}

void CompressedQuaternionKeys2::ComputeValue(void* result, float time, float /*weight*/) {
    mDecoder.ComputeValue(mValueStream, mTimeKeys, *static_cast<ComputedValue<Quaternion>*>(result), time,
                          IsAdditive());
}

MetaClassDescription* CompressedQuaternionKeys2::GetMetaClassDescription() {
    return ::GetMetaClassDescription<CompressedQuaternionKeys2>();
}

void CompressedQuaternionKeys2::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<CompressedQuaternionKeys2> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
    MarkStoredKind(description);
}
