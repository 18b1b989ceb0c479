#pragma once

#include "core/String.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

// The editing preferences of the dialog tool, "tool_dialog.prop" in the tool root's
// "Preferences" folder, and the editor's answer to a file conflict.
namespace DialogToolFiles {

inline constexpr const char* kPrefsFileName = "tool_dialog.prop";

// Writes the file with its six keys at their defaults (playback mode sequential looping, the
// four switches on, the post-localisation warning not suppressed). The file is made writable
// first and read-only afterwards, also when writing fails; an earlier file stays whole unless
// the new one is complete. False when nothing was written.
bool WriteToolDialogPrefs();

// The keys of the editor's answer to a file that already exists.
inline constexpr const char* kApplyConflictToAllKey = "apply conflict to all";
inline constexpr const char* kConflictActionKey = "conflict action";

// Whether fileName exists in the mounted folders. When it does and the editor has not chosen to
// apply one answer to all conflicts, the answer is reset in the scratch set: "apply conflict to
// all" false and "conflict action" -1. Main thread only.
bool PrepareFileConflict(const String& fileName);

} // namespace DialogToolFiles

// The dialog system's scratch property set, process-wide and unrelated to run-time dialog state:
// made on the first request, an empty handle when it cannot be made. ReleaseDialogScratchProps
// destroys it (engine shut-down); handles still held then lead nowhere. Main thread only.
Handle<PropertySet> GetDialogScratchProps();
void ReleaseDialogScratchProps();
