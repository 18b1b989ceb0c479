#include "dialog/DialogHooks.h"

#include "dialog/DialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogItemInstance.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogManagerState.h"
#include "dialog/DialogResource.h"
#include "dialog/DialogStageDirections.h"
#include "dialog/DialogTextSource.h"
#include "language/ActorAgentMapper.h"
#include "language/DialogUI.h"
#include "language/LanguageHooks.h"
#include "meta/RegisterTypes.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHooks.h"

void RegisterDialogTypes() {
    RegisterTypes<DialogItem::EnumPlaybackMode, LanguageResourceProxy, NoteCollection, DialogExchange::ExchangeElem,
                  DArray<DialogExchange::ExchangeElem>, DialogBase, DialogDialog, DialogBranch, DialogItem,
                  DialogExchange, DialogLine, DialogText, DialogResource>();
}

namespace {

// The game map's agent, then the agent the exchange chores' remap puts in its place.
String ActorToRemappedAgent(const String& actor) {
    const String agent = ActorAgentMapper::GameActorToAgent(actor);
    const Map<String, String>& remap = DialogManagerState::Get().GetChoreAgentRemap();
    const auto found = remap.find(agent);
    return found != remap.end() ? found->second : agent;
}

// A scene change or a save load ends the classic dialogs and what the dialog UI shows; the end
// callbacks wake the scripts waiting on them.
void ResetClassicDialogs() {
    DialogUI::Get().Reset();
    DialogManager::Reset();
}

} // namespace

void InstallDialogHooks() {
    LanguageHooks language = GetLanguageHooks();
    language.mpReadSilentDirection = &ReadSilentDirectionWithGrammar;
    language.mpBindTextDialogFileKey = &BindTextDialogFileKey;
    language.mpAddTextDialogFileKey = &AddTextDialogFileKey;
    language.mpFindDialogText = &FindDialogTextForTextObject;
    language.mpActorToAgent = &ActorToRemappedAgent;
    language.mpIsActionActor = &ActorAgentMapper::GameIsActionActor;
    language.mpGetDialogInstanceID = [] { return DialogManagerState::Get().GetPublishingInstanceID(); };
    language.mpExchangeFinished = [](int id) {
        if (DialogInstance* instance = DialogManagerState::Get().GetDialogInstance(id))
            instance->StopCurrentExchange();
    };
    language.mpIsUnspokenDialogInstance = [](int id) {
        const DialogInstance* instance = DialogManagerState::Get().GetDialogInstance(id);
        return instance != nullptr && !instance->IsSpoken();
    };
    SetLanguageHooks(language);
    DialogItem::SetPlayableTest(&DialogItemInstance::IsItemPlayable);
    DialogItemInstance::SetExchangeTextPlayer(&DialogItemInstance::PlayExchangeAsTimedText);
    SceneHooks scene = GetSceneHooks();
    scene.mpResetDialogs = &ResetClassicDialogs;
    SetSceneHooks(scene);
    ScriptHooks script = GetScriptHooks();
    script.mpAddDialogInstanceCallback = &DialogManager::AddEndCallback;
    script.mpRemoveDialogInstanceCallback = &DialogManager::RemoveEndCallback;
    SetScriptHooks(script);
}
