#pragma once

#include "animation/AnimationValueInterfaceBase.h"
#include "animation/CompressedTimeKeys.h"
#include "animation/PackedBits.h"
#include "animation/PackedKeyDecoder.h"
#include "meta/MetaName.h"

#include <cstdint>

// A track of bit-packed Transform keys (rotation, then translation): the key times in a time-key track and the
// quantised key values in one packed stream, both usually borrowed from the animation's data buffer. Derives from the
// base directly (no typed layer); its value type is Transform.
//
// A copy copies the name, flags and both packed streams (owned bits are duplicated).
class CompressedTransformKeys : public AnimationValueInterfaceBase {
public:
    MetaClassDescription* GetValueType() override;
    // Reads the value stream (an 8-bit byte count, 0xFF meaning a 16-bit count follows, then the
    // bytes) and the time track into the context's data buffer, bounds the key count by the
    // keys both hold whole, and resets the decoder.
    MetaOpResult Serialize(AnimationLoadContext& context, std::uint16_t typeWord) override;
    // result is a ComputedValue<Transform>; the weight is not used. Decodes forward from the keys
    // decoded so far, or from the first key when the time went back before the segment.
    void ComputeValue(void* result, float time, float weight) override;
    MetaClassDescription* GetMetaClassDescription() override;

    static void RegisterMetaClass(MetaClassDescription* description);

    CompressedTimeKeys mTimeKeys;
    PackedBits mValueStream;
    PackedKeyDecoder<Transform> mDecoder;
};
META_TYPE_NAME(CompressedTransformKeys, "class CompressedTransformKeys");
