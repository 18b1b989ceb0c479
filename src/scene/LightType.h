#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

// The kind of a light, as a light's "Light Type" key and its description hold it.
//
// A new value is 0 ("Directional").
class LightType {
public:
    enum {
        eDirectional = 0,
        ePoint = 1,
        eLocalAmbient = 2,
        eDirectionalShadows = 3,
        ePointShadows = 4,
    };

    static void RegisterMetaClass(MetaClassDescription* description);

    // Operation eMetaOpFromString (user data: the source String): the kind named exactly (case-sensitive) by
    // "Directional", "Point Light", "Local Ambient Light", "Directional casting shadows" or
    // "Point casting shadows"; any other text answers 0 and leaves the value as it was.
    static MetaOpResult MetaOperation_FromString(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);

    int mLightType = eDirectional;
};
META_TYPE_NAME(LightType, "class LightType");
