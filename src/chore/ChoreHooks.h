#pragma once

// Makes the chores' engine types known to the registry: AnimOrChore,
// ActingOverridablePropOwner, DCArray<Handle<AnimOrChore>>, DCArray<Handle<Chore>>,
// Handle<PhonemeTable>, Map<String,StyleGuideRef>, Style, LipSync, PhonemeTable (found by its
// extension "ptable"), StyleGuide ("style"), StyleGuideMapper ("sgm") with its map and both
// handles, the keyed values KeyframedValue<AnimOrChore> and
// KeyframedValue<Handle<PhonemeTable>>, their compressed keys CompressedKeys<T> and their
// constant values SingleValue<T>; installs meta operations 7 (AnimationMixer<AnimOrChore>) and
// 48 (ComputedValueDerived<AnimOrChore>) on AnimOrChore. Calling it again changes nothing.
void RegisterChoreTypes();

// Sets the hooks of lower libraries that chores answer: the style and lip-sync modules' attach
// steps (SceneHooks::mpAttachStyle, mpAttachLipSync), the teardown of the acting statuses
// (mpDeleteAllActingStatuses) and the agent's style as the animation manager's style target
// (AnimationHooks::mpFindStyle).
void InstallChoreHooks();
