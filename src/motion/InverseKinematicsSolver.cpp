#include "motion/InverseKinematicsSolver.h"

#include "core/GameEngineCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kIKGoalSlack = 0.01f;
constexpr int kIKMaxFailedPasses = 1000;
// Each kept pass is strictly nearer, but float steps can be tiny: a bound so no solve hangs.
constexpr int kIKMaxPasses = 100000;
constexpr float kIKHalfPi = 1.5707964f;

Vector3 IKDirection(const Vector3& v) {
    Vector3 d = v;
    if (Length(d) >= 1e-20f)
        d = d * (1.0f / Length(d));
    return d;
}

bool IKIsFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

void UpdateJointWorld(IKJointState& record, const IKJointState& parent) {
    record.mWorldRotation = parent.mWorldRotation * record.mLocalRotation;
    record.mWorldPosition = parent.mWorldPosition + record.mLocalPosition * parent.mWorldRotation;
}

Quaternion RotationBetween(const Vector3& from, const Vector3& to) {
    const float d = Dot(from, to);
    if (d >= 1.0f)
        return Quaternion();
    Quaternion result;
    if (d < -0.999999f) {
        Vector3 axis = Cross(from, Vector3(1.0f, 0.0f, 0.0f));
        // from lies along X: any other perpendicular serves.
        if (LengthSquared(axis) < 1e-6f)
            axis = Cross(from, Vector3(0.0f, 1.0f, 0.0f));
        const float length = Length(axis);
        if (length >= 1e-20f)
            axis = axis * (1.0f / length);
        const float s = std::sin(kIKHalfPi);
        result = Quaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(kIKHalfPi));
    } else {
        const float s = std::sqrt((1.0f + d) * 2.0f);
        const Vector3 axis = Cross(from, to) * (1.0f / s);
        result = Quaternion(axis.x, axis.y, axis.z, s * 0.5f);
    }
    result.Normalize();
    return result;
}

bool SolveIKChain(IKJointState* records, int n, const Vector3& target) {
    if (records == nullptr || n < 2 || !IKIsFinite(target))
        return false;
    Vector3 end = records[0].mWorldPosition;
    float reach = 0.0f;
    for (int i = 0; i <= n - 2; ++i)
        reach += Length(records[i].mLocalPosition);
    const float excess = std::max(0.0f, Length(records[n - 1].mWorldPosition - target) - reach);
    const float goalSq = (excess + kIKGoalSlack) * (excess + kIKGoalSlack);
    const float startSq = LengthSquared(end - target);
    if (goalSq > startSq)
        return false;

    const auto bytes = static_cast<std::uint32_t>(sizeof(IKJointState) * static_cast<std::size_t>(n + 1));
    const std::uint32_t mark = GameEngineCore::GetTempBufferMark();
    auto* work = static_cast<IKJointState*>(GameEngineCore::AllocTempBuffer(bytes));
    if (work == nullptr) {
        GameEngineCore::SetTempBufferMark(mark);
        return false;
    }
    std::memcpy(static_cast<void*>(work), records, bytes);

    // Starting from the current distance, a first pass that makes things worse is never kept.
    float bestSq = startSq;
    int failures = 0;
    bool committed = false;
    for (int pass = 0; pass < kIKMaxPasses; ++pass) {
        for (int j = 1; j <= n - 1; ++j) {
            const IKJointState& parent = records[j + 1];
            IKJointState& joint = work[j];
            const Vector3 e = IKDirection(end - joint.mWorldPosition);
            const Vector3 t = IKDirection(target - joint.mWorldPosition);
            // e and t are world directions: the turn is taken into the joint's own frame before
            // it is applied after the joint's rotation.
            const Quaternion worldTurn = RotationBetween(e, t);
            const Quaternion localTurn = joint.mWorldRotation.Conjugate() * worldTurn * joint.mWorldRotation;
            joint.mLocalRotation = joint.mLocalRotation * localTurn;
            joint.mLocalRotation.Normalize();
            UpdateJointWorld(joint, parent);
            for (int i = j - 1; i >= 0; --i)
                UpdateJointWorld(work[i], work[i + 1]);
            end = work[0].mWorldPosition;
        }
        const float dSq = LengthSquared(end - target);
        if (dSq < bestSq) {
            std::memcpy(static_cast<void*>(records), work, bytes);
            committed = true;
            bestSq = dSq;
            failures = 0;
            if (dSq < goalSq)
                break;
        } else if (++failures > kIKMaxFailedPasses) {
            break;
        }
    }
    GameEngineCore::SetTempBufferMark(mark);
    return committed;
}
