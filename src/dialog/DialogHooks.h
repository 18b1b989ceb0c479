#pragma once

// Makes the classic dialog types known to the registry: the resource ("dlg"), its six element
// kinds, their records and the playback modes. Calling it again changes nothing.
void RegisterDialogTypes();

// The language hook of silent lines' lengths (mpReadSilentDirection): the stage-direction
// grammar.
void InstallDialogHooks();
