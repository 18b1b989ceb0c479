#include "dlg/runtime/DlgNodeInstanceLeaf.h"

#include "dlg/data/DlgNodeLogic.h"
#include "dlg/data/DlgNodeWait.h"
#include "dlg/runtime/DlgNodeInstanceScript.h"

namespace {

// Start, text and notes: nothing to do but be counted.
int PassThrough(DlgNodeInstance& instance) {
    instance.RunPrologue(false);
    instance.mRunState = DlgNodeInstance::eDone;
    return instance.mRunState;
}

const DlgConditionSet* WaitConditions(DlgNode* node) {
    auto* wait = dynamic_cast<DlgNodeWait*>(node);
    return wait != nullptr ? static_cast<const DlgConditionSet*>(wait) : nullptr;
}

} // namespace

void DlgContextVisitor::VisitStart(const Ptr<DlgNodeInstanceStart>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}
void DlgContextVisitor::VisitText(const Ptr<DlgNodeInstanceText>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}
void DlgContextVisitor::VisitNotes(const Ptr<DlgNodeInstanceNotes>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}
void DlgContextVisitor::VisitExit(const Ptr<DlgNodeInstanceExit>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}
void DlgContextVisitor::VisitLogic(const Ptr<DlgNodeInstanceLogic>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}
void DlgContextVisitor::VisitWait(const Ptr<DlgNodeInstanceWait>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}
void DlgContextVisitor::VisitScript(const Ptr<DlgNodeInstanceScript>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}

int DlgNodeInstanceStart::Update() {
    return PassThrough(*this);
}

void DlgNodeInstanceStart::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitStart(Ptr<DlgNodeInstanceStart>(this));
}

int DlgNodeInstanceText::Update() {
    return PassThrough(*this);
}

void DlgNodeInstanceText::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitText(Ptr<DlgNodeInstanceText>(this));
}

int DlgNodeInstanceNotes::Update() {
    return PassThrough(*this);
}

void DlgNodeInstanceNotes::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitNotes(Ptr<DlgNodeInstanceNotes>(this));
}

int DlgNodeInstanceExit::Update() {
    const bool firstUpdate = mRunState == eNotStarted;
    RunPrologue(false);
    switch (GetMode()) {
    case eModeEvaluate:
        mRunState = eRunning;
        break;
    case eModeEvaluateCounting:
        mRunState = eDone;
        break;
    default:
        if (firstUpdate) {
            RequestStop(kStopPriority);
            mRunState = eRunning;
        }
        break;
    }
    return mRunState;
}

void DlgNodeInstanceExit::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitExit(Ptr<DlgNodeInstanceExit>(this));
}

int DlgNodeInstanceLogic::Update() {
    if (!RunPrologue(true))
        return eStopped;
    if (GetMode() != eModeRun) {
        mRunState = eDone;
    } else if (mRunState == eNotStarted) {
        mRunState = eDone;
        if (auto* logic = dynamic_cast<DlgNodeLogic*>(GetNode()))
            logic->mRule.Execute();
    }
    return mRunState;
}

void DlgNodeInstanceLogic::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitLogic(Ptr<DlgNodeInstanceLogic>(this));
}

DlgNodeInstanceWait::DlgNodeInstanceWait(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node)
    : DlgNodeInstance(parent, dlg, node), DlgConditionSetInstance(WaitConditions(node)) {
    mRunState = eNotStarted;
}

int DlgNodeInstanceWait::Update() {
    if (!RunPrologue(true))
        return eStopped;
    if (GetMode() != eModeRun) {
        mRunState = eDone;
        return mRunState;
    }
    if (mRunState == eNotStarted)
        mRunState = eRunning;
    if (mRunState != eRunning)
        return mRunState;
    // Asked for its warning only: a set with more than one input condition is suspect.
    int inputID = -1;
    FindInputID(&inputID);
    if (EvaluateAll(Ptr<DlgContext>(this)))
        mRunState = eDone;
    return mRunState;
}

void DlgNodeInstanceWait::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitWait(Ptr<DlgNodeInstanceWait>(this));
}
