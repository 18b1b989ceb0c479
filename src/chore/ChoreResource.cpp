#include "chore/ChoreResource.h"

#include "meta/MetaClassBuilder.h"

void ChoreResource::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ChoreResource>(description).Member<&ChoreResource::mhObject>("mhObject");
}

void PtrModifyRefCount(ChoreResource* resource, int delta) {
    resource->mRefCount += delta;
    if (resource->mRefCount == 0)
        delete resource;
}
