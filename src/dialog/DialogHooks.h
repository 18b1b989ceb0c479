#pragma once

// Makes the classic dialog types known to the registry: the resource ("dlg"), its six element
// kinds, their records and the playback modes. Calling it again changes nothing.
void RegisterDialogTypes();
