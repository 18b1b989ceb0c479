// The controller family: what scripts do with the playback controllers that the chore, sound,
// animation and dialog functions hand them: play, pause, stop, kill, wait, fades, time, flags,
// lookup by name, the parent, the chore that plays on one.
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "playback/PlaybackController.h"
#include "resources/HandleBase.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Scene.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cstdint>

namespace {

// The controller of argument 1 with the stack cleared.
Ptr<PlaybackController> ControllerArgument(lua_State* L) {
    Ptr<PlaybackController> controller = ScriptApi::ToController(L, 1);
    lua_settop(L, 0);
    return controller;
}

// Active, or played this frame (a pass has not yet made it active or cleared the mark).
bool IsControllerStarted(const PlaybackController* controller) {
    return controller != nullptr && controller->TestFlags(PlaybackFlags::kActive | PlaybackFlags::kJustStarted);
}

// The setters of one flag bit: true sets it, false clears it, nothing else changes.
template <std::uint32_t kBit> int ControllerSetFlag(lua_State* L) {
    const bool on = ScriptArgs(L).Bool(2);
    Ptr<PlaybackController> controller = ControllerArgument(L);
    if (controller == nullptr)
        return 0;
    if (on)
        controller->SetFlags(kBit);
    else
        controller->ClearFlags(kBit);
    return 0;
}

// The actions and setters that take one number after the controller.
template <void (*kApply)(PlaybackController&, float)> int ControllerWithNumber(lua_State* L) {
    const float value = ScriptArgs(L).Number(2);
    Ptr<PlaybackController> controller = ControllerArgument(L);
    if (controller != nullptr)
        kApply(*controller, value);
    return 0;
}

template <void (PlaybackController::*kAction)()> int ControllerAction(lua_State* L) {
    Ptr<PlaybackController> controller = ControllerArgument(L);
    if (controller != nullptr)
        (controller.Get()->*kAction)();
    return 0;
}

// The last controller of that name on the list: the most recently created one.
int ControllerFind(lua_State* L) {
    const ScriptArgs args(L);
    const bool named = args.IsText(1);
    const Symbol name(named ? args.Text(1) : String());
    lua_settop(L, 0);
    PlaybackController* found = nullptr;
    if (named) {
        for (PlaybackController* c = PlaybackController::GetFirstController(); c != nullptr;
             c = PlaybackController::GetNextController(c)) {
            if (c->GetName() == name)
                found = c;
        }
    }
    ScriptApi::PushController(L, found);
    return 1;
}

// The completion callbacks first, so waiting threads and chore users hear of the end.
void ControllerCompleteAndKill(PlaybackController& controller) {
    controller.CallCompletionCallbacks();
    controller.Kill();
}

int ControllerKill(lua_State* L) {
    Ptr<PlaybackController> controller = ControllerArgument(L);
    if (controller != nullptr)
        ControllerCompleteAndKill(*controller);
    return 0;
}

// Sleeps the calling thread until the controller ends; at once for one that is not playing, or
// where the thread cannot be suspended.
int ControllerWait(lua_State* L) {
    Ptr<PlaybackController> controller = ControllerArgument(L);
    ScriptObject* thread = ScriptManager::GetCurrentThread();
    if (!IsControllerStarted(controller.Get()) || thread == nullptr || !ScriptManager::CanYield(L))
        return 0;
    ScriptManager::WaitForController(thread, controller.Get());
    // The wait holds its own count; ours must not cross the yield.
    controller = nullptr;
    return ScriptManager::Yield(L);
}

void ControllerFadeInBy(PlaybackController& controller, float duration) {
    controller.FadeIn(duration);
}

void ControllerFadeOutBy(PlaybackController& controller, float duration) {
    controller.FadeOut(duration);
}

// The pause flag is read only when a fourth argument is given.
int ControllerFadeTo(lua_State* L) {
    const ScriptArgs args(L);
    const float duration = args.Number(2);
    const float target = args.Number(3);
    const bool pauseAtEnd = args.Count() > 3 && args.Bool(4);
    Ptr<PlaybackController> controller = ControllerArgument(L);
    if (controller != nullptr)
        controller->FadeTo(duration, controller->GetEffectiveContribution(), target, pauseAtEnd, ePlaybackFadeLinear);
    return 0;
}

void ControllerTimeScaleTo(PlaybackController& controller, float scale) {
    controller.SetTimeScale(scale);
}

void ControllerLengthTo(PlaybackController& controller, float length) {
    controller.SetLength(length);
}

void ControllerContributionTo(PlaybackController& controller, float contribution) {
    controller.SetContribution(contribution);
}

// Sounds under the controller re-align to the new time.
void ControllerTimeTo(PlaybackController& controller, float time) {
    controller.SetTime(time);
    controller.SetFlags(PlaybackFlags::kResynchronise);
}

void ControllerTimeFractionTo(PlaybackController& controller, float fraction) {
    controller.SetTimePercent(fraction);
}

int ControllerGetLength(lua_State* L) {
    Ptr<PlaybackController> controller = ControllerArgument(L);
    if (controller != nullptr)
        lua_pushnumber(L, controller->GetLength());
    else
        lua_pushnil(L);
    return 1;
}

int ControllerIsPlaying(lua_State* L) {
    Ptr<PlaybackController> controller = ControllerArgument(L);
    lua_pushboolean(L, IsControllerStarted(controller.Get()) ? 1 : 0);
    return 1;
}

int ControllerIsPaused(lua_State* L) {
    Ptr<PlaybackController> controller = ControllerArgument(L);
    lua_pushboolean(L, controller != nullptr && controller->IsPaused() ? 1 : 0);
    return 1;
}

int ControllerGetTime(lua_State* L) {
    Ptr<PlaybackController> controller = ControllerArgument(L);
    lua_pushnumber(L, controller != nullptr ? controller->GetCurrentTime() : 0.0f);
    return 1;
}

int ControllerGetContribution(lua_State* L) {
    Ptr<PlaybackController> controller = ControllerArgument(L);
    lua_pushnumber(L, controller != nullptr ? controller->GetEffectiveContribution() : 0.0f);
    return 1;
}

int ControllerSetName(lua_State* L) {
    const ScriptArgs args(L);
    const bool named = args.IsText(2);
    const String name = named ? args.Text(2) : String();
    Ptr<PlaybackController> controller = ControllerArgument(L);
    if (controller != nullptr && named)
        controller->SetName(Symbol(name));
    return 0;
}

int ControllerSetPriority(lua_State* L) {
    const int priority = ScriptArgs(L).Int(2);
    Ptr<PlaybackController> controller = ControllerArgument(L);
    if (controller != nullptr)
        controller->SetPriority(priority);
    return 0;
}

int ControllerSetScene(lua_State* L) {
    Ptr<PlaybackController> controller = ScriptApi::ToController(L, 1);
    Ptr<Scene> scene = ScriptApi::ToScene(L, 2);
    lua_settop(L, 0);
    if (controller != nullptr && scene != nullptr)
        controller->SetScene(scene.Get());
    return 0;
}

// The root by default (the controller itself without parent); the direct parent, or nil, when
// a second argument says false.
int ControllerGetParent(lua_State* L) {
    const ScriptArgs args(L);
    const bool root = args.Count() < 2 || args.Bool(2);
    Ptr<PlaybackController> controller = ControllerArgument(L);
    PlaybackController* parent = nullptr;
    if (controller != nullptr)
        parent = root ? controller->GetRoot() : controller->GetParent();
    controller = nullptr;
    ScriptApi::PushController(L, parent);
    return 1;
}

// The chore resource of the chore instance that plays on the controller; nil when none or when
// the chore cannot be had.
int ControllerGetChore(lua_State* L) {
    Ptr<PlaybackController> controller = ControllerArgument(L);
    HandleBase chore;
    if (ChoreInst* instance = controller != nullptr ? ChoreInst::FromController(controller.Get()) : nullptr) {
        ObjCacheMgr* cache = ObjCacheMgr::Get();
        if (Chore* object = instance->GetChore(); object != nullptr && cache != nullptr)
            chore = HandleBase(cache->FindObjectInfoByObject(object));
    }
    controller = nullptr;
    Ptr<ScriptObject> object = chore.IsEmpty() ? nullptr : ScriptObject::GetForHandle(chore, ScriptObject::ChoreHandle);
    chore.Clear();
    // The record stays bound to the chore's cache record; nothing of ours crosses the push.
    ScriptObject* record = object.Get();
    object = nullptr;
    if (record == nullptr || record->PushTable(L, false) == 0)
        lua_pushnil(L);
    return 1;
}

} // namespace

void RegisterControllerFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"ControllerFind", &ControllerFind},
        {"ControllerPlay", &ControllerAction<&PlaybackController::Play>},
        {"ControllerPause", &ControllerAction<&PlaybackController::Pause>},
        {"ControllerStop", &ControllerAction<&PlaybackController::Stop>},
        {"ControllerKill", &ControllerKill},
        {"ControllerWait", &ControllerWait},
        {"ControllerFadeIn", &ControllerWithNumber<&ControllerFadeInBy>},
        {"ControllerFadeOut", &ControllerWithNumber<&ControllerFadeOutBy>},
        {"ControllerFadeTo", &ControllerFadeTo},
        {"ControllerSetTimeScale", &ControllerWithNumber<&ControllerTimeScaleTo>},
        {"ControllerGetLength", &ControllerGetLength},
        {"ControllerSetLength", &ControllerWithNumber<&ControllerLengthTo>},
        {"ControllerIsPlaying", &ControllerIsPlaying},
        {"ControllerIsPaused", &ControllerIsPaused},
        {"ControllerSetVolume", &ControllerWithNumber<&ControllerContributionTo>},
        {"ControllerSetLooping", &ControllerSetFlag<PlaybackFlags::kLooping>},
        {"ControllerSetEndPause", &ControllerSetFlag<PlaybackFlags::kPauseAtEnd>},
        {"ControllerGetTime", &ControllerGetTime},
        {"ControllerSetTime", &ControllerWithNumber<&ControllerTimeTo>},
        {"ControllerSetTimePercent", &ControllerWithNumber<&ControllerTimeFractionTo>},
        {"ControllerGetContribution", &ControllerGetContribution},
        {"ControllerSetContribution", &ControllerWithNumber<&ControllerContributionTo>},
        {"ControllerDisableTimeSync", &ControllerSetFlag<PlaybackFlags::kUnscaledTime>},
        {"ControllerSetVoice", &ControllerSetFlag<PlaybackFlags::kVoice>},
        {"ControllerSetMusic", &ControllerSetFlag<PlaybackFlags::kMusic>},
        {"ControllerSetAmbient", &ControllerSetFlag<PlaybackFlags::kAmbient>},
        // Language lines play as voice: there is no bit of their own.
        {"ControllerSetLanguage", &ControllerSetFlag<PlaybackFlags::kVoice>},
        {"ControllerSetName", &ControllerSetName},
        {"ControllerDrift", &ControllerSetFlag<PlaybackFlags::kNoLeakCheck>},
        {"ControllerSetPriority", &ControllerSetPriority},
        {"ControllerSetScene", &ControllerSetScene},
        {"ControllerGetParent", &ControllerGetParent},
        {"ControllerGetChore", &ControllerGetChore},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eController, kFunctions);
}
