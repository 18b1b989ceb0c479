#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// The empty base of the enumeration wrapper types, which hold their value in one int member
// ("mVal") laid out at the base's own address. The description is flagged kMetaClassNotSerialized |
// kMetaClassSetOnly20, so the base adds nothing to a stored layout; the default conversion finds a wrapper's value
// through it.
struct EnumBase {
    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(EnumBase, "struct EnumBase");
