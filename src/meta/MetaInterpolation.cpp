#include "meta/MetaInterpolation.h"

#include "core/String.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "meta/IntrinsicValue.h"
#include "meta/Long32.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace {

// The float truncated toward zero. A product that no int holds (a fraction far outside [0, 1])
// saturates and a NaN gives 0, where a plain conversion would be undefined.
std::int32_t TruncateToInt(float value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// value + (target - value) * fraction on 32-bit integers; the difference and the sum wrap.
std::uint32_t StepInteger(std::uint32_t value, std::uint32_t target, float fraction) {
    const auto difference = static_cast<std::int32_t>(target - value);
    const float step = static_cast<float>(difference) * fraction;
    return value + static_cast<std::uint32_t>(TruncateToInt(step));
}

float StepFloat(float value, float target, float fraction) {
    const float difference = target - value;
    const float step = difference * fraction;
    return value + step;
}

} // namespace

namespace Intrinsic {

template <class T>
MetaOpResult MetaOperation_Interpolate(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* interpolate = static_cast<Meta::Interpolate*>(userData);
    if (object == nullptr || interpolate == nullptr || interpolate->mpTarget == nullptr)
        return eMetaOp_Fail;
    const float fraction = interpolate->mFraction;
    const void* target = interpolate->mpTarget;
    if constexpr (std::is_same_v<T, bool>) {
        if (fraction >= 0.5f)
            StoreIntrinsic<bool>(object, LoadIntrinsic<bool>(target));
    } else if constexpr (std::is_same_v<T, String>) {
        if (fraction >= 0.5f)
            *static_cast<String*>(object) = *static_cast<const String*>(target);
    } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, ulong32>) {
        const auto value = static_cast<std::uint32_t>(LoadIntrinsic<T>(object));
        const auto goal = static_cast<std::uint32_t>(LoadIntrinsic<T>(target));
        StoreIntrinsic<T>(object, static_cast<typename IntrinsicValue<T>::Type>(StepInteger(value, goal, fraction)));
    } else if constexpr (std::is_same_v<T, float>) {
        StoreIntrinsic<float>(object, StepFloat(LoadIntrinsic<float>(object), LoadIntrinsic<float>(target), fraction));
    } else if constexpr (std::is_same_v<T, Vector3>) {
        auto& value = *static_cast<Vector3*>(object);
        const auto& goal = *static_cast<const Vector3*>(target);
        value = Vector3(StepFloat(value.x, goal.x, fraction), StepFloat(value.y, goal.y, fraction),
                        StepFloat(value.z, goal.z, fraction));
    } else {
        static_assert(std::is_same_v<T, Quaternion>);
        auto& value = *static_cast<Quaternion*>(object);
        Quaternion result;
        value.Slerp(*static_cast<const Quaternion*>(target), fraction, result);
        value = result;
    }
    return eMetaOp_Succeed;
}

#define QF_INTERPOLATE(T)                                                                                              \
    template MetaOpResult MetaOperation_Interpolate<T>(void*, MetaClassDescription*, MetaMemberDescription*, void*)
QF_INTERPOLATE(bool);
QF_INTERPOLATE(int);
QF_INTERPOLATE(ulong32);
QF_INTERPOLATE(float);
QF_INTERPOLATE(String);
QF_INTERPOLATE(Vector3);
QF_INTERPOLATE(Quaternion);
#undef QF_INTERPOLATE

} // namespace Intrinsic
