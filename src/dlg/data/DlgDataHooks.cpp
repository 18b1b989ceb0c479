#include "dlg/data/DlgDataHooks.h"
#include "dlg/data/DlgTextSource.h"
#include "language/LanguageHooks.h"

#include "app/AppHooks.h"
#include "app/EngineSteps.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/EngineRandom.h"
#include "core/GameEngineCore.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgChoicesChildPost.h"
#include "dlg/data/DlgChoicesChildPre.h"
#include "dlg/data/DlgClassRegistry.h"
#include "dlg/data/DlgConditionInput.h"
#include "dlg/data/DlgConditionRule.h"
#include "dlg/data/DlgConditionTime.h"
#include "dlg/data/DlgConditionalCase.h"
#include "dlg/data/DlgFolder.h"
#include "dlg/data/DlgFolderChild.h"
#include "dlg/data/DlgLine.h"
#include "dlg/data/DlgNodeChainContext.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeChore.h"
#include "dlg/data/DlgNodeConditional.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeIdle.h"
#include "dlg/data/DlgNodeJump.h"
#include "dlg/data/DlgNodeLogic.h"
#include "dlg/data/DlgNodeNotes.h"
#include "dlg/data/DlgNodeParallel.h"
#include "dlg/data/DlgNodeScript.h"
#include "dlg/data/DlgNodeSequence.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/data/DlgNodeWait.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/data/DlgObjIDAndDlg.h"
#include "dlg/data/DlgObjectProps.h"
#include "dlg/data/DlgSystem.h"
#include "dlg/data/DlgSystemSettings.h"
#include "dlg/data/LanguageLookupMap.h"
#include "dlg/runtime/DlgContext.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgManager.h"
#include "dlg/runtime/DlgNodeInstanceChoices.h"
#include "dlg/runtime/DlgNodeInstanceChorePlayer.h"
#include "dlg/runtime/DlgNodeInstanceParallel.h"
#include "dlg/runtime/DlgNodeInstanceSequence.h"
#include "dlg/runtime/DlgRunServices.h"
#include "language/LanguageDB.h"
#include "language/LanguageHooks.h"
#include "meta/RegisterTypes.h"
#include "resources/FileSysBase.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"
#include "services/NoteCollection.h"

void RegisterDlgDataTypes() {
    RegisterTypes<DlgChoice, DlgChoicesChildPre, DlgChoicesChildPost, DlgConditionalCase, DlgConditionInput,
                  DlgConditionRule, DlgConditionTime, DlgFolderChild, DlgFolder>();
    RegisterTypes<DlgNodeCancelChoices, DlgNodeChoices, DlgNodeConditional, DlgNodeChore, DlgNodeExchange, DlgNodeExit,
                  DlgNodeIdle, DlgNodeJump, DlgNodeLogic, DlgNodeNotes, DlgObjectProps, DlgNodeScript, DlgNodeSequence,
                  DlgNodeSequence::Element, DlgNodeParallel, DlgNodeParallel::PElement, DlgNodeStart, DlgNodeText,
                  DlgNodeWait>();
    RegisterTypes<Map<DlgObjID, int, DlgObjIDLess>, DlgNodeInstanceSequence::ElemInstanceData,
                  DCArray<DlgNodeInstanceSequence::ElemInstanceData>, DlgNodeInstanceParallel::ElemInstanceData,
                  DCArray<DlgNodeInstanceParallel::ElemInstanceData>, DlgChoiceArray,
                  DlgNodeInstanceChorePlayer::CrossfadePending>();
    RegisterTypes<DlgObjIDAndDlg, DlgObjectPropsMap::GroupDefinition, DlgObjectPropsMap, DlgSystemSettings>();
    RegisterTypes<DlgLine, DlgLineCollection, Map<int, DlgLine>, NoteCollection>();
    RegisterTypes<LanguageLookupMap::DlgIDSet, DCArray<LanguageLookupMap::DlgIDSet>, LanguageLookupMap>();
}

namespace {

// The language database of every dialog document of the mounted folders, in name order; each
// document is loaded (and stays in the object cache). The names are listed anew every time, so
// a restart or a newly mounted folder is seen.
void CollectDialogDatabases(std::vector<LanguageDB*>& databases) {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr)
        return;
    Set<String> names;
    fileSystem->CollectFileNames(names, String("*.") + GetMetaClassDescription<Dlg>()->mpExt);
    for (const String& name : names) {
        const Handle<Dlg> handle(name);
        if (Dlg* dlg = handle.GetObject()) {
            if (LanguageDB* database = dlg->GetLanguageDB())
                databases.push_back(database);
        }
    }
}

// The downstream visibility search: an evaluation run on the dialog manager (or, without one,
// on an executor of its own with the manager's flags).
bool EvaluateToNode(const Ptr<DlgContext>& context, const DlgNodeCriteria& criteria, const DlgObjID& start) {
    if (DlgManager* manager = GetDlgManager())
        return manager->EvaluateToNode(context, Handle<Dlg>(), criteria, start, false).mpNode != nullptr;
    DlgExecutor executor;
    executor.mFlags = DlgExecutor::eFlagJumpsAndStops | DlgExecutor::eFlagJumpsAndEnds;
    return executor.EvaluateToNode(context, Handle<Dlg>(), criteria, start, false).mpNode != nullptr;
}

// The run services' answers that are not one entry of another library as they stand.
double GetGameTime() {
    return GameEngineCore::GetTotalTime();
}

void ProcessSelectedChoices(const Ptr<DlgInstance>& instance) {
    DlgNodeInstanceChoices::ProcessSelectedChoices(Ptr<DlgContext>(instance));
}

void RemoveAllChoices(const Ptr<DlgInstance>& instance) {
    DlgNodeInstanceChoices::RemoveAllChoices(instance.Get());
}

// A scene change or a save load ends every run of Dialog 2.0; the end callbacks wake the
// scripts waiting on them.
void ResetDlgRuns() {
    if (DlgManager* manager = GetDlgManager())
        manager->Reset();
}

} // namespace

void InstallDlgDataHooks() {
    AppHooks app = GetAppHooks();
    app.mpIsDlg20SystemEnabled = &IsDlg20SystemEnabled;
    app.mpOnEnableDialogSystemChanged = &SetDlg20SystemEnabled;
    app.mpOnDialogDebuggingModeChanged = &SetDlgDebuggingMode;
    app.mpOnDialogGameLanguageChanged = &Dlg::OnGameLanguageChanged;
    app.mpOnChoicePresentationChanged = &SetChoicePresentationParent;
    SetAppHooks(app);
    InstallLanguageLookupMapHook();
    LanguageHooks language = GetLanguageHooks();
    language.mpBindTextDlgFileKey = &BindTextDlgFileKey;
    language.mpAddTextDlgFileKey = &AddTextDlgFileKey;
    language.mpFindDlgNodeText = &FindDlgNodeTextForTextObject;
    language.mpAllowEndlessAliasChain = &IsEndlessLangAliasChainAllowed;
    language.mpGetDlgInstanceID = &GetDlgPlayingInstanceID;
    language.mpCollectDialogDatabases = &CollectDialogDatabases;
    language.mpFindDatabaseOwner = &Dlg::FindCacheRecordForLanguageDB;
    SetLanguageHooks(language);
    DlgRunServices& services = GetDlgRunServices();
    services.mpExecuteScript = &ScriptManager::Execute;
    services.mpGetGameTime = &GetGameTime;
    services.mpEvaluateToNode = &EvaluateToNode;
    services.mpRunScriptText = &ScriptManager::RunScriptText;
    services.mpProcessSelectedChoices = &ProcessSelectedChoices;
    services.mpRemoveAllChoices = &RemoveAllChoices;
    services.mpClearPendingCrossfade = &DlgNodeInstanceChorePlayer::ClearPendingCrossfade;
    services.mpRandom = &EngineRand;
    SetEngineStep(eEngineStepResetDlg20Mode, EngineStepCall<&ResetDialogSystemVersion>);
    SetEngineStep(eEngineStepCreateDlgManager, EngineStepCall<&DlgManager::Create>);
    SetEngineStep(eEngineStepDestroyDlgManager, EngineStepCall<&DlgManager::Destroy>);
    SceneHooks scene = GetSceneHooks();
    scene.mpResetDlgs = &ResetDlgRuns;
    SetSceneHooks(scene);
    ScriptHooks script = GetScriptHooks();
    script.mpAddDlgInstanceCallback = &AddDlgInstanceEndCallback;
    script.mpRemoveDlgInstanceCallback = &RemoveDlgInstanceEndCallback;
    SetScriptHooks(script);
}
