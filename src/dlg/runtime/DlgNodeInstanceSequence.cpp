#include "dlg/runtime/DlgNodeInstanceSequence.h"

#include "core/Console.h"
#include "core/EngineRandom.h"
#include "dlg/runtime/DlgContextVisitor.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgRunServices.h"

#include <climits>

namespace {

// Counters restored from a save may hold anything; they stop at the top instead of wrapping.
int AddOne(int value) {
    return value < INT_MAX ? value + 1 : value;
}

bool HasOtherID(const std::vector<Ptr<DlgNodeInstanceSequence::ElemInstance>>& elements, const DlgObjID& id) {
    for (const auto& element : elements) {
        if (!(element->mData.mElemID == id))
            return true;
    }
    return false;
}

} // namespace

void DlgContextVisitor::VisitSequence(const Ptr<DlgNodeInstanceSequence>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}

DlgNodeInstanceSequence::ElemInstance::ElemInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                    DlgNode* node, const DlgObjID& elemID, int usesRemaining)
    : DlgChildInstance(parent, dlg, node, elemID) {
    mData.mElemID = elemID;
    mData.miCurNumUsesRemaining = usesRemaining;
}

DlgNodeSequence::Element* DlgNodeInstanceSequence::ElemInstance::GetElement() const {
    return dynamic_cast<DlgNodeSequence::Element*>(GetChild());
}

int DlgNodeInstanceSequence::UsesFor(int repeat) {
    if (repeat == DlgNodeSequence::Element::eIndefinitely)
        return -1;
    if (repeat >= DlgNodeSequence::Element::eOne && repeat <= DlgNodeSequence::Element::eSix)
        return repeat - 1;
    return 1;
}

DlgNodeInstanceSequence::DlgNodeInstanceSequence(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node)
    : DlgNodeInstance(parent, dlg, node) {}

DlgNodeSequence* DlgNodeInstanceSequence::GetSequence() const {
    return dynamic_cast<DlgNodeSequence*>(GetNode());
}

void DlgNodeInstanceSequence::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitSequence(Ptr<DlgNodeInstanceSequence>(this));
}

void DlgNodeInstanceSequence::Initialize() {
    DlgNodeInstance::Initialize();
    mRunState = eNotStarted;
    mCurElemIndex = 0;
    mbFinished = false;
    mCompleteCycles = 0;
    mElemUsesInCycle = 0;
    mFinalShuffleElemID = DlgObjID::kNullID;
    RegisterStateKeys();
    LoadOrInitState();
}

void DlgNodeInstanceSequence::LoadOrInitState() {
    if (HasSavedState())
        RestoreState();
    else
        StartNewCycle();
    // Only to move past a current element that can no longer play.
    DlgObjID unused;
    SelectNextChain(DlgContext::eModeEvaluate, unused, 0, false, nullptr);
    SaveState();
}

Ptr<DlgNodeInstanceSequence::ElemInstance> DlgNodeInstanceSequence::MakeElemInstance(DlgNode* node,
                                                                                     const DlgObjID& elemID, int uses) {
    Ptr<ElemInstance> instance(new ElemInstance(Ptr<DlgContext>(this), Handle<Dlg>(), node, elemID, uses));
    instance->Initialize();
    return instance;
}

void DlgNodeInstanceSequence::CreateChildInstance(Ptr<DlgChildInstance>& out, const DlgObjID& childID) {
    out = nullptr;
    DlgNodeSequence* node = GetSequence();
    if (node == nullptr)
        return;
    auto* element = dynamic_cast<DlgNodeSequence::Element*>(node->mElements.FindChild(childID).Get());
    out = Ptr<DlgChildInstance>(MakeElemInstance(node, childID, UsesFor(element != nullptr ? element->mRepeat : 0)));
}

Ptr<DlgNodeInstanceSequence::ElemInstance> DlgNodeInstanceSequence::GetCurrentElem() const {
    if (mbFinished || mCurElemIndex < 0 || mCurElemIndex >= GetElemCount())
        return Ptr<ElemInstance>();
    return mElemInstances[mCurElemIndex];
}

bool DlgNodeInstanceSequence::IsElemUsable(const Ptr<ElemInstance>& element) {
    if (!element)
        return false;
    DlgNodeSequence::Element* data = element->GetElement();
    if (data == nullptr || !element->EvaluateVisibility(data, Ptr<DlgContext>(element.Get())))
        return false;
    const int uses = element->mData.miCurNumUsesRemaining;
    return uses > 0 || uses == -1;
}

bool DlgNodeInstanceSequence::IsCurrentElemUsable() {
    const Ptr<ElemInstance> current = GetCurrentElem();
    return current && IsElemUsable(current);
}

bool DlgNodeInstanceSequence::UseCurrentElem(bool markUsed) {
    const Ptr<ElemInstance> current = GetCurrentElem();
    DlgNodeSequence::Element* data = current ? current->GetElement() : nullptr;
    if (data == nullptr)
        return false;
    int& uses = current->mData.miCurNumUsesRemaining;
    bool more = true;
    if (uses > 0) {
        --uses;
        more = uses > 0;
    } else if (uses != -1) {
        return false;
    }
    if (!more && markUsed)
        current->MarkUsed(data, Ptr<DlgContext>(current.Get()));
    mElemUsesInCycle = AddOne(mElemUsesInCycle);
    return true;
}

void DlgNodeInstanceSequence::BuildCycle() {
    DlgNodeSequence* node = GetSequence();
    if (node == nullptr)
        return;
    std::vector<Ptr<ElemInstance>> first;
    std::vector<Ptr<ElemInstance>> unplaced;
    std::vector<Ptr<ElemInstance>> last;
    for (int i = 0; i < node->mElements.GetNumberOfChildren(); ++i) {
        auto* element = dynamic_cast<DlgNodeSequence::Element*>(node->mElements.GetChild(i));
        if (element == nullptr)
            continue;
        Ptr<ElemInstance> instance = MakeElemInstance(node, element->GetID(), UsesFor(element->mRepeat));
        if (element->mPlayPosition == DlgNodeSequence::Element::eFirst)
            first.push_back(instance);
        else if (element->mPlayPosition == DlgNodeSequence::Element::eLast)
            last.push_back(instance);
        else
            unplaced.push_back(instance);
    }
    mElemInstances.insert(mElemInstances.end(), first.begin(), first.end());
    if (node->mPlaybackMode == DlgNodeSequence::eSequential)
        mElemInstances.insert(mElemInstances.end(), unplaced.begin(), unplaced.end());
    else if (node->mPlaybackMode == DlgNodeSequence::eShuffle && !unplaced.empty())
        ShuffleIn(unplaced);
    mElemInstances.insert(mElemInstances.end(), last.begin(), last.end());
    if (node->mLifetimeMode == DlgNodeSequence::eSingleSequenceRepeatFinal && !mElemInstances.empty())
        mElemInstances.back()->mData.miCurNumUsesRemaining = -1;
    mCurElemIndex = 0;
}

void DlgNodeInstanceSequence::ShuffleIn(std::vector<Ptr<ElemInstance>>& unplaced) {
    // The element that closed the last shuffle does not open this one, so no element plays twice
    // in a row across cycles. Only while another id is left to pick: bad data with one id
    // repeated would otherwise draw for ever.
    bool avoid = unplaced.size() >= 2 && !mFinalShuffleElemID.IsNull();
    int i = static_cast<int>(unplaced.size());
    while (i > 0) {
        --i;
        const float draw = static_cast<float>(DlgRandom()) / static_cast<float>(kEngineRandMax);
        const float scaled = (static_cast<float>(i) + 1.0f) * draw;
        // Truncated toward zero and kept within the entries left (also for draws out of range).
        int k = 0;
        if (scaled >= static_cast<float>(i))
            k = i;
        else if (scaled > 0.0f)
            k = static_cast<int>(scaled);
        if (avoid && unplaced[k]->mData.mElemID == mFinalShuffleElemID && HasOtherID(unplaced, mFinalShuffleElemID)) {
            i = static_cast<int>(unplaced.size());
            continue;
        }
        avoid = false;
        mElemInstances.push_back(unplaced[k]);
        unplaced.erase(unplaced.begin() + k);
        i = static_cast<int>(unplaced.size());
    }
    if (!mElemInstances.empty())
        mFinalShuffleElemID = mElemInstances.back()->mData.mElemID;
}

void DlgNodeInstanceSequence::StartNewCycle() {
    ClearElemInstances();
    BuildCycle();
    mElemUsesInCycle = 0;
    SaveState();
}

bool DlgNodeInstanceSequence::AdvanceCurrentElem() {
    DlgNodeSequence* node = GetSequence();
    if (node == nullptr)
        return false;
    Ptr<DlgChildSet> set = node->GetChildSet();
    if (set && set->GetNumberOfChildren() == 0)
        return false;
    if (!GetCurrentElem()) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Warning, DlgNodeInstanceSequence::AdvanceCurrentElem called when the current element instance is "
                   "invalid.  Resetting...\n");
        StartNewCycle();
        const Ptr<ElemInstance> current = GetCurrentElem();
        if (!current)
            return false;
        if (IsElemUsable(current))
            return true;
    }
    int rebuilds = 0;
    ++mCurElemIndex;
    for (;;) {
        if (rebuilds > 1)
            return false;
        if (mCurElemIndex < GetElemCount()) {
            if (IsElemUsable(mElemInstances[mCurElemIndex]))
                return true;
            ++mCurElemIndex;
            continue;
        }
        if (mElemUsesInCycle > 0)
            mCompleteCycles = AddOne(mCompleteCycles);
        if (node->mLifetimeMode == DlgNodeSequence::eSingleSequence) {
            mbFinished = true;
            mCurElemIndex = 0;
            return false;
        }
        StartNewCycle();
        ++rebuilds;
    }
}

DlgObjID DlgNodeInstanceSequence::SelectNextChain(int mode, DlgObjID& chosenChild, int visit, bool markUsed,
                                                  Handle<Dlg>* dlg) {
    const bool commit = mode == DlgContext::eModeRun || mode == DlgContext::eModeEvaluateCounting;
    chosenChild = DlgObjID::kNullID;
    if (mbFinished)
        return DlgObjID::kNullID;
    if (dlg != nullptr)
        *dlg = GetDlg();
    bool ok = IsCurrentElemUsable();
    if (!ok) {
        ok = AdvanceCurrentElem();
        SaveState();
    }
    DlgObjID result = DlgObjID::kNullID;
    const Ptr<ElemInstance> current = GetCurrentElem();
    DlgNodeSequence::Element* data = ok && current ? current->GetElement() : nullptr;
    if (data != nullptr) {
        if (visit != 0)
            current->OfferToVisitors();
        result = data->mLink.mDlgObjID;
        chosenChild = data->GetID();
    }
    if (commit) {
        if (ok) {
            UseCurrentElem(markUsed);
            if (!IsCurrentElemUsable())
                AdvanceCurrentElem();
        }
        SaveState();
    }
    return result;
}

int DlgNodeInstanceSequence::Update() {
    if (!RunPrologue(true))
        return eStopped;
    return UpdateOrganized(*this, false); // the prologue counted it
}

void DlgNodeInstanceSequence::Stop() {
    mExecutor.StopAll();
    OnStop();
}

void DlgNodeInstanceSequence::GetSubInstance(Ptr<DlgInstance>& out) {
    out = mExecutor.GetOnlyInstance();
}

bool DlgNodeInstanceSequence::IsOrganized(DlgObjID& childID) {
    return !SelectNextChain(DlgContext::eModeEvaluate, childID, 0, false, nullptr).IsNull();
}

bool DlgNodeInstanceSequence::EvaluateVisibility(DlgStatePropKeyOwner* keys, const Ptr<DlgContext>& context) {
    return DlgNodeInstance::EvaluateVisibility(keys, context) && !mbFinished;
}

void DlgNodeInstanceSequence::RegisterStateKeys() {
    DlgNodeSequence* node = GetSequence();
    if (node == nullptr)
        return;
    const Symbol base = node->GetID().mID;
    node->AddStatePropKey(base, eKeyCompleteCycles, String(kCompleteCyclesSuffix));
    node->AddStatePropKey(base, eKeyCurElemIndex, String(kCurElemIndexSuffix));
    node->AddStatePropKey(base, eKeyFinished, String(kFinishedSuffix));
    node->AddStatePropKey(base, eKeyFinalShuffle, String(kFinalShuffleSuffix));
    node->AddStatePropKey(base, eKeyElemData, String(kElemDataSuffix));
    node->AddStatePropKey(base, eKeyElemUsesInCycle, String(kElemUsesInCycleSuffix));
}

bool DlgNodeInstanceSequence::HasSavedState() {
    DlgNodeSequence* node = GetSequence();
    PropertySet* props = GetInstanceProperties();
    return node != nullptr && props != nullptr && props->ExistKey(node->GetStatePropKey(eKeyCompleteCycles), true);
}

void DlgNodeInstanceSequence::SaveState() {
    DlgNodeSequence* node = GetSequence();
    PropertySet* props = GetInstanceProperties();
    if (node == nullptr || props == nullptr)
        return;
    props->SetKeyValue<int>(node->GetStatePropKey(eKeyCompleteCycles), mCompleteCycles, true);
    props->SetKeyValue<int>(node->GetStatePropKey(eKeyCurElemIndex), mCurElemIndex, true);
    props->SetKeyValue<bool>(node->GetStatePropKey(eKeyFinished), mbFinished, true);
    props->SetKeyValue<DlgObjID>(node->GetStatePropKey(eKeyFinalShuffle), mFinalShuffleElemID, true);
    props->SetKeyValue<int>(node->GetStatePropKey(eKeyElemUsesInCycle), mElemUsesInCycle, true);
    DCArray<ElemInstanceData> records;
    for (const Ptr<ElemInstance>& element : mElemInstances)
        records.AppendElement(element->mData);
    props->SetKeyValue<DCArray<ElemInstanceData>>(node->GetStatePropKey(eKeyElemData), records, true);
}

void DlgNodeInstanceSequence::RestoreState() {
    DlgNodeSequence* node = GetSequence();
    PropertySet* props = GetInstanceProperties();
    if (node == nullptr || props == nullptr)
        return;
    props->GetKeyValue<int>(node->GetStatePropKey(eKeyCompleteCycles), mCompleteCycles, true);
    props->GetKeyValue<int>(node->GetStatePropKey(eKeyCurElemIndex), mCurElemIndex, true);
    props->GetKeyValue<bool>(node->GetStatePropKey(eKeyFinished), mbFinished, true);
    props->GetKeyValue<DlgObjID>(node->GetStatePropKey(eKeyFinalShuffle), mFinalShuffleElemID, true);
    props->GetKeyValue<int>(node->GetStatePropKey(eKeyElemUsesInCycle), mElemUsesInCycle, true);
    ClearElemInstances();
    std::vector<ElemInstanceData> records;
    if (const auto* saved =
            props->GetKeyValuePtr<DCArray<ElemInstanceData>>(node->GetStatePropKey(eKeyElemData), true)) {
        for (int i = 0; i < saved->GetSize(); ++i)
            records.push_back((*saved)[i]);
    }
    for (const ElemInstanceData& record : records)
        mElemInstances.push_back(MakeElemInstance(node, record.mElemID, record.miCurNumUsesRemaining));
    if (IsStateStale() || !ElemsMatchChildren())
        StartNewCycle();
}

bool DlgNodeInstanceSequence::IsStateStale() const {
    DlgNodeSequence* node = GetSequence();
    for (int i = 0; i < GetElemCount(); ++i) {
        DlgNodeSequence::Element* element = mElemInstances[i]->GetElement();
        if (element == nullptr)
            return true;
        const bool finalRepeats = i == GetElemCount() - 1 && node != nullptr &&
                                  node->mLifetimeMode == DlgNodeSequence::eSingleSequenceRepeatFinal;
        if (mElemInstances[i]->mData.miCurNumUsesRemaining == -1 &&
            element->mRepeat != DlgNodeSequence::Element::eIndefinitely && !finalRepeats)
            return true;
    }
    return false;
}

bool DlgNodeInstanceSequence::ElemsMatchChildren() const {
    DlgNodeSequence* node = GetSequence();
    if (node == nullptr)
        return true;
    int elements = 0;
    for (int i = 0; i < node->mElements.GetNumberOfChildren(); ++i) {
        if (dynamic_cast<DlgNodeSequence::Element*>(node->mElements.GetChild(i)) != nullptr)
            ++elements;
    }
    if (elements != GetElemCount())
        return false;
    for (const Ptr<ElemInstance>& element : mElemInstances) {
        if (!node->mElements.FindChild(element->mData.mElemID))
            return false;
    }
    return true;
}
