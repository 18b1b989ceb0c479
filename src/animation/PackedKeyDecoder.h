#pragma once

#include "animation/CompressedTimeKeys.h"
#include "animation/ComputedValue.h"
#include "animation/KeyframeSegment.h"
#include "animation/KeyframedValueRules.h"
#include "animation/PackedBits.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/math/Quantize.h"
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"

#include <cstdint>

// What the bit-packed key streams of Vector3, Quaternion and Transform differ in: the number of
// stored components, the table of block scales and how a key is made whole. The stream header
// is the 14-bit key count, a 3-bit width size per component, then the 4-bit scale size, 4-bit
// scale index (15: raw float scales), 3-bit count size - 1, 2-bit default tangent code and the
// tangent flag; blocks follow.
template <class T> struct PackedKeyTraits;

inline constexpr float kVector3KeyScales[15] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.5f, 2.0f,
                                                2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f, 10.0f};
inline constexpr float kQuaternionKeyScales[15] = {0.01f, 0.05f, 0.1f, 0.5f, 0.7f, 0.8f, 1.0f, 1.5f,
                                                   2.0f,  2.5f,  3.0f, 4.0f, 5.0f, 6.0f, 8.0f};
inline constexpr float kTransformKeyScales[15] = {0.01f, 0.05f, 0.1f, 0.5f, 0.7f, 0.8f, 1.0f, 1.5f,
                                                  2.0f,  3.0f,  4.0f, 5.5f, 7.0f, 8.5f, 10.0f};

template <> struct PackedKeyTraits<Vector3> {
    static constexpr int kComponents = 3;
    static constexpr const float* kScales = kVector3KeyScales;
    static Vector3 Start() { return Vector3(); }
    static Vector3 Empty(bool /*additive*/) { return Vector3(); }
    static float& Component(Vector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
    static void Finish(Vector3& /*key*/) {}
};

template <> struct PackedKeyTraits<Quaternion> {
    static constexpr int kComponents = 4;
    static constexpr const float* kScales = kQuaternionKeyScales;
    static Quaternion Start() { return Quaternion::Identity; }
    static Quaternion Empty(bool /*additive*/) { return Quaternion::Identity; }
    static float& Component(Quaternion& q, int i) { return i == 0 ? q.x : i == 1 ? q.y : i == 2 ? q.z : q.w; }
    static void Finish(Quaternion& key) { key.Normalize(); }
};

template <> struct PackedKeyTraits<Transform> {
    static constexpr int kComponents = 7;
    static constexpr const float* kScales = kTransformKeyScales;
    static Transform Start() { return Transform(); }
    // The all-zero transform (rotation included) unless additive.
    static Transform Empty(bool additive) {
        return additive ? Transform() : Transform(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3());
    }
    // Rotation x, y, z, w, then translation x, y, z.
    static float& Component(Transform& t, int i) {
        return i < 4 ? PackedKeyTraits<Quaternion>::Component(t.mRot, i)
                     : PackedKeyTraits<Vector3>::Component(t.mTrans, i - 4);
    }
    static void Finish(Transform& key) { key.mRot.Normalize(); }
};

// The decoding state of one bit-packed Vector3, Quaternion or Transform stream: a ring of the last
// four decoded keys, the running difference, the tangent codes of the last keys (two bits each,
// the newest lowest) and the block being read. The stream itself stays with the owner.
//
// Every read is bounded by the stream's end: Load counts the keys the stream holds whole, and
// keys past that count repeat the last whole key, as keys past the header's count do.
template <class T> class PackedKeyDecoder {
public:
    using Traits = PackedKeyTraits<T>;
    static constexpr int kComponents = Traits::kComponents;
    static constexpr std::uint32_t kHeaderBits = 28u + 3u * kComponents;

    // After the owner read its streams: the header's key count bounded by the whole keys of both
    // streams (a console line names what when one ends early), then a reset decoder.
    void Load(PackedBits& stream, CompressedTimeKeys& timeKeys, const char* what);
    void Reset(PackedBits& stream);
    // Evaluates at time into record (a ComputedValue<T>), additive or not.
    void ComputeValue(PackedBits& stream, CompressedTimeKeys& timeKeys, ComputedValue<T>& record, float time,
                      bool additive);

    T mRing[4] = {Traits::Start(), Traits::Start(), Traits::Start(), Traits::Start()};
    float mDifference[kComponents] = {};
    std::uint32_t mTangentHistory = 0;
    float mBlockScale = 0.0f;
    std::int16_t mDecodedIndex = -1;
    std::uint16_t mKeyCount = 0; // the keys decoding may use
    std::uint8_t mbBlockDelta = 0;
    std::uint8_t mWidths[kComponents] = {};
    std::uint8_t mBlockKeyCount = 1;
    std::uint8_t mTangentMode = 0;
    std::uint8_t mKeysInBlock = 0;
    std::uint8_t mRingPosition = 0;

private:
    struct Header {
        std::uint32_t mWidthSizes[kComponents];
        std::uint32_t mScaleSize;
        std::uint32_t mScaleIndex;
        std::uint32_t mCountSize;
        std::uint32_t mDefaultTangent;
        bool mbTangentFlag;
    };
    static Header ReadHeader(PackedBits& stream);
    bool ReadBlockHeader(PackedBits& stream);
    // Decodes the next key into the ring; false when the stream ended inside it (the key then
    // repeats the one before).
    bool DecodeKey(PackedBits& stream, std::int32_t keyCount);
};

template <class T> typename PackedKeyDecoder<T>::Header PackedKeyDecoder<T>::ReadHeader(PackedBits& stream) {
    Header h;
    std::size_t bit = 14;
    for (int i = 0; i < kComponents; ++i, bit += 3)
        h.mWidthSizes[i] = stream.PeekBits(bit, 3);
    h.mScaleSize = stream.PeekBits(bit, 4);
    h.mScaleIndex = stream.PeekBits(bit + 4, 4);
    h.mCountSize = stream.PeekBits(bit + 8, 3) + 1;
    h.mDefaultTangent = stream.PeekBits(bit + 11, 2);
    h.mbTangentFlag = stream.PeekBits(bit + 13, 1) != 0;
    return h;
}

template <class T> void PackedKeyDecoder<T>::Load(PackedBits& stream, CompressedTimeKeys& timeKeys, const char* what) {
    const std::int32_t stored = static_cast<std::int32_t>(stream.PeekBits(0, 14));
    mKeyCount = static_cast<std::uint16_t>(stored);
    Reset(stream);
    std::int32_t whole = 0;
    while (whole < stored && DecodeKey(stream, stored))
        ++whole;
    if (whole < stored)
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
                   "%s: the key values end after %d of its %d keys.\n", what, whole, stored);
    mKeyCount = static_cast<std::uint16_t>(timeKeys.SetKeyCount(whole, what));
    Reset(stream);
}

template <class T> void PackedKeyDecoder<T>::Reset(PackedBits& stream) {
    const Header h = ReadHeader(stream);
    stream.SetPosition(kHeaderBits);
    stream.ClearFailure();
    mTangentMode = static_cast<std::uint8_t>(h.mDefaultTangent);
    mDecodedIndex = -1;
    for (T& slot : mRing)
        slot = Traits::Start();
    for (float& d : mDifference)
        d = 0.0f;
    mTangentHistory = 0;
    for (int i = 0; i < 4; ++i)
        mTangentHistory = (mTangentHistory << 2) | mTangentMode;
    mBlockKeyCount = 1;
    mKeysInBlock = 0;
    mRingPosition = 0;
}

template <class T> bool PackedKeyDecoder<T>::ReadBlockHeader(PackedBits& stream) {
    const Header h = ReadHeader(stream);
    const std::uint8_t delta = static_cast<std::uint8_t>(stream.ReadBits(1));
    std::uint8_t widths[kComponents];
    bool anyWidth = false;
    for (int i = 0; i < kComponents; ++i) {
        widths[i] = static_cast<std::uint8_t>(stream.ReadBits(h.mWidthSizes[i]));
        anyWidth = anyWidth || widths[i] != 0;
    }
    std::uint32_t keys = stream.ReadBits(h.mCountSize);
    float scale = 0.0f;
    if (anyWidth) {
        if (h.mScaleIndex == 15) {
            scale = stream.ReadFloat();
        } else {
            const auto bits = static_cast<std::int32_t>(h.mScaleSize);
            scale = DequantizeScale(stream.ReadBits(h.mScaleSize), bits, Traits::kScales[h.mScaleIndex]);
        }
    }
    const std::uint8_t tangent = h.mbTangentFlag ? static_cast<std::uint8_t>(stream.ReadBits(2)) : mTangentMode;
    if (stream.HasFailed())
        return false;
    mbBlockDelta = delta;
    for (int i = 0; i < kComponents; ++i)
        mWidths[i] = widths[i];
    mBlockKeyCount = static_cast<std::uint8_t>(keys == 0 ? 1 : keys);
    mBlockScale = scale;
    mTangentMode = tangent;
    mKeysInBlock = 0;
    return true;
}

template <class T> bool PackedKeyDecoder<T>::DecodeKey(PackedBits& stream, std::int32_t keyCount) {
    const std::uint8_t previous = mRingPosition;
    mRingPosition = static_cast<std::uint8_t>((mRingPosition + 1) & 3);
    T& slot = mRing[mRingPosition];
    slot = mRing[previous];
    ++mDecodedIndex;
    mTangentHistory <<= 2;
    ++mKeysInBlock;
    if (mDecodedIndex >= keyCount) {
        mTangentHistory |= mTangentMode;
        return true;
    }
    std::uint32_t codes[kComponents];
    bool whole = mKeysInBlock < mBlockKeyCount || ReadBlockHeader(stream);
    if (whole) {
        for (int i = 0; i < kComponents; ++i)
            codes[i] = stream.ReadBits(mWidths[i]);
        whole = !stream.HasFailed();
    }
    if (!whole) {
        mTangentHistory |= mTangentMode;
        return false;
    }
    for (int i = 0; i < kComponents; ++i) {
        const float d = DequantizeSignedCode(codes[i], mWidths[i], mBlockScale);
        mDifference[i] = mbBlockDelta != 0 ? mDifference[i] + d : d;
        Traits::Component(slot, i) += mDifference[i];
    }
    Traits::Finish(slot);
    mTangentHistory |= mTangentMode;
    if (mDecodedIndex == 0) {
        for (T& other : mRing)
            other = slot;
        for (int i = 0; i < 4; ++i)
            mTangentHistory = (mTangentHistory << 2) | mTangentMode;
    }
    return true;
}

template <class T>
void PackedKeyDecoder<T>::ComputeValue(PackedBits& stream, CompressedTimeKeys& timeKeys, ComputedValue<T>& record,
                                       float time, bool additive) {
    T value;
    if (mKeyCount == 0) {
        value = Traits::Empty(additive);
        (additive ? record.mAdditiveValue : record.mValue) = value;
        SetComputedContribution(record, 0.0f);
        return;
    }
    float t0 = 0.0f;
    float t1 = 0.0f;
    const std::int32_t i = timeKeys.FindKey(time, mKeyCount, t0, t1);
    if (i + 2 < mDecodedIndex)
        Reset(stream);
    while (mDecodedIndex < i + 2)
        DecodeKey(stream, mKeyCount);
    float u = time - t0;
    if (!(u >= 0.0f))
        u = 0.0f;
    if (t0 != t1)
        u = u / (t1 - t0);
    else if (u > 1.0f)
        u = 1.0f;
    const std::int32_t lowMode = static_cast<std::int32_t>((mTangentHistory >> 4) & 3u) + 1;
    const std::int32_t highMode = static_cast<std::int32_t>((mTangentHistory >> 2) & 3u) + 1;
    EvaluateKeyframeSegment(mRing[(mRingPosition + 1) & 3], mRing[(mRingPosition + 2) & 3],
                            mRing[(mRingPosition + 3) & 3], mRing[mRingPosition], lowMode, highMode, u, value);
    (additive ? record.mAdditiveValue : record.mValue) = value;
    SetComputedContribution(record, additive ? 0.0f : 1.0f);
}
