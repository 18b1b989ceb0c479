#pragma once

#include "animation/AnimationValueInterfaceBase.h"
#include "animation/TransformType.h"
#include "core/math/Quaternion.h"
#include "meta/MetaClassDescription.h"

#include <cstdint>

// The output of one joint of an inverse-kinematics chain: the solved rotation and the weight it
// is mixed with (1 while the skeleton's second pose pass runs, else 0). Held by the animation
// that the inverse-kinematics object carries. ComputeValue (result: a ComputedValue<Transform>)
// gives the rotation with weight mWeight, no translation, and leaves 1 - mWeight to lower
// priorities.
//
// It has no description of its own: GetMetaClassDescription answers AnimationValueInterfaceBase's.
class IKAnimatedValue : public AnimationValueInterfaceBase {
public:
    // What a chain build gives a value: tag 3 (a skeleton joint) and kValueHomogenized.
    static constexpr std::uint32_t kChainFlags = 0x3000000 | kValueHomogenized;

    MetaClassDescription* GetValueType() override;
    void ComputeValue(void* result, float time, float weight) override;

    // The value copier of the animations that hold chain values (Animation::CopyValuesFrom):
    // chain values cannot be copied through the description they answer.
    static AnimationValueInterfaceBase* CopyChainValue(AnimationValueInterfaceBase& value);

    Quaternion mRotation;
    float mWeight = 0.0f;
};
