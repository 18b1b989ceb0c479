#pragma once

#include "dlg/runtime/DlgNodeInstance.h"
#include "dlg/runtime/DlgNodeInstanceOrganizer.h"

// A jump node in a run. Jump-and-execute posts a jump request (DlgContext::kJumpPriority) to its
// target and waits for the dialog instance to carry it out; execute-and-return runs the target's
// chain in its own executor (which carries out the chain's jumps and returns itself) and goes on
// after it; return posts an end request, and takes it back itself on its next update when no
// executor carried it out. A target that does not resolve ends the dialog with a warning.
class DlgNodeInstanceJump : public DlgNodeInstance, public DlgNodeInstanceOrganizer {
public:
    DlgNodeInstanceJump(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node);

    int Update() override;
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;

    // The node's other dialog when set and loaded or to be found; the instance's own otherwise.
    Handle<Dlg> GetTargetDlg() const;
    // The target node: the named node of the target dialog, or the node that owns the chain the
    // jump stands in; the null id when nothing resolves (the reason is logged).
    DlgObjID ResolveTargetID() const;
    static bool IsTargetInDlg(const Handle<Dlg>& dlg, const DlgObjID& id);

    DlgObjID SelectNextChain(int mode, DlgObjID& chosenChild, int visit, bool markUsed, Handle<Dlg>* dlg) override;
};
