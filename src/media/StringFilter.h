#pragma once

#include "containers/Set.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// A set of filter strings.  A new filter is empty; a copy has a set of its own.
class StringFilter {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    Set<String> mFilterStrings;
};
META_TYPE_NAME(StringFilter, "class StringFilter");
