#pragma once

#include "containers/DArray.h"
#include "containers/WeakPtr.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

class Agent;

// Maps raw input to script events. So far only the record of one raw input event.
class InputMapper {
public:
    // One raw input event as the mappers pass it on. The agent it concerns is a weak reference:
    // copies share it, and it reads null once the agent is gone. A default event is all zero,
    // with no filter and no agent.
    struct RawEvent {
        static void RegisterMetaClass(MetaClassDescription* description);

        int mKey = 0;
        int mType = 0;
        float mX = 0.0f;
        float mY = 0.0f;
        int mController = 0;
        DArray<InputMapper*> mIMAPFilter;
        WeakPtr<Agent> mpAgent;
    };
};
META_TYPE_NAME(InputMapper, "class InputMapper");
META_TYPE_NAME(InputMapper::RawEvent, "struct InputMapper::RawEvent");
