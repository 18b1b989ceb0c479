#pragma once

// Makes the classic dialog types known to the registry: the resource ("dlg"), its six element
// kinds, their records and the playback modes. Calling it again changes nothing.
void RegisterDialogTypes();

// The language hooks of silent lines' lengths (mpReadSilentDirection: the stage-direction
// grammar) and of text objects' dialog texts (DialogTextSource.h).
void InstallDialogHooks();
