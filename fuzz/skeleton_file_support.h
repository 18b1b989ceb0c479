#pragma once

// What the skeleton_file fuzz target and its seed writer share: the skeletons a file may hold.
#include "animation/Skeleton.h"
#include "core/String.h"
#include "core/Symbol.h"

namespace SkeletonFileFuzz {

inline Skeleton::Entry Joint(const char* name, int parentIndex, const Vector3& localPos) {
    Skeleton::Entry joint;
    joint.mJointName = Symbol(name);
    joint.mParentName = Symbol(parentIndex >= 0 ? "parent" : "");
    joint.mParentIndex = parentIndex;
    joint.mLocalPos = localPos;
    return joint;
}

// A skeleton that holds one of everything a joint can hold, for the class table.
inline Skeleton FullSkeleton() {
    Skeleton skeleton;
    Skeleton::Entry joint = Joint("pelvis", -1, Vector3(0.0f, 1.0f, 0.0f));
    joint.mResourceGroupMembership[String("body")] = 1.0f;
    joint.mFlags = Flags(Skeleton::Entry::eEssential);
    skeleton.mEntries.AppendElement(joint);
    skeleton.mEntries.AppendElement(Joint("spine", 0, Vector3(0.0f, 0.5f, 0.0f)));
    return skeleton;
}

} // namespace SkeletonFileFuzz
