#pragma once

#include "animation/AnimatedValueInterface.h"
#include "animation/TransformType.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

class Procedural_LookAt;

// The one value of a Procedural_LookAt: a Transform value named after the node it turns (tag 3,
// a skeleton-joint value), whose rotation the look-at computes each time it is evaluated
// (rotation weight 1, no translation); without owner it leaves the record as prepared.
//
// A copy keeps the source's owner (not counted): the look-at that copies its values claims its own.
class Procedural_LookAt_Value : public AnimatedValueInterface<Transform> {
public:
    static constexpr std::uint32_t kInitialFlags = 0x3000000;

    Procedural_LookAt_Value() { mFlags = kInitialFlags; }

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    // result: a ComputedValue<Transform>; time and weight are not used.
    void ComputeValue(void* result, float time, float weight) override;

    static void RegisterMetaClass(MetaClassDescription* description);
    // 20: nothing is read or written; 1.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    Procedural_LookAt* mpOwner = nullptr;
};
META_TYPE_NAME(Procedural_LookAt_Value, "class Procedural_LookAt_Value");
