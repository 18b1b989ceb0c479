#include "motion/Procedural_LookAt.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "motion/Procedural_LookAt_Value.h"

Procedural_LookAt::Procedural_LookAt() {
    mLength = 1.0f;
}

Procedural_LookAt::Procedural_LookAt(const Procedural_LookAt& other)
    : Animation(other), mpProps(other.mpProps), mpAgent(other.mpAgent), mHostNode(other.mHostNode),
      mTargetAgent(other.mTargetAgent), mTargetNode(other.mTargetNode), mbUsePrivateNode(other.mbUsePrivateNode),
      mTargetOffset(other.mTargetOffset), mNeutralRotation(other.mNeutralRotation),
      mForcedConstraint(other.mForcedConstraint), mConstraints(other.mConstraints) {
    // The copied value still names the source, which may go first.
    ClaimFirstValue();
}

MetaClassDescription* Procedural_LookAt::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Procedural_LookAt>();
}

Procedural_LookAt* Procedural_LookAt::Create() {
    MetaClassDescription* description = ::GetMetaClassDescription<Procedural_LookAt>();
    auto* lookAt = static_cast<Procedural_LookAt*>(description->New());
    if (lookAt == nullptr)
        return nullptr;
    auto* value = NewValue<Procedural_LookAt_Value>();
    if (value == nullptr || !lookAt->AddValue(value)) {
        DeleteValue(value);
        description->Delete(lookAt);
        return nullptr;
    }
    lookAt->ClaimFirstValue();
    return lookAt;
}

Procedural_LookAt_Value* Procedural_LookAt::GetLookAtValue() const {
    if (mValues.IsEmpty())
        return nullptr;
    // A file decides what its first value is; only a look-at value has an owner to set.
    return dynamic_cast<Procedural_LookAt_Value*>(mValues[0].Get());
}

void Procedural_LookAt::ClaimFirstValue() {
    if (Procedural_LookAt_Value* value = GetLookAtValue())
        value->mpOwner = this;
}

void Procedural_LookAt::Constraint::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Constraint> b(description);
    b.Member<&Constraint::mMaxLeftRight>("mMaxLeftRight");
    b.Member<&Constraint::mMinLeftRight>("mMinLeftRight");
    b.Member<&Constraint::mMaxUp>("mMaxUp");
    b.Member<&Constraint::mMinUp>("mMinUp");
    b.Member<&Constraint::mLeftRightFixedOffsset>("mLeftRightFixedOffsset");
    b.Member<&Constraint::mUpDownFixedOffsset>("mUpDownFixedOffsset");
}

void Procedural_LookAt::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Procedural_LookAt> b(description);
    b.BaseClass<Animation>();
    b.Member<&Procedural_LookAt::mHostNode>("mHostNode");
    b.Member<&Procedural_LookAt::mTargetAgent>("mTargetAgent");
    b.Member<&Procedural_LookAt::mTargetNode>("mTargetNode");
    b.Member<&Procedural_LookAt::mTargetOffset>("mTargetOffset");
    b.Member<&Procedural_LookAt::mbUsePrivateNode>("mbUsePrivateNode");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpGetLength>(&Animation::MetaOperation_GetLength);
    b.Operation<eMetaOpReserved2>(&MetaOperation_Reserved2);
    b.Operation<eMetaOpPlay>(&MetaOperation_Apply);
}

MetaOpResult Procedural_LookAt::MetaOperation_Serialize(void* object, MetaClassDescription*,
                                                        MetaMemberDescription* member, void* userData) {
    auto* lookAt = static_cast<Procedural_LookAt*>(object);
    if (lookAt == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    Animation* animation = lookAt;
    const MetaOpResult result =
        Animation::MetaOperation_Serialize(animation, ::GetMetaClassDescription<Animation>(), member, userData);
    lookAt->ClaimFirstValue();
    return result;
}

MetaOpResult Procedural_LookAt::MetaOperation_Reserved2(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

MetaOpResult Procedural_LookAt::MetaOperation_Apply(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                    void*) {
    auto* lookAt = static_cast<Procedural_LookAt*>(object);
    if (lookAt != nullptr)
        lookAt->ClaimFirstValue();
    return eMetaOp_Succeed;
}
