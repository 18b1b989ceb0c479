#pragma once

#include "containers/Set.h"
#include "core/LinkedList.h"
#include "core/String.h"

// A light carried by an agent. So far what its scene's light list needs: the links of that list
// and the names of the light groups it belongs to; the light module, its keys and its shadow
// cameras are not here yet. Main thread only.
class LightInstance : public ListNode<LightInstance, 0> {
public:
    // The groups the light belongs to ("Light Groups").
    Set<String> mGroups;
};
