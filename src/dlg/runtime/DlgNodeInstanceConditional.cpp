#include "dlg/runtime/DlgNodeInstanceConditional.h"

#include "dlg/data/DlgConditionalCase.h"
#include "dlg/data/DlgNodeConditional.h"
#include "dlg/runtime/DlgContextVisitor.h"
#include "dlg/runtime/DlgInstance.h"

void DlgContextVisitor::VisitConditional(const Ptr<DlgNodeInstanceConditional>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}

DlgNodeInstanceConditional::DlgNodeInstanceConditional(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                       DlgNode* node)
    : DlgNodeInstance(parent, dlg, node) {}

DlgNodeConditional* DlgNodeInstanceConditional::GetConditional() const {
    return dynamic_cast<DlgNodeConditional*>(GetNode());
}

void DlgNodeInstanceConditional::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitConditional(Ptr<DlgNodeInstanceConditional>(this));
}

void DlgNodeInstanceConditional::Initialize() {
    DlgNodeInstance::Initialize();
    BuildCaseInstances();
}

void DlgNodeInstanceConditional::CreateChildInstance(Ptr<DlgChildInstance>& out, const DlgObjID& childID) {
    out = nullptr;
    DlgNode* node = GetNode();
    if (node == nullptr)
        return;
    Ptr<DlgConditionalCaseInstance> instance(
        new DlgConditionalCaseInstance(Ptr<DlgContext>(this), Handle<Dlg>(), node, childID));
    instance->Initialize();
    out = Ptr<DlgChildInstance>(instance);
}

void DlgNodeInstanceConditional::BuildCaseInstances() {
    mCaseInstances.clear();
    DlgNodeConditional* node = GetConditional();
    if (node == nullptr)
        return;
    for (int i = 0; i < node->mCases.GetNumberOfChildren(); ++i) {
        DlgChild* each = node->mCases.GetChild(i);
        if (each == nullptr)
            continue;
        Ptr<DlgConditionalCaseInstance> instance(
            new DlgConditionalCaseInstance(Ptr<DlgContext>(this), Handle<Dlg>(), node, each->GetID()));
        instance->Initialize();
        mCaseInstances[each->GetID()] = instance;
    }
}

bool DlgNodeInstanceConditional::IsCaseVisible(const DlgObjID& caseID) {
    DlgNodeConditional* node = GetConditional();
    if (node == nullptr)
        return true;
    Ptr<DlgChild> found = node->mCases.FindChild(caseID);
    const Ptr<DlgConditionalCaseInstance>* instance = mCaseInstances.Find(caseID);
    if (!found || instance == nullptr || !*instance)
        return true;
    const Ptr<DlgConditionalCaseInstance> held = *instance;
    return held->EvaluateVisibility(found.Get(), Ptr<DlgContext>(held.Get()));
}

DlgObjID DlgNodeInstanceConditional::SelectNextChain(int /*mode*/, DlgObjID& chosenChild, int visit, bool markUsed,
                                                     Handle<Dlg>* dlg) {
    chosenChild = DlgObjID::kNullID;
    DlgNodeConditional* node = GetConditional();
    if (node == nullptr)
        return DlgObjID::kNullID;
    if (dlg != nullptr)
        *dlg = GetDlg();
    // The node is held weakly: a visibility script may remove it, so every step looks it up again.
    WeakPtr<DlgNode> weakNode(node);
    Ptr<DlgConditionalCaseInstance> selected;
    Ptr<DlgChild> selectedCase;
    for (int i = 0; weakNode.Get() != nullptr && i < node->mCases.GetNumberOfChildren(); ++i) {
        Ptr<DlgChild> each(node->mCases.GetChild(i));
        if (!each)
            continue;
        const Ptr<DlgConditionalCaseInstance>* found = mCaseInstances.Find(each->GetID());
        if (found == nullptr || !*found)
            continue;
        const Ptr<DlgConditionalCaseInstance> instance = *found;
        if (!instance->EvaluateVisibility(each.Get(), Ptr<DlgContext>(instance.Get())))
            continue;
        if (weakNode.Get() == nullptr || !IsCaseVisible(each->GetID()))
            continue;
        selected = instance;
        selectedCase = each;
        break;
    }
    if (!selected || weakNode.Get() == nullptr)
        return DlgObjID::kNullID;
    if (visit != 0)
        selected->OfferToVisitors();
    if (markUsed)
        selected->MarkUsed(selectedCase.Get(), Ptr<DlgContext>(selected.Get()));
    chosenChild = selectedCase->GetID();
    return selectedCase->mLink.mDlgObjID;
}

int DlgNodeInstanceConditional::Update() {
    if (!RunPrologue(true))
        return eStopped;
    return UpdateOrganized(*this, false); // the prologue counted it
}

void DlgNodeInstanceConditional::Stop() {
    mExecutor.StopAll();
    OnStop();
}

void DlgNodeInstanceConditional::GetSubInstance(Ptr<DlgInstance>& out) {
    out = mExecutor.GetOnlyInstance();
}

bool DlgNodeInstanceConditional::IsOrganized(DlgObjID& childID) {
    return !SelectNextChain(DlgContext::eModeEvaluate, childID, 0, false, nullptr).IsNull();
}
