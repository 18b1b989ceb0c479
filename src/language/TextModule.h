#pragma once

#include "containers/Ptr.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

class Agent;

// The text agent module: an agent whose runtime set inherits "module_text.prop" gets one
// RenderObject_Text on its node. Keeps no state. Main thread only.
class TextModule {
public:
    static constexpr const char* kModuleFile = "module_text.prop";

    // The module's attach step: a text object for the agent's scene, bound to the agent, on its
    // node under the empty Symbol, unless the agent does not inherit the module file or its node
    // has one already.
    static void Attach(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);
    // The module file's 33 keys with their defaults, in the file's order. The two document keys
    // come from the dialog libraries' hooks (left out while those are not installed).
    static void AddModuleKeys(PropertySet& file);
    // Writes "module_text.prop" with its defaults under the game data folder
    // ("Properties\\Modules\\"), read-only afterwards. False, with one console line, when it
    // cannot be written.
    static bool WriteDefaults();
};
