#include "rendercounters/RenderCountersHooks.h"

namespace {

constinit RenderCountersHooks gRenderCountersHooks;

} // namespace

const RenderCountersHooks& GetRenderCountersHooks() {
    return gRenderCountersHooks;
}

void SetRenderCountersHooks(const RenderCountersHooks& hooks) {
    gRenderCountersHooks = hooks;
}
