#pragma once

// Makes the classic dialog types known to the registry: the resource ("dlg"), its six element
// kinds, their records and the playback modes. Calling it again changes nothing.
void RegisterDialogTypes();

// The language hooks: silent lines' lengths through the stage-direction grammar
// (mpReadSilentDirection), text objects' dialog texts (DialogTextSource.h), the instance
// publishing a chore (mpGetDialogInstanceID), timed text that finished an exchange
// (mpExchangeFinished) and unspoken instances (mpIsUnspokenDialogInstance); and the items'
// playable test (a temporary item instance) and the exchanges' timed-text player; the script
// runtime's waits on a run's end (mpAddDialogInstanceCallback, mpRemoveDialogInstanceCallback);
// the scenes' reset of the dialog UI and the classic dialogs (SceneHooks::mpResetDialogs).
void InstallDialogHooks();
