#pragma once

#include "core/String.h"
#include "core/Symbol.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <cstdint>

// Save games. So far only the record of one agent's placement that a save keeps.
class SaveGame {
public:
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
