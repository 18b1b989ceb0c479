#include "animation/SingleQuaternionValue.h"

#include "animation/ComputedValue.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaStream.h"

MetaClassDescription* SingleQuaternionValue::GetValueType() {
    return ::GetMetaClassDescription<Quaternion>();
}

void SingleQuaternionValue::ComputeValue(void* result, float /*time*/, float /*weight*/) {
    auto& record = *static_cast<ComputedValue<Quaternion>*>(result);
    if (IsAdditive()) {
        record.mAdditiveValue = mValue;
        SetComputedContribution(record, 0.0f);
    } else {
        record.mValue = mValue;
        SetComputedContribution(record, 1.0f);
    }
}

MetaClassDescription* SingleQuaternionValue::GetMetaClassDescription() {
    return ::GetMetaClassDescription<SingleQuaternionValue>();
}

MetaOpResult SingleQuaternionValue::MetaOperation_Serialize(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                            void* userData) {
    auto* single = static_cast<SingleQuaternionValue*>(object);
    auto& stream = *static_cast<MetaStream*>(userData);
    if (stream.IsWrite()) {
        Quaternion packed = single->mValue; // Compress32 normalises what it packs
        std::uint32_t word = packed.Compress32();
        return stream.Serialize(word) ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    std::uint32_t word = 0;
    if (!stream.Serialize(word))
        return eMetaOp_Fail;
    single->mValue.Decompress32(word);
    return eMetaOp_Succeed;
}

void SingleQuaternionValue::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<SingleQuaternionValue> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
    MarkStoredKind(description);
    b.Operation<eMetaOpSerialize>(&SingleQuaternionValue::MetaOperation_Serialize);
}
