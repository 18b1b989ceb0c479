#include "scene/Trigger.h"

#include "core/memory/EngineHeap.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Selectable.h"

#include <algorithm>

LinkedList<Trigger, 0>& Trigger::AllTriggers() {
    static LinkedList<Trigger, 0> sList;
    return sList;
}

void* Trigger::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void Trigger::operator delete(void* memory) noexcept {
    EngineHeap::Free(memory);
}

Trigger::Trigger() {
    AllTriggers().AddTail(this);
}

Trigger::Trigger(const Trigger& other)
    : ListNode<Trigger, 0>(), mpAgent(other.mpAgent), mEnteredCallback(other.mEnteredCallback),
      mExitedCallback(other.mExitedCallback), mTargetName(other.mTargetName), mbEnabled(other.mbEnabled) {
    AllTriggers().AddTail(this);
}

Trigger::~Trigger() {
    if (Agent* agent = mpAgent.Get()) {
        if (PropertySet* props = agent->GetRuntimeProperties())
            props->RemoveCallbacksForOwner(this);
    }
    AllTriggers().Remove(this);
}

void Trigger::AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!AgentHasModule(agent.Get(), moduleFile))
        return;
    auto* trigger = new Trigger();
    if (trigger == nullptr)
        return;
    trigger->SetAgent(agent);
    if (agent->GetNode()->AddObjData(trigger, Symbol()) == nullptr)
        delete trigger;
}

void Trigger::SetAgent(const Ptr<Agent>& agent) {
    mpAgent = agent;
    PropertySet* props = agent ? agent->GetRuntimeProperties() : nullptr;
    if (props == nullptr)
        return;
    props->AddKeyCallback(Symbol(kEnteredCallbackKey),
                          new Method1<Trigger, String>(this, &Trigger::SetEnteredCallback));
    props->AddKeyCallback(Symbol(kExitedCallbackKey), new Method1<Trigger, String>(this, &Trigger::SetExitedCallback));
    props->AddKeyCallback(Symbol(kTargetNameKey), new Method1<Trigger, String>(this, &Trigger::SetTargetName));
    props->AddKeyCallback(Symbol(kEnabledKey), new Method1<Trigger, bool>(this, &Trigger::SetEnabled));
    props->CallCallbacksForOwner(this);
}

void Trigger::ForgetSelectable(const Selectable* record) {
    for (Trigger* trigger = AllTriggers().GetHead(); trigger != nullptr; trigger = AllTriggers().Next(trigger))
        std::erase(trigger->mInside, record);
}

void Trigger::RemoveAgentFromAll(Agent* agent) {
    if (agent == nullptr || agent->GetNode() == nullptr)
        return;
    const Selectable* record = agent->GetNode()->GetObjData<Selectable>(Symbol(), false);
    if (record == nullptr)
        return;
    for (Trigger* trigger = AllTriggers().GetHead(); trigger != nullptr; trigger = AllTriggers().Next(trigger)) {
        if (trigger->mpAgent.Get() != agent)
            std::erase(trigger->mInside, record);
    }
}

void Trigger::ClearAllInside() {
    for (Trigger* trigger = AllTriggers().GetHead(); trigger != nullptr; trigger = AllTriggers().Next(trigger))
        trigger->mInside.clear();
}

void Trigger::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Trigger> b(description);
    b.Member<&Trigger::mEnteredCallback>("mEnteredCallback");
    b.Member<&Trigger::mExitedCallback>("mExitedCallback");
    b.Member<&Trigger::mTargetName>("mTargetName");
    b.Member<&Trigger::mbEnabled>("mbEnabled");
}
