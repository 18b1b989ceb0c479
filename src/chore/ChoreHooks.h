#pragma once

// Makes the chores' engine types known to the registry: AnimOrChore,
// ActingOverridablePropOwner, DCArray<Handle<AnimOrChore>>, DCArray<Handle<Chore>>,
// Handle<PhonemeTable>, Map<String,StyleGuideRef> and PhonemeTable (found by its extension
// "ptable"). Calling it again changes nothing.
void RegisterChoreTypes();
