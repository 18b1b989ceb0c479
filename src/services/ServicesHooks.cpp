#include "services/ServicesHooks.h"

#include "app/AppHooks.h"
#include "containers/DCArray.h"
#include "meta/RegisterTypes.h"
#include "resources/Handle.h"
#include "scene/SceneHooks.h"
#include "services/KRGMail.h"
#include "services/Note.h"
#include "services/NoteCategory.h"
#include "services/NoteCollection.h"
#include "services/Rules.h"
#include "services/SaveGame.h"
#include "services/SteamAchievement.h"

void RegisterServicesTypes() {
    RegisterTypes<DCArray<Handle<Rules>>>();
    RegisterTypes<Note, NoteCategory, NoteCollection, Rules, SaveGame>();
}

void InstallServicesHooks() {
    AppHooks app = GetAppHooks();
    app.mpStartAchievements = &SteamRequestStart;
    app.mpUnlockAchievement = &SteamUnlockAchievement;
    app.mpResetAchievementStats = &SteamResetStats;
    app.mpShutdownAchievements = &SteamShutdown;
    SetAppHooks(app);

    SceneHooks scene = GetSceneHooks();
    scene.mpApplyPendingAgentStates = &SaveGame::RestoreAgents;
    SetSceneHooks(scene);
}

void ReleaseNotesAndMail() {
    NoteCategory::ClearAll();
    GetMailService()->Shutdown();
}
