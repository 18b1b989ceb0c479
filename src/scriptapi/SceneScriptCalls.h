#pragma once

// Sets the scenes' calls into the script runtime (SceneHooks): script functions by name, with
// text or with agents' tables, the state's existence, commands and garbage collection. Part of
// InstallScriptApiHooks.
void InstallSceneScriptCalls();
