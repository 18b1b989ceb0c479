#include "chore/Style.h"

#include "animation/AnimationValueInterfaceBase.h"
#include "meta/MetaClassBuilder.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

#include <algorithm>

namespace {

template <class Record> Record* FindRecord(Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<Record>(Symbol(), false) : nullptr;
}

// The record attached to the agent's node, made when the node has none; null when it cannot be.
template <class Record> Record* AttachRecord(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!agent || !AgentHasModule(agent.Get(), moduleFile))
        return nullptr;
    Node* node = agent->GetNode();
    if (node == nullptr)
        return nullptr;
    return node->GetObjData<Record>(Symbol(), true);
}

} // namespace

void Style::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Style> b(description);
}

void Style::SetupAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (Style* style = AttachRecord<Style>(agent, moduleFile))
        style->mpAgent = agent.Get();
}

Style* Style::FindOnAgent(Agent* agent) {
    return FindRecord<Style>(agent);
}

bool Style::AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value) {
    if (!controller || value == nullptr)
        return false;
    const bool held = std::any_of(mAnimatedValues.begin(), mAnimatedValues.end(), [&](const AnimatedValue& entry) {
        return entry.mpController.Get() == controller.Get() && entry.mpValue == value;
    });
    if (held)
        return false;
    mAnimatedValues.push_back(AnimatedValue{controller, value});
    return true;
}

bool Style::AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value, Route) {
    return AddAnimatedValue(controller, value);
}

void Style::RemoveAnimatedValues(PlaybackController* controller) {
    // The last reference on the controller may go here; the pass deletes it later, never now.
    std::erase_if(mAnimatedValues, [&](const AnimatedValue& entry) { return entry.mpController.Get() == controller; });
}

AnimationValueInterfaceBase* Style::FindAnimatedValue(const Symbol& name) const {
    for (const AnimatedValue& entry : mAnimatedValues) {
        if (entry.mpValue->mName == name)
            return entry.mpValue;
    }
    return nullptr;
}

void LipSync::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LipSync> b(description);
}

void LipSync::SetupAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (LipSync* lipSync = AttachRecord<LipSync>(agent, moduleFile))
        lipSync->mpAgent = agent.Get();
}

LipSync* LipSync::FindOnAgent(Agent* agent) {
    return FindRecord<LipSync>(agent);
}
