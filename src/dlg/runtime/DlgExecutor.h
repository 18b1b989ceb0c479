#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/data/DlgObjIDAndDlg.h"
#include "resources/Handle.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class Dlg;
class DlgContext;
class DlgNode;
class DlgNodeCriteria;
class DlgInstance;
class DlgNodeInstance;
class DlgStatePropKeyOwner;
class DlgVisibilityConditionsOwnerInstance;

// A node with the document holding it; no node and an empty handle when nothing was found.
struct DlgNodeAndDlg {
    DlgNode* mpNode = nullptr;
    Handle<Dlg> mDlg;
};

// Runs dialog instances: starts them at a node or a child's chain, advances each once per frame
// (Update), carries out the run-control requests its flags allow, stops, pauses and removes them.
// The dialog manager is one; node kinds that run child chains embed their own.
//
// An instance is known by its run id (the id of the context it was started with); lookups walk
// the set in order and the first match wins. The set is ordered by the order in which the
// instances were made, so runs are walked the same way every time.
//
// Removal while Update walks the set is safe (the walk finds its place again by order), but code
// that may run inside the walk should stop instances without removing them at once: their
// removal then waits for the end of the pass. Instances started during a pass are first updated
// in the next pass. Main thread only.
class DlgExecutor {
public:
    // mFlags bits.
    enum : std::uint32_t { eFlagJumpsAndStops = 0x1, eFlagJumpsAndEnds = 0x2, eFlagStops = 0x4 };
    // Requests one instance may have carried out in one frame before it counts as looping.
    static constexpr int kMaxRequestsPerFrame = 25;

    DlgExecutor() = default;
    DlgExecutor(const DlgExecutor&) = delete;
    DlgExecutor& operator=(const DlgExecutor&) = delete;
    // RemoveAll.
    virtual ~DlgExecutor();

    // Stops the instance's current node, fires its end callbacks when asked (once per instance),
    // and removes it now or at the end of the next pass (the id is queued also when no instance
    // has it).
    virtual void StopDlg(int id, bool removeNow, bool fireEndCallbacks);
    virtual void OnInstanceStarted(const Ptr<DlgInstance>& /*instance*/) {}
    virtual void OnInstanceRemoved(const Ptr<DlgInstance>& /*instance*/) {}
    virtual bool ShouldRun(DlgVisibilityConditionsOwnerInstance* /*visibility*/, DlgStatePropKeyOwner* /*keys*/,
                           const Ptr<DlgContext>& /*probe*/) {
        return true;
    }
    virtual void OnNodeInstance(const Ptr<DlgNodeInstance>& /*instance*/) {}

    // Starts a run at the node of the context's document: the run id, or -1 (no such node, or
    // ShouldRun refused). With stepNow the instance is updated and stepped once at once.
    int RunDlg(const Ptr<DlgContext>& context, const DlgObjID& startNode, bool stepNow);
    // Starts a run at the first node of the chain of that child of that node; -1 when either is
    // missing, the node kind makes no child instance, or ShouldRun refused.
    int RunDlgFromChild(const Ptr<DlgContext>& context, const DlgObjID& node, const DlgObjID& child, bool stepNow);
    // Runs a dialog synchronously (at most 3 updates and steps, handling jumps too) and removes it;
    // the run's request list is left as it was.
    void RunDlgNow(const Ptr<DlgContext>& context, const DlgObjID& node, const DlgObjID& child);

    // Evaluation queries: where a dialog would go from a node (or into a child's chain; the null
    // id starts at the node) without playing it. Each is one synchronous run in a context derived
    // from context, of mode 3 with countExecutions (execution counts are kept), else 2. dlg empty:
    // the context's. A document that cannot be loaded, a missing start or no match gives the
    // empty answer. The first matching node reached (the run halts there):
    DlgNodeAndDlg EvaluateToNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                 const DlgNodeCriteria& criteria, const DlgObjID& node, const DlgObjID& child,
                                 bool countExecutions);
    DlgNodeAndDlg EvaluateToNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                 const DlgNodeCriteria& criteria, const DlgObjID& node, bool countExecutions);
    // The same from the node of that name.
    DlgNodeAndDlg EvaluateToNamedNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                      const DlgNodeCriteria& criteria, const String& name, bool countExecutions);
    // The first exchange node a run from there reaches (the run halts there).
    DlgNodeAndDlg FindNextExchangeNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg, const DlgObjID& node,
                                       const DlgObjID& child, bool countExecutions);
    // Appends every matching node the run passes, in order (the run goes on past matches).
    void CollectNodes(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria,
                      const DlgObjID& node, const DlgObjID& child, DCArray<DlgObjIDAndDlg>& out, bool countExecutions);
    // Whether a matching node never executed is reached from the start, or, through up to depth
    // levels of visible choices, from behind a choice. With avoidRevisits each choices node is
    // looked behind once.
    bool LeadsToUnplayedNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria,
                             const DlgObjID& node, const DlgObjID& child, int depth, bool avoidRevisits);

    Ptr<DlgInstance> FindDlgInstance(int id) const;
    // The instance this executor runs when it runs exactly one, else null: the chain a node that
    // runs chains in its own executor waits on.
    Ptr<DlgInstance> GetOnlyInstance() const;
    // StopDlg (remove now) on every instance, firing its end callbacks: a script waiting on a
    // run that is ended this way wakes.
    void StopAll();
    // OnInstanceRemoved, then the first instance with the id leaves the set.
    void RemoveDlgNow(int id);
    void RemoveAll();
    // StopAll, then empties the exchange chore-agent remap (scene change, save-game load).
    void Reset();
    void PauseDlg(int id);
    void ResumeDlg(int id);
    void StopDlgAfterNodeCompletes(int id);

    // The per-frame pass: every instance that is not paused is updated and stepped until it
    // yields, finishes or has had kMaxRequestsPerFrame requests carried out; finished and
    // looping instances are removed at the end, then the deferred removals.
    void Update();

    // The request kinds this executor's instances may carry out (DlgInstance::StepMask).
    int GetStepMask() const;
    int GetInstanceCount() const { return static_cast<int>(mInstances.size()); }
    // The run ids in set order.
    std::vector<int> GetInstanceIDs() const;
    // The instances in set order, each held.
    std::vector<Ptr<DlgInstance>> GetInstances() const;

    std::uint32_t mFlags = 0;

private:
    // The evaluation run shared by the queries; the finder's results.
    DCArray<DlgObjIDAndDlg> Evaluate(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                     const DlgNodeCriteria& criteria, const DlgObjID& node, const DlgObjID& child,
                                     bool countExecutions, bool stopAtMatch);
    bool LeadsToUnplayedNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria,
                             const DlgObjID& node, const DlgObjID& child, int depth, std::set<std::uint64_t>& visited,
                             bool avoidRevisits);

    // Update and Step until the instance yields or finishes; whether to remove it.
    bool Advance(const Ptr<DlgInstance>& instance, int stepMask);

    std::map<std::uint64_t, Ptr<DlgInstance>> mInstances;
    std::vector<int> mDeferredRemovals;
};
