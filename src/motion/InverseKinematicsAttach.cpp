#include "motion/InverseKinematicsAttach.h"

#include "meta/MetaClassBuilder.h"
#include "motion/IKAnimatedValue.h"

#include <cstddef>

InverseKinematicsAttach::InverseKinematicsAttach(const InverseKinematicsAttach& other)
    : InverseKinematicsBase(other), mTargetNode(other.mTargetNode), mAttachAgent(other.mAttachAgent),
      mAttachNode(other.mAttachNode), mChainLength(other.mChainLength), mChain(other.mChain),
      mAnimation(other.mAnimation, Animation::kWithoutValues) {
    const Vector<AnimationValueInterfaceBase*> placed =
        mAnimation.CopyValuesFrom(other.mAnimation, &IKAnimatedValue::CopyChainValue);
    for (ChainEntry& entry : mChain) {
        const int index = entry.mpValue != nullptr ? other.mAnimation.FindValueIndex(entry.mpValue) : -1;
        entry.mpValue = index >= 0 ? dynamic_cast<IKAnimatedValue*>(placed[static_cast<std::size_t>(index)]) : nullptr;
    }
}

InverseKinematicsAttach::~InverseKinematicsAttach() {
    ReleaseChain();
}

MetaClassDescription* InverseKinematicsAttach::GetMetaClassDescription() {
    return ::GetMetaClassDescription<InverseKinematicsAttach>();
}

void InverseKinematicsAttach::ReleaseChain() {
    mChain.Clear();
    mAnimation.ClearValues();
}

void InverseKinematicsAttach::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<InverseKinematicsAttach> b(description);
    b.BaseClass<InverseKinematicsBase>();
    b.Operation<eMetaOpGetLength>(&MetaOperation_GetLength);
    b.Operation<eMetaOpPlay>(&InverseKinematicsBase::MetaOperation_Apply);
}

MetaOpResult InverseKinematicsAttach::MetaOperation_GetLength(void*, MetaClassDescription*, MetaMemberDescription*,
                                                              void* userData) {
    if (userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<float*>(userData) = 1.0f;
    return eMetaOp_Succeed;
}
