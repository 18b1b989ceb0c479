#pragma once

// Sets what the script runtime and the scenes ask of the script functions' layer, which links
// both: the agents' "mProps" tables and the values of chore and language types (ScriptHooks);
// an agent's script set-up callbacks, the unbinding of a deleted agent's script object and the
// scene-open callbacks (SceneHooks). Calling it again changes nothing. Start-up only.
void InstallScriptApiHooks();
