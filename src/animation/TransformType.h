#pragma once

#include "core/math/Transform.h"
#include "meta/MetaClassRegistration.h"
#include "meta/MetaName.h"

// The description of the Transform value type that animated values produce: "class Transform",
// members "mRot" (Quaternion) and "mTrans" (Vector3), no flags. New and Construct give the
// identity rotation and a zero translation. Operations eMetaOpToString and eMetaOpFromString answer 1 and touch
// nothing: a transform has no text form, yet a property of this type converts without failing.
META_TYPE_NAME(Transform, "class Transform");
template <> struct MetaClassRegistration<Transform> {
    static void RegisterMetaClass(MetaClassDescription* description);
};
