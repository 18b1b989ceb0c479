#include "services/SaveGame.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"

void SaveGame::AgentInfo::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AgentInfo> b(description);
    b.Member<&AgentInfo::mAgentName>("mAgentName");
    b.Member<&AgentInfo::mPosition>("mPosition");
    b.Member<&AgentInfo::mQuaternion>("mQuaternion");
    b.Member<&AgentInfo::mbAttached>("mbAttached");
    b.Member<&AgentInfo::mAttachedToAgent>("mAttachedToAgent");
    b.Member<&AgentInfo::mAttachedToNode>("mAttachedToNode");
}
