#include "dlg/data/DlgNodeChainContext.h"

#include "core/Console.h"
#include "core/ConsoleChannels.h"

#include <map>

namespace {

// Class flags of the kinds that only link or jump: they take the chain type they are set to.
constexpr std::uint32_t kLinkKinds = 0x02 | 0x08;

std::map<int, DlgNodeChainContext*>& GetRegistry() {
    static std::map<int, DlgNodeChainContext*> registry;
    return registry;
}

// The chain's type as its first node's downstream nodes say; unspecified when it has none.
int GetChainType(const Handle<Dlg>& handle, const DlgObjID& id) {
    const Dlg* dlg = handle.GetObject();
    if (dlg == nullptr)
        return Dlg::eChainUnspecified;
    const DlgNode* first = dlg->FindChainFirstNode(id);
    return first != nullptr ? dlg->GetChainContextType(first->mDlgObjID) : Dlg::eChainUnspecified;
}

} // namespace

bool DlgNodeChainContext::GetFirstInChain(const Handle<Dlg>& handle, const DlgObjID& id, DlgNode*& first) {
    first = nullptr;
    const Dlg* dlg = handle.GetObject();
    if (dlg == nullptr)
        return false;
    DlgNode* node = dlg->FindNode(id);
    if (node == nullptr)
        return false;
    // A chain cannot hold more nodes than the document: more steps mean the links loop.
    int steps = 0;
    while (!node->mFlags.Test(DlgNode::eFirstInChain)) {
        node = ++steps <= dlg->mNodes.GetSize() ? dlg->FindNode(node->mPrev.mDlgObjID) : nullptr;
        if (node == nullptr) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error in DlgNodeChainContext::GetFirstInChain - bad chain\n");
            return false;
        }
    }
    first = node;
    return true;
}

DlgNodeChainContext* DlgNodeChainContextUnspecified::GetDelegate(const Handle<Dlg>& dlg, const DlgObjID& id) {
    const int type = GetChainType(dlg, id);
    return type == Dlg::eChainUnspecified ? nullptr : GetChainContext(type);
}

bool DlgNodeChainContextUnspecified::ValidateChain(const Handle<Dlg>& dlg, const DlgObjID& id) {
    DlgNodeChainContext* delegate = GetDelegate(dlg, id);
    return delegate == nullptr || delegate->ValidateChain(dlg, id);
}

void DlgNodeChainContextUnspecified::SetupCriteria(DlgNodeCriteria& criteria, const Handle<Dlg>& dlg,
                                                   const DlgObjID& id) {
    if (dlg.GetObject() != nullptr && id != DlgObjID::kNullID) {
        if (DlgNodeChainContext* delegate = GetDelegate(dlg, id)) {
            delegate->SetupCriteria(criteria, Handle<Dlg>(), DlgObjID::kNullID);
            return;
        }
    }
    criteria.Reset();
    criteria.mClassFlags.Set(0x0F);
    criteria.mTestType.mVal = DlgNodeCriteria::eRequired;
    criteria.mFlagsThreshold.mVal = DlgNodeCriteria::eAny;
    criteria.mCriteriaThreshold.mVal = DlgNodeCriteria::eAny;
    criteria.mDefaultResult.mVal = DlgNodeCriteria::eDefaultToNotPass;
}

void DlgNodeChainContextUnspecified::SetupCriteriaForLink(const Handle<Dlg>& dlg, const DlgObjID& id,
                                                          DlgNodeCriteria& criteria) {
    if (DlgNodeChainContext* delegate = GetDelegate(dlg, id))
        delegate->SetupCriteriaForLink(dlg, id, criteria);
    else
        SetupCriteria(criteria, Handle<Dlg>(), DlgObjID::kNullID);
}

void DlgNodeChainContextUnspecified::SetupCriteriaForLinkAlt(const Handle<Dlg>& dlg, const DlgObjID& id,
                                                             DlgNodeCriteria& criteria) {
    if (DlgNodeChainContext* delegate = GetDelegate(dlg, id))
        delegate->SetupCriteriaForLinkAlt(dlg, id, criteria);
    else
        SetupCriteria(criteria, Handle<Dlg>(), DlgObjID::kNullID);
}

bool DlgNodeChainContextUnspecified::IsNodeAllowed(const Handle<Dlg>& handle, const DlgObjID& id) {
    const Dlg* dlg = handle.GetObject();
    return dlg != nullptr && dlg->FindNode(id) != nullptr;
}

bool DlgNodeChainContextUnspecified::CanLinkNode(const Handle<Dlg>& dlg, const DlgObjID& chainID,
                                                 const DlgObjID& otherID) {
    DlgNodeChainContext* delegate = GetDelegate(dlg, chainID);
    return delegate == nullptr || delegate->CanLinkNode(dlg, chainID, otherID);
}

bool DlgNodeChainContextUnspecified::CanLinkNodeAlt(const Handle<Dlg>& dlg, const DlgObjID& chainID,
                                                    const DlgObjID& otherID) {
    DlgNodeChainContext* delegate = GetDelegate(dlg, chainID);
    return delegate == nullptr || delegate->CanLinkNodeAlt(dlg, chainID, otherID);
}

template <std::uint32_t kCategory, int kTypeID>
bool DlgNodeChainContextCatTyped<kCategory, kTypeID>::IsAcceptable(const DlgNode& node) {
    const Flags& flags = node.GetClassFlags();
    return (flags.Test(kLinkKinds) && node.mChainContextTypeID == kTypeID) || flags.Test(kCategory);
}

template <std::uint32_t kCategory, int kTypeID>
bool DlgNodeChainContextCatTyped<kCategory, kTypeID>::IsNodeAllowed(const Handle<Dlg>& handle, const DlgObjID& id) {
    const Dlg* dlg = handle.GetObject();
    const DlgNode* node = dlg != nullptr ? dlg->FindNode(id) : nullptr;
    if (node == nullptr)
        return false;
    const Flags& flags = node->GetClassFlags();
    if (flags.Test(kLinkKinds) && node->mChainContextTypeID == kTypeID)
        return true;
    if (node->mChainContextTypeID == Dlg::eChainUnspecified)
        return true;
    return flags.Test(kCategory);
}

template <std::uint32_t kCategory, int kTypeID>
bool DlgNodeChainContextCatTyped<kCategory, kTypeID>::ValidateChain(const Handle<Dlg>& handle, const DlgObjID& id) {
    const Dlg* dlg = handle.GetObject();
    DlgNode* node = nullptr;
    if (dlg == nullptr || !GetFirstInChain(handle, id, node))
        return false;
    // Forward along mNext, bounded like the walk back: a looping chain fails.
    int steps = 0;
    for (; node != nullptr; node = dlg->FindNode(node->mNext.mDlgObjID)) {
        if (!IsAcceptable(*node))
            return false;
        if (++steps > dlg->mNodes.GetSize()) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error in DlgNodeChainContext::GetFirstInChain - bad chain\n");
            return false;
        }
    }
    return steps > 0;
}

template <std::uint32_t kCategory, int kTypeID>
void DlgNodeChainContextCatTyped<kCategory, kTypeID>::SetupCriteria(DlgNodeCriteria& criteria, const Handle<Dlg>&,
                                                                    const DlgObjID&) {
    criteria.Reset();
    // The category and the link kinds (0x02 links, 0x08 notes) pass.
    criteria.mClassFlags.Set(kCategory | kLinkKinds);
    criteria.mDefaultResult.mVal = DlgNodeCriteria::eDefaultToNotPass;
    criteria.mTestType.mVal = DlgNodeCriteria::eRequired;
    criteria.mFlagsThreshold.mVal = DlgNodeCriteria::eAny;
    criteria.mCriteriaThreshold.mVal = DlgNodeCriteria::eAny;
}

template class DlgNodeChainContextCatTyped<DlgNode::eClassAction, Dlg::eChainAction>;
template class DlgNodeChainContextCatTyped<DlgNode::eClassData, Dlg::eChainData>;

void FillDlgChainContextRegistry() {
    static DlgNodeChainContextUnspecified sUnspecified;
    static DlgNodeChainContextAction sAction;
    static DlgNodeChainContextData sData;
    std::map<int, DlgNodeChainContext*>& registry = GetRegistry();
    registry.clear();
    registry[Dlg::eChainUnspecified] = &sUnspecified;
    registry[Dlg::eChainAction] = &sAction;
    registry[Dlg::eChainData] = &sData;
}

void EmptyDlgChainContextRegistry() {
    GetRegistry().clear();
}

DlgNodeChainContext* GetChainContext(int typeID) {
    auto it = GetRegistry().find(typeID);
    return it != GetRegistry().end() ? it->second : nullptr;
}
