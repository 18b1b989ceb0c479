#include "motion/IKAnimatedValue.h"

#include "animation/Animation.h"
#include "animation/ComputedValue.h"
#include "meta/MetaClassDescription_Typed.h"

MetaClassDescription* IKAnimatedValue::GetValueType() {
    return ::GetMetaClassDescription<Transform>();
}

void IKAnimatedValue::ComputeValue(void* result, float /*time*/, float /*weight*/) {
    auto* out = static_cast<ComputedValue<Transform>*>(result);
    if (out == nullptr)
        return;
    out->mValue.mRot = mRotation;
    out->mRotContribution = mWeight;
    out->mTransContribution = 0.0f;
    out->mPassThrough = 1.0f - mWeight;
}

AnimationValueInterfaceBase* IKAnimatedValue::CopyChainValue(AnimationValueInterfaceBase& value) {
    if (auto* joint = dynamic_cast<IKAnimatedValue*>(&value))
        return Animation::NewValue<IKAnimatedValue>(*joint);
    return Animation::CopyValue(value);
}
