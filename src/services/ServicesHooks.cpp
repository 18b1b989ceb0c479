#include "services/ServicesHooks.h"

#include "app/AppHooks.h"
#include "containers/DCArray.h"
#include "meta/RegisterTypes.h"
#include "resources/Handle.h"
#include "services/KRGMail.h"
#include "services/Note.h"
#include "services/NoteCategory.h"
#include "services/Rules.h"
#include "services/SteamAchievement.h"

void RegisterServicesTypes() {
    RegisterTypes<DCArray<Handle<Rules>>>();
    RegisterTypes<Note, NoteCategory, Rules>();
}

void InstallServicesHooks() {
    AppHooks app = GetAppHooks();
    app.mpStartAchievements = &SteamRequestStart;
    app.mpUnlockAchievement = &SteamUnlockAchievement;
    app.mpResetAchievementStats = &SteamResetStats;
    app.mpShutdownAchievements = &SteamShutdown;
    SetAppHooks(app);
}

void ReleaseNotesAndMail() {
    NoteCategory::ClearAll();
    GetMailService()->Shutdown();
}
