#include "dlg/runtime/DlgChildInstance.h"

#include "dlg/data/DlgChild.h"
#include "dlg/data/DlgNode.h"
#include "dlg/runtime/DlgNodeInstance.h"

DlgChildInstance::DlgChildInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node,
                                   const DlgObjID& childID)
    : DlgContext(parent, dlg), mpNode(node), mChildID(childID) {
    if (DlgChild* child = GetChild())
        SetVisibilityConditions(&child->mVisCond);
}

void DlgChildInstance::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitChildInstance(Ptr<DlgChildInstance>(this));
}

void DlgChildInstance::Initialize() {
    if (DlgChild* child = GetChild())
        RegisterDiedOffKey(*child, child->GetID());
}

void DlgChildInstance::OfferToVisitors() {
    SetVisitorsApplied();
    ApplyVisitors(Ptr<DlgContext>(this));
}

DlgChild* DlgChildInstance::GetChild() const {
    DlgNode* node = mpNode.Get();
    if (node == nullptr)
        return nullptr;
    Symbol setName;
    return node->FindChild(mChildID, setName).Get();
}

bool DlgChildInstance::EvaluateDownstream() {
    DlgChild* child = GetChild();
    if (child == nullptr)
        return false;
    const DlgDownstreamVisibilityConditions& downstream = child->mVisCond.mDownstreamVisCond;
    int budget = downstream.mMaxNumNodeEvals;
    return DlgDownstreamVisible(downstream, this, mpNode.Get(), child, budget);
}
