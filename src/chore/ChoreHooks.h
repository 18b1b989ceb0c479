#pragma once

// Makes the chores' engine types known to the registry: AnimOrChore,
// ActingOverridablePropOwner, DCArray<Handle<AnimOrChore>>, DCArray<Handle<Chore>>,
// Handle<PhonemeTable>, Map<String,StyleGuideRef>, PhonemeTable (found by its extension
// "ptable"), the keyed values KeyframedValue<AnimOrChore> and
// KeyframedValue<Handle<PhonemeTable>> and their compressed keys CompressedKeys<T>; installs
// meta operations 7 (AnimationMixer<AnimOrChore>) and 48 (ComputedValueDerived<AnimOrChore>) on
// AnimOrChore. Calling it again changes nothing.
void RegisterChoreTypes();
