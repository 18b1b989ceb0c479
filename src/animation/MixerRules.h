#pragma once

#include "animation/ComputedValue.h"
#include "animation/PhonemeKey.h"
#include "animation/ScriptEnum.h"
#include "animation/Z4VertexBufferSample.h"
#include "core/GameEngineCore.h"
#include "core/String.h"
#include "core/math/Color.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "resources/Handle.h"

// What a mixer does per value type T:
// - Initial(): the record a contribution computes into;
// - NeutralAdditive(): the additive value of a group record and of a result without one;
// - Reduce(records, count, sum, out): one group's value from its kept records (count >= 1);
// - Compose(r, v, g): folds a higher group's value v with factor g into the result r;
// - Finish(r): after the last fold;
// - kAdditive, AddAdditive(acc, a, e): whether and how additive parts accumulate.
// Optional:
// - Take(r, v): the result from the lowest group (default: r = v);
// - Scope: an object that lives for the whole computation (default: none).
// A type without MixerRules has no mixer.
template <class T> struct MixerRules;

// Averaged types (float, Vector3, Color): weighted mean, linear composition.
template <class T, bool Additive> struct LinearMixerRules {
    static constexpr bool kAdditive = Additive;
    static void Reduce(const ComputedValue<T>* records, int count, float sum, T& out) {
        const float inv = 1.0f / (sum > 1e-6f ? sum : 1e-6f);
        out = records[0].mValue * (records[0].mContribution * inv);
        for (int i = 1; i < count; ++i)
            out = out + records[i].mValue * (records[i].mContribution * inv);
    }
    static void Compose(T& r, const T& v, float g) { r = r + (v - r) * g; }
    static void Finish(T& /*r*/) {}
    static void AddAdditive(T& acc, const T& a, float e) { acc = acc + a * e; }
};

template <> struct MixerRules<float> : LinearMixerRules<float, true> {
    static ComputedValue<float> Initial() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static float NeutralAdditive() { return 0.0f; }
};

template <> struct MixerRules<Vector3> : LinearMixerRules<Vector3, true> {
    static ComputedValue<Vector3> Initial() { return {Vector3(), Vector3(), 0.0f, 1.0f}; }
    static Vector3 NeutralAdditive() { return Vector3(); }
};

template <> struct MixerRules<Color> : LinearMixerRules<Color, false> {
    static ComputedValue<Color> Initial() {
        return {Color(0.0f, 0.0f, 0.0f, 0.0f), Color(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, 1.0f};
    }
    static Color NeutralAdditive() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
};

// Integers: each weighted term and each fold truncated toward zero.
template <> struct MixerRules<int> {
    static constexpr bool kAdditive = false;
    static ComputedValue<int> Initial() { return {0, 0, 0.0f, 1.0f}; }
    static int NeutralAdditive() { return 0; }
    static void Reduce(const ComputedValue<int>* records, int count, float sum, int& out) {
        const float inv = 1.0f / (sum > 1e-6f ? sum : 1e-6f);
        out = 0;
        for (int i = 0; i < count; ++i)
            out += static_cast<int>((records[i].mContribution * inv) * static_cast<float>(records[i].mValue));
    }
    static void Compose(int& r, const int& v, float g) { r += static_cast<int>(g * static_cast<float>(v - r)); }
    static void Finish(int& /*r*/) {}
    static void AddAdditive(int& /*acc*/, const int& /*a*/, float /*e*/) {}
};

// Rotations: sign-aligned weighted sum, slerped groups, normalised result; additive parts
// compose by product.
template <> struct MixerRules<Quaternion> {
    static constexpr bool kAdditive = true;
    static ComputedValue<Quaternion> Initial() {
        return {Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Quaternion::Identity, 0.0f, 1.0f};
    }
    static Quaternion NeutralAdditive() { return Quaternion::Identity; }
    static void Reduce(const ComputedValue<Quaternion>* records, int count, float sum, Quaternion& out) {
        const float inv = 1.0f / (sum > 1e-6f ? sum : 1e-6f);
        out = Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
            AddAligned(out, records[i].mValue, records[i].mContribution * inv);
    }
    // sum += q x s, q negated first when it points away from the sum.
    static void AddAligned(Quaternion& sum, const Quaternion& q, float s) {
        Quaternion term(q.x * s, q.y * s, q.z * s, q.w * s);
        if (Dot(term, sum) < 0.0f)
            term = -term;
        sum = Quaternion(sum.x + term.x, sum.y + term.y, sum.z + term.z, sum.w + term.w);
    }
    static void Compose(Quaternion& r, const Quaternion& v, float g) { r = Slerp(r, v, g); }
    static void Finish(Quaternion& r) { r.Normalize(); }
    static void AddAdditive(Quaternion& acc, const Quaternion& a, float e) {
        acc = acc * (e >= 0.99999 ? a : Slerp(Quaternion::Identity, a, e));
    }
};

// Values that cannot be averaged: a group gives its last kept record (the one active longest),
// a higher group replaces the result when its share of the best weight is at least one half.
template <class T> struct ChosenMixerRules {
    static constexpr bool kAdditive = false;
    static ComputedValue<T> Initial() { return {T(), T(), 0.0f, 1.0f}; }
    static T NeutralAdditive() { return T(); }
    static void Reduce(const ComputedValue<T>* records, int count, float /*sum*/, T& out) {
        out = records[count - 1].mValue;
    }
    static void Compose(T& r, const T& v, float g) {
        if (g >= 0.5f)
            r = v;
    }
    static void Finish(T& /*r*/) {}
    static void AddAdditive(T& /*acc*/, const T& /*a*/, float /*e*/) {}
};

template <> struct MixerRules<bool> : ChosenMixerRules<bool> {};
template <> struct MixerRules<String> : ChosenMixerRules<String> {};
template <> struct MixerRules<ScriptEnum> : ChosenMixerRules<ScriptEnum> {};

// Phoneme keys are events: the lowest group reached gives the key.
template <> struct MixerRules<PhonemeKey> : ChosenMixerRules<PhonemeKey> {
    static void Compose(PhonemeKey& /*r*/, const PhonemeKey& /*v*/, float /*g*/) {}
};

// Handles: the highest group that kept a contribution gives the resource, whatever its weight.
template <class H> struct HandleMixerRules : ChosenMixerRules<H> {
    static void Compose(H& r, const H& v, float /*g*/) { r = v; }
};
template <class R> struct MixerRules<Handle<R>> : HandleMixerRules<Handle<R>> {};
// The mixer of every handle type made through its operation eMetaOpCreateAnimMixer (a Handle<R> is a HandleBase).
template <> struct MixerRules<HandleBase> : HandleMixerRules<HandleBase> {};

// Vertex samples: a group is the weighted sum of its records' blocks (one record of nearly all
// the weight is shared, not copied), groups fold into the result by Lerp. Group blocks live in
// frame-temporary memory, so the result always gets a heap block of its own: it outlives the
// computation, whose Scope rewinds the scratch marks.
template <class TData, class TAllocator> struct MixerRules<Z4VertexBufferSample<TData, TAllocator>> {
    using Sample = Z4VertexBufferSample<TData, TAllocator>;
    static constexpr bool kAdditive = false;

    class Scope {
    public:
        Scope() : mScratchMark(GameEngineCore::GetScratchMark()), mTempMark(GameEngineCore::GetTempBufferMark()) {}
        ~Scope() {
            GameEngineCore::SetScratchMark(mScratchMark);
            GameEngineCore::SetTempBufferMark(mTempMark);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::uint32_t mScratchMark;
        std::uint32_t mTempMark;
    };

    static ComputedValue<Sample> Initial() { return {Sample(), Sample(), 0.0f, 1.0f}; }
    static Sample NeutralAdditive() { return Sample(); }

    // A block of the reference's own, frame-temporary when the scratch memory has room.
    static Z4VertexSampleDataBase* Writable(Ptr<Z4VertexSampleDataBase>& reference) {
        Z4VertexSampleDataBase* block = Z4VertexSampleDataBase::MakeUniqueTemp(reference);
        return block != nullptr ? block : Z4VertexSampleDataBase::MakeUnique(reference);
    }

    static void Reduce(const ComputedValue<Sample>* records, int count, float sum, Sample& out) {
        const float inv = 1.0f / (sum > 1e-6f ? sum : 1e-6f);
        out.mpData.Reset();
        for (int i = 0; i < count; ++i) {
            const float n = records[i].mContribution * inv;
            const Z4VertexSampleDataBase* source = records[i].mValue.mpData.Get();
            if (n > 0.999999f && out.mpData.Get() == nullptr) {
                out.mpData = records[i].mValue.mpData;
                continue;
            }
            Z4VertexSampleDataBase* block = Writable(out.mpData);
            if (block != nullptr && source != nullptr)
                block->WeightedAdd(*source, n, 0);
        }
    }
    static void Take(Sample& r, const Sample& v) {
        if (v.mpData.Get() == nullptr) {
            if (Z4VertexSampleDataBase* block = Z4VertexSampleDataBase::MakeUnique(r.mpData))
                block->Resize(0);
            return;
        }
        Z4VertexSampleDataBase::CopySamples(r.mpData, *v.mpData);
    }
    static void Compose(Sample& r, const Sample& v, float g) {
        const Z4VertexSampleDataBase* source = v.mpData.Get();
        if (source == nullptr)
            return;
        const Z4VertexSampleDataBase* current = r.mpData.Get();
        if (g > 0.999999f && (current == nullptr || current->mNumVerts == 0)) {
            Z4VertexSampleDataBase::CopySamples(r.mpData, *source);
            return;
        }
        if (Z4VertexSampleDataBase* block = Z4VertexSampleDataBase::MakeUnique(r.mpData))
            block->Lerp(*source, g, 0);
    }
    static void Finish(Sample& r) {
        if constexpr (TData::kUnitLength) {
            if (Z4VertexSampleDataBase* block = r.mpData.Get(); block != nullptr && block->mNumVerts > 0) {
                if ((block = Z4VertexSampleDataBase::MakeUnique(r.mpData)) != nullptr)
                    block->NormalizeSamples();
            }
        }
    }
    static void AddAdditive(Sample& /*acc*/, const Sample& /*a*/, float /*e*/) {}
};
