#pragma once

#include "animation/AnimationValueInterfaceBase.h"
#include "animation/CompressedTimeKeys.h"
#include "animation/PackedBits.h"
#include "meta/MetaName.h"

// A track of bit-packed Transform keys (rotation, then translation): the key times in a time-key track and the
// quantised key values in one packed stream, both usually borrowed from the animation's data buffer. Derives from the
// base directly (no typed layer); its value type is Transform.
//
// A copy copies the name, flags and both packed streams (owned bits are duplicated).
class CompressedTransformKeys : public AnimationValueInterfaceBase {
public:
    MetaClassDescription* GetValueType() override;
    // Leaves the record as the caller prepared it.
    void ComputeValue(void* result, float time, float weight) override;
    MetaClassDescription* GetMetaClassDescription() override;

    static void RegisterMetaClass(MetaClassDescription* description);

    CompressedTimeKeys mTimeKeys;
    PackedBits mValueStream;
};
META_TYPE_NAME(CompressedTransformKeys, "class CompressedTransformKeys");
