#include "dlg/data/Dlg.h"
#include "dlg/data/DlgChild.h"
#include "dlg/data/DlgNode.h"
#include "dlg/data/DlgNodeCriteria.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/runtime/DlgChildInstance.h"
#include "dlg/runtime/DlgContext.h"
#include "dlg/runtime/DlgExecutor.h"
#include "dlg/runtime/DlgVisitors.h"

namespace {

const DlgNodeCriteria& ChoicesCriteria() {
    static const DlgNodeCriteria criteria = [] {
        DlgNodeCriteria made;
        made.mTestType.mVal = 1;
        made.mFlagsThreshold.mVal = 1;
        made.mCriteriaThreshold.mVal = 1;
        made.mDefaultResult.mVal = 2;
        made.AddClassID(1);
        return made;
    }();
    return criteria;
}

} // namespace

DCArray<DlgObjIDAndDlg> DlgExecutor::Evaluate(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                              const DlgNodeCriteria& criteria, const DlgObjID& node,
                                              const DlgObjID& child, bool countExecutions, bool stopAtMatch) {
    if (!context)
        return {};
    const Handle<Dlg> document = dlg.IsEmpty() ? context->GetDlg() : dlg;
    if (!document.IsAvailable())
        return {};
    Ptr<DlgContext> derived(new DlgContext(context, document));
    derived->SetMode(countExecutions ? DlgContext::eModeEvaluateCounting : DlgContext::eModeEvaluate);
    Ptr<DlgContextVisitor> visitor = derived->AddVisitor(DlgVisitorNodeFinderCritFactory::Get().CreateVisitor());
    auto* finder = static_cast<DlgVisitorNodeFinderCrit*>(visitor.Get());
    finder->mCriteria = criteria;
    finder->mbStopAtMatch = stopAtMatch;
    RunDlgNow(derived, node, child);
    return finder->mResults;
}

DlgNodeAndDlg DlgExecutor::EvaluateToNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                          const DlgNodeCriteria& criteria, const DlgObjID& node, const DlgObjID& child,
                                          bool countExecutions) {
    const DCArray<DlgObjIDAndDlg> found = Evaluate(context, dlg, criteria, node, child, countExecutions, true);
    DlgNodeAndDlg result;
    if (found.GetSize() == 0)
        return result;
    const DlgObjIDAndDlg& first = found[0];
    if (Dlg* document = first.mDlg.GetObject()) {
        result.mpNode = document->FindNode(first.mID);
        result.mDlg = first.mDlg;
    }
    return result;
}

DlgNodeAndDlg DlgExecutor::EvaluateToNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                          const DlgNodeCriteria& criteria, const DlgObjID& node, bool countExecutions) {
    return EvaluateToNode(context, dlg, criteria, node, DlgObjID::kNullID, countExecutions);
}

DlgNodeAndDlg DlgExecutor::FindNextExchangeNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                                const DlgObjID& node, const DlgObjID& child, bool countExecutions) {
    static const DlgNodeCriteria exchanges = [] {
        DlgNodeCriteria made = ChoicesCriteria();
        made.mClassIDs.clear();
        made.AddClassID(DlgNodeExchange::kType);
        return made;
    }();
    return EvaluateToNode(context, dlg, exchanges, node, child, countExecutions);
}

DlgNodeAndDlg DlgExecutor::EvaluateToNamedNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                               const DlgNodeCriteria& criteria, const String& name,
                                               bool countExecutions) {
    if (!context)
        return {};
    const Handle<Dlg> document = dlg.IsEmpty() ? context->GetDlg() : dlg;
    Dlg* loaded = document.IsAvailable() ? document.GetObject() : nullptr;
    DlgNode* start = loaded != nullptr && !name.empty() ? loaded->FindNodeByName(Symbol(name)) : nullptr;
    if (start == nullptr)
        return {};
    return EvaluateToNode(context, document, criteria, start->GetID(), DlgObjID::kNullID, countExecutions);
}

void DlgExecutor::CollectNodes(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria,
                               const DlgObjID& node, const DlgObjID& child, DCArray<DlgObjIDAndDlg>& out,
                               bool countExecutions) {
    const DCArray<DlgObjIDAndDlg> found = Evaluate(context, dlg, criteria, node, child, countExecutions, false);
    for (int i = 0; i < found.GetSize(); ++i)
        out.AppendElement(found[i]);
}

bool DlgExecutor::LeadsToUnplayedNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                      const DlgNodeCriteria& criteria, const DlgObjID& node, const DlgObjID& child,
                                      int depth, bool avoidRevisits) {
    std::set<std::uint64_t> visited;
    if (!node.IsNull())
        visited.insert(node.mID.GetCRC());
    return LeadsToUnplayedNode(context, dlg, criteria, node, child, depth, visited, avoidRevisits);
}

bool DlgExecutor::LeadsToUnplayedNode(const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                      const DlgNodeCriteria& criteria, const DlgObjID& node, const DlgObjID& child,
                                      int depth, std::set<std::uint64_t>& visited, bool avoidRevisits) {
    if (depth < 0 || !context)
        return false;
    DCArray<DlgObjIDAndDlg> reached;
    CollectNodes(context, dlg, criteria, node, child, reached, false);
    for (int i = 0; i < reached.GetSize(); ++i) {
        if (context->GetExecutionCount(reached[i].mID) == 0)
            return true;
    }
    if (depth == 0)
        return false;
    DCArray<DlgObjIDAndDlg> choices;
    CollectNodes(context, dlg, ChoicesCriteria(), node, child, choices, false);
    for (int i = 0; i < choices.GetSize(); ++i) {
        const DlgObjIDAndDlg point = choices[i];
        Dlg* document = point.mDlg.GetObject();
        DlgNode* choicesNode = document != nullptr ? document->FindNode(point.mID) : nullptr;
        if (choicesNode == nullptr)
            continue;
        const std::uint64_t key = point.mID.mID.GetCRC();
        if (avoidRevisits && visited.count(key) != 0)
            continue;
        visited.insert(key);
        Set<Ptr<DlgChild>> children;
        choicesNode->CollectChildren(children);
        for (const Ptr<DlgChild>& each : children) {
            Ptr<DlgChildInstance> instance(new DlgChildInstance(context, point.mDlg, choicesNode, each->mDlgObjID));
            instance->Initialize();
            if (!instance->EvaluateVisibility(each.Get(), context))
                continue;
            if (LeadsToUnplayedNode(context, point.mDlg, criteria, point.mID, each->mDlgObjID, depth - 1, visited,
                                    avoidRevisits))
                return true;
        }
    }
    return false;
}
