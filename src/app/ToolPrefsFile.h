#pragma once

class PropertySet;

// Writes the tool preference file of that name in the tool folder's "Preferences" folder: a
// property set filled by fill, stored whole in place of the old file, which is made writable
// for the write and read-only again afterwards. False, with one console line, when there is no
// tool folder, the folder cannot be made or the file cannot be written (the old file then
// stays). Main thread only.
bool WriteToolPrefsFile(const char* fileName, void (*fill)(PropertySet& set));
