#include "input/InputMapper.h"

#include "app/GameWindow.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/FunctionBase.h"
#include "core/memory/EngineHeap.h"
#include "input/Gamepad.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "resources/HandleObjectInfo.h"
#include "scene/Agent.h"
#include "scene/Selectable.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

#include <algorithm>

namespace {

// Events that scripts may queue within one step before the rest are dropped: a mapping that
// queues its own event again would otherwise never let the step end.
constexpr size_t kMaxEventsPerStep = 4096;

struct InputMapperGlobals {
    std::vector<InputMapper::RawEvent> mQueue;
    bool mbGameInputActive = false;
    std::vector<InputMapper*> mPending;
    std::vector<InputMapper*> mActive;
    WeakPtr<Agent> mRolloverAgent;
    bool mbDispatching = false;
    size_t mQueuedThisStep = 0;
    bool mbOverflowReported = false;
};

InputMapperGlobals& InputGlobals() {
    static InputMapperGlobals sGlobals;
    return sGlobals;
}

bool RemoveMapperFrom(std::vector<InputMapper*>& list, InputMapper* mapper) {
    auto found = std::find(list.begin(), list.end(), mapper);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

bool ListHolds(const std::vector<InputMapper*>& list, const InputMapper* mapper) {
    return std::find(list.begin(), list.end(), mapper) != list.end();
}

// The mapping's function name for this event: the agent's name for the marker, then no spaces.
String MappedFunctionName(const String& function, const Agent* agent) {
    String name = function;
    if (agent == nullptr)
        return name;
    const size_t marker = name.find(InputMapper::kAgentMarker);
    if (marker == String::npos)
        return name;
    name.replace(marker, std::char_traits<char>::length(InputMapper::kAgentMarker), agent->GetName());
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

Vector2 NormalizedCursor() {
    return GameWindow::GetCursorPos();
}

} // namespace

void InputMapper::RawEvent::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<RawEvent> b(description);
    b.EnumMember<&RawEvent::mKey>("mKey");
    b.EnumMember<&RawEvent::mType>("mType");
    b.Member<&RawEvent::mX>("mX");
    b.Member<&RawEvent::mY>("mY");
    b.Member<&RawEvent::mController>("mController");
    b.Member<&RawEvent::mIMAPFilter>("mIMAPFilter");
}

void InputMapper::EventMapping::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<EventMapping> b(description);
    b.EnumMember<&EventMapping::mInputCode>("mInputCode");
    b.EnumMember<&EventMapping::mEvent>("mEvent");
    b.Member<&EventMapping::mScriptFunction>("mScriptFunction");
    b.Member<&EventMapping::mControllerIndexOverride>("mControllerIndexOverride");
}

void InputMapper::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<InputMapper> b(description);
    b.Extension("imap");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpSetObjectName>(&MetaOperation_SetObjectName);
    b.Operation<eMetaOpAddToCache>(&MetaOperation_AddToCache);
    b.Operation<eMetaOpReserved16>(&Meta::MetaOperation_Succeed);
    b.Member<&InputMapper::mName>("mName");
    b.Member<&InputMapper::mMappedEvents>("mMappedEvents");
}

MetaOpResult InputMapper::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    const MetaOpResult result = Meta::MetaOperation_Serialize(object, description, member, userData);
    return result == eMetaOp_Fail ? eMetaOp_Fail : eMetaOp_Succeed;
}

MetaOpResult InputMapper::MetaOperation_SetObjectName(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                      void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    static_cast<InputMapper*>(object)->mName = *static_cast<const String*>(userData);
    return eMetaOp_Succeed;
}

MetaOpResult InputMapper::MetaOperation_AddToCache(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                   void* userData) {
    if (object == nullptr)
        return eMetaOp_Fail;
    static_cast<InputMapper*>(object)->mpCacheRecord = static_cast<HandleObjectInfo*>(userData);
    return eMetaOp_Succeed;
}

void* InputMapper::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void InputMapper::operator delete(void* memory) noexcept {
    EngineHeap::Free(memory);
}

InputMapper::InputMapper(const InputMapper& other) : mName(other.mName) {
    for (const EventMapping& mapping : other.mMappedEvents)
        AddEvent(mapping.mInputCode, mapping.mEvent, mapping.mScriptFunction, mapping.mControllerIndexOverride);
}

InputMapper::~InputMapper() {
    SetActive(false);
    InputMapperGlobals& globals = InputGlobals();
    RemoveMapperFrom(globals.mActive, this);
    RemoveMapperFrom(globals.mPending, this);
    ClearEvents();
}

// Activation ------------------------------------------------------------------------------------

void InputMapper::ModifyLock(int delta) {
    if (mpCacheRecord != nullptr)
        mpCacheRecord->ModifyLockCount(delta);
}

void InputMapper::ReleaseMappingRef(EventMapping& mapping) {
    if (mapping.mScriptFunctionRef != 0)
        ScriptManager::ReleaseRef(mapping.mScriptFunctionRef);
    mapping.mScriptFunctionRef = 0;
}

void InputMapper::ReleaseFunctionRefs() {
    for (EventMapping& mapping : mMappedEvents)
        ReleaseMappingRef(mapping);
}

void InputMapper::SetActive(bool on) {
    if (on == mbActive)
        return;
    ReleaseFunctionRefs();
    mbActive = on;
    InputMapperGlobals& globals = InputGlobals();
    if (on) {
        ModifyLock(1);
        RemoveMapperFrom(globals.mActive, this);
        if (!ListHolds(globals.mPending, this))
            globals.mPending.push_back(this);
        return;
    }
    ReleaseHandlers();
    ModifyLock(-1);
    RemoveMapperFrom(globals.mActive, this);
    RemoveMapperFrom(globals.mPending, this);
}

void InputMapper::ReleaseHandlers() {
    for (int reference : mHandlers)
        ScriptManager::ReleaseRef(reference);
    mHandlers.clear();
}

void InputMapper::AddHandler(int reference) {
    mHandlers.insert(reference);
    if (mHandlers.size() == 1)
        SetActive(true);
}

void InputMapper::RemoveHandler(int reference) {
    if (mHandlers.erase(reference) == 0)
        return;
    ScriptManager::ReleaseRef(reference);
    if (mHandlers.empty())
        SetActive(false);
}

// Mappings --------------------------------------------------------------------------------------

void InputMapper::AddEvent(int code, int kind, const String& function, int controllerOverride) {
    EventMapping mapping;
    mapping.mInputCode = code;
    mapping.mEvent = kind;
    mapping.mScriptFunction = function;
    mapping.mControllerIndexOverride = controllerOverride;
    mMappedEvents.AppendElement(mapping);
}

bool InputMapper::DeleteEvent(int index) {
    if (!InRange(index))
        return false;
    ReleaseMappingRef(mMappedEvents[index]);
    mMappedEvents.RemoveElement(index);
    return true;
}

bool InputMapper::SetInput(int index, int code) {
    if (!InRange(index))
        return false;
    mMappedEvents[index].mInputCode = code;
    return true;
}

bool InputMapper::SetEvent(int index, int kind) {
    if (!InRange(index))
        return false;
    mMappedEvents[index].mEvent = kind;
    return true;
}

bool InputMapper::SetControllerOverride(int index, int value) {
    if (!InRange(index))
        return false;
    mMappedEvents[index].mControllerIndexOverride = value;
    return true;
}

bool InputMapper::SetCallback(int index, const String& name) {
    if (!InRange(index))
        return false;
    EventMapping& mapping = mMappedEvents[index];
    const size_t open = name.rfind('(');
    mapping.mScriptFunction = open == String::npos ? name : String(name.substr(0, open));
    ReleaseMappingRef(mapping);
    return true;
}

bool InputMapper::AddEventCallback(int index, FunctionBase* callback) {
    std::shared_ptr<FunctionBase> owned(callback);
    if (owned == nullptr || !InRange(index))
        return false;
    mMappedEvents[index].mCallbacks.push_back(std::move(owned));
    return true;
}

void InputMapper::AddEventWithCallback(int code, int kind, FunctionBase* callback, int controllerOverride) {
    AddEvent(code, kind, String(), controllerOverride);
    AddEventCallback(mMappedEvents.GetSize() - 1, callback);
}

void InputMapper::ClearEvents() {
    ReleaseFunctionRefs();
    mMappedEvents.ClearElements();
}

// The queue and the step ------------------------------------------------------------------------

void InputMapper::QueueEvent(int code, int kind, float x, float y, Agent* agent, int controller, InputMapper* only) {
    InputMapperGlobals& globals = InputGlobals();
    if (!globals.mbGameInputActive)
        return;
    if (globals.mbDispatching && ++globals.mQueuedThisStep > kMaxEventsPerStep) {
        if (!globals.mbOverflowReported)
            ConsoleLog(ConsoleLevel::kMessage, nullptr,
                       "InputMapper: more than %d events queued in one input step; the rest are dropped\n",
                       static_cast<int>(kMaxEventsPerStep));
        globals.mbOverflowReported = true;
        return;
    }
    RawEvent event;
    event.mKey = code;
    event.mType = kind;
    event.mX = x;
    event.mY = y;
    event.mController = controller;
    if (agent != nullptr)
        event.mpAgent = agent;
    if (only != nullptr)
        event.mIMAPFilter.Add(only);
    globals.mQueue.push_back(std::move(event));
}

void InputMapper::SetGameInputActive(bool active) {
    InputGlobals().mbGameInputActive = active;
}

bool InputMapper::IsGameInputActive() {
    return InputGlobals().mbGameInputActive;
}

void InputMapper::ProcessEvents() {
    PollGamepad();
    InputMapperGlobals& globals = InputGlobals();
    if (!globals.mbGameInputActive) {
        globals.mQueue.clear();
        return;
    }

    GameWindow* window = GameWindow::Get();
    while (!globals.mPending.empty()) {
        InputMapper* mapper = globals.mPending.front();
        globals.mPending.erase(globals.mPending.begin());
        globals.mActive.push_back(mapper);
        // A mapper just switched on learns which agent the cursor rests on.
        if (Agent* agent = globals.mRolloverAgent.Get(); window != nullptr && agent != nullptr) {
            const Vector2 position = NormalizedCursor();
            QueueEvent(kMouseRollover, kEventDown, position.x, position.y, agent, -1, mapper);
        }
    }

    if (window != nullptr) {
        const WindowPoint cursor = GameWindow::GetCursorDevicePos();
        Agent* picked = nullptr;
        if (window->IsActive()) {
            if (Selectable* selectable = Selectable::FindAtScreenPos(cursor.mX, cursor.mY, true))
                picked = selectable->mpAgent.Get();
        }
        const Vector2 position = GameWindow::DeviceToScreenPos(cursor.mX, cursor.mY);
        Agent* current = globals.mRolloverAgent.Get();
        if (picked != nullptr && picked != current) {
            if (current != nullptr)
                QueueEvent(kMouseRollover, kEventUp, position.x, position.y, current, -1);
            globals.mRolloverAgent = picked;
            QueueEvent(kMouseRollover, kEventDown, position.x, position.y, picked, -1);
        } else if (picked == nullptr && current != nullptr) {
            QueueEvent(kMouseRollover, kEventUp, position.x, position.y, current, -1);
            globals.mRolloverAgent.Reset();
        }
    }

    globals.mbDispatching = true;
    globals.mQueuedThisStep = 0;
    globals.mbOverflowReported = false;
    // The count is read again after each event: events queued during dispatch go out in this step.
    for (size_t i = 0; i < globals.mQueue.size(); ++i) {
        const RawEvent event = globals.mQueue[i];
        size_t index = 0;
        while (index < globals.mActive.size()) {
            InputMapper* mapper = globals.mActive[index];
            mapper->HandleEvent(event);
            // The successor is read after the mapper was served; one that switched itself off
            // leaves its place to the next.
            auto found = std::find(globals.mActive.begin(), globals.mActive.end(), mapper);
            if (found != globals.mActive.end())
                index = static_cast<size_t>(found - globals.mActive.begin()) + 1;
        }
    }
    globals.mbDispatching = false;
    globals.mQueue.clear();
}

void InputMapper::DeactivateAll() {
    DeactivateActive();
    InputMapperGlobals& globals = InputGlobals();
    while (!globals.mPending.empty())
        globals.mPending.front()->SetActive(false);
}

void InputMapper::Shutdown() {
    DeactivateAll();
    // Queued events and the roll-over agent hold weak pointers: none may outlive the engine, or
    // their release at exit would reach the weak-pointer pool after it is gone.
    ResetState();
}

void InputMapper::DeactivateActive() {
    InputMapperGlobals& globals = InputGlobals();
    while (!globals.mActive.empty())
        globals.mActive.front()->SetActive(false);
}

void InputMapper::ReleaseScriptHandlers() {
    InputMapperGlobals& globals = InputGlobals();
    for (InputMapper* mapper : globals.mActive)
        mapper->ReleaseHandlers();
    for (InputMapper* mapper : globals.mPending)
        mapper->ReleaseHandlers();
}

void InputMapper::ReleaseScriptReferences() {
    DeactivateActive();
    ReleaseScriptHandlers();
}

std::vector<InputMapper*> InputMapper::GetActiveMappers() {
    return InputGlobals().mActive;
}

std::vector<InputMapper*> InputMapper::GetPendingMappers() {
    return InputGlobals().mPending;
}

int InputMapper::GetQueuedEventCount() {
    return static_cast<int>(InputGlobals().mQueue.size());
}

std::vector<InputMapper::RawEvent> InputMapper::GetQueuedEvents() {
    return InputGlobals().mQueue;
}

void InputMapper::ForgetRolloverAgent() {
    InputGlobals().mRolloverAgent.Reset();
}

void InputMapper::ResetState() {
    InputMapperGlobals& globals = InputGlobals();
    globals.mQueue.clear();
    globals.mRolloverAgent.Reset();
}

// Dispatch ----------------------------------------------------------------------------------------

void InputMapper::HandleEvent(const RawEvent& event) {
    if (!mbActive)
        return;
    if (event.mIMAPFilter.GetSize() > 0) {
        bool admitted = false;
        for (int i = 0; i < event.mIMAPFilter.GetSize(); ++i)
            admitted = admitted || event.mIMAPFilter[i] == this;
        if (!admitted)
            return;
    }
    ModifyLock(1);
    Agent* agent = event.mpAgent.Get();
    // Indexed, and the size read again: a script may add or delete mappings while it runs.
    for (int i = 0; i < mMappedEvents.GetSize(); ++i) {
        if (mMappedEvents[i].mInputCode != event.mKey || mMappedEvents[i].mEvent != event.mType)
            continue;
        const String function = MappedFunctionName(mMappedEvents[i].mScriptFunction, agent);
        const int controller = mMappedEvents[i].mControllerIndexOverride != -1
                                   ? mMappedEvents[i].mControllerIndexOverride
                                   : event.mController;
        lua_State* L = ScriptManager::GetState();
        if (L != nullptr) {
            ScriptInputEvent scriptEvent;
            scriptEvent.mCode = event.mKey;
            scriptEvent.mType = event.mType;
            scriptEvent.mX = event.mX;
            scriptEvent.mY = event.mY;
            scriptEvent.mController = controller;
            Ptr<ScriptObject> agentObject;
            if (agent != nullptr) {
                agentObject = ScriptManager::RetrieveScriptObject(agent, GetMetaClassDescription<Agent>());
                if (agentObject != nullptr)
                    agentObject->SetKind(ScriptObject::AgentObject);
                scriptEvent.mAgentName = agent->GetName();
            }
            scriptEvent.mpAgent = agentObject.Get();
            if (mHandlers.empty()) {
                if (mMappedEvents[i].mScriptFunctionRef == 0)
                    mMappedEvents[i].mScriptFunctionRef = ScriptManager::GetFunctionRef(function);
                if (const int reference = mMappedEvents[i].mScriptFunctionRef; reference != 0)
                    ScriptManager::CallInputEventFunction(L, reference, scriptEvent);
            } else {
                // A copy: a handler may add or remove handlers.
                const std::vector<int> handlers(mHandlers.begin(), mHandlers.end());
                for (int reference : handlers) {
                    if (reference != -1)
                        ScriptManager::CallInputEventMethod(L, reference, function, scriptEvent);
                }
            }
        }
        if (i >= mMappedEvents.GetSize())
            break;
        const std::vector<std::shared_ptr<FunctionBase>> callbacks = mMappedEvents[i].mCallbacks;
        for (const std::shared_ptr<FunctionBase>& callback : callbacks)
            callback->Call1(&event, GetMetaClassDescription<RawEvent>());
    }
    ModifyLock(-1);
}
