#pragma once

#include "containers/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "resources/Handle.h"

class Agent;
class PropertySet;

// The after-effect switches of one agent: object data of the agent's node under the empty name.
// mSelectable marks the agent for the selection after-effect. Main thread only.
class AfterEffect {
public:
    static void RegisterMetaClass(MetaClassDescription* description);
    // The after-effect module's attach step: the record, not selectable, on an agent whose
    // runtime set descends from the module file.
    static void AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);

    bool mSelectable = false;
};
META_TYPE_NAME(AfterEffect, "class AfterEffect");
