#include "MathTestUtil.h"

#include <cmath>

Quaternion AxisAngle(const Vector3& axis, float angle) {
    float s = static_cast<float>(std::sin(angle / 2.0));
    return {axis.x * s, axis.y * s, axis.z * s, static_cast<float>(std::cos(angle / 2.0))};
}
