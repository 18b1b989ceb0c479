#pragma once

#include "meta/MetaOperation.h"

// Operation eMetaOpInterpolate: moving a value towards a target. Nothing in the engine requests it yet; the
// value types register it so that animated values can.
namespace Meta {

// User data of operation eMetaOpInterpolate: 0 keeps the value, 1 gives the target.
struct Interpolate {
    float mFraction = 0.0f;
    const void* mpTarget = nullptr;
};

} // namespace Meta

// For T = bool and String: the target once the fraction reaches 0.5. For T = int and ulong32:
// the value plus the wrapped 32-bit signed difference times the fraction, truncated toward zero.
// For T = float and Vector3: value + (target - value) * fraction. For T = Quaternion: Slerp.
namespace Intrinsic {
template <class T>
MetaOpResult MetaOperation_Interpolate(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                       void* userData);
} // namespace Intrinsic
