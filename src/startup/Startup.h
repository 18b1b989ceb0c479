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

// One value handed to drawing: a key of the mesh module, an effect value the parameter blocks
// set, a draw record's field or a value the device is handed (RenderDrawInput), who hands it,
// and where the GL backend reads it (the first three through the values they feed) or why
// nothing does.
struct DrawValueState {
    std::string mValue;
    std::string mHandedBy;
    std::string mReadBy;  // empty: not read
    std::string mNotRead; // the reason it is not read; empty when read
};
// The mesh module's keys in its file's order, the effect values in the blocks' order, the draw
// record's fields, then the device's values in RenderDrawInput's order.
std::vector<DrawValueState> ListDrawValues();
// The values as the start-up README's table shows them: a Markdown table, one row per value in
// the list's order; an unread value reads "not read: " and its reason.
std::string FormatDrawValueTable(const std::vector<DrawValueState>& values);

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
// (renderframe); the scenes' game-cursor calls (app); the script runtime's command-line flag
// (app); the lines' voices and their lengths (media's Sound::PlayVoice and
// SoundData::GetLengthOf, kept as hooks so that language's tests stand in for the sound system).
void InstallStartupHooks();

// Fills the rows of the engine step table (app/EngineSteps.h) that the libraries above app
// provide, each a library's entry through EngineStepCall: scene's module handles, passes and
// agent set-up, the animation managers, chores, the frame's render passes and the script
// runtime's start-up, boot, update, callbacks and shut-down.
void InstallEngineSteps();
