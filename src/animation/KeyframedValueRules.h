#pragma once

#include "animation/Z4VertexBufferSample.h"

// What a keyed value's evaluation does differently per value type T:
//   Blend(a, b, t, out)          the two-key blend of a segment whose keys are both knots;
//   Reflect(from, through, out)  the outer curve point past "through", seen from "from";
//   SetEmpty(out, additive)      the result when there is no key.
// The curve itself is CatmullRomCurve<T>. out never aliases an argument. Each value type
// supplies its own specialisation.
template <class T> struct KeyframedValueRules;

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
