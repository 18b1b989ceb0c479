#include "resources/ResourcesHooks.h"

#include "meta/MetaHooks.h"
#include "rendercounters/RenderCountersHooks.h"
#include "resources/ObjCacheMgr.h"

namespace {

constinit ResourcesHooks gResourcesHooks;

// The cache takes its turns only while it exists.
void UpdateLoadingWhileCached() {
    if (ObjCacheMgr::Get() != nullptr)
        ObjCacheMgr::UpdateLoading();
}

void AdvanceLoadingCallWhileCached() {
    if (ObjCacheMgr::Get() != nullptr)
        ObjCacheMgr::AdvanceLoadingCall();
}

} // namespace

const ResourcesHooks& GetResourcesHooks() {
    return gResourcesHooks;
}

void SetResourcesHooks(const ResourcesHooks& hooks) {
    gResourcesHooks = hooks;
}

void InstallResourcesHooks() {
    MetaHooks meta = GetMetaHooks();
    meta.mpUpdateLoading = &UpdateLoadingWhileCached;
    SetMetaHooks(meta);

    RenderCountersHooks renderCounters = GetRenderCountersHooks();
    renderCounters.mpRenderStart = &AdvanceLoadingCallWhileCached;
    SetRenderCountersHooks(renderCounters);
}
