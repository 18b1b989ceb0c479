#include "animation/AnimationValueInterfaceBase.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"

MetaClassDescription* AnimationValueInterfaceBase::GetMetaClassDescription() {
    return ::GetMetaClassDescription<AnimationValueInterfaceBase>();
}

MetaOpResult AnimationValueInterfaceBase::Serialize(MetaStream& stream) {
    return Meta::PerformSerialize(GetThis(), GetMetaClassDescription(), nullptr, stream);
}

void AnimationValueInterfaceBase::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AnimationValueInterfaceBase> b(description);
    b.Member<&AnimationValueInterfaceBase::mName>("mName");
    b.Member<&AnimationValueInterfaceBase::mFlags, int>("mFlags");
}
