#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// The camera-facing mode of a mesh drawn facing the camera: 0 and 1 select the renderer's two
// ways of turning the world matrix.
//
// A new value holds 0.
class CameraFacingTypes {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    int mCameraFacingType = 0;
};
META_TYPE_NAME(CameraFacingTypes, "class CameraFacingTypes");
