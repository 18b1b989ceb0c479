#pragma once

#include "animation/AnimationValueInterfaceBase.h"
#include "animation/ComputedValue.h"
#include "animation/KeyframedValue.h"

#include <algorithm>
#include <cstdint>

// Evaluates a keyed value at and around its first keys, before them, after them and
// additively: whatever a stream left in it must evaluate without fault.
template <class T> void EvaluateKeyedValueAround(KeyframedValue<T>& value) {
    const std::int32_t count = std::min(value.mSamples.GetSize(), 16);
    for (std::int32_t i = 0; i < count; ++i) {
        const float time = value.mSamples[i].mTime;
        for (float t : {time, time - 0.01f, time + 0.01f}) {
            ComputedValue<T> record;
            value.ComputeValue(&record, t, 1.0f);
        }
    }
    ComputedValue<T> record;
    value.ComputeValue(&record, -1.0f, 1.0f);
    const std::uint32_t flags = value.mFlags;
    value.mFlags |= AnimationValueInterfaceBase::kValueAdditive;
    value.ComputeValue(&record, 1e9f, 1.0f);
    value.mFlags = flags;
}
