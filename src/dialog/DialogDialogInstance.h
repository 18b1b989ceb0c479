#pragma once

#include "containers/Ptr.h"
#include "core/String.h"
#include "dialog/DialogBaseInstance.h"

#include <memory>
#include <vector>

class DialogBranchInstance;
class DialogDialog;

// A running dialog: a stack of branch instances of which only the top one runs. A jump pushes
// the target branch; a branch that is done is popped and the one below executes again; the
// dialog is finished when the stack empties or a branch ends with kExitCodeEndDialog.
//
// Main thread only.
class DialogDialogInstance : public DialogBaseInstance<DialogDialog> {
public:
    // Exit codes of a finished branch: pop it, or end the whole dialog.
    static constexpr int kExitCodePopBranch = 1;
    static constexpr int kExitCodeEndDialog = 2;

    // The first branch is the one named startBranch, else the dialog's start branch; without
    // one the stack stays empty and the dialog ends at its first Start.
    DialogDialogInstance(Ptr<DialogDialog> dialog, const String& stateKey, int instanceID, int priority,
                         const String& startBranch);
    ~DialogDialogInstance() override;

    // Executes the current branch, or ends the dialog when there is none.
    void Start();
    // Replaces the whole stack by one instance of the named branch, executing nothing. False,
    // and nothing changed, when the dialog lacks the branch.
    bool SetBranch(const String& name);
    // Deletes the current branch and starts the one below (or ends the dialog).
    void PopBranch();
    // Updates the current branch and acts on its request and exit code.
    void Update();
    void Suspend() override;
    void Resume() override;

    // Null when the stack is empty.
    DialogBranchInstance* GetCurrentBranchInstance() const;
    int GetBranchDepth() const { return static_cast<int>(mBranches.size()); }
    bool IsFinished() const { return mbFinished; }

private:
    void PushBranch(Ptr<DialogBranch> branch);
    void DeleteAllBranches();
    void Finish();

    std::vector<std::unique_ptr<DialogBranchInstance>> mBranches;
    bool mbFinished = false;
};
