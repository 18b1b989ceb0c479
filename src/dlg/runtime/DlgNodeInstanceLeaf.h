#pragma once

#include "dlg/runtime/DlgConditionInstance.h"
#include "dlg/runtime/DlgNodeInstance.h"

// The instances of the simple leaf kinds. None holds the dialog for long: start, text and notes
// only mark a place, logic runs its rule, exit asks for the run to stop, wait holds the dialog
// until its conditions hold. In the evaluation modes they do no work (a run in mode 3 still
// counts each node once); an evaluation run stops at an exit.

// Start, text and notes: the short prologue, then done.
class DlgNodeInstanceStart : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    int Update() override;
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
};

class DlgNodeInstanceText : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    int Update() override;
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
};

class DlgNodeInstanceNotes : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    int Update() override;
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
};

// In a run, its first update asks for a stop (DlgContext::kStopPriority) and waits for it to be
// carried out; later updates post nothing more. An evaluation (mode 2) halts here (eRunning).
class DlgNodeInstanceExit : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    int Update() override;
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
};

// In a run, its first update performs the node's rule: the actions when it holds, else the else
// group (an inactive rule performs neither).
class DlgNodeInstanceLogic : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    int Update() override;
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
};

// In a run, holds the dialog until every condition of the node holds (no conditions: done at its
// first update). Pausing the dialog pauses its time conditions.
class DlgNodeInstanceWait : public DlgNodeInstance, public DlgConditionSetInstance {
public:
    DlgNodeInstanceWait(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node);
    int Update() override;
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    void Pause() override { PauseAll(); }
    void Resume() override { ResumeAll(); }
};
