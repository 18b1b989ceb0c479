#include "animation/AnimationValueInterfaceBase.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"

MetaClassDescription* AnimationValueInterfaceBase::GetMetaClassDescription() {
    return ::GetMetaClassDescription<AnimationValueInterfaceBase>();
}

MetaOpResult AnimationValueInterfaceBase::Serialize(AnimationLoadContext& context, std::uint16_t /*typeWord*/) {
    return Meta::PerformSerialize(GetThis(), GetMetaClassDescription(), nullptr, *context.mpStream);
}

MetaOpResult AnimationValueInterfaceBase::Serialize(MetaStream& stream) {
    AnimationLoadContext context(stream);
    return Serialize(context, 0);
}

void AnimationValueInterfaceBase::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AnimationValueInterfaceBase> b(description);
    b.Member<&AnimationValueInterfaceBase::mName>("mName");
    b.Member<&AnimationValueInterfaceBase::mFlags, int>("mFlags");
}
