#pragma once

// Start-up of the input library: its types, and the calls of the game window and the script
// runtime into it (AppHooks::mpQueueInputEvent, mpSetGameInputActive;
// ScriptHooks::mpReleaseInputMapperReferences).
void RegisterInputTypes();
void InstallInputHooks();
