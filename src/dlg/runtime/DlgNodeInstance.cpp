#include "dlg/runtime/DlgNodeInstance.h"

#include "dlg/data/Dlg.h"
#include "dlg/data/DlgChild.h"
#include "dlg/data/DlgNode.h"
#include "dlg/data/DlgNodeCriteria.h"
#include "dlg/runtime/DlgChildInstance.h"
#include "dlg/runtime/DlgRunServices.h"
#include "dlg/runtime/DlgScriptCallbacks.h"

namespace {

constexpr int kNodeTypeCount = 16;

} // namespace

DlgNodeInstance::DlgNodeInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node)
    : DlgContext(parent, dlg), DlgVisibilityConditionsOwnerInstance(node != nullptr ? &node->mVisCond : nullptr),
      mpNode(node) {}

DlgNodeInstance::~DlgNodeInstance() = default;

void DlgNodeInstance::Initialize() {
    if (DlgNode* node = GetNode())
        RegisterDiedOffKey(*node, node->GetID());
}

void DlgNodeInstance::CreateChildInstance(Ptr<DlgChildInstance>& out, const DlgObjID& /*childID*/) {
    out = nullptr;
}

bool DlgNodeInstance::StopIfRequested() {
    if (!mbStopRequested || mRunState == eStopped)
        return false;
    OnStop();
    mRunState = eStopped;
    return true;
}

bool DlgNodeInstance::RunPrologue(bool fullForm, bool countInEveryMode) {
    // Holds this instance: a visitor or a script may drop the last other reference.
    const Ptr<DlgContext> self(this);
    if (fullForm) {
        DlgNode* node = GetNode();
        if (node == nullptr || EvaluateVisibility(node, self))
            ApplyVisitorsOnce();
        StopIfRequested();
        if (mRunState == eStopped)
            return false;
    } else {
        ApplyVisitorsOnce();
    }
    if (mRunState == eNotStarted && (countInEveryMode || CountsExecutions())) {
        if (DlgNode* node = GetNode())
            IncrementExecutionCount(node->GetID());
    }
    return true;
}

void DlgNodeInstance::NotifyNodeBegin() {
    Notify(&DlgScriptCallbacks::CallNodeBegin);
}

void DlgNodeInstance::NotifyNodeEnd() {
    Notify(&DlgScriptCallbacks::CallNodeEnd);
}

void DlgNodeInstance::Notify(NodeCallback call) {
    DlgNode* node = GetNode();
    if (GetMode() != eModeRun || node == nullptr)
        return;
    (DlgScriptCallbacks::Get().*call)(node->GetType(), GetDlg(), node->GetID(), GetID(),
                                      GetExecutionCount(node->GetID()));
}

bool DlgNodeInstance::EvaluateDownstream() {
    DlgNode* node = GetNode();
    if (node == nullptr)
        return false;
    const DlgDownstreamVisibilityConditions& downstream = node->mVisCond.mDownstreamVisCond;
    int budget = downstream.mMaxNumNodeEvals;
    DlgObjID childID;
    if (IsOrganized(childID)) {
        Symbol setName;
        Ptr<DlgChild> child = node->FindChild(childID, setName);
        if (child && DlgDownstreamVisible(downstream, this, node, child.Get(), budget))
            return true;
    }
    return DlgDownstreamVisible(downstream, this, node, nullptr, budget);
}

bool DlgDownstreamVisible(const DlgDownstreamVisibilityConditions& downstream, DlgContext* context, DlgNode* node,
                          DlgChild* child, int& budget) {
    const std::uint32_t flags = downstream.mNodeTypeFlags.mFlags;
    if (flags == 0)
        return true;
    if (context == nullptr || (node == nullptr && child == nullptr))
        return false;
    const Handle<Dlg>& dlg = context->GetDlg();
    if (!dlg.IsAvailable())
        return false;
    DlgNodeCriteria criteria;
    criteria.mTestType.mVal = 1;
    criteria.mFlagsThreshold.mVal = 1;
    criteria.mCriteriaThreshold.mVal = 1;
    criteria.mDefaultResult.mVal = 2;
    for (int type = 1; type <= kNodeTypeCount; ++type) {
        if ((flags & (1u << (type - 1))) != 0)
            criteria.AddClassID(type);
    }
    Ptr<DlgContext> search(new DlgContext(dlg, DlgContext::eModeEvaluate, nullptr, context->GetInstanceProperties()));
    search->SetNodeCountRemaining(budget);
    const DlgObjID start = child != nullptr ? child->mLink.mDlgObjID : node->mNext.mDlgObjID;
    bool found = false;
    if (auto evaluate = GetDlgRunServices().mpEvaluateToNode)
        found = evaluate(search, criteria, start);
    budget = search->GetNodeCountRemaining();
    return found;
}
