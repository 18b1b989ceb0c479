#include "animation/ComputedValueDerived.h"

#include "animation/TransformType.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"

ComputedValueDerived<Transform>::ComputedValueDerived() {
    ComputedValueDerived::Reset();
}

void ComputedValueDerived<Transform>::Reset() {
    static_cast<ComputedValue<Transform>&>(*this) = ComputedValue<Transform>();
    mValue.mRot = Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
    mValue.mTrans = Vector3();
    mAdditiveValue.mRot = Quaternion::Identity;
    mAdditiveValue.mTrans = Vector3();
}

void ComputedValueDerived<Transform>::ApplyTo(void* target, float weight) {
    if (target == nullptr)
        return;
    auto& t = *static_cast<Transform*>(target);
    const float wt = mTransContribution * weight;
    if (wt == wt)
        t.mTrans = t.mTrans + (mValue.mTrans - t.mTrans) * wt;
    const float wr = weight * mRotContribution;
    if (wr == wr)
        t.mRot = Slerp(t.mRot, mValue.mRot, wr);
}

void RegisterComputedValueCreators() {
    RegisterComputedValueCreator<Vector3>();
    RegisterComputedValueCreator<Quaternion>();
    RegisterComputedValueCreator<Transform>();
    RegisterComputedValueCreator<float>();
    RegisterComputedValueCreator<int>();
    RegisterComputedValueCreator<bool>();
    RegisterComputedValueCreator<String>();
    RegisterComputedValueCreator<Color>();
    RegisterComputedValueCreator<PhonemeKey>();
}

void ComputedValueDerived<HandleBase>::ApplyTo(void* target, float /*weight*/) {
    if (target == nullptr)
        return;
    // A copy first: the target may be the value itself, and the old record must not go before
    // the new one is referenced.
    const HandleBase copy(mValue);
    static_cast<HandleBase*>(target)->SetObjectInfo(copy.GetObjectInfo());
}

void* ComputedValueDerived<HandleBase>::CreateForHandle(MetaClassDescription* /*handleDescription*/) {
    return static_cast<ComputedValueBase*>(Create());
}
