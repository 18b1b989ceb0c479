#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "resources/HandleBase.h"

#include <cstdint>

// One resource a chore plays (an animation, a sound, another chore...), as a handle whose
// stored name finds the type by its extension. What the chore does with it comes with the
// playback layer.
//
// Elements of a chore's resource array are shared by reference (Ptr<ChoreResource>): the last
// reference deletes the element. Made with new.
class ChoreResource {
public:
    ChoreResource() = default;
    ChoreResource(const ChoreResource& other) : mhObject(other.mhObject) {}
    ChoreResource& operator=(const ChoreResource&) = delete;
    ~ChoreResource() = default;

    static void RegisterMetaClass(MetaClassDescription* description);

    HandleBase mhObject;
    std::int32_t mRefCount = 0; // Ptr references
};
META_TYPE_NAME(ChoreResource, "class ChoreResource");

// The count hook of Ptr<ChoreResource>: deletes the element when its last reference goes.
void PtrModifyRefCount(ChoreResource* resource, int delta);
