#pragma once

#include "animation/CatmullRomCurve.h"
#include "animation/KeyframedValueInterface.h"
#include "animation/KeyframedValueRules.h"

#include <cstdint>

// The value at parameter t of the segment from key low (tangent mode lowMode) to key high
// (highMode), the rule every keyed track shares:
//   both keys eTangentKnot: the two-key blend of T (t not clamped);
//   else lowMode eTangentStepped: low (a stepped upper key does not step the segment);
//   else the curve of T through p0, low, high, p3 at t, where p0 is high for a flat lower key,
//   previous for a smooth one and else the reflection of high through low, and p3 is low for a
//   flat upper key, next for a smooth one and else the reflection of low through high.
// previous and next are the keys around the segment; where one does not exist the caller passes
// the nearest key (low for the one before the first key, high for the one after the last).
// Modes outside the five behave as eTangentUnknown. out must alias no key.
// The steps of EvaluateKeyframeSegment before the curve: false with out set when the segment
// takes no curve (a knot blend or a stepped key); else true with before and after pointing at
// the outer curve points (keys, or the reflections written into reflectedBefore and
// reflectedAfter).
// Inlined: the pose pass calls it for every keyed track, and a call passes twelve arguments.
template <class T>
[[gnu::always_inline]] inline bool KeyframeSegmentCurve(const T& previous, const T& low, const T& high, const T& next,
                                                        std::int32_t lowMode, std::int32_t highMode, float t, T& out,
                                                        T& reflectedBefore, T& reflectedAfter, const T*& before,
                                                        const T*& after) {
    using ValueRules = KeyframedValueRules<T>;
    // The usual segment first: two smooth keys take the keys around them as they are.
    if (lowMode == KeyframedValueInterface::eTangentSmooth && highMode == KeyframedValueInterface::eTangentSmooth) {
        before = &previous;
        after = &next;
        return true;
    }
    if (lowMode == KeyframedValueInterface::eTangentKnot && highMode == KeyframedValueInterface::eTangentKnot) {
        ValueRules::Blend(low, high, t, out);
        return false;
    }
    if (lowMode == KeyframedValueInterface::eTangentStepped) {
        out = low;
        return false;
    }
    before = &reflectedBefore;
    if (lowMode == KeyframedValueInterface::eTangentFlat)
        before = &high;
    else if (lowMode == KeyframedValueInterface::eTangentSmooth)
        before = &previous;
    else
        ValueRules::Reflect(high, low, reflectedBefore);
    after = &reflectedAfter;
    if (highMode == KeyframedValueInterface::eTangentFlat)
        after = &low;
    else if (highMode == KeyframedValueInterface::eTangentSmooth)
        after = &next;
    else
        ValueRules::Reflect(low, high, reflectedAfter);
    return true;
}

template <class T>
void EvaluateKeyframeSegment(const T& previous, const T& low, const T& high, const T& next, std::int32_t lowMode,
                             std::int32_t highMode, float t, T& out) {
    T reflectedBefore{};
    T reflectedAfter{};
    const T* before = nullptr;
    const T* after = nullptr;
    if (!KeyframeSegmentCurve(previous, low, high, next, lowMode, highMode, t, out, reflectedBefore, reflectedAfter,
                              before, after))
        return;
    CatmullRomCurve<T> curve;
    curve.Init(*before, low, high, *after);
    curve.Evaluate(t, out);
}
