#pragma once

#include <string>
#include <vector>

namespace Startup {

// The one start-up of the process: installs every library's hooks, then registers every
// library's types (Meta::RegisterEngineTypes), lowest library first. The executable calls it
// before GameEngine::Main. Main thread, before any job worker runs; calling it again changes
// nothing.
void InstallAll();
// What InstallAll made for the life of the process (the idle manager), deleted when the
// executable ends. Main thread.
void ReleaseAll();

// The empty property file the module-file writer makes first.
inline constexpr const char* kNullModuleFile = "module_null.prop";
// The agent modules' property files, each with every key at its default, written into the game
// data folder's "Properties\Modules\" in the module-file writer's order ("module_null.prop",
// then the kinds by their write positions), then the procedural look-at's and the two inverse
// kinematics files. A file of the same name that the game has already (anywhere it is mounted)
// is kept as it is: a user's edits are never written over. One console line tells what was
// written and kept. False when there is no game data folder or a file could not be written
// (each says so). A tool's work: nothing in the engine cycle calls it. Main thread.
bool WriteModulePropertyFiles();

// One hook of one library, as the start-up check sees it.
struct HookState {
    const char* mpLibrary;
    const char* mpName;
    bool mbSet;
};
// Every hook of every library, lowest library first, with whether it is set.
std::vector<HookState> ListHooks();
// The hooks as the start-up README's table shows them: a Markdown table, one row per library
// and state ("set" or "not yet") naming its hooks in order; rows in the list's order.
std::string FormatHookTable(const std::vector<HookState>& hooks);

} // namespace Startup

namespace Meta {

// Makes the engine's types known to the registry, one library after another, lowest first, so
// that meta streams find them by type hash and handles by file extension before anything else
// asks for them. GameEngine::Initialize runs it (AppHooks::mpRegisterEngineTypes) at every start
// of an engine cycle: descriptions already made are left as they are, and after
// MetaClassDescription::FreeAll they are made afresh.
void RegisterEngineTypes();

} // namespace Meta

// The last step of Meta::RegisterEngineTypes: the descriptions of the resource types whose
// handles animations may mix, with those handles (each carries eMetaOpCreateAnimMixer), and of
// the keyed, compressed and single values of every animated value type, so that an animation
// file finds each value type by its hash. Calling it again changes nothing.
void RegisterAnimatedValueTypes();

// Sets the hooks answered by a library that does not link the asking one, each to that
// library's own entry: app's type registration (Meta::RegisterEngineTypes), camera projections
// and rollover pick (scene), start-up commands into scripts (script) and cursor quad
// (renderframe); the scenes' game-cursor calls (app) and dialog reset (both dialog systems);
// the script runtime's command-line flag (app); the lines' voices and their lengths (media's
// sounds, kept as hooks so that language's tests stand in for the sound system).
void InstallStartupHooks();

// Fills the rows of the engine step table (app/EngineSteps.h) that the libraries above app
// provide, each a library's entry through EngineStepCall: scene's module handles, passes and
// agent set-up, the animation managers, chores, the frame's render passes and the script
// runtime's start-up, boot, update, callbacks and shut-down.
void InstallEngineSteps();
