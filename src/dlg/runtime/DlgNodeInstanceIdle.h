#pragma once

#include "dlg/runtime/DlgNodeInstance.h"

class DlgNodeIdle;

// An idle node reached in a run: on its first update it sets the node's idle on the idle slot of
// its run's idle group (named like the run, DlgContext::GetName), making the group and the slot's
// instance when absent. A later idle node of the same run on the same slot replaces the idle
// through that one instance. The idle plays on after the node is done; the node never holds the
// dialog, and evaluation runs start nothing. The dialog manager ends the group's idles when the
// run ends; the idle manager deletes the group once nothing of it plays.
class DlgNodeInstanceIdle : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    int Update() override;
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;

    // The transition kind the node asks for: its own style when it overrides it, else
    // IdleInstance::kTransitionFromSettings (the slot's).
    static int TransitionKindOf(const DlgNodeIdle& node);
    // Its own time when it overrides it, else -1 (the slot's).
    static float TransitionTimeOf(const DlgNodeIdle& node);

private:
    void StartIdle(const DlgNodeIdle& node);
};
