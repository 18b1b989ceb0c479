#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "propertyset/PropertySet.h"

// The part of an acting object whose property values a chore or a style may override: the
// overriding values live in their own property set.
//
// Layout chosen here (no file gives it yet): the stored form is the property set through its own
// serialise, in a size block.
class ActingOverridablePropOwner {
public:
    ActingOverridablePropOwner() = default;
    ActingOverridablePropOwner(const ActingOverridablePropOwner&) = default;
    ActingOverridablePropOwner& operator=(const ActingOverridablePropOwner&) = default;
    virtual ~ActingOverridablePropOwner() = default;

    static void RegisterMetaClass(MetaClassDescription* description);
    // 20: the default member walk; its answer.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    PropertySet mOverridableValues;
};
META_TYPE_NAME(ActingOverridablePropOwner, "class ActingOverridablePropOwner");
