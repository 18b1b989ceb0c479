#pragma once

#include "containers/Ptr.h"
#include "containers/WeakPointerID.h"
#include "containers/WeakPtr.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/runtime/DlgContext.h"
#include "dlg/runtime/DlgVisibilityConditionsOwnerInstance.h"

class DlgChild;
class DlgChildInstance;
class DlgInstance;
class DlgNode;
class DlgScriptCallbacks;
class DlgDownstreamVisibilityConditions;

// The run-time state of one node of a running dialog: a context derived from its parent's, the
// node (held weakly), its run state and the stop marker that node finders set. Each node kind
// derives from it; the dialog instance and the executors rely only on what is here.
//
// Update's contract: it answers the run state it leaves: eRunning while the node still runs (the
// dialog waits for the next frame), eDone when the dialog moves on, eStopped when the whole
// dialog ends; any other value makes the dialog instance call Update again at once.
class DlgNodeInstance : public DlgContext, public WeakPointerID, public DlgVisibilityConditionsOwnerInstance {
public:
    enum RunState { eNotStarted = 1, eRunning = 2, eDone = 3, eStopped = 4 };

    DlgNodeInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node);
    ~DlgNodeInstance() override = 0;

    // Called by the node kind's CreateInstance right after construction: registers the node's
    // die-off key when the node exists.
    virtual void Initialize();
    virtual int Update() = 0;
    virtual void OnUpdateEnd() {}
    // The instance of one of the node's children; null here.
    virtual void CreateChildInstance(Ptr<DlgChildInstance>& out, const DlgObjID& childID);
    virtual void Stop() { OnStop(); }
    virtual void Pause() {}
    virtual void Resume() {}
    // The running instance of a child chain; out is left null here.
    virtual void GetSubInstance(Ptr<DlgInstance>& /*out*/) {}
    // Whether the node would now run a child's chain, with that child's id.
    virtual bool IsOrganized(DlgObjID& /*childID*/) { return false; }
    virtual void OnStop() {}
    virtual void RestoreState() {}
    virtual void SaveState() {}
    virtual bool HasSavedState() { return false; }
    virtual void RegisterStateKeys() {}

    // A node instance is the visibility owner of its node: it searches from the point after the
    // node (or from the child it would now run) within the node's budget.
    bool EvaluateDownstream() override;

    // The shared start of the kinds' Update. The full form tests the node's visibility (also
    // while the node waits) and, when visible or the node is gone, offers this instance to the
    // visitors; then it honours the stop marker. The short form only offers it. Both count the
    // node's execution on the first call, in modes 1 and 3 (every mode with countInEveryMode).
    // False when the instance is now stopped: Update then answers eStopped.
    bool RunPrologue(bool fullForm, bool countInEveryMode = false);
    // With the stop marker set and not yet stopped: OnStop, then eStopped. Whether it stopped.
    bool StopIfRequested();
    // Node-begin and node-end script callbacks, in mode 1 while the node exists, with its
    // current execution count.
    void NotifyNodeBegin();
    void NotifyNodeEnd();

    DlgNode* GetNode() const { return mpNode.Get(); }
    int GetRunState() const { return mRunState; }

    WeakPtr<DlgNode> mpNode;
    int mRunState = eNotStarted;
    bool mbStopRequested = false;

private:
    using NodeCallback = void (DlgScriptCallbacks::*)(int, const Handle<Dlg>&, const DlgObjID&, int, int);
    void Notify(NodeCallback call);
};

// Whether an evaluation run from the point after node (or into child's chain, when given)
// reaches, within budget node instances, a node of a type flagged in the downstream record.
// Flags 0: true. No context, a dialog that is neither loaded nor to be found, or neither node nor
// child: false. budget receives what the run left of it.
bool DlgDownstreamVisible(const DlgDownstreamVisibilityConditions& downstream, DlgContext* context, DlgNode* node,
                          DlgChild* child, int& budget);

// What every node kind's CreateInstance does: makes the kind's instance for the node and runs
// its Initialize before handing it out.
template <class Instance>
Ptr<DlgNodeInstance> MakeDlgNodeInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node) {
    Ptr<Instance> instance(new Instance(parent, dlg, node));
    instance->Initialize();
    return Ptr<DlgNodeInstance>(instance);
}
