#pragma once

#include "core/Symbol.h"
#include "resources/Handle.h"

class PropertySet;

// The main preferences ("prefs.prop"), where every library above this one reaches them: the
// application that owns the handle installs it for its lifetime, as it installs the console.
// Null while none is installed. Main thread only.
void SetMainPrefs(Handle<PropertySet>* prefs);
Handle<PropertySet>* GetMainPrefs();
// The loaded set behind the installed handle; null without a handle or while it is not loaded.
PropertySet* GetLoadedMainPrefs();

// The game preferences ("game_prefs.prop": what the user's "prefs.prop" held, with the game
// folder's "prefs_*" files as parents). Installed like the main preferences; null while none is.
void SetUserGamePrefs(Handle<PropertySet>* prefs);
Handle<PropertySet>* GetUserGamePrefs();

// Preference keys that widen what scripts may do: whether they get the native calls (a bool)
// and how long one run of script code may take (a float, in seconds). The engine takes them
// from the user's own preference file alone, as it was read at this engine start: never from
// the game folder's files, never from a value set at run time. Scripts cannot set them, and
// saving the user's preferences keeps what that file holds for them.
inline constexpr const char* kAllowNativeCallsKey = "Lua Allow Native Calls";
inline constexpr const char* kScriptTimeLimitKey = "Lua Script Time Limit";
// How much memory the script state may hold (a float, in megabytes): taken the same way.
inline constexpr const char* kLuaMemoryLimitKey = "Lua Memory Limit";
inline constexpr const char* kScriptGrantKeys[] = {kAllowNativeCallsKey, kScriptTimeLimitKey, kLuaMemoryLimitKey};
bool IsScriptGrantKey(const Symbol& key);

// What the user's own file held for those keys when the engine read it at this start.
struct UserFileGrants {
    bool mbAllowNativeCalls = false;
    bool mbHasTimeLimit = false;
    float mTimeLimit = 0.0f;
    bool mbHasMemoryLimit = false;
    float mMemoryLimit = 0.0f;
};
// Set by the preference load of every engine start (and by tests); none before.
void SetUserFileGrants(const UserFileGrants& grants);
const UserFileGrants& GetUserFileGrants();
