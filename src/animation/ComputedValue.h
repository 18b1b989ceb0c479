#pragma once

#include "core/math/Transform.h"

// The record every ComputeValue fills: the value, the additive part, how strongly the result
// applies (0: nothing contributes) and the share left for additive animation of lower
// priorities. A value writes either mValue with contribution 1.0 or, when additive,
// mAdditiveValue with contribution 0; fields it does not write keep what the caller put there.
template <class T> struct ComputedValue {
    T mValue{};
    T mAdditiveValue{};
    float mContribution = 0.0f;
    float mPassThrough = 1.0f;
};

// Transforms mix translation and rotation with separate weights, so their record carries one
// contribution for each.
template <> struct ComputedValue<Transform> {
    Transform mValue;
    Transform mAdditiveValue;
    float mTransContribution = 0.0f;
    float mRotContribution = 0.0f;
    float mPassThrough = 1.0f;
};

// Sets the record's contribution; a value type whose record carries several contributions
// overloads it to set them all.
template <class T> void SetComputedContribution(ComputedValue<T>& record, float contribution) {
    record.mContribution = contribution;
}
inline void SetComputedContribution(ComputedValue<Transform>& record, float contribution) {
    record.mTransContribution = contribution;
    record.mRotContribution = contribution;
}
