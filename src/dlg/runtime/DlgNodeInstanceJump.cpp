#include "dlg/runtime/DlgNodeInstanceJump.h"

#include "core/Console.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgNodeJump.h"
#include "dlg/runtime/DlgContextVisitor.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/PrioritizedPropsList.h"

#include <string>

void DlgContextVisitor::VisitJump(const Ptr<DlgNodeInstanceJump>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}

DlgNodeInstanceJump::DlgNodeInstanceJump(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node)
    : DlgNodeInstance(parent, dlg, node) {
    // A chain run to return from carries out its own jumps and returns; stops go to the outer run.
    mExecutor.mFlags |= DlgExecutor::eFlagJumpsAndEnds;
}

Handle<Dlg> DlgNodeInstanceJump::GetTargetDlg() const {
    if (auto* jump = dynamic_cast<DlgNodeJump*>(GetNode())) {
        if (jump->mhJumpToDlg.IsAvailable())
            return jump->mhJumpToDlg;
    }
    return GetDlg();
}

bool DlgNodeInstanceJump::IsTargetInDlg(const Handle<Dlg>& dlg, const DlgObjID& id) {
    if (!dlg.IsAvailable())
        return false;
    Dlg* document = dlg.GetObject();
    return document != nullptr && document->FindNode(id) != nullptr;
}

DlgObjID DlgNodeInstanceJump::ResolveTargetID() const {
    auto* jump = dynamic_cast<DlgNodeJump*>(GetNode());
    if (jump == nullptr)
        return DlgObjID::kNullID;
    if (jump->mJumpTargetClass == DlgNodeJump::eToParent) {
        Dlg* document = GetDlg().IsAvailable() ? GetDlg().GetObject() : nullptr;
        if (document == nullptr)
            return DlgObjID::kNullID;
        // Back along the chain to its head (the child owning it), then to that child's node.
        DlgObjID at = jump->GetID();
        for (int guard = 0; guard < 1 << 20 && document->FindNode(at) != nullptr; ++guard) {
            const DlgObjID previous = document->GetPrevNodeID(at);
            if (previous.IsNull())
                break;
            at = previous;
        }
        const DlgObjID parent = document->FindNode(at) != nullptr ? DlgObjID::kNullID : document->ResolveNodeID(at);
        if (parent.IsNull()) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr,
                       "Error attempting to jump to parent of node with id \"dlg_id: %u\" - parent not found\n",
                       static_cast<unsigned>(jump->GetID().mID.GetCRC()));
        }
        return parent;
    }
    if (jump->mJumpTargetClass != DlgNodeJump::eToName)
        return DlgObjID::kNullID;
    if (jump->mJumpToName.IsEmpty()) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Warning, jumping did not specify target name, terminating...\n");
        return DlgObjID::kNullID;
    }
    const Handle<Dlg> target = GetTargetDlg();
    Dlg* document = target.IsAvailable() ? target.GetObject() : nullptr;
    DlgNode* found = document != nullptr ? document->FindNodeByName(jump->mJumpToName) : nullptr;
    if (found == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Warning, jumping found no node of the target name, terminating...\n");
        return DlgObjID::kNullID;
    }
    return found->GetID();
}

DlgObjID DlgNodeInstanceJump::SelectNextChain(int /*mode*/, DlgObjID& chosenChild, int /*visit*/, bool /*markUsed*/,
                                              Handle<Dlg>* dlg) {
    chosenChild = DlgObjID::kNullID;
    const DlgObjID start = ResolveTargetID();
    if (dlg != nullptr)
        *dlg = GetTargetDlg();
    return start;
}

int DlgNodeInstanceJump::Update() {
    auto* jump = dynamic_cast<DlgNodeJump*>(GetNode());
    if (jump == nullptr) {
        mRunState = eDone;
        return mRunState;
    }
    if (!RunPrologue(true, true))
        return eStopped;
    if (jump->mJumpBehavior == DlgNodeJump::eJumpExecuteAndReturn)
        return UpdateOrganized(*this, false); // the prologue counted it
    if (mRunState == eNotStarted) {
        if (jump->mJumpBehavior == DlgNodeJump::eReturn) {
            GetRequests(true)->Insert(eRequestEnd, kEndPriority);
            mRunState = eRunning;
        } else if (jump->mJumpBehavior == DlgNodeJump::eJumpAndExecute) {
            const DlgObjID target = ResolveTargetID();
            if (target.IsNull()) {
                // Nothing to jump to: waiting here would hold the dialog for ever.
                mRunState = eStopped;
            } else {
                const Handle<Dlg> dlg = GetTargetDlg();
                if (IsTargetInDlg(dlg, target)) {
                    PrioritizedPropsList::Node* request = GetRequests(true)->Insert(eRequestJump, kJumpPriority);
                    request->mProps.SetKeyValue<DlgObjID>(Symbol(DlgInstance::kJumpToNodeIdKey), target, true);
                    request->mProps.SetKeyValue<Handle<Dlg>>(Symbol(DlgInstance::kJumpToNodeDlgKey), dlg, true);
                    mRunState = eRunning;
                } else {
                    mRunState = eDone;
                }
            }
        } else {
            mRunState = eRunning;
        }
    } else if (mRunState == eRunning && jump->mJumpBehavior == DlgNodeJump::eReturn) {
        PrioritizedPropsList* requests = GetRequests(false);
        if (requests != nullptr && !requests->IsEmpty() && requests->Front()->mID == eRequestEnd) {
            // No executor carried the end out: this run is not nested, so go on after the jump.
            requests->PopFront();
            mRunState = eDone;
        }
    }
    return mRunState;
}

void DlgNodeInstanceJump::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitJump(Ptr<DlgNodeInstanceJump>(this));
}
