#include "script/ScriptHooks.h"

namespace {

ScriptHooks gHooks;

} // namespace

const ScriptHooks& GetScriptHooks() {
    return gHooks;
}

void SetScriptHooks(const ScriptHooks& hooks) {
    gHooks = hooks;
}
