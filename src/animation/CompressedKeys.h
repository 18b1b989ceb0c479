#pragma once

#include "animation/AnimationLoadContext.h"
#include "animation/AnimationValueInterfaceBase.h"
#include "animation/ComputedValue.h"
#include "animation/KeyframeSegment.h"
#include "animation/KeyframedValueInterface.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/math/Color.h"
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "core/memory/EngineHeap.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaName.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Value types whose key values lie in the animation's data buffer; the others are held on the
// engine heap, where their elements can own memory (texts, handles, sample blocks).
template <class T>
inline constexpr bool kCompressedKeysInDataBuffer =
    std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, Color> || std::is_same_v<T, Vector3> || std::is_same_v<T, Quaternion> ||
    std::is_same_v<T, Transform>;

// The compact, load-only form of one keyed track: three parallel arrays (values, key times, and
// tangent codes two bits per key, sixteen keys per word) read from an animation file and
// evaluated by binary search, with the segment rules of the keyed values (KeyframeSegment.h).
// Derives from the base directly; its value type is T.
//
// Stored form: u16 key count N; N records of the value in T's stored form and the f32 time;
// (N + 3) / 4 bytes of tangent codes (tangent mode - 1), four keys per byte from the lowest bits.
//
// The arrays come from the load context's data buffer (the values only for the plain types of
// kCompressedKeysInDataBuffer). mArrayFlags says which arrays the track owns and frees:
// kOwnsValues, kOwnsTimes, kOwnsTangents. A context without a data buffer (a track read on its
// own) gives the track arrays of its own on the heap. A copy duplicates the owned arrays and
// borrows the borrowed ones, so no two tracks ever free one array. Evaluation changes nothing.
template <class T> class CompressedKeys : public AnimationValueInterfaceBase {
public:
    static constexpr std::uint16_t kOwnsValues = 0x1;
    static constexpr std::uint16_t kOwnsTimes = 0x2;
    static constexpr std::uint16_t kOwnsTangents = 0x4;

    CompressedKeys() = default;
    CompressedKeys(const CompressedKeys& other) : AnimationValueInterfaceBase(other) { CopyArrays(other); }
    CompressedKeys& operator=(const CompressedKeys& other) {
        if (this != &other) {
            CompressedKeys copy(other);
            Swap(copy);
        }
        return *this;
    }
    ~CompressedKeys() override { Release(); }

    MetaClassDescription* GetValueType() override { return ::GetMetaClassDescription<T>(); }
    // Reads the stored form. Counts the stream cannot hold and a data buffer without room fail
    // the stream with one console line before anything is taken.
    MetaOpResult Serialize(AnimationLoadContext& context, std::uint16_t typeWord) override;
    // result is a ComputedValue<T>; the weight is not used.
    void ComputeValue(void* result, float time, float weight) override;
    MetaClassDescription* GetMetaClassDescription() override { return ::GetMetaClassDescription<CompressedKeys<T>>(); }

    // The tangent mode (eTangentStepped ... eTangentFlat) of key index.
    std::int32_t GetTangentMode(std::int32_t index) const {
        const auto* codes = reinterpret_cast<const std::uint8_t*>(mpTangentModes);
        return ((codes[index / 4] >> (2 * (index % 4))) & 3) + 1;
    }

    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<CompressedKeys<T>> b(description);
        b.template BaseClass<AnimationValueInterfaceBase>();
        AnimationValueInterfaceBase::MarkStoredKind(description);
    }

    T* mpValues = nullptr;
    float* mpTimes = nullptr;
    std::uint32_t* mpTangentModes = nullptr;
    std::uint16_t mNumKeys = 0;
    std::uint16_t mArrayFlags = 0;

private:
    static std::uint32_t TangentBytes(std::uint32_t count) { return (count + 3) / 4; }
    static std::uint32_t TangentAllocation(std::uint32_t count) { return (TangentBytes(count) + 3) & ~3u; }
    // Bytes from the data buffer when there is one, else from the heap (owned: the flag is set).
    void* Take(AnimationLoadContext& context, std::uint32_t bytes, bool fromBuffer, std::uint16_t ownedFlag);
    void ReadValue(MetaStream& stream, T& value);
    void Release();
    void CopyArrays(const CompressedKeys& other);
    void Swap(CompressedKeys& other) {
        std::swap(mName, other.mName);
        std::swap(mFlags, other.mFlags);
        std::swap(mpValues, other.mpValues);
        std::swap(mpTimes, other.mpTimes);
        std::swap(mpTangentModes, other.mpTangentModes);
        std::swap(mNumKeys, other.mNumKeys);
        std::swap(mArrayFlags, other.mArrayFlags);
    }
};

template <class T> struct MetaTypeName<CompressedKeys<T>> {
    static constexpr auto kName = MetaTemplateName("class CompressedKeys", MetaTypeName<T>::kName);
};

template <class T> void CompressedKeys<T>::Release() {
    if (mpValues != nullptr) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (std::uint32_t i = 0; i < mNumKeys; ++i)
                mpValues[i].~T();
        }
        if ((mArrayFlags & kOwnsValues) != 0)
            EngineHeap::Free(mpValues);
    }
    if ((mArrayFlags & kOwnsTimes) != 0)
        EngineHeap::Free(mpTimes);
    if ((mArrayFlags & kOwnsTangents) != 0)
        EngineHeap::Free(mpTangentModes);
    mpValues = nullptr;
    mpTimes = nullptr;
    mpTangentModes = nullptr;
    mNumKeys = 0;
    mArrayFlags = 0;
}

template <class T> void CompressedKeys<T>::CopyArrays(const CompressedKeys& other) {
    mpValues = other.mpValues;
    mpTimes = other.mpTimes;
    mpTangentModes = other.mpTangentModes;
    mNumKeys = other.mNumKeys;
    mArrayFlags = 0;
    const std::size_t count = other.mNumKeys;
    if ((other.mArrayFlags & kOwnsValues) != 0 && other.mpValues != nullptr) {
        mpValues = static_cast<T*>(EngineHeap::Alloc(count * sizeof(T)));
        if (mpValues != nullptr) {
            for (std::size_t i = 0; i < count; ++i)
                ::new (&mpValues[i]) T(other.mpValues[i]);
            mArrayFlags |= kOwnsValues;
        }
    }
    if ((other.mArrayFlags & kOwnsTimes) != 0 && other.mpTimes != nullptr) {
        mpTimes = static_cast<float*>(EngineHeap::Alloc(count * sizeof(float)));
        if (mpTimes != nullptr) {
            std::memcpy(mpTimes, other.mpTimes, count * sizeof(float));
            mArrayFlags |= kOwnsTimes;
        }
    }
    if ((other.mArrayFlags & kOwnsTangents) != 0 && other.mpTangentModes != nullptr) {
        const std::uint32_t bytes = TangentAllocation(other.mNumKeys);
        mpTangentModes = static_cast<std::uint32_t*>(EngineHeap::Alloc(bytes));
        if (mpTangentModes != nullptr) {
            std::memcpy(mpTangentModes, other.mpTangentModes, bytes);
            mArrayFlags |= kOwnsTangents;
        }
    }
    // A copy that could not be given memory holds no keys rather than half of them.
    if ((mpValues == nullptr && other.mpValues != nullptr) || (mpTimes == nullptr && other.mpTimes != nullptr) ||
        (mpTangentModes == nullptr && other.mpTangentModes != nullptr))
        Release();
}

template <class T>
void* CompressedKeys<T>::Take(AnimationLoadContext& context, std::uint32_t bytes, bool fromBuffer,
                              std::uint16_t ownedFlag) {
    if (fromBuffer && context.mpDataBuffer != nullptr)
        return context.AllocateData(bytes);
    void* block = EngineHeap::Alloc(bytes != 0 ? bytes : 1);
    if (block != nullptr)
        mArrayFlags |= ownedFlag;
    return block;
}

template <class T> void CompressedKeys<T>::ReadValue(MetaStream& stream, T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        // One raw byte; any value but 0 is true, and the key holds exactly true or false.
        std::uint8_t byte = 0;
        stream.Serialize(byte);
        value = byte != 0;
    } else {
        // What the element's reading answers is not looked at: a failure leaves its default.
        Meta::PerformSerialize(&value, ::GetMetaClassDescription<T>(), nullptr, stream);
    }
}

template <class T>
MetaOpResult CompressedKeys<T>::Serialize(AnimationLoadContext& context, std::uint16_t /*typeWord*/) {
    MetaStream& stream = *context.mpStream;
    Release();
    std::uint16_t count = 0;
    if (!stream.Serialize(count))
        return eMetaOp_Fail;
    // Each key stores at least its time and one byte of value.
    const std::uint32_t least = std::uint32_t{count} * 5u + TangentBytes(count);
    const std::uint32_t left = stream.GetBytesLeft();
    if (least > left) {
        stream.FailWithLine(ConsoleChannel::kAnimation, "(\"%s\") %u keys of \"%s\" cannot fit the %u bytes left.\n",
                            stream.GetFileName().c_str(), static_cast<unsigned>(count),
                            GetMetaClassDescription()->GetTypeName().c_str(), left);
        return eMetaOp_Fail;
    }
    if (count == 0)
        return eMetaOp_Succeed;

    constexpr bool kPlain = kCompressedKeysInDataBuffer<T>;
    static_assert(!kPlain || alignof(T) <= 4, "data buffer blocks are aligned to 4 bytes only");
    void* values = Take(context, count * static_cast<std::uint32_t>(sizeof(T)), kPlain, kOwnsValues);
    void* times = values != nullptr ? Take(context, count * 4u, true, kOwnsTimes) : nullptr;
    void* tangents = times != nullptr ? Take(context, TangentAllocation(count), true, kOwnsTangents) : nullptr;
    if (tangents == nullptr) {
        if ((mArrayFlags & kOwnsValues) != 0)
            EngineHeap::Free(values);
        if ((mArrayFlags & kOwnsTimes) != 0)
            EngineHeap::Free(times);
        mArrayFlags = 0;
        stream.FailWithLine(ConsoleChannel::kAnimation, "(\"%s\") No room for %u keys of \"%s\" in the data buffer.\n",
                            stream.GetFileName().c_str(), static_cast<unsigned>(count),
                            GetMetaClassDescription()->GetTypeName().c_str());
        return eMetaOp_Fail;
    }
    mpValues = static_cast<T*>(values);
    mpTimes = static_cast<float*>(times);
    mpTangentModes = static_cast<std::uint32_t*>(tangents);
    mNumKeys = count;
    for (std::uint32_t i = 0; i < count; ++i)
        ::new (&mpValues[i]) T();
    std::memset(mpTangentModes, 0, TangentAllocation(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        ReadValue(stream, mpValues[i]);
        stream.Serialize(mpTimes[i]);
    }
    stream.ReadData(mpTangentModes, TangentBytes(count));
    return stream.HasFailed() ? eMetaOp_Fail : eMetaOp_Succeed;
}

template <class T> void CompressedKeys<T>::ComputeValue(void* result, float time, float /*weight*/) {
    auto& record = *static_cast<ComputedValue<T>*>(result);
    const bool additive = IsAdditive();
    T& out = additive ? record.mAdditiveValue : record.mValue;
    const std::int32_t count = mNumKeys;
    if (count == 0 || mpValues == nullptr) {
        KeyframedValueRules<T>::SetEmpty(out, additive);
        SetComputedContribution(record, 0.0f);
        return;
    }
    if (count == 1 || mpTimes[0] > time) {
        out = mpValues[0];
    } else if (time >= mpTimes[count - 1]) {
        out = mpValues[count - 1];
    } else {
        std::int32_t lo = 0;
        std::int32_t hi = count - 1;
        while (hi - lo > 1) {
            const std::int32_t mid = (lo + hi) / 2;
            if (mpTimes[mid] > time)
                hi = mid;
            else
                lo = mid;
        }
        const float gap = mpTimes[hi] - mpTimes[lo];
        const float reciprocal = gap > 0.0001f ? 1.0f / gap : 0.0f;
        const float u = (time - mpTimes[lo]) * reciprocal;
        // The keys are read only: a blend of vertex samples works on counted copies.
        T value;
        EvaluateKeyframeSegment(lo > 0 ? mpValues[lo - 1] : mpValues[lo], mpValues[lo], mpValues[hi],
                                hi + 1 < count ? mpValues[hi + 1] : mpValues[hi], GetTangentMode(lo),
                                GetTangentMode(hi), u, value);
        out = std::move(value);
    }
    SetComputedContribution(record, additive ? 0.0f : 1.0f);
}
