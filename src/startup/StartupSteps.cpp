// The engine cycle's steps that the libraries above app provide (app/EngineSteps.h).
#include "startup/Startup.h"

#include "animation/AnimationManager.h"
#include "app/EngineSteps.h"
#include "app/GameEngine.h"
#include "chore/ChoreInst.h"
#include "chore/StyleGuide.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogResource.h"
#include "dialog/DialogToolFiles.h"
#include "input/Gamepad.h"
#include "input/InputMapper.h"
#include "input/PlatformInputMapper.h"
#include "language/DialogUI.h"
#include "language/LanguageDatabase.h"
#include "media/MoviePlayer.h"
#include "media/SoundSystem.h"
#include "motion/Mover.h"
#include "motion/NavCam.h"
#include "motion/WalkAnimator.h"
#include "renderframe/RenderFrameHooks.h"
#include "renderframe/SplashScreens.h"
#include "renderframe/Z4EffectParameterBlocks.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/Trigger.h"
#include "script/ScriptManager.h"
#include "services/SaveGame.h"
#include "services/ServicesHooks.h"
#include "services/SteamAchievement.h"

void InstallEngineSteps() {
    // scene
    SetEngineStep(eEngineStepInitModulePropertyHandles, EngineStepCall<&InitModulePropertyHandles>);
    SetEngineStep(eEngineStepRemoveAllScenes, EngineStepCall<&Scene::RemoveAll>);
    SetEngineStep(eEngineStepUpdateScenes, EngineStepCall<&Scene::UpdateAll>);
    SetEngineStep(eEngineStepSetupPendingAgents, EngineStepCall<&Agent::SetupPendingAgents>);
    SetEngineStep(eEngineStepUpdateTriggers, EngineStepCall<&Trigger::UpdateAll>);
    SetEngineStep(eEngineStepPrepareScenesToRender, EngineStepCall<&Scene::PrepareActiveToRender>);
    SetEngineStep(eEngineStepEndRenderScenes, EngineStepCall<&Scene::EndRenderActive>);
    SetEngineStep(eEngineStepReleaseModulePropertyHandles, EngineStepCall<&ReleaseModulePropertyHandles>);
    SetEngineStep(eEngineStepDeleteProjectionCameras, EngineStepCall<&Camera::DeleteProjectionCameras>);
    // services
    SetEngineStep(eEngineStepReleaseNotesAndMail, EngineStepCall<&ReleaseNotesAndMail>);
    SetEngineStep(eEngineStepRunSteamCallbacks, EngineStepCall<&SteamUpdate>);
    SetEngineStep(eEngineStepResetSaveGameState, EngineStepCall<&SaveGame::Shutdown>);
    SetEngineStep(eEngineStepRemoveStaleSaveFiles, EngineStepCall<&SaveGame::RemoveStaleTemporaries>);
    SetEngineStep(eEngineStepUpdatePendingRestore, EngineStepCall<&SaveGame::ProcessPendingLoad>);
    // input: the pad first, then its button table; every mapper off at shut-down
    SetEngineStep(eEngineStepInitDirectInput, EngineStepCall<&InitGamepad>);
    SetEngineStep(eEngineStepInitKeyNames, EngineStepCall<&PlatformInputMapper::Initialize>);
    SetEngineStep(eEngineStepUpdateInputMappers, EngineStepCall<&InputMapper::ProcessEvents>);
    SetEngineStep(eEngineStepRemoveInputEventHandlers, EngineStepCall<&InputMapper::Shutdown>);
    // animation
    SetEngineStep(eEngineStepUpdateAnimationManagers,
                  EngineStepCall<&AnimationManager::UpdateAll, AnimationManager::kFrameUpdateMask>);
    // motion: movers advance by game time
    SetEngineStep(eEngineStepUpdateNavCams, EngineStepCall<&NavCam::PeriodicCall>);
    SetEngineStep(eEngineStepUpdateMovers, [](const EngineStepArgs& args) {
        Mover::UpdateAll(args.mScaledDelta);
        return true;
    });
    SetEngineStep(eEngineStepUpdateWalkAnimators, [](const EngineStepArgs& args) {
        WalkAnimator::UpdateAll(args.mScaledDelta);
        return true;
    });
    // chore
    SetEngineStep(eEngineStepDeleteActingStatuses, EngineStepCall<&ActingPaletteClass::DeleteAllStatuses>);
    SetEngineStep(eEngineStepUpdateChoreInstances, EngineStepCall<&ChoreInst::UpdateAll>);
    // language
    SetEngineStep(eEngineStepLoadGameLanguageDatabase, EngineStepCall<&LoadGameLanguageDatabase>);
    SetEngineStep(eEngineStepReleaseLanguageDatabaseRecord, EngineStepCall<&ClearLanguageDatabasePersistence>);
    SetEngineStep(eEngineStepReleaseGameLanguageDatabase, EngineStepCall<&ReleaseGameLanguageDatabase>);
    SetEngineStep(eEngineStepResetDialogUI, [](const EngineStepArgs&) {
        DialogUI::Get().Reset();
        return true;
    });
    // dialog: the classic manager (its update does nothing while Dialog 2.0 is on); the classic
    // system's scratch set goes at shut-down
    // The element kinds' default sets come first: every dialog read afterwards finds them.
    SetEngineStep(eEngineStepInitDialogSystem, [](const EngineStepArgs&) {
        CreateDialogDefaultProps();
        DialogManager::Initialize();
        return true;
    });
    SetEngineStep(eEngineStepUpdateDialogManager, EngineStepCall<&DialogManager::Update>);
    SetEngineStep(eEngineStepResetDialogManager, EngineStepCall<&DialogManager::Reset>);
    SetEngineStep(eEngineStepReleaseDialogGlobals, EngineStepCall<&ReleaseDialogScratchProps>);
    // renderframe
    SetEngineStep(eEngineStepNotifyEffectManagerFrame, EngineStepCall<&NotifyEffectManagerFrame>);
    SetEngineStep(eEngineStepRenderScenes, EngineStepCall<&MoviePlayer::RenderScenesAndFullscreenMovies>);
    SetEngineStep(eEngineStepShowSplashScreens, EngineStepCall<&ShowSplashScreens, &GameEngine::PollHardwareExits>);
    SetEngineStep(eEngineStepResetSkinningParameterCache, EngineStepCall<&ResetSkinningParameterCache>);
    // media: the sound system. A start without sound goes on (Initialize answers true).
    SetEngineStep(eEngineStepInitSoundSystem, EngineStepResult<&SoundSystem::Initialize>);
    SetEngineStep(eEngineStepUpdateSoundSystem, EngineStepCall<&SoundSystem::Update>);
    SetEngineStep(eEngineStepShutdownSoundSystem, EngineStepCall<&SoundSystem::Shutdown>);
    SetEngineStep(eEngineStepPauseSoundChannels, [](const EngineStepArgs& args) {
        SoundSystem::PauseAllSounds(args.mbPaused);
        return true;
    });
    SetEngineStep(eEngineStepSetMasterMute, [](const EngineStepArgs& args) {
        SoundSystem::SetMasterMute(args.mbPaused);
        return true;
    });
    // media: the movies.
    SetEngineStep(eEngineStepUpdateMovies, EngineStepCall<&MoviePlayer::UpdateAll>);
    SetEngineStep(eEngineStepPauseMovies, [](const EngineStepArgs& args) {
        MoviePlayer::PauseAll(args.mbPaused);
        return true;
    });
    // script: false from the boot step ends the start (the loader cannot find the boot script)
    SetEngineStep(eEngineStepStartScripts, EngineStepCall<&ScriptManager::Startup>);
    SetEngineStep(eEngineStepSetBootScript, EngineStepResult<&ScriptManager::FindAndSetBootScript>);
    SetEngineStep(eEngineStepUpdateScripts, EngineStepCall<static_cast<void (*)()>(&ScriptManager::Update)>);
    SetEngineStep(eEngineStepCallPostUpdateScript, EngineStepCall<&ScriptManager::CallPostUpdate>);
    SetEngineStep(eEngineStepCallShutdownCallback, EngineStepCall<&ScriptManager::CallShutdownCallback>);
    SetEngineStep(eEngineStepShutdownScripts, EngineStepCall<&ScriptManager::Shutdown>);
}
