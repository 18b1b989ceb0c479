#include "motion/InverseKinematics.h"

#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "motion/IKAnimatedValue.h"

#include <cstddef>

InverseKinematics::InverseKinematics(const InverseKinematics& other)
    : InverseKinematicsBase(other), mhTargetAnimation(other.mhTargetAnimation), mTargetNode(other.mTargetNode),
      mChainLength(other.mChainLength), mChain(other.mChain), mAnimation(other.mAnimation, Animation::kWithoutValues) {
    const Vector<AnimationValueInterfaceBase*> placed =
        mAnimation.CopyValuesFrom(other.mAnimation, &IKAnimatedValue::CopyChainValue);
    for (ChainEntry& entry : mChain) {
        const int index = entry.mpValue != nullptr ? other.mAnimation.FindValueIndex(entry.mpValue) : -1;
        entry.mpValue = index >= 0 ? dynamic_cast<IKAnimatedValue*>(placed[static_cast<std::size_t>(index)]) : nullptr;
    }
}

InverseKinematics::~InverseKinematics() {
    ReleaseChain();
}

MetaClassDescription* InverseKinematics::GetMetaClassDescription() {
    return ::GetMetaClassDescription<InverseKinematics>();
}

void InverseKinematics::ReleaseChain() {
    mChain.Clear();
    mAnimation.ClearValues();
}

void InverseKinematics::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<InverseKinematics> b(description);
    b.BaseClass<InverseKinematicsBase>();
    b.Member<&InverseKinematics::mhTargetAnimation>("mhTargetAnimation");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpGetLength>(&MetaOperation_GetLength);
    b.Operation<eMetaOpPlay>(&InverseKinematicsBase::MetaOperation_Apply);
}

MetaOpResult InverseKinematics::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                        MetaMemberDescription* member, void* userData) {
    return Meta::MetaOperation_Serialize(object, description, member, userData) == eMetaOp_Fail ? eMetaOp_Fail
                                                                                                : eMetaOp_Succeed;
}

MetaOpResult InverseKinematics::MetaOperation_GetLength(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                        void* userData) {
    auto* ik = static_cast<InverseKinematics*>(object);
    if (ik == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    const Animation* target = ik->mhTargetAnimation.GetObject();
    *static_cast<float*>(userData) = target != nullptr ? target->mLength : 1.0f;
    return eMetaOp_Succeed;
}
