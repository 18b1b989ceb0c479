#include "dlg/runtime/DlgNodeInstanceChoices.h"

#include "app/GameEngine.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgNodeCancelChoices.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeCriteria.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeJump.h"
#include "dlg/runtime/DlgContextVisitor.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgManager.h"
#include "dlg/runtime/DlgScriptCallbacks.h"
#include "dlg/runtime/DlgVisitors.h"

#include <vector>

namespace {

void CallWithRunID(Callbacks& list, int id) {
    list.Call(&id, GetMetaClassDescription<int>());
}

DlgChoice* FindChoice(DlgNodeChoices& node, const DlgObjID& id) {
    return dynamic_cast<DlgChoice*>(node.mChoices.FindChild(id).Get());
}

DlgNodeCriteria ChoiceLookAheadCriteria() {
    DlgNodeCriteria criteria;
    criteria.mTestType.mVal = 1;
    criteria.mFlagsThreshold.mVal = 1;
    criteria.mCriteriaThreshold.mVal = 1;
    criteria.mDefaultResult.mVal = 2;
    return criteria;
}

// A chain leads somewhere when a run along it reaches an action node.
const DlgNodeCriteria& ActionCriteria() {
    static const DlgNodeCriteria criteria = [] {
        DlgNodeCriteria made = ChoiceLookAheadCriteria();
        made.mClassFlags.mFlags = DlgNode::eClassAction;
        return made;
    }();
    return criteria;
}

// Presentation values are gathered up to the first jump.
const DlgNodeCriteria& JumpCriteria() {
    static const DlgNodeCriteria criteria = [] {
        DlgNodeCriteria made = ChoiceLookAheadCriteria();
        made.AddClassID(DlgNodeJump::kType);
        return made;
    }();
    return criteria;
}

// A pre- or post-choice of the node joins the jump when its chain is not empty and it is visible
// now; it is then offered to the visitors and marked used. The first node of its chain, or null.
DlgObjID TakeFrameChoice(DlgChild* frame, DlgNodeChoices& node, const Ptr<DlgContext>& instance,
                         const Handle<Dlg>& dlg) {
    if (frame == nullptr || frame->mLink.mDlgObjID.IsNull())
        return DlgObjID::kNullID;
    Ptr<DlgNodeInstance> temporary = node.CreateInstance(instance, dlg);
    if (!temporary)
        return DlgObjID::kNullID;
    Ptr<DlgChildInstance> child;
    temporary->CreateChildInstance(child, frame->GetID());
    if (!child || !child->EvaluateVisibility(frame, Ptr<DlgContext>(child.Get())))
        return DlgObjID::kNullID;
    child->OfferToVisitors();
    child->MarkUsed(frame, instance);
    return frame->mLink.mDlgObjID;
}

} // namespace

void DlgContextVisitor::VisitChoices(const Ptr<DlgNodeInstanceChoices>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}

void DlgContextVisitor::VisitCancelChoices(const Ptr<DlgNodeInstanceCancelChoices>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}

// Offered choices ------------------------------------------------------------------------------

DlgChoiceInstance::DlgChoiceInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node,
                                     const DlgObjID& choiceID, const DlgChoice* choice)
    : DlgConditionSetInstance(choice), DlgChildInstance(parent, dlg, node, choiceID) {}

DlgChoiceInstance::~DlgChoiceInstance() {
    mpOwner = nullptr;
}

DlgNodeChoices* DlgChoiceInstance::GetChoicesNode() const {
    if (!mpOwner)
        return nullptr;
    const Handle<Dlg>& dlg = mpOwner->GetDlg();
    Dlg* document = dlg.IsAvailable() ? dlg.GetObject() : nullptr;
    return document != nullptr ? dynamic_cast<DlgNodeChoices*>(document->FindNode(mChoicesNodeID)) : nullptr;
}

DlgChoice* DlgChoiceInstance::GetChoice() const {
    DlgNodeChoices* node = GetChoicesNode();
    return node != nullptr ? FindChoice(*node, mChoiceID) : nullptr;
}

String DlgChoiceInstance::GetFirstLineText() const {
    DlgChoice* choice = GetChoice();
    DlgNodeChoices* node = GetChoicesNode();
    DlgManager* manager = GetDlgManager();
    if (choice == nullptr || node == nullptr || manager == nullptr)
        return String();
    Ptr<DlgContext> root(new DlgContext(mpOwner->GetDlg(), DlgContext::eModeRun, nullptr, nullptr));
    const DlgNodeAndDlg found =
        manager->FindNextExchangeNode(root, Handle<Dlg>(), node->GetID(), choice->GetID(), false);
    String text;
    if (auto* exchange = dynamic_cast<DlgNodeExchange*>(found.mpNode))
        exchange->GetFirstLineText(text);
    return text;
}

void DlgChoiceInstance::SetPresentationProps(PropertySet* source) {
    mPresentationProps.Clear();
    if (source != nullptr)
        mPresentationProps.ImportKeyValues(source, true, true, Handle<PropertySet>());
}

// Choice sets ----------------------------------------------------------------------------------

void DlgNodeInstanceChoices::GetLiveKeys(PropertySet& set, Set<Symbol>& out) {
    Set<Symbol> keys;
    set.GetKeys(keys, false);
    for (const Symbol& key : keys) {
        const PropertySet::KeyInfo* info = set.GetKeyInfo(key, false, false);
        if (info != nullptr && !info->IsRemoved())
            out.insert(key);
    }
}

PropertySet* DlgNodeInstanceChoices::GetChoiceSet(DlgContext* context, Symbol key) {
    PropertySet* transient = context != nullptr ? context->GetTransientProperties() : nullptr;
    if (transient == nullptr)
        return nullptr;
    if (PropertySet* set = transient->GetKeyValuePtr<PropertySet>(key, false)) {
        transient->GetKeyInfo(key, true, false); // a dropped key is live again
        return set;
    }
    transient->AddKey(key, GetMetaClassDescription<PropertySet>());
    return transient->GetKeyValuePtr<PropertySet>(key, false);
}

void DlgNodeInstanceChoices::ClearChoiceSet(DlgContext* context, Symbol key) {
    PropertySet* transient = context != nullptr ? context->GetTransientProperties() : nullptr;
    PropertySet* set = transient != nullptr ? transient->GetKeyValuePtr<PropertySet>(key, false) : nullptr;
    if (set == nullptr)
        return;
    // Clearing frees the arrays, and with them the choices.
    Set<Symbol> nodes;
    GetLiveKeys(*set, nodes);
    for (const Symbol& node : nodes)
        RemoveChoiceArray(set, node);
    set->Clear();
}

DlgChoiceArray* DlgNodeInstanceChoices::GetChoiceArray(PropertySet* set, Symbol nodeKey) {
    if (set == nullptr)
        return nullptr;
    if (DlgChoiceArray* array = set->GetKeyValuePtr<DlgChoiceArray>(nodeKey, false)) {
        set->GetKeyInfo(nodeKey, true, false);
        return array;
    }
    set->AddKey(nodeKey, GetMetaClassDescription<DlgChoiceArray>());
    return set->GetKeyValuePtr<DlgChoiceArray>(nodeKey, false);
}

void DlgNodeInstanceChoices::RemoveChoiceArray(PropertySet* set, Symbol nodeKey) {
    if (set == nullptr)
        return;
    if (DlgChoiceArray* array = set->GetKeyValuePtr<DlgChoiceArray>(nodeKey, false)) {
        // Released into a local first: a choice's destructor may reach this set again.
        DlgChoiceArray released;
        for (int i = 0; i < array->GetSize(); ++i) {
            released.AppendElement((*array)[i]);
            (*array)[i] = nullptr;
        }
        array->ClearElements();
        set->RemoveKey(nodeKey);
    }
}

void DlgNodeInstanceChoices::RemoveNodeChoices(DlgContext* context, Symbol setKey, Symbol nodeKey) {
    RemoveChoiceArray(GetChoiceSet(context, setKey), nodeKey);
}

void DlgNodeInstanceChoices::RemoveChoiceSet(DlgContext* context, Symbol setKey) {
    PropertySet* set = GetChoiceSet(context, setKey);
    if (set == nullptr)
        return;
    Set<Symbol> nodes;
    GetLiveKeys(*set, nodes);
    for (const Symbol& node : nodes)
        RemoveChoiceArray(set, node);
    context->GetTransientProperties()->RemoveKey(setKey);
}

void DlgNodeInstanceChoices::RemoveAllChoices(DlgContext* context) {
    RemoveChoiceSet(context, Symbol(kActiveChoicesKey));
    RemoveChoiceSet(context, Symbol(kPendingChoicesKey));
}

void DlgNodeInstanceChoices::CancelChoices(DlgContext* context) {
    if (context == nullptr)
        return;
    // The keys stay, with empty sets.
    GetChoiceSet(context, Symbol(kActiveChoicesKey));
    GetChoiceSet(context, Symbol(kPendingChoicesKey));
    ClearChoiceSet(context, Symbol(kActiveChoicesKey));
    ClearChoiceSet(context, Symbol(kPendingChoicesKey));
    CallWithRunID(DlgScriptCallbacks::Get().mChoicesChanged, context->GetID());
}

void DlgNodeInstanceChoices::GetActiveChoices(DlgContext* context, DlgChoiceArray& out) {
    out.ClearElements();
    PropertySet* set = GetChoiceSet(context, Symbol(kActiveChoicesKey));
    if (set == nullptr)
        return;
    Set<Symbol> nodes;
    GetLiveKeys(*set, nodes);
    for (const Symbol& node : nodes) {
        if (const DlgChoiceArray* array = set->GetKeyValuePtr<DlgChoiceArray>(node, true)) {
            for (int i = 0; i < array->GetSize(); ++i)
                out.AppendElement((*array)[i]);
        }
    }
}

void DlgNodeInstanceChoices::ProcessSelectedChoices(const Ptr<DlgContext>& instance) {
    if (!instance)
        return;
    PropertySet* active = GetChoiceSet(instance.Get(), Symbol(kActiveChoicesKey));
    PropertySet* pending = GetChoiceSet(instance.Get(), Symbol(kPendingChoicesKey));
    if (active == nullptr)
        return;
    Set<Symbol> nodes;
    GetLiveKeys(*active, nodes);
    std::vector<Symbol> withdrawn;
    for (const Symbol& nodeKey : nodes) {
        // The walk holds its own copies: conditions and visitors may change the set.
        DlgChoiceArray offered;
        if (const DlgChoiceArray* array = active->GetKeyValuePtr<DlgChoiceArray>(nodeKey, false)) {
            for (int i = 0; i < array->GetSize(); ++i)
                offered.AppendElement((*array)[i]);
        }
        for (int i = 0; i < offered.GetSize(); ++i) {
            const Ptr<DlgChoiceInstance> each = offered[i];
            if (!each || !each->EvaluateAll(instance))
                continue;
            withdrawn.push_back(nodeKey);
            DlgChoice* choice = each->GetChoice();
            if (choice == nullptr)
                continue;
            each->OfferToVisitors();
            each->MarkUsed(choice, instance);
            PrioritizedPropsList* requests = instance->GetRequests(true);
            if (requests == nullptr)
                continue;
            PrioritizedPropsList::Node* request = requests->Insert(DlgContext::eRequestJump, DlgContext::kJumpPriority);
            if (request == nullptr)
                continue;
            DlgObjID target = choice->mLink.mDlgObjID;
            DCArray<DlgObjIDAndDlg> after;
            const Handle<Dlg> dlg = each->GetDlg();
            if (DlgNodeChoices* node = each->GetChoicesNode()) {
                const DlgObjID pre = TakeFrameChoice(node->GetPreChoice().Get(), *node, instance, dlg);
                if (!pre.IsNull()) {
                    after.AppendElement(DlgObjIDAndDlg{target, dlg});
                    target = pre;
                }
                // The pre-choice's visibility script may have removed the node.
                if (DlgNodeChoices* again = each->GetChoicesNode()) {
                    const DlgObjID post = TakeFrameChoice(again->GetPostChoice().Get(), *again, instance, dlg);
                    if (!post.IsNull())
                        after.AppendElement(DlgObjIDAndDlg{post, dlg});
                }
            }
            request->mProps.SetKeyValue(Symbol(DlgInstance::kJumpToNodeIdKey), target, true);
            request->mProps.SetKeyValue(Symbol(DlgInstance::kJumpToNodeDlgKey), dlg, true);
            if (after.GetSize() > 0)
                request->mProps.SetKeyValue(Symbol(DlgInstance::kPendingNodesPostJumpKey), after, true);
        }
    }
    for (const Symbol& nodeKey : withdrawn) {
        RemoveChoiceArray(active, nodeKey);
        RemoveChoiceArray(pending, nodeKey);
    }
}

// The choices node instance --------------------------------------------------------------------

DlgNodeInstanceChoices::DlgNodeInstanceChoices(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node)
    : DlgNodeInstance(parent, dlg, node) {}

void DlgNodeInstanceChoices::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitChoices(Ptr<DlgNodeInstanceChoices>(this));
}

DlgNodeChoices* DlgNodeInstanceChoices::GetChoicesNode() const {
    return dynamic_cast<DlgNodeChoices*>(GetNode());
}

int DlgNodeInstanceChoices::Update() {
    const Ptr<DlgContext> self(this);
    if (!RunPrologue(true))
        return eStopped;
    if (GetMode() != eModeRun) {
        mRunState = eDone; // the prologue counted it in mode 3
        return mRunState;
    }
    if (mRunState != eNotStarted)
        return mRunState;
    if (DlgNode* node = GetNode()) {
        // A later visit replaces this node's own offers; other nodes' stay.
        const Symbol nodeKey = node->GetID().mID;
        RemoveNodeChoices(this, Symbol(kActiveChoicesKey), nodeKey);
        RemoveNodeChoices(this, Symbol(kPendingChoicesKey), nodeKey);
    }
    DCArray<DlgObjID> visible;
    GetVisibleChoiceIDs(visible);
    CreateChoiceInstances(visible);
    mRunState = eDone;
    return mRunState;
}

void DlgNodeInstanceChoices::CreateChildInstance(Ptr<DlgChildInstance>& out, const DlgObjID& childID) {
    out = nullptr;
    DlgNodeChoices* node = GetChoicesNode();
    if (node == nullptr)
        return;
    const Ptr<DlgContext> self(this);
    if (Ptr<DlgChild> found = node->mChoices.FindChild(childID)) {
        auto* choice = dynamic_cast<DlgChoice*>(found.Get());
        if (choice == nullptr)
            return;
        Ptr<DlgChoiceInstance> instance(new DlgChoiceInstance(self, Handle<Dlg>(), node, childID, choice));
        instance->Initialize();
        out = Ptr<DlgChildInstance>(instance);
        return;
    }
    if (node->mPreChoice.FindChild(childID) || node->mPostChoice.FindChild(childID)) {
        Ptr<DlgChildInstance> instance(new DlgChildInstance(self, Handle<Dlg>(), node, childID));
        instance->Initialize();
        out = instance;
    }
}

void DlgNodeInstanceChoices::GetVisibleChoiceIDs(DCArray<DlgObjID>& out) {
    out.ClearElements();
    DlgNodeChoices* node = GetChoicesNode();
    if (node == nullptr)
        return;
    // A visibility script may remove the node: look it up again at each step.
    WeakPtr<DlgNode> weakNode(node);
    for (int i = 0; weakNode.Get() != nullptr && i < node->mChoices.GetNumberOfChildren(); ++i) {
        Ptr<DlgChild> child(node->mChoices.GetChild(i));
        auto* choice = dynamic_cast<DlgChoice*>(child.Get());
        if (choice == nullptr)
            continue;
        Ptr<DlgChildInstance> instance;
        CreateChildInstance(instance, choice->GetID());
        if (instance && instance->EvaluateVisibility(choice, Ptr<DlgContext>(instance.Get())))
            out.AppendElement(choice->GetID());
    }
}

void DlgNodeInstanceChoices::CreateChoiceInstances(const DCArray<DlgObjID>& ids) {
    const Ptr<DlgContext> self(this);
    int waitingOnInput = 0;
    Handle<PropertySet> presentation = GetChoicePresentationProps();
    PropertySet* defaults = presentation.IsAvailable() ? presentation.GetObject() : nullptr;
    for (int i = 0; i < ids.GetSize(); ++i) {
        DlgNodeChoices* node = GetChoicesNode();
        if (node == nullptr)
            break;
        const DlgObjID nodeID = node->GetID();
        DlgChoice* choice = FindChoice(*node, ids[i]);
        if (choice == nullptr)
            continue;
        const DlgObjID choiceID = choice->GetID();

        Ptr<DlgContext> targetSearch(new DlgContext(*this));
        targetSearch->SetMode(eModeEvaluate);
        const DlgNodeAndDlg found =
            mExecutor.EvaluateToNode(targetSearch, Handle<Dlg>(), ActionCriteria(), choice->mLink.mDlgObjID, false);

        Ptr<DlgContext> collect(new DlgContext(*this));
        collect->SetMode(eModeEvaluate);
        Ptr<DlgContextVisitor> visitor = collect->AddVisitor(DlgVisitorPropCollectorFactory::Get().CreateVisitor());
        auto* collector = dynamic_cast<DlgVisitorPropCollector*>(visitor.Get());
        if (collector != nullptr) {
            collector->mPropsKind = 1;
            if (defaults != nullptr)
                collector->mKeyFilter.ImportKeyValues(defaults, false, true, Handle<PropertySet>());
        }
        mExecutor.EvaluateToNode(collect, Handle<Dlg>(), JumpCriteria(), nodeID, choiceID, false);

        // The look-aheads may have removed the node or the choice.
        node = GetChoicesNode();
        choice = node != nullptr ? FindChoice(*node, choiceID) : nullptr;
        if (found.mpNode == nullptr || choice == nullptr)
            continue;
        Ptr<DlgChoiceInstance> offer(new DlgChoiceInstance(self, Handle<Dlg>(), node, choiceID, choice));
        offer->mpOwner = self;
        offer->mChoicesNodeID = nodeID;
        offer->mChoiceID = choiceID;
        offer->SetPresentationProps(collector != nullptr ? &collector->mProps : nullptr);
        AddChoice(offer, Symbol(kActiveChoicesKey));
        int inputID = -1;
        if (offer->FindInputID(&inputID))
            ++waitingOnInput;
    }
    if (waitingOnInput > 0)
        CallWithRunID(DlgScriptCallbacks::Get().mChoicesAvailable, GetID());
}

void DlgNodeInstanceChoices::AddChoice(const Ptr<DlgChoiceInstance>& choice, Symbol setKey) {
    if (!choice)
        return;
    PropertySet* set = GetChoiceSet(choice->mpOwner.Get(), setKey);
    DlgNode* node = GetNode();
    if (set == nullptr || node == nullptr)
        return;
    if (DlgChoiceArray* array = GetChoiceArray(set, node->GetID().mID))
        array->AppendElement(choice);
}

// The cancel-choices node instance -------------------------------------------------------------

void DlgNodeInstanceCancelChoices::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitCancelChoices(Ptr<DlgNodeInstanceCancelChoices>(this));
}

DlgNodeCancelChoices* DlgNodeInstanceCancelChoices::GetCancelChoicesNode() const {
    return dynamic_cast<DlgNodeCancelChoices*>(GetNode());
}

int DlgNodeInstanceCancelChoices::Update() {
    const Ptr<DlgContext> self(this);
    if (!RunPrologue(true))
        return eStopped;
    if (GetMode() == eModeRun && mRunState == eNotStarted && GetCancelChoicesNode() != nullptr)
        DlgNodeInstanceChoices::CancelChoices(this);
    mRunState = eDone;
    return mRunState;
}

// Presentation defaults ------------------------------------------------------------------------

Handle<PropertySet> GetChoicePresentationProps() {
    return Handle<PropertySet>(String(DlgNodeInstanceChoices::kPresentationPropsName));
}

void RefreshChoicePresentationParent() {
    Handle<PropertySet>* prefsHandle = GameEngine::GetPrefs();
    PropertySet* prefs = prefsHandle != nullptr && prefsHandle->IsLoaded() ? prefsHandle->GetObject() : nullptr;
    Handle<PropertySet> parent;
    if (prefs != nullptr && prefs->GetKeyValue(Symbol("Choice Presentation Properties"), parent, true))
        SetChoicePresentationParent(parent);
}

void SetChoicePresentationParent(const Handle<PropertySet>& parent) {
    if (parent.IsEmpty() || !parent.IsLoaded())
        return;
    Handle<PropertySet> module = GetChoicePresentationProps();
    PropertySet* set = module.IsAvailable() ? module.GetObject() : nullptr;
    if (set == nullptr)
        return;
    set->ClearParents();
    set->AddParent(parent, true);
}
