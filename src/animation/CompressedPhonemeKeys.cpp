#include "animation/CompressedPhonemeKeys.h"

#include "animation/AnimationLoadContext.h"
#include "animation/ComputedValue.h"
#include "animation/PhonemeKey.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* CompressedPhonemeKeys::GetValueType() {
    return ::GetMetaClassDescription<PhonemeKey>();
}

Symbol CompressedPhonemeKeys::GetPhonemeSymbol(std::uint32_t index) {
    static const Symbol kPhonemeSymbols[13] = {
        Symbol("AA"), Symbol("EE"), Symbol("I"),  Symbol("O"),  Symbol("U"),       Symbol("MM"),     Symbol("FV"),
        Symbol("TH"), Symbol("LL"), Symbol("NN"), Symbol("SH"), Symbol("Default"), Symbol("Neutral")};
    return kPhonemeSymbols[index < 13 ? index : 12];
}

MetaOpResult CompressedPhonemeKeys::Serialize(AnimationLoadContext& context, std::uint16_t /*typeWord*/) {
    mKeyCount = 0;
    std::uint32_t count = 0;
    if (!ReadPackedStreamSize(context, count) || !ReadPackedStream(context, mValueStream, count, "a key stream") ||
        mTimeKeys.Serialize(context) == eMetaOp_Fail)
        return eMetaOp_Fail;
    const String what = DescribePackedTrack(context, "CompressedPhonemeKeys");
    const auto stored = static_cast<std::int32_t>(mValueStream.PeekBits(0, 14));
    ResetDecoder();
    std::int32_t whole = 0;
    PhonemeKey key;
    while (whole < stored && DecodeKey(key))
        ++whole;
    if (whole < stored)
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
                   "%s: the key values end after %d of its %d keys.\n", what.c_str(), whole, stored);
    mKeyCount = static_cast<std::uint16_t>(mTimeKeys.SetKeyCount(whole, what.c_str()));
    ResetDecoder();
    return eMetaOp_Succeed;
}

void CompressedPhonemeKeys::ResetDecoder() {
    mDecodedIndex = -1;
    mValueStream.SetPosition(kHeaderBits);
    mValueStream.ClearFailure();
    mKeysInBlock = 0;
    mBlockKeyCount = 1;
}

bool CompressedPhonemeKeys::ReadBlockHeader() {
    std::uint8_t widths[4];
    for (int i = 0; i < 4; ++i)
        widths[i] = static_cast<std::uint8_t>(mValueStream.ReadBits(mValueStream.PeekBits(14u + 3u * i, 3)));
    const std::uint32_t keys = mValueStream.ReadBits(mValueStream.PeekBits(26, 3) + 1u);
    const float scale = mValueStream.ReadFloat();
    if (mValueStream.HasFailed())
        return false;
    for (int i = 0; i < 4; ++i)
        mWidths[i] = widths[i];
    mBlockKeyCount = static_cast<std::uint8_t>(keys == 0 ? 1 : keys);
    mBlockScale = scale;
    mKeysInBlock = 0;
    return true;
}

bool CompressedPhonemeKeys::DecodeKey(PhonemeKey& key) {
    ++mDecodedIndex;
    ++mKeysInBlock;
    if (mKeysInBlock >= mBlockKeyCount && !ReadBlockHeader())
        return false;
    const std::uint32_t index = mValueStream.ReadBits(mValueStream.PeekBits(29, 3));
    std::uint32_t codes[4];
    for (int i = 0; i < 4; ++i)
        codes[i] = mValueStream.ReadBits(mWidths[i]);
    if (mValueStream.HasFailed())
        return false;
    auto fraction = [&](int i) { return static_cast<float>(codes[i]) / QuantizationMask(mWidths[i]); };
    key.mPhoneme = GetPhonemeSymbol(index);
    key.mFadeInTime =
        mWidths[0] != 0 ? mBlockScale * static_cast<float>(codes[0]) / QuantizationMask(mWidths[0]) : mBlockScale;
    key.mHoldTime = mWidths[1] != 0 ? mBlockScale * static_cast<float>(codes[1]) / QuantizationMask(mWidths[1]) : 0.0f;
    key.mFadeOutTime =
        mWidths[2] != 0 ? mBlockScale * static_cast<float>(codes[2]) / QuantizationMask(mWidths[2]) : mBlockScale;
    key.mTargetContribution = mWidths[3] != 0 ? fraction(3) : 1.0f;
    return true;
}

void CompressedPhonemeKeys::ComputeValue(void* result, float time, float /*weight*/) {
    auto& record = *static_cast<ComputedValue<PhonemeKey>*>(result);
    const bool additive = IsAdditive();
    if (mKeyCount == 0) {
        (additive ? record.mAdditiveValue : record.mValue) = PhonemeKey::GetDefault();
        record.mContribution = 0.0f;
        return;
    }
    float t0 = 0.0f;
    float t1 = 0.0f;
    const std::int32_t i = mTimeKeys.FindKey(time, mKeyCount, t0, t1);
    if (mDecodedIndex > i)
        ResetDecoder();
    while (mDecodedIndex < i) {
        PhonemeKey key;
        // The loaded key count holds whole keys only, so decoding cannot fail here.
        if (mDecodedIndex + 1 >= mKeyCount || !DecodeKey(key)) {
            ++mDecodedIndex;
            continue;
        }
        (additive ? record.mAdditiveValue : record.mValue) = key;
        record.mContribution = additive ? 0.0f : 1.0f;
    }
}

MetaClassDescription* CompressedPhonemeKeys::GetMetaClassDescription() {
    return ::GetMetaClassDescription<CompressedPhonemeKeys>();
}

void CompressedPhonemeKeys::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<CompressedPhonemeKeys> b(description);
    b.BaseClass<AnimationValueInterfaceBase>();
    MarkStoredKind(description);
}
