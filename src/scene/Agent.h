#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// An object of a scene. So far only what containers keyed by agents need: the description
// "class Agent", found on first use. It has no text operation (23) of its own yet, so
// generic code that names an agent through the registry gets the empty text.
class Agent {
public:
    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(Agent, "class Agent");
