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

// A character's joint hierarchy (resource "skl"). So far its registered layout and stored form,
// enough for Handle<Skeleton>; building instances of it out of scene nodes comes with them.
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

    bool mbHomogenousInfoComputed = false;
    DCArray<Entry> mEntries;
};
META_TYPE_NAME(Skeleton, "class Skeleton");
META_TYPE_NAME(Skeleton::Entry, "class Skeleton::Entry");
