#pragma once

// The empty property file the module-file writer makes first.
inline constexpr const char* kNullModuleFile = "module_null.prop";

// The agent modules' property files, each with every key at its default, written into the game
// data folder's "Properties\Modules\" in the module-file writer's order ("module_null.prop",
// then the kinds by their write positions), then the procedural look-at's and the two inverse
// kinematics files. A file of the same name that the game has already (anywhere it is mounted)
// is kept as it is: a user's edits are never written over. One console line tells what was
// written and kept. False when there is no game data folder or a file could not be written
// (each says so). A tool's work (quillfen --write-module-files runs it as
// StartupOptions::mpToolRun): nothing in the engine cycle calls it. Main thread.
bool WriteModulePropertyFiles();
