#include "app/AppHooks.h"

namespace {

constinit AppHooks gAppHooks;

} // namespace

const AppHooks& GetAppHooks() {
    return gAppHooks;
}

void SetAppHooks(const AppHooks& hooks) {
    gAppHooks = hooks;
}
