#include "chore/ChoreAgent.h"

#include "meta/MetaClassBuilder.h"

void ChoreAgent::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ChoreAgent>(description).Member<&ChoreAgent::mAgentName>("mAgentName");
}

void PtrModifyRefCount(ChoreAgent* agent, int delta) {
    agent->mRefCount += delta;
    if (agent->mRefCount == 0)
        delete agent;
}
