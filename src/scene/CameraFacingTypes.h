#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// How a render object turns towards the camera, as its key and its callbacks carry it. A new
// value is 0.
//
// Description "class CameraFacingTypes": one member "mCameraFacingType" (int); operation 4 (does
// nothing, 1).
class CameraFacingTypes {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    int mCameraFacingType = 0;
};
META_TYPE_NAME(CameraFacingTypes, "class CameraFacingTypes");
