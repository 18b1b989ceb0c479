#pragma once

#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <cstdint>

// One agent a chore animates, by name. What the chore does with it comes with the playback
// layer.
//
// Elements of a chore's agent array are shared by reference (Ptr<ChoreAgent>): the last
// reference deletes the element. Made with new.
class ChoreAgent {
public:
    ChoreAgent() = default;
    ChoreAgent(const ChoreAgent& other) : mAgentName(other.mAgentName) {}
    ChoreAgent& operator=(const ChoreAgent&) = delete;
    ~ChoreAgent() = default;

    static void RegisterMetaClass(MetaClassDescription* description);

    String mAgentName;
    std::int32_t mRefCount = 0; // Ptr references
};
META_TYPE_NAME(ChoreAgent, "class ChoreAgent");

// The count hook of Ptr<ChoreAgent>: deletes the element when its last reference goes.
void PtrModifyRefCount(ChoreAgent* agent, int delta);
