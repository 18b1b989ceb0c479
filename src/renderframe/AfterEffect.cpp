#include "renderframe/AfterEffect.h"

#include "meta/MetaClassBuilder.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

void AfterEffect::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AfterEffect> builder(description);
    builder.Member<&AfterEffect::mSelectable>("mSelectable");
}

void AfterEffect::AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!agent || !AgentHasModule(agent.Get(), moduleFile))
        return;
    // Object data go with their type's Delete: made by its New.
    MetaClassDescription* type = GetMetaClassDescription<AfterEffect>();
    auto* record = static_cast<AfterEffect*>(type->New());
    if (record != nullptr && agent->GetNode()->AddObjData(record, Symbol()) == nullptr)
        type->Delete(record);
}
