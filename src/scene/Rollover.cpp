#include "scene/Rollover.h"

#include "containers/WeakPtr.h"
#include "core/String.h"
#include "core/memory/EngineHeap.h"
#include "meta/ColorType.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/SceneHooks.h"
#include "scene/Selectable.h"

namespace {

struct RolloverState {
    WeakPtr<Agent> mRolledOver;
    String mRolledOnCallback;
    String mRolledOffCallback;
};

RolloverState& State() {
    // Never destroyed: its weak pointer's slot lives in a pool that may be gone at exit.
    static RolloverState& sState = *new RolloverState();
    return sState;
}

void Lock(const Handle<PropertySet>& props, int delta) {
    if (HandleObjectInfo* record = props.GetObjectInfo())
        record->ModifyLockCount(delta);
}

} // namespace

void* Rollover::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void Rollover::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        EngineHeap::Free(memory);
}

Rollover::Rollover(const Rollover& other) : mpAgent(other.mpAgent), mhCursorProps(other.mhCursorProps) {
    Lock(mhCursorProps, 1);
}

Rollover::~Rollover() {
    if (Agent* agent = mpAgent.Get()) {
        if (PropertySet* props = agent->GetRuntimeProperties())
            props->RemoveCallbacksForOwner(this);
    }
    Lock(mhCursorProps, -1);
}

void Rollover::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Rollover> b(description);
    (void)b;
}

void Rollover::AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!AgentHasModule(agent.Get(), moduleFile))
        return;
    auto* record = new Rollover();
    if (record == nullptr)
        return;
    record->SetAgent(agent);
    if (agent->GetNode()->AddObjData(record, Symbol()) == nullptr)
        delete record;
}

void Rollover::AddModuleKeys(PropertySet& file) {
    file.SetKeyValue(Symbol(kCursorPropsKey), Handle<PropertySet>(), true);
    file.SetKeyValue(Symbol(kTextKey), String(), true);
    file.SetKeyValue(Symbol(kTextColorKey), Color(0.0f, 0.0f, 0.0f, 1.0f), true);
    file.SetKeyValue(Symbol(kTextBackgroundColorKey), Color(0.0f, 0.0f, 0.0f, 1.0f), true);
}

void Rollover::SetAgent(const Ptr<Agent>& agent) {
    mpAgent = agent;
    PropertySet* props = agent ? agent->GetRuntimeProperties() : nullptr;
    if (props == nullptr)
        return;
    props->AddKeyCallback(Symbol(kCursorPropsKey),
                          new Method1<Rollover, Handle<PropertySet>>(this, &Rollover::SetCursorProps));
    props->CallCallbacksForOwner(this);
    // Loaded now, so the first rollover does not wait for the file.
    if (!mhCursorProps.IsEmpty() && !mhCursorProps.IsLoaded())
        (void)mhCursorProps.GetObject();
}

void Rollover::SetCursorProps(const Handle<PropertySet>& props) {
    Lock(props, 1);
    Lock(mhCursorProps, -1);
    mhCursorProps = props;
}

void Rollover::SetRolledOnCallback(const char* name) {
    State().mRolledOnCallback = name != nullptr ? name : "";
}

void Rollover::SetRolledOffCallback(const char* name) {
    State().mRolledOffCallback = name != nullptr ? name : "";
}

Agent* Rollover::GetRolledOverAgent() {
    return State().mRolledOver.Get();
}

void Rollover::TrackRollover(Agent* picked) {
    if (picked == nullptr) {
        RollOffCurrentAgent();
        return;
    }
    if (picked == GetRolledOverAgent())
        return;
    RollOffCurrentAgent();
    RollOnAgent(picked);
}

void Rollover::TrackRolloverAt(bool active, int x, int y) {
    Selectable* picked = active ? Selectable::FindAtScreenPos(x, y, true) : nullptr;
    TrackRollover(picked != nullptr ? picked->mpAgent.Get() : nullptr);
}

void Rollover::RollOffCurrentAgent() {
    RolloverState& state = State();
    Agent* agent = state.mRolledOver.Get();
    if (agent == nullptr)
        return;
    const SceneHooks& hooks = GetSceneHooks();
    if (!state.mRolledOffCallback.empty()) {
        if (hooks.mpCallAgentFunction != nullptr)
            hooks.mpCallAgentFunction(state.mRolledOffCallback.c_str(), agent, nullptr);
    } else if (hooks.mpApplyDefaultCursorProps != nullptr) {
        hooks.mpApplyDefaultCursorProps();
    }
    state.mRolledOver.Reset();
}

void Rollover::RollOnAgent(Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    Rollover* record = node != nullptr ? node->GetObjData<Rollover>(Symbol(), false) : nullptr;
    if (record == nullptr)
        return;
    RolloverState& state = State();
    state.mRolledOver = agent;
    const SceneHooks& hooks = GetSceneHooks();
    if (state.mRolledOver.Get() != nullptr && !state.mRolledOnCallback.empty()) {
        if (hooks.mpCallAgentFunction != nullptr)
            hooks.mpCallAgentFunction(state.mRolledOnCallback.c_str(), agent, nullptr);
        return;
    }
    // Copied: applying the set may run key callbacks.
    const Handle<PropertySet> props = record->mhCursorProps;
    if (hooks.mpApplyRolloverCursorProps != nullptr)
        hooks.mpApplyRolloverCursorProps(props);
}

void Rollover::ReleaseRolloverState() {
    State().mRolledOver.Reset();
}
