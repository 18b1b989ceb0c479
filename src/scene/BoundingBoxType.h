#pragma once

#include "core/math/BoundingBox.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassRegistration.h"
#include "meta/MetaName.h"

// The stored form of BoundingBox: "mMin" then "mMax" (Vector3 each), flag kMetaClassNoSizeBlock.
META_TYPE_NAME(BoundingBox, "class BoundingBox");
template <> struct MetaClassRegistration<BoundingBox> {
    static void RegisterMetaClass(MetaClassDescription* description);
};
