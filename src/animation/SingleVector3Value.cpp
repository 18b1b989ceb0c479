#include "animation/SingleVector3Value.h"

#include "animation/ComputedValue.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kEscapeWord = 0xFFFFFFFF;
constexpr float kRanges[3] = {1.0f, 1.5f, 2.0f};

} // namespace

MetaClassDescription* SingleVector3Value::GetValueType() {
    return ::GetMetaClassDescription<Vector3>();
}

void SingleVector3Value::ComputeValue(void* result, float /*time*/, float /*weight*/) {
    auto& record = *static_cast<ComputedValue<Vector3>*>(result);
    if (IsAdditive()) {
        record.mAdditiveValue = mValue;
        SetComputedContribution(record, 0.0f);
    } else {
        record.mValue = mValue;
        SetComputedContribution(record, 1.0f);
    }
}

MetaClassDescription* SingleVector3Value::GetMetaClassDescription() {
    return ::GetMetaClassDescription<SingleVector3Value>();
}

bool SingleVector3Value::UnpackWord(std::uint32_t word, Vector3& value) {
    const std::uint32_t rangeIndex = word >> 30;
    if (rangeIndex >= 3)
        return false;
    const float range = kRanges[rangeIndex];
    float components[3];
    for (int i = 0; i < 3; ++i) {
        const auto code = static_cast<float>((word >> (10 * i)) & 1023u);
        components[i] = std::clamp(-range + (range - -range) * code / 1023.0f, -range, range);
    }
    value = {components[0], components[1], components[2]};
    return true;
}

MetaOpResult SingleVector3Value::MetaOperation_Serialize(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                         void* userData) {
    auto* single = static_cast<SingleVector3Value*>(object);
    auto& stream = *static_cast<MetaStream*>(userData);
    MetaClassDescription* vector = ::GetMetaClassDescription<Vector3>();
    std::uint32_t word = kEscapeWord;
    if (stream.IsWrite()) {
        stream.Serialize(word);
        return Meta::PerformSerialize(&single->mValue, vector, nullptr, stream);
    }
    if (!stream.Serialize(word))
        return eMetaOp_Fail;
    if (word == kEscapeWord)
        return Meta::PerformSerialize(&single->mValue, vector, nullptr, stream);
    if (UnpackWord(word, single->mValue))
        return eMetaOp_Succeed;
    stream.FailWithLine(
        "FileSystem", "MetaStream: \"%s\": SingleVector3Value word 0x%08X names no range at offset 0x%X.\n",
        stream.GetFullName().c_str(), static_cast<unsigned>(word), static_cast<unsigned>(stream.GetPos() - 4));
    return eMetaOp_Fail;
}

void SingleVector3Value::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<SingleVector3Value> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
    MarkStoredKind(description);
    b.Operation<eMetaOpSerialize>(&SingleVector3Value::MetaOperation_Serialize);
}
