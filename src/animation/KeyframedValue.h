#pragma once

#include "animation/AnimatedValueInterface.h"
#include "animation/ComputedValue.h"
#include "animation/KeyframeSegment.h"
#include "animation/KeyframedValueInterface.h"
#include "animation/Vector3Spline.h"
#include "containers/DCArray.h"
#include "core/Console.h"
#include "core/math/QuaternionBlocks.h"
#include "core/math/Transform.h"
#include "meta/IntrinsicSerialize.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Long32.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaName.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/SerializedVersionInfo.h"

#include <cstdint>
#include <type_traits>
#include <utility>

// A keyed animated value of type T: keys (time, value, tangent mode) in ascending time, from
// which ComputeValue derives the value at any time. The key side (KeyframedValueInterface)
// starts the object; the value side (AnimatedValueInterface<T>) follows it, and both answer the
// start of the whole object from GetThis.
//
// Operation eMetaOpSerialize (MetaOperation_Serialize) writes by the default member walk and reads a stream that
// lists this layout's version CRC with a fixed-layout fast read. A copy copies the name, flags,
// range and every key (T's copy).
//
// Evaluation uses KeyframedValueRules<T> and CatmullRomCurve<T> through
// EvaluateKeyframeSegment; an instance exists for the value types that supply both. Main thread
// only. A transform track keeps the set-up of the last rotation segment it sampled
// (mRotationSetup), which serves only the same controls again, so one value still serves several
// controllers.
template <class T> class KeyframedValue : public KeyframedValueInterface, public AnimatedValueInterface<T> {
public:
    // One key. Its description lists "mTime", "mbInterpolateToNextKey", "mTangentMode" (int,
    // flag kMetaMemberEnumValues, the TangentMode names), "mValue" and, not serialised (flags kMetaMemberNotSerialized
    // | kMetaMemberSetOnly20), "mRecipTimeToNextSample".
    class Sample {
    public:
        META_TYPE_NAME_MEMBER(Sample, MetaNameJoin(MetaTemplateName("class KeyframedValue", MetaTypeName<T>::kName),
                                                   MetaName{"::Sample"}));

        static void RegisterMetaClass(MetaClassDescription* description) {
            static MetaEnumValue sTangentModeNames[5];
            MetaClassBuilder<Sample> b(description);
            b.template Member<&Sample::mTime>("mTime");
            b.template Member<&Sample::mbInterpolateToNextKey>("mbInterpolateToNextKey");
            KeyframedValueInterface::NameTangentModes(b.template Member<&Sample::mTangentMode>("mTangentMode"),
                                                      sTangentModeNames);
            b.template Member<&Sample::mValue>("mValue");
            b.template Member<&Sample::mRecipTimeToNextSample>("mRecipTimeToNextSample",
                                                               kMetaMemberNotSerialized | kMetaMemberSetOnly20);
        }

        float mTime = 0.0f;
        // 1 / (next key's mTime - mTime): 0 when the gap is not above 0.0001 s, 1 on the last key.
        float mRecipTimeToNextSample = 1.0f;
        // Kept and stored; evaluation does not read it.
        bool mbInterpolateToNextKey = true;
        std::int32_t mTangentMode = eTangentUnknown;
        T mValue{};
    };

    // AnimationValueInterfaceBase
    float GetStartTime() const override { return mSamples.IsEmpty() ? 1000000.0f : mSamples[0].mTime; }
    float GetEndTime() const override { return mSamples.IsEmpty() ? 0.0f : mSamples[mSamples.GetSize() - 1].mTime; }
    MetaClassDescription* GetValueType() override { return ::GetMetaClassDescription<T>(); }
    // result is a ComputedValue<T>; the weight is not used.
    void ComputeValue(void* result, float time, float weight) override;
    bool IsConstant() const override { return mSamples.GetSize() < 2; }
    bool IsEmpty() const override { return mSamples.IsEmpty(); }
    MetaClassDescription* GetMetaClassDescription() override { return ::GetMetaClassDescription<KeyframedValue<T>>(); }
    void* GetThis() override { return this; }

    // KeyframedValueInterface
    void GetName(Symbol& name) override { name = this->mName; }
    std::int32_t GetNumSamples() override { return mSamples.GetSize(); }
    void* GetSample(std::int32_t index) override { return &mSamples[index]; }
    MetaClassDescription* GetSampleType() override { return ::GetMetaClassDescription<Sample>(); }
    void* GetSampleValue(std::int32_t index) override { return &mSamples[index].mValue; }
    bool TestFlags(std::uint32_t mask) override { return (this->mFlags & mask) != 0; }
    void SetFlags(std::uint32_t mask) override { this->mFlags |= mask; }
    void ClearFlags(std::uint32_t mask) override { this->mFlags &= ~mask; }
    std::int32_t GetFlagsTopByte() override { return this->GetTargetKind(); }

    // The keys ComputeValue reads at a time: mpHeld, the value of the key that holds there (the
    // only key, or the first or last one outside the keys' times), or else the segment's keys and
    // the fraction of the way from low to high.
    struct Segment {
        const T* mpHeld = nullptr;
        const Sample* mpPrevious = nullptr;
        const Sample* mpLow = nullptr;
        const Sample* mpHigh = nullptr;
        const Sample* mpNext = nullptr;
        float mFraction = 0.0f;
    };
    // False when there is no key.
    bool FindSegment(float time, Segment& segment) const;
    // The record ComputeValue writes for the value it found.
    void WriteResult(ComputedValue<T>& record, T&& value, bool empty) const;

    // Sets every key's mRecipTimeToNextSample from the key times: 1 / d for a gap d above
    // 0.0001 s, else 0 (equal, decreasing or NaN times), and 1 on the last key.
    void ComputeRecipTimes();

    // Operation eMetaOpSerialize. Writing: the default member walk. Reading a stream whose class table lists
    // this type with the running version CRC: the fixed layout (ReadStoredLayout). Any other
    // reading: the default walk (which fails for a type the table does not list), then
    // ComputeRecipTimes.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    static void RegisterMetaClass(MetaClassDescription* description);

    T mMinVal{};
    T mMaxVal{};
    DCArray<Sample> mSamples;

    // Transform tracks: the first-level set-up of the rotation spline sampled
    // last. Not stored; main thread only. It checks the controls it is asked for, so edited keys
    // never get a stale set-up.
    struct NoSplineSetup {};
    [[no_unique_address]] std::conditional_t<std::is_same_v<T, Transform>, KeptSplineSetup, NoSplineSetup>
        mRotationSetup;

private:
    // A transform segment's curve as EvaluateKeyframeSegment's, its rotation spline through the
    // kept set-up.
    void EvaluateTransformSegment(const Segment& segment, Transform& out);

    // The layout the default walk writes, read without the walk: the size words are skipped
    // (when the stream has them), the name, flags, range and keys read in order and each key's
    // mRecipTimeToNextSample derived on the way. A count that the data left cannot hold fails the
    // stream with a console line before anything is allocated; a stored count of 0 leaves the
    // keys held as they are. 0 when the stream failed, else 1.
    MetaOpResult ReadStoredLayout(MetaStream& stream);
};

template <class T> struct MetaTypeName<KeyframedValue<T>> {
    static constexpr auto kName = MetaTemplateName("class KeyframedValue", MetaTypeName<T>::kName);
};

template <class T> bool KeyframedValue<T>::FindSegment(float time, Segment& segment) const {
    const std::int32_t count = mSamples.GetSize();
    if (count == 0)
        return false;
    const Sample* keys = mSamples.begin();
    const Sample* last = keys + (count - 1);
    if (count == 1 || keys[0].mTime > time) {
        segment.mpHeld = &keys[0].mValue;
    } else if (time >= last->mTime) {
        segment.mpHeld = &last->mValue;
    } else {
        // low->mTime <= time < low[span].mTime; among keys of equal time low is the last. The
        // halving of the keys between, as the midpoint (lo + hi) / 2 of their indices would, kept
        // as a key and a count: no index is scaled by the key's size in the loop.
        const Sample* low = keys;
        if (count <= 4) {
            // The halving's own compares for a short track: of 3 keys the middle one; of 4 the
            // second, then the third.
            if (count > 2 && !(keys[1].mTime > time)) {
                low = keys + 1;
                if (count == 4 && !(keys[2].mTime > time))
                    low = keys + 2;
            }
        } else {
            std::int32_t span = count - 1;
            while (span > 1) {
                const std::int32_t half = span >> 1;
                if (low[half].mTime > time) {
                    span = half;
                } else {
                    low += half;
                    span -= half;
                }
            }
        }
        const Sample* high = low + 1;
        segment.mpHeld = nullptr;
        segment.mpLow = low;
        segment.mpHigh = high;
        segment.mpPrevious = low > keys ? low - 1 : low;
        segment.mpNext = high < last ? high + 1 : high;
        segment.mFraction = (time - low->mTime) * low->mRecipTimeToNextSample;
    }
    return true;
}

template <class T> void KeyframedValue<T>::ComputeValue(void* result, float time, float /*weight*/) {
    auto& record = *static_cast<ComputedValue<T>*>(result);
    T value{};
    Segment segment;
    if (!FindSegment(time, segment)) {
        KeyframedValueRules<T>::SetEmpty(value, this->IsAdditive());
        WriteResult(record, std::move(value), true);
        return;
    }
    if (segment.mpHeld != nullptr) {
        value = *segment.mpHeld;
    } else {
        const Sample& low = *segment.mpLow;
        const Sample& high = *segment.mpHigh;
        if constexpr (std::is_same_v<T, Transform>)
            EvaluateTransformSegment(segment, value);
        else
            EvaluateKeyframeSegment(segment.mpPrevious->mValue, low.mValue, high.mValue, segment.mpNext->mValue,
                                    low.mTangentMode, high.mTangentMode, segment.mFraction, value);
    }
    WriteResult(record, std::move(value), false);
}

template <class T> void KeyframedValue<T>::EvaluateTransformSegment(const Segment& segment, Transform& out) {
    const Transform& low = segment.mpLow->mValue;
    const Transform& high = segment.mpHigh->mValue;
    Transform reflectedBefore;
    Transform reflectedAfter;
    const Transform* before = nullptr;
    const Transform* after = nullptr;
    if (!KeyframeSegmentCurve(segment.mpPrevious->mValue, low, high, segment.mpNext->mValue,
                              segment.mpLow->mTangentMode, segment.mpHigh->mTangentMode, segment.mFraction, out,
                              reflectedBefore, reflectedAfter, before, after))
        return;
    Quaternion rotation;
    CatmullRomKept({before->mRot, low.mRot, high.mRot, after->mRot}, mRotationSetup, segment.mFraction, rotation);
    rotation.Normalize();
    out = Transform(rotation,
                    EvaluateVector3Spline(before->mTrans, low.mTrans, high.mTrans, after->mTrans, segment.mFraction));
}

template <class T> void KeyframedValue<T>::WriteResult(ComputedValue<T>& record, T&& value, bool empty) const {
    if (this->IsAdditive()) {
        record.mAdditiveValue = std::move(value);
        SetComputedContribution(record, 0.0f);
    } else {
        record.mValue = std::move(value);
        SetComputedContribution(record, empty ? 0.0f : 1.0f);
    }
}

template <class T> void KeyframedValue<T>::ComputeRecipTimes() {
    const std::int32_t count = mSamples.GetSize();
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        const float gap = mSamples[i + 1].mTime - mSamples[i].mTime;
        mSamples[i].mRecipTimeToNextSample = gap > 0.0001f ? 1.0f / gap : 0.0f;
    }
    if (count > 0)
        mSamples[count - 1].mRecipTimeToNextSample = 1.0f;
}

template <class T>
MetaOpResult KeyframedValue<T>::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                        MetaMemberDescription* member, void* userData) {
    auto* stream = static_cast<MetaStream*>(userData);
    if (object == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    if (stream->IsWrite() || (member != nullptr && (member->mFlags & kMetaMemberNotSerialized) != 0))
        return Meta::MetaOperation_Serialize(object, description, member, userData);
    auto* value = static_cast<KeyframedValue*>(object);
    MetaClassDescription* own = ::GetMetaClassDescription<KeyframedValue>();
    const SerializedVersionInfo* info = own->GetVersionInfo();
    const MetaStream::ClassEntry* entry = stream->FindClassEntry(own);
    if (info != nullptr && entry != nullptr && entry->mVersionCrc == info->mVersionCrc)
        return value->ReadStoredLayout(*stream);
    // Missing (the walk reports it) or an older layout, read member by member; the reciprocals
    // are not stored, and evaluation needs them derived from the keys read.
    const MetaOpResult result = Meta::MetaOperation_Serialize(object, own, member, userData);
    value->ComputeRecipTimes();
    return result;
}

template <class T> MetaOpResult KeyframedValue<T>::ReadStoredLayout(MetaStream& stream) {
    const bool blocks = Meta::UsesSizeBlocks(stream);
    MetaClassDescription* valueType = this->GetValueType();
    const bool valueBlocks = blocks && (valueType->mFlags & kMetaClassNoSizeBlock) == 0;
    MetaClassDescription* own = ::GetMetaClassDescription<KeyframedValue>();
    auto skipWord = [&stream] {
        ulong32 size = 0;
        Intrinsic::MetaOperation_Serialize<ulong32>(&size, nullptr, nullptr, &stream);
    };
    auto readValue = [&](T& target, MetaMemberDescription* member) {
        if (valueBlocks)
            skipWord();
        target = T();
        Meta::PerformSerialize(&target, valueType, member, stream);
    };

    // The value side's block and its base's block around the name and flags.
    if (blocks) {
        skipWord();
        skipWord();
    }
    Meta::PerformSerialize(&this->mName, ::GetMetaClassDescription<Symbol>(), nullptr, stream);
    ulong32 flags = 0;
    Intrinsic::MetaOperation_Serialize<ulong32>(&flags, nullptr, nullptr, &stream);
    this->mFlags = flags;
    readValue(mMinVal, own->FindMember(String("mMinVal")));
    readValue(mMaxVal, own->FindMember(String("mMaxVal")));
    if (blocks)
        skipWord();

    ulong32 stored = 0;
    Intrinsic::MetaOperation_Serialize<ulong32>(&stored, nullptr, nullptr, &stream);
    // Each key takes at least its time, flag byte and mode (and a size word when T has one).
    const std::uint32_t leastKeySize = 9u + (valueBlocks ? 4u : 0u);
    const std::uint32_t left = stream.GetBytesLeft();
    if (!stream.HasFailed() && (stored > static_cast<std::uint32_t>(INT32_MAX) || stored > left / leastKeySize)) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "(\"%s\") %u keys of \"%s\" cannot fit the %u bytes left.\n",
                   stream.GetFileName().c_str(), static_cast<unsigned>(stored), own->GetTypeName().c_str(),
                   static_cast<unsigned>(left));
        stream.SetErrorFlags(kMetaStreamErrorFailed);
    }
    if (stream.HasFailed())
        return eMetaOp_Fail;

    const auto count = static_cast<std::int32_t>(stored);
    if (count == 0)
        return eMetaOp_Succeed; // the keys held stay as they are
    mSamples.Resize(count);
    if (mSamples.GetSize() != count) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "(\"%s\") No memory for %d keys of \"%s\".\n",
                   stream.GetFileName().c_str(), count, own->GetTypeName().c_str());
        stream.SetErrorFlags(kMetaStreamErrorFailed);
        return eMetaOp_Fail;
    }
    MetaMemberDescription* valueMember = ::GetMetaClassDescription<Sample>()->FindMember(String("mValue"));
    for (std::int32_t i = 0; i < count; ++i) {
        Sample& key = mSamples[i];
        Intrinsic::MetaOperation_Serialize<float>(&key.mTime, nullptr, nullptr, &stream);
        char interpolate = 0;
        stream.ReadData(&interpolate, 1);
        key.mbInterpolateToNextKey = interpolate == '1';
        Intrinsic::MetaOperation_Serialize<int>(&key.mTangentMode, nullptr, nullptr, &stream);
        readValue(key.mValue, valueMember);
        if (i > 0) {
            // NaN and equal or decreasing times give 0, so evaluation holds the lower key.
            const float gap = key.mTime - mSamples[i - 1].mTime;
            mSamples[i - 1].mRecipTimeToNextSample = gap > 0.0001f ? 1.0f / gap : 0.0f;
        }
    }
    mSamples[count - 1].mRecipTimeToNextSample = 1.0f;
    return !stream.HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
}

template <class T> void KeyframedValue<T>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<KeyframedValue> b(description);
    // The value side comes first in the stream although the key side starts the object.
    b.template BaseClass<AnimatedValueInterface<T>>("Baseclass_AnimatedValueInterface<T>");
    b.template BaseClass<KeyframedValueInterface>();
    b.template Member<&KeyframedValue::mMinVal>("mMinVal");
    b.template Member<&KeyframedValue::mMaxVal>("mMaxVal");
    b.template Member<&KeyframedValue::mSamples>("mSamples");
    b.template Operation<eMetaOpSerialize>(&KeyframedValue::MetaOperation_Serialize);
    AnimationValueInterfaceBase::MarkStoredKind(description);
}
