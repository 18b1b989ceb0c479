#pragma once

#include "containers/Map.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// The resource groups an object belongs to, each with its weight.
class ResourceGroups {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    Map<String, float> mGroups;
};
META_TYPE_NAME(ResourceGroups, "class ResourceGroups");
