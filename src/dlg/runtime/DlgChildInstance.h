#pragma once

#include "containers/Ptr.h"
#include "containers/WeakPtr.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/runtime/DlgContext.h"
#include "dlg/runtime/DlgVisibilityConditionsOwnerInstance.h"
#include "meta/MetaName.h"

class DlgChild;
class DlgNode;

// The run-time instance of one child of a running node (a choice, a conditional case, a sequence
// or parallel element): a context derived from its creator's, the node that owns the child (held
// weakly) and the child's id. Its visibility is that of the child's record, when the node has the
// child. Counted like every context (Ptr<T>), deleted at 0, on the engine heap. Main thread only.
class DlgChildInstance : public DlgContext, public DlgVisibilityConditionsOwnerInstance {
public:
    // A child instance outside any run (a default context): only its id.
    explicit DlgChildInstance(const DlgObjID& childID) : mChildID(childID) {}
    DlgChildInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node, const DlgObjID& childID);

    // Calls the visitor's VisitChildInstance.
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    // Called by every creator right after construction: registers the child's die-off key.
    void Initialize();
    // Offers the instance to the run's visitors and marks it offered: creators do so for a child
    // whose chain is about to run (not for one made only to test visibility).
    void OfferToVisitors();
    // The search into the child's chain within the child's budget.
    bool EvaluateDownstream() override;

    // The child, found through the owning node; null when either is gone.
    DlgChild* GetChild() const;
    DlgNode* GetNode() const { return mpNode.Get(); }
    const DlgObjID& GetChildID() const { return mChildID; }

private:
    WeakPtr<DlgNode> mpNode;
    DlgObjID mChildID;
};
META_TYPE_NAME(DlgChildInstance, "class DlgChildInstance");
