#pragma once

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/UID.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/runtime/DlgContextVisitor.h"
#include "dlg/runtime/PrioritizedPropsList.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

#include <cstddef>
#include <memory>
#include <set>

class Dlg;

// The context a dialog runs in. One root context is made by whoever starts a run (a script
// function, an evaluation query, a downstream test); every dialog instance, node instance and
// child instance is a context derived from its parent and shares with it the run's id, mode,
// instance and transient property sets, request list and visitors.
//
// Counted: Ptr<DlgContext> (and a Ptr to any derived class) holds it; it is deleted when the
// count reaches 0, so contexts are made with new and handed to a Ptr at once. They live on the
// engine heap. Main thread only.
class DlgContext : public UID::Owner {
public:
    enum Mode { eModeRun = 1, eModeEvaluate = 2, eModeEvaluateCounting = 3 };
    // Request kinds and the priorities their makers use.
    enum RequestKind { eRequestJump = 1, eRequestEnd = 2, eRequestStop = 3, eRequestHalt = 4 };
    static constexpr int kJumpPriority = 500;
    static constexpr int kEndPriority = 500;
    static constexpr int kStopPriority = 1000;
    static constexpr int kHaltPriority = 2000;
    // What the node budget reads when none is set: no limit.
    static constexpr int kUnlimitedNodeCount = -999;

    static constexpr const char* kInstancePropsName = "all_dlg_state.prop";
    static constexpr const char* kNodeCountRemainingKey = "node_count_remaining";
    static constexpr const char* kPostExitScriptCallsKey = "post_exit_script_calls";
    static constexpr const char* kExecutionCountMapKey = "id_execution_count_map";
    static constexpr const char* kIsPausedKey = "is_paused";

    using ExecutionCountMap = Map<DlgObjID, int, DlgObjIDLess>;

    // A copy of a run's request list, payloads included, and whether the run had a list.
    struct RequestSnapshot {
        PrioritizedPropsList mRequests;
        bool mbHadList = false;
    };

    // id -1, mode eModeRun, no property sets, holders or visitors.
    DlgContext();
    // A root: the id from generator (null: DlgContext::GetRunIDGenerator()), advancing it; the
    // instance properties given, or "all_dlg_state.prop" when null. Warns when they are not
    // run-time props (flag PropertySet::kFlagRuntime), as saves would not see them.
    DlgContext(const Handle<Dlg>& dlg, int mode, UID::Generator* generator, PropertySet* instanceProps);
    // Derived from parent (required): its id, mode, property sets, holders and visitors; not yet
    // offered to them. A non-empty dlg replaces the parent's.
    DlgContext(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg);
    // Shares other's id, mode, property sets, holders and visitors, and keeps its
    // visitors-applied flag: a copy of a context already offered is not offered again.
    DlgContext(const DlgContext& other);
    DlgContext& operator=(const DlgContext&) = delete;
    ~DlgContext() override;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

    // Calls the visitor's operation for this context's class; nothing here.
    virtual void Accept(const Ptr<DlgContextVisitor>& visitor);

    // The generator of run ids that root contexts take by default: the dialog manager's, or one
    // of its own while there is no manager.
    static UID::Generator& GetRunIDGenerator();

    int GetID() const { return miUniqueID; }
    int GetMode() const { return mMode; }
    void SetMode(int mode) { mMode = mode; }
    // Mode 1 or 3: node executions count.
    bool CountsExecutions() const { return mMode == eModeRun || mMode == eModeEvaluateCounting; }
    const Handle<Dlg>& GetDlg() const { return mhDlg; }
    void SetDlg(const Handle<Dlg>& dlg) { mhDlg = dlg; }
    // "DlgContext" followed by the decimal id.
    Symbol GetName() const;

    PropertySet* GetInstanceProperties() const { return mpInstanceProps; }
    // The run's shared scratch set, made on first use; null only without a holder (a default
    // context) or when no set could be made.
    PropertySet* GetTransientProperties() const;

    // The node budget: GetNodeCountRemaining answers kUnlimitedNodeCount when none is set.
    // Decrementing an unlimited budget writes nothing; otherwise it stores and answers the value
    // less one. A node instance may be made when the answer is kUnlimitedNodeCount or at least 0,
    // so a budget of n admits n node instances.
    void SetNodeCountRemaining(int count);
    int GetNodeCountRemaining() const;
    int DecrementNodeCountRemaining();

    // Script texts the dialog manager runs when the run ends.
    void AddPostExitScriptCall(const String& text);
    // Replaces out with the texts (left alone when there are none).
    void GetPostExitScriptCalls(DCArray<String>& out) const;

    // Node execution counts, kept in the instance properties (so they travel with saves).
    int GetExecutionCount(const DlgObjID& id) const;
    void IncrementExecutionCount(const DlgObjID& id);
    // The map in props (its parents searched), stored empty first when absent; null only when
    // it cannot be had.
    static ExecutionCountMap* GetExecutionCountMap(PropertySet& props);
    static void RemoveExecutionCount(ExecutionCountMap& map, const DlgObjID& id);

    // The run's request list; made on first use when create is set. Null without a holder.
    PrioritizedPropsList* GetRequests(bool create) const;
    void RequestStop(int priority);
    // The head request is a halt.
    bool IsHaltRequested() const;
    // A copy of the requests, payloads included, for RestoreRequests. Freed with
    // FreeRequestSnapshot.
    RequestSnapshot* SaveRequests() const;
    // Puts the list back as the snapshot has it; a run that had no list gets an empty one.
    void RestoreRequests(const RequestSnapshot& snapshot);
    static void FreeRequestSnapshot(RequestSnapshot* snapshot);

    // Offers context to each visitor of this context, in the order the visitors were made.
    void ApplyVisitors(const Ptr<DlgContext>& context);
    // Offers this context once: later calls (and those on copies made after it) do nothing.
    void ApplyVisitorsOnce();
    bool AreVisitorsApplied() const { return mbVisitorsApplied; }
    void SetVisitorsApplied() { mbVisitorsApplied = true; }
    // Joins the run's visitors (contexts derived after this see it); the visitor back.
    Ptr<DlgContextVisitor> AddVisitor(const Ptr<DlgContextVisitor>& visitor);
    int GetVisitorCount() const { return static_cast<int>(mVisitors.size()); }

    int GetRefCount() const { return mRefCount; }
    static void ModifyRefCount(DlgContext* context, int delta);

private:
    struct TransientHolder {
        ~TransientHolder();
        PropertySet* mpProps = nullptr;
    };

    int mRefCount = 0;
    int mMode = eModeRun;
    Handle<Dlg> mhDlg;
    PropertySet* mpInstanceProps = nullptr;
    // Keeps the record of the default instance properties.
    Handle<PropertySet> mhInstanceProps;
    struct RequestHolder {
        std::unique_ptr<PrioritizedPropsList> mpList;
    };

    std::shared_ptr<TransientHolder> mpTransient;
    std::shared_ptr<RequestHolder> mpRequests;
    bool mbVisitorsApplied = false;
    std::set<Ptr<DlgContextVisitor>, DlgContextVisitorOrder> mVisitors;
};

inline void PtrModifyRefCount(DlgContext* context, int delta) {
    DlgContext::ModifyRefCount(context, delta);
}
