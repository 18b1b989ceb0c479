#pragma once

#include "animation/CatmullRomCurve.h"
#include "animation/KeyframedValueRules.h"
#include "chore/AnimOrChore.h"

// Keyed animation-or-chore references are chosen, not averaged: every segment that is not
// stepped shows the nearer key's reference (copied with both handles and the lock flag). Include
// this wherever KeyframedValue<AnimOrChore> is used.
template <> struct KeyframedValueRules<AnimOrChore> : ChosenValueRules<AnimOrChore> {};
template <> class CatmullRomCurve<AnimOrChore> : public ChosenValueCurve<AnimOrChore> {};
