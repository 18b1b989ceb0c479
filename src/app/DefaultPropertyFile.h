#pragma once

#include "core/String.h"

class PropertySet;

// Writes a property file of default keys: fill sets them on an empty set, which is written to
// folder (made when missing; "Preferences\\" for example) under the file system's root, which
// the console line of a missing root calls rootName ("tool folder"). The file
// is made writable for the write and read-only afterwards. False, with a console line, when the
// root is missing, the folder cannot be made or the file cannot be written.
bool WriteDefaultPropertyFile(int root, const char* rootName, const String& folder, const char* fileName,
                              void (*fill)(PropertySet& set));
