#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// The after-effect switches of one agent: object data of the agent's node under the empty name.
// mSelectable marks the agent for the selection after-effect. Main thread only.
class AfterEffect {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    bool mSelectable = false;
};
META_TYPE_NAME(AfterEffect, "class AfterEffect");
