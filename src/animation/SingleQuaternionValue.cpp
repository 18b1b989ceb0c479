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
    std::uint8_t bytes[4] = {};
    if (stream.IsWrite()) {
        Quaternion packed = single->mValue; // Compress32 normalises what it packs
        const std::uint32_t word = packed.Compress32();
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
        return stream.WriteData(bytes, 4) == 4 ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    stream.ReadData(bytes, 4);
    single->mValue.Decompress32(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
                                std::uint32_t{bytes[3]} << 24);
    return eMetaOp_Succeed;
}

void SingleQuaternionValue::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<SingleQuaternionValue> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
    b.Operation<eMetaOpSerialize>(&SingleQuaternionValue::MetaOperation_Serialize);
}
