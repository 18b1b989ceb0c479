#pragma once

#include "core/String.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

// The game-logic properties: one process-wide handle on the property set that holds the game's
// global logic state (flags and values that scripts, rules and dialogs test). InitGameLogicProps
// names it "runtime_game_logic.prop" (made empty when no such resource loads) and gives it one
// parent, the set named by the main preference "Default Game Logic Properties", from which the
// keys not set at run time read their values. Every operation on the set is skipped silently
// while it cannot be loaded.
//
// Main thread only.

// The handle itself; empty before InitGameLogicProps and after ReleaseGameLogicProps.
Handle<PropertySet>* GetGameLogicProps();
// The runtime set (kept in memory while the handle holds it, so nothing set at run time is
// unloaded) with the default set as its parent.
void InitGameLogicProps();
// The name of the default set from the main preferences; the key is added there, empty, when no
// set of the chain has it.
void GetDefaultGameLogicPropsName(String& name);
// Nothing when source is the set or already one of its ancestors (the keys set at run time
// stay); otherwise clears the set and makes source, when it loads, its one parent.
void SetGameLogicSource(Handle<PropertySet> source);
// Removes every parent, key and key callback of the set.
void ClearGameLogicProps();
// Points the handle at another set itself (an agent's own property set: later changes through
// the handle change it); an empty handle changes nothing.
void SetGameLogicAgentProps(const Handle<PropertySet>& agentProps);
// Accepted and ignored: nothing calls back on game-logic changes.
void SetGameLogicChangedCallback(const char* name);
// Empties the handle (shut-down).
void ReleaseGameLogicProps();
