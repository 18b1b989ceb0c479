#pragma once

#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/Set.h"
#include "containers/WeakPtr.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstddef>
#include <memory>
#include <vector>

class Agent;
class FunctionBase;
class HandleObjectInfo;

// Raw input events (keys, mouse, gamepad, cursor roll-over, scripts) are queued as they arrive
// and delivered once per input step to every active input mapper; a mapper (a resource,
// extension "imap") is a named list of mappings from an input code and event kind to a script
// function, a handler-table method or native callbacks.
//
// Activation: switching a mapper on puts it in the pending list; the next input step appends
// it to the active list, so the active list is in order of activation and a mapper switched on
// during dispatch first hears events in the next step. Switching off takes it out of both at
// once. While on, its cache record carries one lock.
//
// Main thread only; nothing here is locked.
class InputMapper {
public:
    // Input codes the engine itself produces.
    static constexpr int kButton0 = 0x200;
    static constexpr int kMouseLeftButton = 0x300;
    static constexpr int kMouseDoubleLeftButton = 0x304;
    static constexpr int kMouseMove = 0x310;
    static constexpr int kMouseRollover = 0x320;
    static constexpr int kLeftStickMove = 0x400;
    static constexpr int kRightStickMove = 0x401;
    static constexpr int kTriggerMove = 0x402;
    // Event kinds.
    static constexpr int kEventDown = 0;
    static constexpr int kEventUp = 1;
    static constexpr const char* kUnknownName = " - UNKNOWN - ";
    static constexpr const char* kAgentMarker = "<AGENT>";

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

    // One mapping. The script reference and the callbacks live only at run time; the mapper
    // releases the reference itself (copies made when the array grows share it).
    struct EventMapping {
        static void RegisterMetaClass(MetaClassDescription* description);

        int mInputCode = 0;
        int mEvent = 0;
        String mScriptFunction;
        int mScriptFunctionRef = 0;
        std::vector<std::shared_ptr<FunctionBase>> mCallbacks;
        int mControllerIndexOverride = -1;
    };

    InputMapper() = default;
    // The name and the mappings (no reference, no callbacks); the copy is off.
    InputMapper(const InputMapper& other);
    InputMapper& operator=(const InputMapper&) = delete;
    // Off first: out of both lists, references released.
    ~InputMapper();

    // From the engine heap, as the object cache frees what it holds.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    static void RegisterMetaClass(MetaClassDescription* description);
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_SetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_AddToCache(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);

    // Activation --------------------------------------------------------------------------------
    void SetActive(bool on);
    bool IsActive() const { return mbActive; }
    // A handler table's reference joins the set; the first one switches the mapper on.
    void AddHandler(int reference);
    // Erases and releases the reference; the last one switches the mapper off.
    void RemoveHandler(int reference);
    const Set<int>& GetHandlers() const { return mHandlers; }
    // Releases every handler reference and empties the set.
    void ReleaseHandlers();

    // Mappings ------------------------------------------------------------------------------------
    void AddEvent(int code, int kind, const String& function, int controllerOverride);
    // The index must be in range (false otherwise, nothing changed).
    bool DeleteEvent(int index);
    bool SetInput(int index, int code);
    bool SetEvent(int index, int kind);
    bool SetControllerOverride(int index, int value);
    // Cuts the name at its last "(" and drops the cached reference.
    bool SetCallback(int index, const String& name);
    // Native callbacks (a Function1<RawEvent>): the mapping's list takes ownership; false, the
    // callback deleted, for an index out of range; false for null.
    bool AddEventCallback(int index, FunctionBase* callback);
    void AddEventWithCallback(int code, int kind, FunctionBase* callback, int controllerOverride);
    void ClearEvents();
    const DCArray<EventMapping>& GetMappedEvents() const { return mMappedEvents; }
    int GetEventCount() const { return mMappedEvents.GetSize(); }
    const String& GetName() const { return mName; }
    void SetName(const String& name) { mName = name; }
    HandleObjectInfo* GetCacheRecord() const { return mpCacheRecord; }
    void SetCacheRecord(HandleObjectInfo* record) { mpCacheRecord = record; }

    // The event queue and the step -----------------------------------------------------------------
    // Ignored while game input is off. only: the one mapper that receives it, or null for all.
    static void QueueEvent(int code, int kind, float x, float y, Agent* agent, int controller,
                           InputMapper* only = nullptr);
    static void SetGameInputActive(bool active);
    static bool IsGameInputActive();
    // The input step: polls the pad, moves the pending mappers into service, tracks the
    // roll-over agent and dispatches every queued event (also those queued during dispatch).
    static void ProcessEvents();
    // Switches off the active list, then the pending list (shut-down).
    static void DeactivateAll();
    // The engine's end: every mapper off, queued events and the roll-over agent dropped.
    static void Shutdown();
    // The script function's form: the active list only.
    static void DeactivateActive();
    // Every listed mapper's handler references are released.
    static void ReleaseScriptHandlers();
    // Before a script state closes: the active list switched off (its function references
    // released), then every listed mapper's handler references, so no reference outlives the
    // state it belongs to.
    static void ReleaseScriptReferences();
    // The active list, head first.
    static std::vector<InputMapper*> GetActiveMappers();
    static std::vector<InputMapper*> GetPendingMappers();
    static int GetQueuedEventCount();
    static std::vector<RawEvent> GetQueuedEvents();
    // Forgets the roll-over agent and empties the queue (tests, restart).
    static void ResetState();
    // Forgets the roll-over agent only: the agent under the cursor counts as newly rolled onto
    // at the next input step, with no roll-off event for it.
    static void ForgetRolloverAgent();

    // Display names: base name and the platform buttons that map to the code.
    static String GetInputCodeName(int code);
    static const char* GetBaseInputCodeName(int code);

    // Hands one event to this mapper (nothing unless it is active and the filter admits it).
    void HandleEvent(const RawEvent& event);

private:
    void ReleaseFunctionRefs();
    void ReleaseMappingRef(EventMapping& mapping);
    bool InRange(int index) const { return index >= 0 && index < mMappedEvents.GetSize(); }
    void ModifyLock(int delta);

    Set<int> mHandlers;
    String mName;
    bool mbActive = false;
    DCArray<EventMapping> mMappedEvents;
    HandleObjectInfo* mpCacheRecord = nullptr;
};
META_TYPE_NAME(InputMapper, "class InputMapper");
META_TYPE_NAME(InputMapper::RawEvent, "struct InputMapper::RawEvent");
META_TYPE_NAME(InputMapper::EventMapping, "struct InputMapper::EventMapping");
