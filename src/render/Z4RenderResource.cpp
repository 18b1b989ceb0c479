#include "render/Z4RenderResource.h"

#include "rendercounters/RenderCounters.h"

namespace {

using ResourceList = LinkedList<Z4RenderResource, 0>;

// Never destroyed, so resources that outlive the statics can still leave them.
ResourceList& ListOf(RenderPool pool) {
    static ResourceList* managed = new ResourceList();
    static ResourceList* defaultPool = new ResourceList();
    return pool == eRenderPoolDefault ? *defaultPool : *managed;
}

} // namespace

Z4RenderResource::~Z4RenderResource() {
    LeaveResourceList();
    SetSize(0);
}

void Z4RenderResource::SetSize(std::int64_t bytes) {
    if (bytes < 0)
        bytes = 0;
    RenderCounters::AddVideoMemoryInUse(bytes - mSize);
    mSize = bytes;
}

void Z4RenderResource::ReleaseDeviceObjects() {
    LeaveResourceList();
    SetSize(0);
}

bool Z4RenderResource::IsInResourceList(RenderPool* pool) const {
    if (mbListed && pool != nullptr)
        *pool = mPool;
    return mbListed;
}

void Z4RenderResource::ReleaseDeviceObjectsOf(RenderPool pool) {
    ResourceList& list = ListOf(pool);
    // Always the head: a release may take other resources out of the list too.
    while (Z4RenderResource* resource = list.GetHead()) {
        resource->ReleaseDeviceObjects();
        if (resource->mbListed && resource->mPool == pool)
            resource->LeaveResourceList();
    }
}

int Z4RenderResource::GetResourceCount(RenderPool pool) {
    return ListOf(pool).GetCount();
}

void Z4RenderResource::JoinResourceList(RenderPool pool) {
    if (mbListed && mPool == pool)
        return;
    LeaveResourceList();
    ListOf(pool).AddTail(this);
    mbListed = true;
    mPool = pool;
}

void Z4RenderResource::LeaveResourceList() {
    if (!mbListed)
        return;
    ListOf(mPool).Remove(this);
    mbListed = false;
}
