#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// The depth test of a render object, as its key and its callbacks carry it. A new value is 4.
//
// Description "class ZTestFunction": one member "mZTestType" (int); operations 4 and 34 (do
// nothing, 1).
class ZTestFunction {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    int mZTestType = 4;
};
META_TYPE_NAME(ZTestFunction, "class ZTestFunction");
