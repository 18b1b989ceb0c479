#include "motion/Procedural_Eyes_Value.h"

#include "animation/ComputedValue.h"
#include "motion/ProceduralEyes.h"
#include "motion/Procedural_LookAt_Value.h"

#include <algorithm>

MetaClassDescription* Procedural_Eyes_Value::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Procedural_LookAt_Value>();
}

void Procedural_Eyes_Value::ComputeValue(void* result, float /*time*/, float weight) {
    auto* out = static_cast<ComputedValue<Transform>*>(result);
    if (out == nullptr || mpOwner == nullptr)
        return;
    out->mValue.mRot = mpOwner->Solve();
    out->mTransContribution = 0.0f;
    out->mRotContribution = mbScaledWeight ? std::min(weight * 10.0f, 1.0f) : mFixedValueWeight;
}
