#pragma once

#include "animation/CatmullRomCurve.h"
#include "animation/KeyframedValueRules.h"
#include "animation/MixerRules.h"
#include "chore/AnimOrChore.h"

// Animation-or-chore references are chosen, not averaged. Keyed: every segment that is not
// stepped shows the nearer key's reference (copied with both handles and the lock flag). Mixed:
// a group gives its last kept reference, a higher group replaces the result from half the best
// weight. Include this wherever KeyframedValue<AnimOrChore>, AnimationMixer<AnimOrChore> or
// ComputedValueDerived<AnimOrChore> is used.
template <> struct KeyframedValueRules<AnimOrChore> : ChosenValueRules<AnimOrChore> {};
template <> class CatmullRomCurve<AnimOrChore> : public ChosenValueCurve<AnimOrChore> {};
template <> struct MixerRules<AnimOrChore> : ChosenMixerRules<AnimOrChore> {};
