#pragma once

#include "animation/IdleTransitionSettings.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// The defaults of one idle slot: its transitions in, between idles and out, its base priority
// and its display name. The idle preferences hold one per slot.
//
// A new record has three transitions of 0.25 s in style 4, priority 100 and an empty name. A copy
// is the record's bytes.
class IdleSlotDefaults {
public:
    static constexpr int kDefaultBasePriority = 100;

    static void RegisterMetaClass(MetaClassDescription* description);

    IdleTransitionSettings mTransitionInDefault;
    IdleTransitionSettings mTransitionDefault;
    IdleTransitionSettings mTransitionOutDefault;
    int mBasePriority = kDefaultBasePriority;
    Symbol mSlotFriendlyName;
};
META_TYPE_NAME(IdleSlotDefaults, "class IdleSlotDefaults");
