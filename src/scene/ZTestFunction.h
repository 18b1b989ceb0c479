#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// A depth comparison in the numbering of the render device's comparison functions: 1 never,
// 2 less, 3 equal, 4 less or equal, 5 greater, 6 not equal, 7 greater or equal, 8 always.
//
// A new value holds 4.
class ZTestFunction {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    int mZTestType = 4;
};
META_TYPE_NAME(ZTestFunction, "class ZTestFunction");
