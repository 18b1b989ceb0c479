#pragma once

#include "resources/Handle.h"

class PropertySet;

// The main preferences ("prefs.prop"), where every library above this one reaches them: the
// application that owns the handle installs it for its lifetime, as it installs the console.
// Null while none is installed. Main thread only.
void SetMainPrefs(Handle<PropertySet>* prefs);
Handle<PropertySet>* GetMainPrefs();
// The loaded set behind the installed handle; null without a handle or while it is not loaded.
PropertySet* GetLoadedMainPrefs();
