#include "scene/Trigger.h"

#include "containers/WeakPtr.h"
#include "core/math/BoundingVolume.h"
#include "core/memory/EngineHeap.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "scene/Selectable.h"

#include <algorithm>

namespace {

using WeakAgents = std::vector<WeakPtr<Agent>, StdAllocator<WeakPtr<Agent>>>;

template <class T> T* RecordOn(Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<T>(Symbol(), false) : nullptr;
}

} // namespace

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

void Trigger::AddModuleKeys(PropertySet& file) {
    file.AddParent(Handle<PropertySet>(String(GetAgentModuleInfo(eModuleSelectable).mpFileName)), false);
    file.SetKeyValue(Symbol(Selectable::kGameSelectableKey), false, true);
    file.SetKeyValue(Symbol(Selectable::kSelectionColorKey), Color(1.0f, 0.25f, 0.25f, 1.0f), true);
    file.SetKeyValue(Symbol(Selectable::kExtentsMinKey), Vector3(-0.5f, 0.0f, -0.5f), true);
    file.SetKeyValue(Symbol(Selectable::kExtentsMaxKey), Vector3(0.5f, 0.25f, 0.5f), true);
    file.SetKeyValue(Symbol(kEnteredCallbackKey), String(), true);
    file.SetKeyValue(Symbol(kExitedCallbackKey), String(), true);
    file.SetKeyValue(Symbol(kTargetNameKey), String(), true);
    file.SetKeyValue(Symbol(kEnabledKey), true, true);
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

void Trigger::UpdateAll() {
    WeakAgents triggers;
    for (Trigger* trigger = AllTriggers().GetHead(); trigger != nullptr; trigger = AllTriggers().Next(trigger)) {
        if (Agent* agent = trigger->mpAgent.Get())
            triggers.emplace_back(agent);
    }
    for (const WeakPtr<Agent>& triggerAgent : triggers) {
        Trigger* trigger = RecordOn<Trigger>(triggerAgent.Get());
        if (trigger == nullptr || !trigger->mbEnabled)
            continue;
        Agent* agent = triggerAgent.Get();
        Scene* scene = agent->GetScene();
        if (RecordOn<Selectable>(agent) == nullptr || scene == nullptr)
            continue;
        WeakAgents others;
        if (!trigger->mTargetName.empty()) {
            if (const Scene::AgentInfo* info = scene->FindAgentInfo(Symbol(trigger->mTargetName)))
                others.emplace_back(info->mpAgent.Get());
        } else {
            for (Selectable* record = Selectable::AllSelectables().GetHead(); record != nullptr;
                 record = Selectable::AllSelectables().Next(record)) {
                Agent* other = record->mpAgent.Get();
                if (other != nullptr && other != agent && other->GetScene() == scene)
                    others.emplace_back(other);
            }
        }
        for (const WeakPtr<Agent>& otherAgent : others) {
            // A script call may have taken the trigger, its box or the other one away.
            trigger = RecordOn<Trigger>(triggerAgent.Get());
            // Disabled by a callback: it freezes from here on.
            if (trigger == nullptr || !trigger->mbEnabled)
                break;
            Selectable* own = RecordOn<Selectable>(triggerAgent.Get());
            Selectable* other = RecordOn<Selectable>(otherAgent.Get());
            if (own == nullptr)
                break;
            if (other != nullptr && other != own)
                trigger->TestSelectable(own, other);
        }
    }
}

void Trigger::TestSelectable(Selectable* own, Selectable* other) {
    Agent* ownAgent = own->mpAgent.Get();
    Agent* otherAgent = other->mpAgent.Get();
    if (ownAgent == nullptr || otherAgent == nullptr)
        return;
    const auto found = std::find(mInside.begin(), mInside.end(), other);
    const bool inside = found != mInside.end();
    if (otherAgent->IsHidden()) {
        if (inside) {
            mInside.erase(found);
            FireCallback(other, false);
        }
        return;
    }
    const bool overlap = OrientedBoxesIntersect(own->mBoundingBox, ownAgent->GetWorldTransform(), other->mBoundingBox,
                                                otherAgent->GetWorldTransform());
    if (overlap && !inside) {
        mInside.push_back(other);
        FireCallback(other, true);
    } else if (!overlap && inside) {
        mInside.erase(found);
        FireCallback(other, false);
    }
}

void Trigger::FireCallback(Selectable* other, bool entered) {
    const SceneHooks& hooks = GetSceneHooks();
    Agent* ownAgent = mpAgent.Get();
    Agent* otherAgent = other->mpAgent.Get();
    if (hooks.mpScriptFunctionExists == nullptr || hooks.mpCallAgentFunction == nullptr || ownAgent == nullptr ||
        otherAgent == nullptr)
        return;
    // Copied: the call may delete this trigger.
    const String name = entered ? mEnteredCallback : mExitedCallback;
    if (!name.empty()) {
        if (hooks.mpScriptFunctionExists(name.c_str()))
            hooks.mpCallAgentFunction(name.c_str(), ownAgent, mTargetName.empty() ? otherAgent : nullptr);
        return;
    }
    String composed = otherAgent->GetName();
    composed += entered ? "Entered" : "Exited";
    composed += ownAgent->GetName();
    if (hooks.mpScriptFunctionExists(composed.c_str()))
        hooks.mpCallAgentFunction(composed.c_str(), nullptr, nullptr);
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
