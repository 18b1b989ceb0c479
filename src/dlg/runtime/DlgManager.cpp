#include "dlg/runtime/DlgManager.h"

#include "animation/IdleGroup.h"
#include "animation/IdleManager.h"
#include "dlg/data/DlgClassRegistry.h"
#include "dlg/data/DlgNodeChainContext.h"
#include "dlg/data/DlgSystem.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgNodeInstanceChoices.h"
#include "dlg/runtime/DlgNodeInstanceChorePlayer.h"
#include "dlg/runtime/DlgRunServices.h"
#include "dlg/runtime/DlgScriptCallbacks.h"

namespace {

DlgManager* gpDlgManager = nullptr;

void CallWithID(Callbacks& list, int id) {
    list.Call(&id, GetMetaClassDescription<int>());
}

} // namespace

DlgManager::DlgManager() {
    mFlags = eFlagJumpsAndStops | eFlagJumpsAndEnds;
}

DlgManager::~DlgManager() {
    // The runs' end-of-run steps need the whole manager: remove them before the executor part goes.
    RemoveAll();
    if (gpDlgManager == this)
        gpDlgManager = nullptr;
}

DlgManager* GetDlgManager() {
    return gpDlgManager;
}

int GetDlgPlayingInstanceID() {
    return gpDlgManager != nullptr ? gpDlgManager->mPlayingInstanceID : -1;
}

bool IsEndlessLangAliasChainAllowed() {
    return gpDlgManager != nullptr && gpDlgManager->mBehaviorFlags.Test(DlgManager::eAllowEndlessLangAliasChain);
}

bool AddDlgInstanceEndCallback(int id, FunctionBase* callback) {
    Ptr<DlgInstance> instance = gpDlgManager != nullptr ? gpDlgManager->FindDlgInstance(id) : nullptr;
    return instance && instance->mEndCallbacks.Add(callback);
}

void RemoveDlgInstanceEndCallback(int id, const FunctionBase& pattern) {
    if (Ptr<DlgInstance> instance = gpDlgManager != nullptr ? gpDlgManager->FindDlgInstance(id) : nullptr)
        instance->mEndCallbacks.Remove(pattern);
}

void DlgManager::Create() {
    if (!IsDlg20SystemEnabled() || gpDlgManager != nullptr)
        return;
    gpDlgManager = new DlgManager();
    FillDlgChainContextRegistry();
    FillDlgClassRegistries();
    gpDlgManager->mbInitialized = true;
}

void DlgManager::Destroy() {
    DlgManager* manager = gpDlgManager;
    if (manager == nullptr || !manager->mbInitialized)
        return;
    DlgScriptCallbacks::Get().ClearAll();
    manager->RemoveAll();
    EmptyDlgClassRegistries();
    EmptyDlgChainContextRegistry();
    manager->mbInitialized = false;
    gpDlgManager = nullptr;
    delete manager;
}

void DlgManager::StopDlg(int id, bool removeNow, bool fireEndCallbacks) {
    if (mbInUpdate) {
        mStopCommands.push_back(StopCommand{id, removeNow, fireEndCallbacks});
        return;
    }
    DlgExecutor::StopDlg(id, removeNow, fireEndCallbacks);
}

void DlgManager::OnInstanceStarted(const Ptr<DlgInstance>& instance) {
    if (instance->GetMode() == DlgContext::eModeRun)
        CallWithID(DlgScriptCallbacks::Get().mDialogBegin, instance->GetID());
}

void DlgManager::OnInstanceRemoved(const Ptr<DlgInstance>& instance) {
    if (instance->GetMode() != DlgContext::eModeRun)
        return;
    const DlgRunServices& services = GetDlgRunServices();
    if (services.mpRemoveAllChoices != nullptr)
        services.mpRemoveAllChoices(instance);
    else
        DlgNodeInstanceChoices::RemoveAllChoices(instance.Get());
    if (services.mpClearPendingCrossfade != nullptr)
        services.mpClearPendingCrossfade(instance.Get());
    else
        DlgNodeInstanceChorePlayer::ClearPendingCrossfade(instance.Get());
    if (IdleManager* idles = IdleManager::Get()) {
        if (IdleGroup* group = idles->FindIdleGroup(instance->GetName()))
            group->TransitionOutAll(IdleGroup::kTransitionDefault, -1.0f);
    }
    CallWithID(DlgScriptCallbacks::Get().mDialogEnd, instance->GetID());
    DCArray<String> calls;
    instance->GetPostExitScriptCalls(calls);
    for (int i = 0; i < calls.GetSize(); ++i) {
        if (!calls[i].empty())
            DlgExecuteScript(calls[i]);
    }
}

void DlgManager::PeriodicCall() {
    mbInUpdate = true;
    auto process = GetDlgRunServices().mpProcessSelectedChoices;
    for (const Ptr<DlgInstance>& instance : GetInstances()) {
        if (process != nullptr)
            process(instance);
        else
            DlgNodeInstanceChoices::ProcessSelectedChoices(Ptr<DlgContext>(instance));
    }
    Update();
    mbInUpdate = false;
    for (std::size_t i = 0; i < mStopCommands.size(); ++i) {
        const StopCommand command = mStopCommands[i];
        StopDlg(command.mInstanceID, command.mbRemoveNow, command.mbFireEndCallbacks);
    }
    mStopCommands.clear();
}
