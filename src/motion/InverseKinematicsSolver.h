#pragma once

#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"

// The solver's record of one joint. A chain of n joints is n + 1 records: record 0 is the end
// effector, record i + 1 the parent of record i, record n the fixed node above the chain. World
// parts follow the node rule: world rotation(i) = world rotation(i+1) * local rotation(i);
// world position(i) = world position(i+1) + local position(i) rotated by world rotation(i+1).
struct IKJointState {
    Quaternion mLocalRotation;
    Vector3 mLocalPosition;
    Quaternion mWorldRotation;
    Vector3 mWorldPosition;
};

// Recomputes the world part of record from its parent's by the node rule.
void UpdateJointWorld(IKJointState& record, const IKJointState& parent);

// The rotation turning unit vector from onto unit vector to; the identity for equal vectors and
// a half turn about an axis perpendicular to from for opposite ones.
Quaternion RotationBetween(const Vector3& from, const Vector3& to);

// Turns joints 1 .. n-1 of records (n + 1 of them) so that the end effector approaches target,
// pass after pass from the joint next to the end upwards; a pass is kept only when it brings
// the end nearer than the best kept so far. Stops once the end is within 0.01 of the nearest
// reachable distance, after 1001 passes in a row without improvement, or after 100000 passes in all. n below 2, a
// target already within reach of the goal, a target that is not finite, or a scratch buffer without room for the
// working copy change nothing. Answers whether a pass was kept.
//
// The working copy comes from the main thread's temp buffer, rewound before returning: main
// thread only.
bool SolveIKChain(IKJointState* records, int n, const Vector3& target);
