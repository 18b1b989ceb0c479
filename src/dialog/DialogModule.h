#pragma once

#include "propertyset/PropertySet.h"

// The dialog agent module: an agent whose properties inherit "module_dialog.prop" carries a
// dialog to start (kResourceKey, kNameKey, kBranchKey). The engine never reads the keys; game
// scripts do, so attaching the module to an agent does nothing.
class DialogModule {
public:
    static constexpr const char* kModuleFile = "module_dialog.prop";
    static constexpr const char* kResourceKey = "Dialog Resource"; // Handle<DialogResource>, empty
    static constexpr const char* kNameKey = "Dialog Name";         // String, kDefaultName
    static constexpr const char* kBranchKey = "Dialog Branch";     // String, empty
    static constexpr const char* kDefaultName = "default";

    // The three keys at their defaults, in that order.
    static void AddModuleKeys(PropertySet& file);
    // Writes the module file into the game data's module folder, made writable for the write and
    // read-only after it. False, with a console line, when it cannot be written.
    static bool WriteModuleProperties();
};
