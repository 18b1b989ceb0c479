#pragma once

#include "animation/AnimatedValueInterface.h"
#include "animation/TransformType.h"
#include "meta/MetaClassDescription.h"

class ProceduralEyes;

// One of the three values of a ProceduralEyes: a Transform value whose rotation the eyes
// compute, weighted by the mixer's weight (mbScaledWeight: min(weight x 10, 1)) or by a fixed
// weight; no translation. Without owner it leaves the record as prepared.
//
// It has no description of its own: GetMetaClassDescription answers Procedural_LookAt_Value's,
// whose layout (the Transform value part alone) matches its stored form. So it must not be
// created, copied or deleted through that description; its owner does all three itself.
class Procedural_Eyes_Value : public AnimatedValueInterface<Transform> {
public:
    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    // result: a ComputedValue<Transform>; time is not used.
    void ComputeValue(void* result, float time, float weight) override;

    bool mbScaledWeight = true;
    float mFixedValueWeight = 0.0f; // set when the eyes are applied
    ProceduralEyes* mpOwner = nullptr;
};
