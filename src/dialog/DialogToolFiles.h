#pragma once

// The editing preferences of the dialog tool, "tool_dialog.prop" in the tool root's
// "Preferences" folder.
namespace DialogToolFiles {

inline constexpr const char* kPrefsFileName = "tool_dialog.prop";

// Writes the file with its six keys at their defaults (playback mode sequential looping, the
// four switches on, the post-localisation warning not suppressed). The file is made writable
// first and read-only afterwards, also when writing fails; an earlier file stays whole unless
// the new one is complete. False when nothing was written.
bool WriteToolDialogPrefs();

} // namespace DialogToolFiles
