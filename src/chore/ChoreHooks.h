#pragma once

// Makes the chores' engine types known to the registry: AnimOrChore,
// ActingOverridablePropOwner, DCArray<Handle<AnimOrChore>>, DCArray<Handle<Chore>>,
// Handle<PhonemeTable>, Map<String,StyleGuideRef>, PhonemeTable (found by its extension
// "ptable") and the keyed values KeyframedValue<AnimOrChore> and
// KeyframedValue<Handle<PhonemeTable>>, and the constant values SingleValue<T> of both. Calling it again changes
// nothing.
void RegisterChoreTypes();
