#pragma once

#include "core/UID.h"
#include "meta/MetaClassRegistration.h"
#include "meta/MetaName.h"

// The descriptions of the id bases that records holding unique ids derive from (notes and
// their entries, note categories):
//   UID::Generator  "miNextUniqueID" (int)
//   UID::Owner      "miUniqueID" (int, member flag kMetaMemberSetOnly20)
// No flags and no operations: the default walk stores the number, in a size block wherever the
// base is a member. Neither can name its most-derived type, so both lack the concrete-object
// cast.
META_TYPE_NAME(UID::Generator, "class UID::Generator");
META_TYPE_NAME(UID::Owner, "class UID::Owner");

template <> struct MetaClassRegistration<UID::Generator> {
    static void RegisterMetaClass(MetaClassDescription* description);
};
template <> struct MetaClassRegistration<UID::Owner> {
    static void RegisterMetaClass(MetaClassDescription* description);
};
