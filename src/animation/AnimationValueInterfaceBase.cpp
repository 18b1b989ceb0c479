#include "animation/AnimationValueInterfaceBase.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* AnimationValueInterfaceBase::GetMetaClassDescription() {
    return ::GetMetaClassDescription<AnimationValueInterfaceBase>();
}

void AnimationValueInterfaceBase::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AnimationValueInterfaceBase> b(description);
    b.Member<&AnimationValueInterfaceBase::mName>("mName");
    b.Member<&AnimationValueInterfaceBase::mFlags, int>("mFlags");
}
