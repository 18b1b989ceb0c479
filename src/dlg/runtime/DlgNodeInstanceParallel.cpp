#include "dlg/runtime/DlgNodeInstanceParallel.h"

#include "dlg/runtime/DlgContextVisitor.h"
#include "dlg/runtime/DlgInstance.h"

void DlgContextVisitor::VisitParallel(const Ptr<DlgNodeInstanceParallel>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}

DlgNodeInstanceParallel::ElemInstance::ElemInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                    DlgNode* node, const DlgObjID& elemID)
    : DlgChildInstance(parent, dlg, node, elemID) {
    mData.mElemID = elemID;
}

DlgNodeParallel::PElement* DlgNodeInstanceParallel::ElemInstance::GetElement() const {
    return dynamic_cast<DlgNodeParallel::PElement*>(GetChild());
}

DlgNodeInstanceParallel::DlgNodeInstanceParallel(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node)
    : DlgNodeInstance(parent, dlg, node) {}

void DlgNodeInstanceParallel::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitParallel(Ptr<DlgNodeInstanceParallel>(this));
}

void DlgNodeInstanceParallel::Initialize() {
    DlgNodeInstance::Initialize();
    mRunState = eNotStarted;
    mElemExecutors.clear();
    mElemInstances.clear();
    BuildElemInstances();
}

void DlgNodeInstanceParallel::CreateChildInstance(Ptr<DlgChildInstance>& out, const DlgObjID& childID) {
    out = nullptr;
    DlgNode* node = GetNode();
    if (node == nullptr)
        return;
    Ptr<ElemInstance> instance(new ElemInstance(Ptr<DlgContext>(this), Handle<Dlg>(), node, childID));
    instance->Initialize();
    out = Ptr<DlgChildInstance>(instance);
}

void DlgNodeInstanceParallel::BuildElemInstances() {
    auto* node = dynamic_cast<DlgNodeParallel*>(GetNode());
    if (node == nullptr)
        return;
    for (int i = 0; i < node->mPElements.GetNumberOfChildren(); ++i) {
        DlgChild* each = node->mPElements.GetChild(i);
        if (each == nullptr)
            continue;
        Ptr<ElemInstance> instance(new ElemInstance(Ptr<DlgContext>(this), Handle<Dlg>(), node, each->GetID()));
        instance->Initialize();
        mElemInstances.push_back(instance);
        mElemExecutors.push_back(std::make_unique<DlgExecutor>());
    }
}

int DlgNodeInstanceParallel::Update() {
    if (!RunPrologue(true))
        return eStopped;
    const int count = GetElemCount();
    if (mRunState == eNotStarted) {
        for (int i = 0; i < count; ++i) {
            // An element removed from the data since the visit began has no chain to start.
            const Ptr<ElemInstance> element = mElemInstances[i];
            DlgNodeParallel::PElement* data = element->GetElement();
            if (data == nullptr)
                continue;
            mElemExecutors[i]->RunDlg(Ptr<DlgContext>(element.Get()), data->mLink.mDlgObjID, true);
        }
        mRunState = eRunning;
    } else {
        int running = 0;
        for (int i = 0; i < count; ++i) {
            mElemExecutors[i]->Update();
            running += mElemExecutors[i]->GetInstanceCount();
        }
        if (count == 0 || running == 0)
            mRunState = eDone;
    }
    return mRunState;
}

void DlgNodeInstanceParallel::Stop() {
    for (const std::unique_ptr<DlgExecutor>& executor : mElemExecutors)
        executor->StopAll();
    OnStop();
}

void DlgNodeInstanceParallel::GetSubInstance(Ptr<DlgInstance>& out) {
    out = !mElemExecutors.empty() ? mElemExecutors.front()->GetOnlyInstance() : Ptr<DlgInstance>();
}

bool DlgNodeInstanceParallel::EvaluateDownstream() {
    DlgNode* node = GetNode();
    if (node == nullptr || GetVisibilityConditions() == nullptr)
        return false;
    const DlgDownstreamVisibilityConditions& downstream = node->mVisCond.mDownstreamVisCond;
    int budget = downstream.mMaxNumNodeEvals;
    bool any = false;
    for (const Ptr<ElemInstance>& element : mElemInstances) {
        if (DlgNodeParallel::PElement* data = element->GetElement()) {
            if (DlgDownstreamVisible(downstream, this, node, data, budget))
                any = true;
        }
    }
    return any || DlgDownstreamVisible(downstream, this, node, nullptr, budget);
}
