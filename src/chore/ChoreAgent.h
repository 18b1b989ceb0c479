#pragma once

#include "containers/DCArray.h"
#include "core/String.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "meta/Flags.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <cstdint>

// One agent a chore animates, by name: the indices of the chore's resources it plays, in order,
// and where it hangs while the chore plays.
//
// Stored by its default walk, members in the order registered: mAgentName, mFlags, mResources,
// mAttachment (its seven fields by their own walk).
//
// Elements of a chore's agent array are shared by reference (Ptr<ChoreAgent>): the last
// reference deletes the element. Made with new.
class ChoreAgent {
public:
    struct Attachment {
        bool mbDoAttach = false;
        String mAttachTo;     // the agent to hang from
        String mAttachToNode; // a node of that agent; empty: its own node
        Vector3 mAttachPos;
        Quaternion mAttachQuat;
        bool mbAttachPreserveWorldPos = false;
        bool mbLeaveAttachedWhenComplete = false;

        bool operator==(const Attachment& other) const;
        static void RegisterMetaClass(MetaClassDescription* description);
    };

    ChoreAgent() = default;
    ChoreAgent(const ChoreAgent& other)
        : mAgentName(other.mAgentName), mFlags(other.mFlags), mResources(other.mResources),
          mAttachment(other.mAttachment) {}
    ChoreAgent& operator=(const ChoreAgent&) = delete;
    ~ChoreAgent() = default;

    static void RegisterMetaClass(MetaClassDescription* description);

    String mAgentName;
    Flags mFlags;
    DCArray<std::int32_t> mResources;
    Attachment mAttachment;
    std::int32_t mRefCount = 0; // Ptr references
};
META_TYPE_NAME(ChoreAgent, "class ChoreAgent");
META_TYPE_NAME(ChoreAgent::Attachment, "struct ChoreAgent::Attachment");

// The count hook of Ptr<ChoreAgent>: deletes the element when its last reference goes.
void PtrModifyRefCount(ChoreAgent* agent, int delta);
