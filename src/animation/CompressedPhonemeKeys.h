#pragma once

#include "animation/AnimationValueInterfaceBase.h"
#include "animation/CompressedTimeKeys.h"
#include "animation/PackedBits.h"
#include "core/Symbol.h"
#include "meta/MetaName.h"

#include <cstdint>

class PhonemeKey;

// A track of bit-packed phoneme keys: the key times in a time-key track and the quantised
// key values in one packed stream, both usually borrowed from the animation's data buffer.
// Derives from the base directly (no typed layer); its value type is PhonemeKey.
//
// Keys are events, not poses: each key is written into the result once, in the first evaluation
// whose segment reaches it, and evaluations that reach no new key leave the result as it was.
//
// A copy copies the name, flags and both packed streams (owned bits are duplicated).
class CompressedPhonemeKeys : public AnimationValueInterfaceBase {
public:
    static constexpr std::uint32_t kHeaderBits = 32;

    MetaClassDescription* GetValueType() override;
    // Reads the value stream (an 8-bit byte count, 0xFF meaning a 16-bit count follows, then the
    // bytes) and the time track, bounds the key count by the keys both hold whole, and resets the
    // decoder.
    MetaOpResult Serialize(AnimationLoadContext& context, std::uint16_t typeWord) override;
    // result is a ComputedValue<PhonemeKey>; the weight is not used.
    void ComputeValue(void* result, float time, float weight) override;
    MetaClassDescription* GetMetaClassDescription() override;

    // The phonemes of indices 0 to 12 ("AA" ... "Neutral"); "Neutral" for any other index, which
    // the data does not use.
    static Symbol GetPhonemeSymbol(std::uint32_t index);
    static void RegisterMetaClass(MetaClassDescription* description);

    CompressedTimeKeys mTimeKeys;
    PackedBits mValueStream;
    std::int32_t mDecodedIndex = -1;
    std::int32_t mKeysInBlock = 0;
    float mBlockScale = 0.0f;
    std::uint8_t mWidths[4] = {};
    std::uint8_t mBlockKeyCount = 1;
    std::uint16_t mKeyCount = 0; // the keys decoding may use

private:
    void ResetDecoder();
    bool ReadBlockHeader();
    // Decodes the next key; false, with key unchanged, when the stream ends inside it.
    bool DecodeKey(PhonemeKey& key);
};
META_TYPE_NAME(CompressedPhonemeKeys, "class CompressedPhonemeKeys");
