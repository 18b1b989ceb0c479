#include "dlg/runtime/DlgVisitors.h"

#include "dlg/data/DlgChild.h"
#include "dlg/data/DlgNode.h"
#include "dlg/runtime/DlgChildInstance.h"
#include "dlg/runtime/DlgNodeInstance.h"
#include "dlg/runtime/PrioritizedPropsList.h"

void DlgVisitorNodeFinderCrit::VisitDlgInstance(const Ptr<DlgInstance>& /*instance*/) {
    ++mVisitCount;
}

void DlgVisitorNodeFinderCrit::VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) {
    ++mVisitCount;
    DlgNode* node = instance ? instance->GetNode() : nullptr;
    if (node == nullptr || !mCriteria.Test(node))
        return;
    mResults.AppendElement(DlgObjIDAndDlg(node->GetID(), instance->GetDlg()));
    if (mbStopAtMatch) {
        instance->mbStopRequested = true;
        if (PrioritizedPropsList* requests = instance->GetRequests(true))
            requests->Insert(DlgContext::eRequestHalt, kHaltPriority);
    }
}

DlgVisitorPropCollector::DlgVisitorPropCollector() : mhKeyFilter(mKeyFilter.GetHandle()) {}

void DlgVisitorPropCollector::VisitDlgInstance(const Ptr<DlgInstance>& /*instance*/) {
    ++mVisitCount;
}

void DlgVisitorPropCollector::VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) {
    ++mVisitCount;
    DlgNode* node = instance ? instance->GetNode() : nullptr;
    if (node != nullptr && node->mDlgObjectProps.HasProps(mPropsKind))
        Merge(node->mDlgObjectProps.GetProps(mPropsKind));
}

void DlgVisitorPropCollector::VisitChildInstance(const Ptr<DlgChildInstance>& instance) {
    ++mVisitCount;
    DlgChild* child = instance ? instance->GetChild() : nullptr;
    if (child != nullptr && child->mDlgObjectProps.HasProps(mPropsKind))
        Merge(child->mDlgObjectProps.GetProps(mPropsKind));
}

void DlgVisitorPropCollector::Merge(PropertySet* source) {
    Set<Symbol> filterKeys;
    mKeyFilter.GetKeys(filterKeys, false);
    mProps.ImportKeyValues(source, false, true, filterKeys.empty() ? Handle<PropertySet>() : mhKeyFilter);
}

Ptr<DlgContextVisitor> DlgVisitorNodeFinderCritFactory::CreateVisitor() {
    return Ptr<DlgContextVisitor>(new DlgVisitorNodeFinderCrit());
}

DlgVisitorNodeFinderCritFactory& DlgVisitorNodeFinderCritFactory::Get() {
    static DlgVisitorNodeFinderCritFactory factory;
    return factory;
}

Ptr<DlgContextVisitor> DlgVisitorPropCollectorFactory::CreateVisitor() {
    return Ptr<DlgContextVisitor>(new DlgVisitorPropCollector());
}

DlgVisitorPropCollectorFactory& DlgVisitorPropCollectorFactory::Get() {
    static DlgVisitorPropCollectorFactory factory;
    return factory;
}
