#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// Translates platform input codes into the engine's. So far only the pair it maps.
class PlatformInputMapper {
public:
    // A new pair is (0, 0).
    struct EventMapping {
        static void RegisterMetaClass(MetaClassDescription* description);

        int mPlatformInputCode = 0;
        int mInputCode = 0;
    };
};
META_TYPE_NAME(PlatformInputMapper::EventMapping, "struct PlatformInputMapper::EventMapping");
