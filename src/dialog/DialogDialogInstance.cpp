#include "dialog/DialogDialogInstance.h"

#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogBranchInstance.h"
#include "dialog/DialogDialog.h"

DialogDialogInstance::DialogDialogInstance(Ptr<DialogDialog> dialog, const String& stateKey, int instanceID,
                                           int priority, const String& startBranch)
    : DialogBaseInstance<DialogDialog>(dialog, stateKey, instanceID, priority) {
    if (mpElement == nullptr)
        return;
    Ptr<DialogBranch> branch = startBranch.empty() ? mpElement->GetStartBranch() : mpElement->FindBranch(startBranch);
    if (branch != nullptr)
        PushBranch(branch);
}

DialogDialogInstance::~DialogDialogInstance() {
    StopBGChore();
    DeleteAllBranches();
}

DialogBranchInstance* DialogDialogInstance::GetCurrentBranchInstance() const {
    return mBranches.empty() ? nullptr : mBranches.back().get();
}

void DialogDialogInstance::PushBranch(Ptr<DialogBranch> branch) {
    const int depth = static_cast<int>(mBranches.size()) + 1;
    mBranches.push_back(
        std::make_unique<DialogBranchInstance>(branch, String(), mInstanceID, DialogBranchPriority(depth, mPriority)));
}

// Top first, so each branch pops its own background chore level before the one below it.
void DialogDialogInstance::DeleteAllBranches() {
    while (!mBranches.empty())
        mBranches.pop_back();
}

void DialogDialogInstance::Finish() {
    StopBGChore();
    DeleteAllBranches();
    mbFinished = true;
}

void DialogDialogInstance::Start() {
    DialogBranchInstance* current = GetCurrentBranchInstance();
    if (current == nullptr) {
        Finish();
        return;
    }
    StartBGChore();
    current->Execute();
}

bool DialogDialogInstance::SetBranch(const String& name) {
    Ptr<DialogBranch> branch = mpElement != nullptr ? mpElement->FindBranch(name) : nullptr;
    if (branch == nullptr)
        return false;
    DeleteAllBranches();
    PushBranch(branch);
    return true;
}

void DialogDialogInstance::PopBranch() {
    if (mBranches.empty()) {
        Finish();
        return;
    }
    mBranches.pop_back();
    Start();
}

void DialogDialogInstance::Update() {
    DialogBranchInstance* current = GetCurrentBranchInstance();
    if (current == nullptr)
        return;
    current->Update();
    int exitCode = current->GetExitCode();
    if (exitCode != 0 && exitCode != kExitCodePopBranch && exitCode != kExitCodeEndDialog) {
        // Nothing would ever end such a branch, and scripts waiting on the dialog would hang.
        const DialogBranch* branch = current->GetElement();
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDialogSystem,
                   "Warning, branch %s ended with exit code %d, ending the dialog\n",
                   branch != nullptr ? branch->mName.c_str() : "", exitCode);
        exitCode = kExitCodeEndDialog;
    }
    if (exitCode == kExitCodeEndDialog) {
        Finish();
        return;
    }
    if (exitCode == kExitCodePopBranch) {
        PopBranch();
        return;
    }
    if (current->GetRequest() == DialogBranchInstance::eRequestDone) {
        PopBranch();
        return;
    }
    if (current->GetRequest() != DialogBranchInstance::eRequestJump)
        return;
    const String target = current->GetJumpTarget();
    Ptr<DialogBranch> branch = mpElement != nullptr ? mpElement->FindBranch(target) : nullptr;
    if (branch == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDialogSystem,
                   "Error, attempt to jump to branch %s failed, unable to find branch\n", target.c_str());
        PopBranch();
        return;
    }
    current->PrepareForJump();
    PushBranch(branch);
    Start();
}

void DialogDialogInstance::Suspend() {
    if (mbSuspended)
        return;
    mbSuspended = true;
    StopBGChore();
    mbBGChoreAttempted = false;
    for (auto& branch : mBranches)
        branch->Suspend();
}

void DialogDialogInstance::Resume() {
    if (!mbSuspended)
        return;
    StartBGChore();
    for (auto& branch : mBranches)
        branch->Resume();
    mbSuspended = false;
}
