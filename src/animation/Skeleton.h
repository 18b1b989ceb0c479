#pragma once

#include "animation/TransformType.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "meta/Flags.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <cstdint>

// A character's joint hierarchy (resource "skl"): the joints in file order, each naming its
// parent by index. Nothing is computed on load; ComputeHomogenousInfo fills the derived joint
// fields once per loaded skeleton (SkeletonInstance builds the hierarchy out of scene nodes).
// Main thread only.
class Skeleton {
public:
    // One joint.
    class Entry {
    public:
        enum : std::uint32_t { eEssential = 0x1 };

        static void RegisterMetaClass(MetaClassDescription* description);

        Symbol mJointName;
        Symbol mParentName;
        int mParentIndex = -1; // below 0: hangs under the instance's root node
        float mBoneLength = 1.0f;
        Vector3 mHomogenousPos;
        Quaternion mHomogenousRot;
        Vector3 mLocalPos;
        Quaternion mLocalQuat;
        Transform mRestXform;
        Vector3 mGlobalTranslationScale{1.0f, 1.0f, 1.0f};
        Vector3 mLocalTranslationScale{1.0f, 1.0f, 1.0f};
        Vector3 mAnimTranslationScale{1.0f, 1.0f, 1.0f};
        Map<String, float> mResourceGroupMembership;
        Flags mFlags;
    };

    static void RegisterMetaClass(MetaClassDescription* description);

    // The index of the first joint of that name; -1 when none has it.
    int FindEntryIndex(const Symbol& jointName) const;

    // Sets every joint's mRestXform (its rest place below the instance's root), mBoneLength
    // (the length of mLocalPos), mHomogenousPos and mHomogenousRot (the turn from the rest
    // direction divided by mAnimTranslationScale onto the rest direction). Only the first call
    // does anything. Parent indices are checked as SkeletonInstance::Create checks them.
    void ComputeHomogenousInfo();

    bool mbHomogenousInfoComputed = false;
    DCArray<Entry> mEntries;
};
META_TYPE_NAME(Skeleton, "class Skeleton");
META_TYPE_NAME(Skeleton::Entry, "class Skeleton::Entry");
