#pragma once

#include "containers/Map.h"
#include "core/Symbol.h"
#include "meta/MetaName.h"

// Drives the animations of one agent. So far only the table of its animated property keys:
// each key's Symbol maps to the record that animates it. The map does not own the records;
// removing or resetting an entry (a reset stores null) never deletes one. Run-time only.
class AnimationManager {
public:
    class AnimatedPropertyValue;
    using AnimatedPropertyMap = Map<Symbol, AnimatedPropertyValue*>;
};
META_TYPE_NAME(AnimationManager, "class AnimationManager");
META_TYPE_NAME(AnimationManager::AnimatedPropertyValue, "class AnimationManager::AnimatedPropertyValue");
