#pragma once

#include "containers/DArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "dialog/DialogBase.h"

// The language bookkeeping over every dialog resource ("dlg", any case) the mounted folders
// hold, for the editing tool. Each file is loaded through the object cache when needed; a file
// whose resource cannot be had is skipped without a word. Main thread only.
namespace DialogToolBookkeeping {

// DialogResource::CollectLanguageResourceIDs of every resource into the one array.
void CollectLanguageResourceIDsOfAllDialogs(DArray<int>& ids, bool linesOnly);
// DialogResource::CountLanguageResourceIDs of every resource into the one map.
void CountLanguageResourceIDsOfAllDialogs(LangResRefCounts& counts);
// Per resource file name (without folders) the ids it uses; an entry already there is emptied
// and filled again, entries of other names stay.
void CollectLanguageResourceIDsByDialog(Map<String, DArray<int>>& lists, bool linesOnly);

} // namespace DialogToolBookkeeping
