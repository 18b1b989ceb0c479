#include "motion/Procedural_LookAt_Value.h"

#include "animation/ComputedValue.h"
#include "meta/MetaClassBuilder.h"
#include "motion/Procedural_LookAt.h"

MetaClassDescription* Procedural_LookAt_Value::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Procedural_LookAt_Value>();
}

void Procedural_LookAt_Value::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Procedural_LookAt_Value> b(description);
    b.BaseClass<AnimatedValueInterface<Transform>>();
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
}

MetaOpResult Procedural_LookAt_Value::MetaOperation_Serialize(void*, MetaClassDescription*, MetaMemberDescription*,
                                                              void*) {
    return eMetaOp_Succeed;
}

void Procedural_LookAt_Value::ComputeValue(void* result, float /*time*/, float /*weight*/) {
    auto* out = static_cast<ComputedValue<Transform>*>(result);
    if (out == nullptr || mpOwner == nullptr)
        return;
    out->mValue.mRot = mpOwner->Solve();
    out->mTransContribution = 0.0f;
    out->mRotContribution = 1.0f;
}
