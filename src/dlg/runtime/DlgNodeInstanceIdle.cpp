#include "dlg/runtime/DlgNodeInstanceIdle.h"

#include "animation/IdleManager.h"
#include "chore/IdleInstance.h"
#include "core/Console.h"
#include "dlg/data/DlgNodeIdle.h"
#include "dlg/runtime/DlgContextVisitor.h"

void DlgContextVisitor::VisitIdle(const Ptr<DlgNodeInstanceIdle>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}

int DlgNodeInstanceIdle::TransitionKindOf(const DlgNodeIdle& node) {
    return node.mOverrideOptionStyle == DlgNodeIdle::eOverride ? node.mTransitionStyleOverride
                                                               : IdleInstance::kTransitionFromSettings;
}

float DlgNodeInstanceIdle::TransitionTimeOf(const DlgNodeIdle& node) {
    return node.mOverrideOptionTime == DlgNodeIdle::eOverride ? node.mTransitionTimeOverride : -1.0f;
}

int DlgNodeInstanceIdle::Update() {
    const bool firstUpdate = mRunState == eNotStarted;
    if (!RunPrologue(true))
        return eStopped;
    if (GetMode() == eModeRun && firstUpdate) {
        if (const auto* node = dynamic_cast<const DlgNodeIdle*>(GetNode()))
            StartIdle(*node);
    }
    mRunState = eDone;
    return mRunState;
}

void DlgNodeInstanceIdle::StartIdle(const DlgNodeIdle& node) {
    IdleManager* manager = IdleManager::Get();
    IdleGroup* group = manager != nullptr ? manager->GetIdleGroup(GetName(), true) : nullptr;
    if (group == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Warning, Idle Node Instance unable to find idle group.  Not initiating idle...\n");
        return;
    }
    if (IdleInstance* idle = IdleInstance::GetInGroup(*group, node.mIdleSlot))
        idle->SetIdle(node.mhIdle, TransitionKindOf(node), TransitionTimeOf(node));
}

void DlgNodeInstanceIdle::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitIdle(Ptr<DlgNodeInstanceIdle>(this));
}
