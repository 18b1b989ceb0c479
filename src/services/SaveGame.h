#pragma once

#include "core/String.h"
#include "core/Symbol.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <cstdint>

// Save games. So far the record of one agent's placement that a save keeps, and the clearing of
// the run-time property sets (the sets FindOrCreatePropertySet made, flagged
// PropertySet::kFlagRuntime) that saves store.
class SaveGame {
public:
    // Every cached run-time set: one that only the cache holds is unpinned and flushed (the set
    // is deleted); one held elsewhere too keeps its identity and loses all keys and key
    // callbacks, and with unpin also its pin, so the cache may drop it once it is let go.
    // Nothing without an object cache. Main thread only.
    static void ClearRuntimeProperties(bool unpin);
    // Application shut-down: the run-time sets are cleared and unpinned.
    static void Shutdown();

    // Where an agent stood and what it was attached to. A default record has the identity
    // rotation, a zero position, empty names and no attachment, which is also what an array of
    // them stores for an element set without a value.
    struct AgentInfo {
        static void RegisterMetaClass(MetaClassDescription* description);

        String mAgentName;
        Vector3 mPosition;
        Quaternion mQuaternion;
        bool mbAttached = false;
        String mAttachedToAgent;
        Symbol mAttachedToNode;
        // Copied with the record, never stored.
        std::int32_t mRuntimeWord = 0;
    };
};
META_TYPE_NAME(SaveGame::AgentInfo, "struct SaveGame::AgentInfo");
