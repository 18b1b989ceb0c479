#include "animation/CompressedTimeKeys.h"

#include "animation/AnimationLoadContext.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/String.h"
#include "meta/MetaStream.h"

#include <algorithm>

float DequantizeTimeStep(std::uint32_t code, std::int32_t width, float scale, bool delta) {
    if (width < 1)
        return 0.0f;
    const float f = static_cast<float>(code) / QuantizationMask(static_cast<std::uint32_t>(width));
    return delta ? -scale + 2.0f * scale * f : scale * f;
}

bool ReadPackedStreamSize(AnimationLoadContext& context, std::uint32_t& count) {
    std::uint8_t shortCount = 0;
    if (!context.mpStream->Serialize(shortCount))
        return false;
    count = shortCount;
    if (shortCount != 0xFF)
        return true;
    std::uint16_t longCount = 0;
    if (!context.mpStream->Serialize(longCount))
        return false;
    count = longCount;
    return true;
}

bool ReadPackedStream(AnimationLoadContext& context, PackedBits& bits, std::uint32_t count, const char* what) {
    MetaStream& stream = *context.mpStream;
    const std::uint32_t left = stream.GetBytesLeft();
    if (count > left) {
        stream.FailWithLine(ConsoleChannel::kAnimation, "(\"%s\") The %u bytes of %s reach past the %u bytes left.\n",
                            stream.GetFileName().c_str(), count, what, left);
        return false;
    }
    std::uint8_t* bytes = nullptr;
    if (context.mpDataBuffer != nullptr) {
        bytes = static_cast<std::uint8_t*>(context.AllocateData(count));
        if (bytes == nullptr) {
            stream.FailWithLine(ConsoleChannel::kAnimation,
                                "(\"%s\") The data buffer of %u bytes has no room for the %u bytes of %s.\n",
                                stream.GetFileName().c_str(), context.mDataBufferSize, count, what);
            return false;
        }
        bits.SetBuffer(static_cast<const void*>(bytes), count);
    } else {
        // Without the animation's buffer (a value read on its own) the track keeps its bits.
        if (!bits.AllocateBytes(count)) {
            stream.FailWithLine(ConsoleChannel::kAnimation, "(\"%s\") No memory for the %u bytes of %s.\n",
                                stream.GetFileName().c_str(), count, what);
            return false;
        }
        bytes = const_cast<std::uint8_t*>(bits.GetData());
    }
    bits.SetPosition(0);
    bits.ClearFailure();
    return stream.ReadData(bytes, count) == count;
}

MetaOpResult CompressedTimeKeys::Serialize(AnimationLoadContext& context) {
    std::uint32_t count = 0;
    if (!ReadPackedStreamSize(context, count) || !ReadPackedStream(context, mBits, count, "a key-time track"))
        return eMetaOp_Fail;
    Reset();
    NextKey(1);
    mCurrentKeyTime = mNextKeyTime;
    return eMetaOp_Succeed;
}

std::int32_t CompressedTimeKeys::SetKeyCount(std::int32_t keyCount, const char* what) {
    Reset();
    std::int32_t whole = 0;
    while (whole < keyCount) {
        NextKey(keyCount);
        if (mBits.HasFailed())
            break;
        ++whole;
    }
    if (whole < keyCount)
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
                   "%s: the key times end after %d of its %d keys.\n", what, whole, keyCount);
    Reset();
    NextKey(whole);
    mCurrentKeyTime = mNextKeyTime;
    return whole;
}

void CompressedTimeKeys::Reset() {
    mBits.SetPosition(kHeaderBits);
    mBits.ClearFailure();
    mStep = kFirstStep;
    mKeyIndex = -1;
    mNextKeyTime = -kFirstStep;
    mCurrentKeyTime = -kFirstStep;
    mBlockKeysLeft = 1;
}

bool CompressedTimeKeys::ReadBlockHeader() {
    const std::uint32_t header = mBits.PeekBits(0, kHeaderBits);
    const std::uint32_t widthSize = header & 7u;
    const std::uint32_t countSize = ((header >> 3) & 7u) + 1u;
    const std::int32_t scaleSize = static_cast<std::int32_t>((header >> 6) & 15u);
    const std::uint32_t scaleIndex = (header >> 10) & 7u;
    const std::uint8_t delta = static_cast<std::uint8_t>(mBits.ReadBits(1));
    const std::uint8_t width = static_cast<std::uint8_t>(mBits.ReadBits(widthSize));
    const std::uint8_t keys = static_cast<std::uint8_t>(mBits.ReadBits(countSize));
    float scale = mBlockScale;
    if (width != 0) {
        if (scaleIndex == 7)
            scale = mBits.ReadFloat();
        else
            scale = DequantizeScale(mBits.ReadBits(static_cast<std::uint32_t>(scaleSize)), scaleSize,
                                    kTimeKeyScales[scaleIndex]);
    }
    if (mBits.HasFailed())
        return false;
    mbBlockDelta = delta;
    mBlockWidth = width;
    mBlockKeysLeft = keys; // 0 wraps to 256 keys
    mBlockScale = scale;
    return true;
}

void CompressedTimeKeys::NextKey(std::int32_t keyCount) {
    ++mKeyIndex;
    if (mKeyIndex >= keyCount)
        return;
    const std::uint8_t keysLeft = mBlockKeysLeft;
    --mBlockKeysLeft;
    if (mBlockKeysLeft == 0 && !ReadBlockHeader()) {
        mBlockKeysLeft = keysLeft;
        return;
    }
    const std::uint32_t code = mBits.ReadBits(mBlockWidth);
    if (mBits.HasFailed())
        return;
    const float v = DequantizeTimeStep(code, mBlockWidth, mBlockScale, mbBlockDelta != 0);
    mStep = mbBlockDelta != 0 ? mStep + v : v;
    mNextKeyTime = mNextKeyTime + mStep;
}

std::int32_t CompressedTimeKeys::FindKey(float time, std::int32_t keyCount, float& segmentStart, float& segmentEnd) {
    if (mCurrentKeyTime > time) {
        if (mKeyIndex > 0) {
            Reset();
            NextKey(keyCount);
            mCurrentKeyTime = mNextKeyTime;
        }
        if (!(time > mCurrentKeyTime)) {
            segmentStart = mCurrentKeyTime;
            segmentEnd = mNextKeyTime;
            return 0;
        }
    }
    while (mKeyIndex < keyCount && (time < mCurrentKeyTime || time > mNextKeyTime)) {
        mCurrentKeyTime = mNextKeyTime;
        NextKey(keyCount);
    }
    segmentStart = mCurrentKeyTime;
    segmentEnd = mNextKeyTime;
    return std::max(mKeyIndex - 1, 0);
}

String DescribePackedTrack(AnimationLoadContext& context, const char* className) {
    String text("(\"");
    text += context.mpStream->GetFileName();
    text += "\") ";
    text += className;
    return text;
}
