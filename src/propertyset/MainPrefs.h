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

// The user's own game preferences ("game_prefs.prop" in the user folder), the one set of the
// chain the game folder cannot supply: switches no game data may turn on are read from it
// alone. Installed like the main preferences; null while none is.
void SetUserGamePrefs(Handle<PropertySet>* prefs);
Handle<PropertySet>* GetUserGamePrefs();
