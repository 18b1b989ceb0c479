#pragma once

// Makes the chores' engine types known to the registry: AnimOrChore,
// ActingOverridablePropOwner, DCArray<Handle<AnimOrChore>>, DCArray<Handle<Chore>>,
// Handle<PhonemeTable>, Map<String,StyleGuideRef>, Style, LipSync, PhonemeTable (found by its
// extension "ptable"), StyleGuide ("style"), StyleGuideMapper ("sgm") with its map and both
// handles, the keyed values KeyframedValue<AnimOrChore> and
// KeyframedValue<Handle<PhonemeTable>>, their compressed keys CompressedKeys<T> and their
// constant values SingleValue<T>, the chore instances (ChoreInst, ChoreAgentInst); installs meta
// operations eMetaOpCreateAnimMixer (AnimationMixer<AnimOrChore>) and 48 (ComputedValueDerived<AnimOrChore>) on
// AnimOrChore. Calling it again changes nothing.
void RegisterChoreTypes();

// Sets the hooks of lower libraries that chores answer: the style and lip-sync modules' attach
// steps (SceneHooks::mpAttachStyle, mpAttachLipSync), the teardown of the acting statuses
// (mpDeleteAllActingStatuses) and the agent's style as the animation manager's style target
// (AnimationHooks::mpFindStyle).
void InstallChoreHooks();

// What chores ask of the libraries above them. Each hook is set by the Install<Lib>Hooks() of
// the library named beside it, through SetChoreHooks; start-up calls those installers.
//
// Set on the main thread while no job worker runs; read from any thread.
struct ChoreHooks {
    // motion (not there yet): resets every navigation camera, when a finished chore asks for it
    // (ChoreInst::PlaybackCompleted). Null: nothing is reset.
    void (*mpResetAllNavCams)() = nullptr;

    // Each hook by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpResetAllNavCams", mpResetAllNavCams != nullptr);
    }
};
static_assert(sizeof(ChoreHooks) == 1 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const ChoreHooks& GetChoreHooks();
// Replaces every hook at once: an installer copies GetChoreHooks(), sets its own and passes it
// back. Install<Lib>Hooks() only (tests excepted).
void SetChoreHooks(const ChoreHooks& hooks);
