#include "motion/IKAnimatedValue.h"

#include "animation/Animation.h"
#include "meta/MetaClassDescription_Typed.h"

MetaClassDescription* IKAnimatedValue::GetValueType() {
    return ::GetMetaClassDescription<Transform>();
}

void IKAnimatedValue::ComputeValue(void* /*result*/, float /*time*/, float /*weight*/) {}

AnimationValueInterfaceBase* IKAnimatedValue::CopyChainValue(AnimationValueInterfaceBase& value) {
    if (auto* joint = dynamic_cast<IKAnimatedValue*>(&value))
        return Animation::NewValue<IKAnimatedValue>(*joint);
    return Animation::CopyValue(value);
}
