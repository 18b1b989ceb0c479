#pragma once

#include "animation/PhonemeKey.h"
#include "animation/ScriptEnum.h"
#include "animation/Z4VertexBufferSample.h"
#include "core/String.h"
#include "core/math/Color.h"
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "resources/Handle.h"

#include <cmath>
#include <cstdint>

// What a keyed value's evaluation does differently per value type T:
//   Blend(a, b, t, out)          the two-key blend of a segment whose keys are both knots;
//   Reflect(from, through, out)  the outer curve point past "through", seen from "from";
//   SetEmpty(out, additive)      the result when there is no key.
// The curve itself is CatmullRomCurve<T>. out never aliases an argument. Each value type
// supplies its own specialisation.
template <class T> struct KeyframedValueRules;

namespace KeyframedArithmetic {

// a + (b - a) * t in single precision.
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
// The point past b as far from b as a is: a + (b - a) * 2.
inline float Reflect(float a, float b) {
    return a + (b - a) * 2.0f;
}

// Truncated toward zero. Values no int holds saturate and NaN gives 0, where a plain
// conversion would be undefined (keys read from a file can hold anything).
inline std::int32_t Truncate(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}
// Sums and differences of ints wrap at 32 bits as the stored tracks expect, without the
// undefined behaviour of signed overflow.
inline std::int32_t Add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t Subtract(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

} // namespace KeyframedArithmetic

template <> struct KeyframedValueRules<float> {
    static void Blend(float a, float b, float t, float& out) { out = KeyframedArithmetic::Lerp(a, b, t); }
    static void Reflect(float from, float through, float& out) { out = KeyframedArithmetic::Reflect(from, through); }
    static void SetEmpty(float& out, bool /*additive*/) { out = 0.0f; }
};

// a + trunc(t * (b - a)); the reflection a - trunc((b - a) * -2.0), that is 2b - a.
template <> struct KeyframedValueRules<std::int32_t> {
    static void Blend(std::int32_t a, std::int32_t b, float t, std::int32_t& out) {
        using namespace KeyframedArithmetic;
        const float step = t * static_cast<float>(Subtract(b, a));
        out = Add(a, Truncate(step));
    }
    static void Reflect(std::int32_t from, std::int32_t through, std::int32_t& out) {
        using namespace KeyframedArithmetic;
        const double step = static_cast<double>(Subtract(through, from)) * -2.0;
        out = Subtract(from, Truncate(step));
    }
    static void SetEmpty(std::int32_t& out, bool /*additive*/) { out = 0; }
};

// A bool switches at the middle of a segment; its outer curve points are the keys themselves.
template <> struct KeyframedValueRules<bool> {
    static void Blend(bool a, bool b, float t, bool& out) { out = t >= 0.5f ? b : a; }
    static void Reflect(bool /*from*/, bool through, bool& out) { out = through; }
    static void SetEmpty(bool& out, bool /*additive*/) { out = false; }
};

template <> struct KeyframedValueRules<Vector3> {
    static void Blend(const Vector3& a, const Vector3& b, float t, Vector3& out) {
        using KeyframedArithmetic::Lerp;
        out = Vector3(Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t));
    }
    static void Reflect(const Vector3& from, const Vector3& through, Vector3& out) {
        using KeyframedArithmetic::Reflect;
        out = Vector3(Reflect(from.x, through.x), Reflect(from.y, through.y), Reflect(from.z, through.z));
    }
    static void SetEmpty(Vector3& out, bool /*additive*/) { out = Vector3(); }
};

// Empty: (0, 0, 0, 0), not the opaque black of a new colour.
template <> struct KeyframedValueRules<Color> {
    static void Blend(const Color& a, const Color& b, float t, Color& out) {
        using KeyframedArithmetic::Lerp;
        out = Color(Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t));
    }
    static void Reflect(const Color& from, const Color& through, Color& out) {
        using KeyframedArithmetic::Reflect;
        out = Color(Reflect(from.r, through.r), Reflect(from.g, through.g), Reflect(from.b, through.b),
                    Reflect(from.a, through.a));
    }
    static void SetEmpty(Color& out, bool /*additive*/) { out = Color(0.0f, 0.0f, 0.0f, 0.0f); }
};

// Slerp along the shorter arc, not normalised; the reflection is the slerp extrapolated to 2.
// Empty: the identity when additive (adding it changes nothing), else all zero.
template <> struct KeyframedValueRules<Quaternion> {
    static void Blend(const Quaternion& a, const Quaternion& b, float t, Quaternion& out) { a.Slerp(b, t, out); }
    // The slerp by 2 needs no angle: its weights are -1 and sin(2 theta) / sin(theta) = 2 cos(theta),
    // with the slerp's shorter arc and its linear weights (-1, 2) for nearly equal rotations.
    static void Reflect(const Quaternion& from, const Quaternion& through, Quaternion& out) {
        Quaternion b = through;
        float k = Dot(from, b);
        if (k < 0.0f) {
            b = -b;
            k = -k;
        }
        const float wb = 1.0f - k > 1e-6f ? 2.0f * k : 2.0f;
        out = Quaternion(wb * b.x - from.x, wb * b.y - from.y, wb * b.z - from.z, wb * b.w - from.w);
    }
    static void SetEmpty(Quaternion& out, bool additive) {
        out = additive ? Quaternion::Identity : Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
    }
};

template <> struct KeyframedValueRules<Transform> {
    static void Blend(const Transform& a, const Transform& b, float t, Transform& out) {
        KeyframedValueRules<Quaternion>::Blend(a.mRot, b.mRot, t, out.mRot);
        KeyframedValueRules<Vector3>::Blend(a.mTrans, b.mTrans, t, out.mTrans);
    }
    static void Reflect(const Transform& from, const Transform& through, Transform& out) {
        KeyframedValueRules<Quaternion>::Reflect(from.mRot, through.mRot, out.mRot);
        KeyframedValueRules<Vector3>::Reflect(from.mTrans, through.mTrans, out.mTrans);
    }
    static void SetEmpty(Transform& out, bool additive) {
        KeyframedValueRules<Quaternion>::SetEmpty(out.mRot, additive);
        out.mTrans = Vector3();
    }
};

// Values that cannot be averaged and switch at the middle of a segment (texts, script
// enumerations, animation-or-chore references): the copy of the nearer key; the outer curve
// points are the keys themselves; empty is a default value.
template <class T> struct ChosenValueRules {
    static void Blend(const T& a, const T& b, float t, T& out) { out = t >= 0.5f ? b : a; }
    static void Reflect(const T& /*from*/, const T& through, T& out) { out = through; }
    static void SetEmpty(T& out, bool /*additive*/) { out = T(); }
};
template <> struct KeyframedValueRules<String> : ChosenValueRules<String> {};
template <> struct KeyframedValueRules<ScriptEnum> : ChosenValueRules<ScriptEnum> {};

// Handles take the upper key's resource from the lower key's time on.
template <class R> struct KeyframedValueRules<Handle<R>> {
    static void Blend(const Handle<R>& /*a*/, const Handle<R>& b, float /*t*/, Handle<R>& out) { out = b; }
    static void Reflect(const Handle<R>& /*from*/, const Handle<R>& through, Handle<R>& out) { out = through; }
    static void SetEmpty(Handle<R>& out, bool /*additive*/) { out = Handle<R>(); }
};

// Phoneme keys are events, not poses: a knot segment holds its lower key and every curve
// yields the default key.
template <> struct KeyframedValueRules<PhonemeKey> {
    static void Blend(const PhonemeKey& a, const PhonemeKey& /*b*/, float /*t*/, PhonemeKey& out) { out = a; }
    static void Reflect(const PhonemeKey& /*from*/, const PhonemeKey& through, PhonemeKey& out) { out = through; }
    static void SetEmpty(PhonemeKey& out, bool /*additive*/) { out = PhonemeKey::GetDefault(); }
};

// Vertex samples: the per-vertex blend, which shares blocks where it can and otherwise writes a
// block of the output's own; the reflection is that blend at 2.0 (2 * through - from).
template <class TData, class TAllocator> struct KeyframedValueRules<Z4VertexBufferSample<TData, TAllocator>> {
    using Sample = Z4VertexBufferSample<TData, TAllocator>;

    static void Blend(const Sample& a, const Sample& b, float t, Sample& out) {
        Z4VertexBufferSampleBase::Interpolate(a.mpData, b.mpData, t, out.mpData);
    }
    static void Reflect(const Sample& from, const Sample& through, Sample& out) {
        Z4VertexBufferSampleBase::Interpolate(from.mpData, through.mpData, 2.0f, out.mpData);
    }
    static void SetEmpty(Sample& out, bool /*additive*/) { out.mpData.Reset(); }
};
