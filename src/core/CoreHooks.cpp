#include "core/CoreHooks.h"

namespace {

constinit CoreHooks gCoreHooks;

} // namespace

const CoreHooks& GetCoreHooks() {
    return gCoreHooks;
}

void SetCoreHooks(const CoreHooks& hooks) {
    gCoreHooks = hooks;
}
