#include "dlg/runtime/DlgInstance.h"

#include "dlg/data/Dlg.h"
#include "dlg/data/DlgNode.h"
#include "dlg/runtime/DlgNodeInstance.h"

#include <cstdint>

namespace {

std::uint64_t NextSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
}

} // namespace

DlgInstance::DlgInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const DlgObjID& startNode)
    : DlgContext(parent, dlg), mSerial(NextSerial()) {
    if (Dlg* document = GetDlg().GetObject())
        mpPendingStartNode = document->FindNode(startNode);
}

DlgInstance::~DlgInstance() = default;

void DlgInstance::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitDlgInstance(Ptr<DlgInstance>(this));
}

bool DlgInstance::SpendNodeWork() {
    if (mbRunaway)
        return false;
    if (++mFrameNodeWork > kMaxNodeWorkPerFrame) {
        mbRunaway = true;
        return false;
    }
    return true;
}

bool DlgInstance::MakeCurrent(DlgNode* node, const Handle<Dlg>& dlg) {
    if (node == nullptr)
        return false;
    const int budget = DecrementNodeCountRemaining();
    if (budget != kUnlimitedNodeCount && budget < 0)
        return false;
    if (!SpendNodeWork())
        return false;
    mpCurNodeInstance = node->CreateInstance(Ptr<DlgContext>(this), dlg);
    return mpCurNodeInstance != nullptr;
}

void DlgInstance::Start() {
    const Ptr<DlgContext> self(this);
    if (DlgNode* node = mpPendingStartNode.Get())
        MakeCurrent(node, Handle<Dlg>());
    mpPendingStartNode = nullptr;
    if (!mpCurNodeInstance)
        ResumeFromReturnQueue();
}

int DlgInstance::Runaway() {
    Stop();
    mReturnQueue.clear();
    mState = eFinished;
    return eRunaway;
}

int DlgInstance::Update() {
    // Node scripts may drop every other reference to this instance.
    const Ptr<DlgContext> self(this);
    ApplyVisitorsOnce();
    while (mpCurNodeInstance) {
        if (mbRunaway)
            return Runaway();
        Ptr<DlgNodeInstance> node = mpCurNodeInstance;
        bool visible = true;
        if (node->GetRunState() == DlgNodeInstance::eNotStarted) {
            visible = node->EvaluateVisibility(node->GetNode(), Ptr<DlgContext>(node.Get()));
            if (visible)
                node->NotifyNodeBegin();
        }
        if (visible) {
            if (!SpendNodeWork())
                return Runaway();
            const int result = node->Update();
            if (result == DlgNodeInstance::eRunning) {
                mState = eWaiting;
                return eWaiting;
            }
            if (result == DlgNodeInstance::eStopped) {
                mpCurNodeInstance = nullptr;
                break;
            }
            if (result != DlgNodeInstance::eDone)
                continue;
            node->NotifyNodeEnd();
        }
        if (mbStopAfterNode) {
            RequestStop(kStopPriority);
            mbStopAfterNode = false;
            mState = eStoppedAfterNode;
            mpCurNodeInstance = nullptr;
            return eStoppedAfterNode;
        }
        AdvanceToNextNode();
    }
    if (mbRunaway)
        return Runaway();
    mState = eFinished;
    FireEndCallbacks();
    return eFinished;
}

void DlgInstance::FireEndCallbacks() {
    if (mbEndCallbacksFired)
        return;
    mbEndCallbacksFired = true;
    const Ptr<DlgContext> self(this);
    const int id = GetID();
    mEndCallbacks.Call(&id, GetMetaClassDescription<int>());
}

void DlgInstance::AdvanceToNextNode() {
    DlgNode* node = mpCurNodeInstance ? mpCurNodeInstance->GetNode() : nullptr;
    WeakPtr<DlgNode> walk(node);
    Handle<Dlg> dlg = mpCurNodeInstance ? mpCurNodeInstance->GetDlg() : GetDlg();
    if (GetMode() == eModeRun && node != nullptr)
        mpCurNodeInstance->MarkUsed(node, Ptr<DlgContext>(this));
    mpCurNodeInstance = nullptr;
    if (IsHaltRequested())
        return;
    for (;;) {
        DlgNode* current = walk.Get();
        Dlg* document = dlg.GetObject();
        if (current == nullptr || document == nullptr)
            break;
        DlgNode* next = document->FindNode(current->mNext.mDlgObjID);
        walk = next;
        if (!MakeCurrent(next, dlg))
            break;
        if (mpCurNodeInstance->EvaluateVisibility(next, Ptr<DlgContext>(mpCurNodeInstance.Get())))
            break;
        mpCurNodeInstance = nullptr;
    }
    if (!mpCurNodeInstance && !mbRunaway)
        ResumeFromReturnQueue();
}

void DlgInstance::ResumeFromReturnQueue() {
    mpCurNodeInstance = nullptr;
    if (mReturnQueue.empty())
        return;
    const DlgObjIDAndDlg point = mReturnQueue.front();
    mReturnQueue.pop_front();
    Dlg* document = point.mDlg.GetObject();
    if (document != nullptr)
        MakeCurrent(document->FindNode(point.mID), point.mDlg);
}

void DlgInstance::JumpTo(const Handle<Dlg>& dlg, const DlgObjID& node, const DCArray<DlgObjIDAndDlg>* pending) {
    const Ptr<DlgContext> self(this);
    Stop();
    if (Dlg* document = dlg.GetObject())
        MakeCurrent(document->FindNode(node), dlg);
    mReturnQueue.clear();
    if (pending != nullptr) {
        for (int i = 0; i < pending->GetSize(); ++i)
            mReturnQueue.push_back((*pending)[i]);
    }
}

bool DlgInstance::Step(int stepMask) {
    PrioritizedPropsList* requests = GetRequests(false);
    if (requests == nullptr || requests->IsEmpty())
        return false;
    PrioritizedPropsList::Node* head = requests->Front();
    switch (head->mID) {
    case eRequestJump: {
        if ((stepMask & eStepJump) == 0)
            return false;
        DlgObjID target;
        Handle<Dlg> dlg;
        DCArray<DlgObjIDAndDlg> pending;
        head->mProps.GetKeyValue<DlgObjID>(Symbol(kJumpToNodeIdKey), target, true);
        head->mProps.GetKeyValue<Handle<Dlg>>(Symbol(kJumpToNodeDlgKey), dlg, true);
        const bool hasPending =
            head->mProps.GetKeyValue<DCArray<DlgObjIDAndDlg>>(Symbol(kPendingNodesPostJumpKey), pending, true);
        JumpTo(dlg, target, hasPending ? &pending : nullptr);
        requests->Clear();
        return true;
    }
    case eRequestEnd:
        if ((stepMask & eStepEnd) == 0)
            return false;
        break;
    case eRequestStop:
        if ((stepMask & eStepStop) == 0)
            return false;
        break;
    default:
        return false;
    }
    mpCurNodeInstance = nullptr;
    requests->Clear();
    return true;
}

void DlgInstance::Stop() {
    if (Ptr<DlgNodeInstance> node = mpCurNodeInstance) {
        mpCurNodeInstance = nullptr;
        node->Stop();
    }
}

Ptr<DlgInstance> DlgInstance::GetInnermostInstance() {
    // Each level is a node's nested run: bounded by the depth of the nesting, which the data's
    // chains give.
    Ptr<DlgInstance> sub;
    if (mpCurNodeInstance)
        mpCurNodeInstance->GetSubInstance(sub);
    if (sub && sub.Get() != this)
        return sub->GetInnermostInstance();
    return Ptr<DlgInstance>(this);
}

void DlgInstance::SetStopAfterNodeCompletes(bool stop) {
    GetInnermostInstance()->mbStopAfterNode = stop;
}

void DlgInstance::PauseCurrentNode() {
    Ptr<DlgInstance> innermost = GetInnermostInstance();
    if (Ptr<DlgNodeInstance> node = innermost->mpCurNodeInstance)
        node->Pause();
}

void DlgInstance::ResumeCurrentNode() {
    Ptr<DlgInstance> innermost = GetInnermostInstance();
    if (Ptr<DlgNodeInstance> node = innermost->mpCurNodeInstance)
        node->Resume();
}
