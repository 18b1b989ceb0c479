#include "scene/CameraFacingTypes.h"

#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

void CameraFacingTypes::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<CameraFacingTypes> b(description);
    b.Member<&CameraFacingTypes::mCameraFacingType>("mCameraFacingType");
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
}
