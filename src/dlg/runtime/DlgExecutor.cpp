#include "dlg/runtime/DlgExecutor.h"

#include "core/Console.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgChild.h"
#include "dlg/data/DlgNode.h"
#include "dlg/runtime/DlgChildInstance.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgNodeInstance.h"
#include "dlg/runtime/DlgNodeInstanceExchange.h"

namespace {

// The node of the context's document (loaded on demand); null without context, document or node.
DlgNode* FindContextNode(const Ptr<DlgContext>& context, const DlgObjID& id) {
    Dlg* document = context ? context->GetDlg().GetObject() : nullptr;
    return document != nullptr ? document->FindNode(id) : nullptr;
}

} // namespace

DlgExecutor::~DlgExecutor() {
    RemoveAll();
}

int DlgExecutor::GetStepMask() const {
    int mask = 0;
    if ((mFlags & (eFlagJumpsAndStops | eFlagJumpsAndEnds)) != 0)
        mask |= DlgInstance::eStepJump;
    if ((mFlags & (eFlagJumpsAndStops | eFlagStops)) != 0)
        mask |= DlgInstance::eStepStop;
    if ((mFlags & eFlagJumpsAndEnds) != 0 && (mFlags & eFlagJumpsAndStops) == 0)
        mask |= DlgInstance::eStepEnd;
    return mask;
}

int DlgExecutor::RunDlg(const Ptr<DlgContext>& context, const DlgObjID& startNode, bool stepNow) {
    DlgNode* node = FindContextNode(context, startNode);
    if (node == nullptr)
        return -1;
    Ptr<DlgInstance> instance(new DlgInstance(context, Handle<Dlg>(), startNode));
    instance->Start();
    Ptr<DlgNodeInstance> probe = node->CreateInstance(context, Handle<Dlg>());
    if (probe && !ShouldRun(probe.Get(), node, Ptr<DlgContext>(probe.Get())))
        return -1;
    mInstances.emplace(instance->GetSerial(), instance);
    OnInstanceStarted(instance);
    if (stepNow) {
        instance->BeginFrame();
        instance->Update();
        instance->Step(GetStepMask());
    }
    return context->GetID();
}

int DlgExecutor::RunDlgFromChild(const Ptr<DlgContext>& context, const DlgObjID& nodeID, const DlgObjID& childID,
                                 bool stepNow) {
    DlgNode* node = FindContextNode(context, nodeID);
    if (node == nullptr)
        return -1;
    Symbol setName;
    Ptr<DlgChild> child = node->FindChild(childID, setName);
    if (!child)
        return -1;
    Ptr<DlgNodeInstance> probe = node->CreateInstance(context, Handle<Dlg>());
    Ptr<DlgChildInstance> childInstance;
    if (probe)
        probe->CreateChildInstance(childInstance, childID);
    if (!childInstance)
        return -1;
    if (!ShouldRun(childInstance.Get(), child.Get(), Ptr<DlgContext>(childInstance.Get())))
        return -1;
    childInstance->OfferToVisitors();
    if (context->GetMode() == DlgContext::eModeRun)
        childInstance->MarkUsed(child.Get(), context);
    return RunDlg(context, child->mLink.mDlgObjID, stepNow);
}

void DlgExecutor::RunDlgNow(const Ptr<DlgContext>& context, const DlgObjID& node, const DlgObjID& child) {
    if (!context)
        return;
    const Handle<Dlg>& dlg = context->GetDlg();
    if (!dlg.IsAvailable())
        return;
    DlgContext::RequestSnapshot* snapshot = context->SaveRequests();
    const std::uint32_t flags = mFlags;
    mFlags |= eFlagJumpsAndEnds;
    const int id = child.IsNull() ? RunDlg(context, node, false) : RunDlgFromChild(context, node, child, false);
    const int mask = GetStepMask();
    if (id != -1) {
        if (Ptr<DlgInstance> instance = FindDlgInstance(id)) {
            instance->BeginFrame();
            for (int i = 0; i < 3; ++i) {
                const int state = instance->Update();
                if (state == DlgInstance::eFinished || state == DlgInstance::eRunaway)
                    break;
                if (!instance->Step(mask))
                    break;
            }
        }
    }
    if (snapshot != nullptr) {
        context->RestoreRequests(*snapshot);
        DlgContext::FreeRequestSnapshot(snapshot);
    }
    if (id != -1)
        RemoveDlgNow(id);
    mFlags = flags;
}

Ptr<DlgInstance> DlgExecutor::FindDlgInstance(int id) const {
    for (const auto& [serial, instance] : mInstances) {
        if (instance->GetID() == id)
            return instance;
    }
    return nullptr;
}

std::vector<int> DlgExecutor::GetInstanceIDs() const {
    std::vector<int> ids;
    ids.reserve(mInstances.size());
    for (const auto& [serial, instance] : mInstances)
        ids.push_back(instance->GetID());
    return ids;
}

std::vector<Ptr<DlgInstance>> DlgExecutor::GetInstances() const {
    std::vector<Ptr<DlgInstance>> instances;
    instances.reserve(mInstances.size());
    for (const auto& [serial, instance] : mInstances)
        instances.push_back(instance);
    return instances;
}

void DlgExecutor::StopDlg(int id, bool removeNow, bool fireEndCallbacks) {
    if (Ptr<DlgInstance> instance = FindDlgInstance(id)) {
        instance->Stop();
        if (fireEndCallbacks)
            instance->FireEndCallbacks();
    }
    if (removeNow)
        RemoveDlgNow(id);
    else
        mDeferredRemovals.push_back(id);
}

void DlgExecutor::RemoveDlgNow(int id) {
    for (auto it = mInstances.begin(); it != mInstances.end(); ++it) {
        if (it->second->GetID() != id)
            continue;
        // Held while the callbacks run: they may start or stop other runs.
        const Ptr<DlgInstance> instance = it->second;
        const std::uint64_t serial = it->first;
        OnInstanceRemoved(instance);
        mInstances.erase(serial);
        return;
    }
}

void DlgExecutor::RemoveAll() {
    for (int id : GetInstanceIDs())
        RemoveDlgNow(id);
}

void DlgExecutor::StopAll() {
    for (int id : GetInstanceIDs())
        StopDlg(id, true, true);
}

void DlgExecutor::Reset() {
    StopAll();
    ClearExchangeChoreAgentRemap();
}

void DlgExecutor::PauseDlg(int id) {
    Ptr<DlgInstance> instance = FindDlgInstance(id);
    if (!instance)
        return;
    if (PropertySet* props = instance->GetTransientProperties())
        props->SetKeyValue<bool>(Symbol(DlgContext::kIsPausedKey), true, true);
    instance->PauseCurrentNode();
}

void DlgExecutor::ResumeDlg(int id) {
    Ptr<DlgInstance> instance = FindDlgInstance(id);
    if (!instance)
        return;
    instance->ResumeCurrentNode();
    if (PropertySet* props = instance->GetTransientProperties())
        props->SetKeyValue<bool>(Symbol(DlgContext::kIsPausedKey), false, true);
}

void DlgExecutor::StopDlgAfterNodeCompletes(int id) {
    if (Ptr<DlgInstance> instance = FindDlgInstance(id))
        instance->SetStopAfterNodeCompletes(true);
}

bool DlgExecutor::Advance(const Ptr<DlgInstance>& instance, int stepMask) {
    instance->BeginFrame();
    int handled = 0;
    for (;;) {
        const int state = instance->Update();
        if (state == DlgInstance::eFinished)
            return true;
        if (state == DlgInstance::eRunaway)
            break;
        if (!instance->Step(stepMask))
            return false;
        if (++handled >= kMaxRequestsPerFrame)
            break;
    }
    ConsoleLog(ConsoleLevel::kMessage, nullptr,
               "Warning, dialog instance %d appears to be in an infinite loop w/o a node that relinquishes "
               "control.  Terminating.\n",
               instance->GetID());
    // The run ends here: scripts waiting for it wake.
    instance->Stop();
    instance->FireEndCallbacks();
    return true;
}

void DlgExecutor::Update() {
    const int stepMask = GetStepMask();
    std::vector<int> removals;
    if (!mInstances.empty()) {
        // Only the instances present now: those started during the pass wait for the next one.
        const std::uint64_t last = mInstances.rbegin()->first;
        std::uint64_t serial = 0;
        for (;;) {
            auto it = mInstances.upper_bound(serial);
            if (it == mInstances.end() || it->first > last)
                break;
            serial = it->first;
            const Ptr<DlgInstance> instance = it->second;
            bool paused = false;
            if (PropertySet* props = instance->GetTransientProperties())
                props->GetKeyValue<bool>(Symbol(DlgContext::kIsPausedKey), paused, true);
            if (paused)
                continue;
            if (Advance(instance, stepMask))
                removals.push_back(instance->GetID());
        }
    }
    for (int id : removals)
        RemoveDlgNow(id);
    // Removals may defer more removals (a callback stopping another run): those wait a pass.
    std::vector<int> deferred;
    deferred.swap(mDeferredRemovals);
    for (int id : deferred)
        RemoveDlgNow(id);
}

Ptr<DlgInstance> DlgExecutor::GetOnlyInstance() const {
    return mInstances.size() == 1 ? mInstances.begin()->second : Ptr<DlgInstance>();
}
