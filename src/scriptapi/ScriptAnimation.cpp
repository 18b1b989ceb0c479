// The animation family: one animation played on an agent without a chore (and waited for),
// animation resources read and cleared, and new empty animation files.
#include "animation/Animation.h"
#include "animation/AnimationManager.h"
#include "core/Console.h"
#include "playback/PlaybackController.h"
#include "scene/Agent.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFileAccess.h"
#include "scriptapi/ScriptFrame.h"

#include <string>

namespace {

// The folder bare names are created in.
constexpr const char kAnimationCreateFolder[] = "Animations/";

// How the three play functions differ before the controller plays.
struct ScriptAnimationPlay {
    Ptr<Agent> mpAgent;
    Handle<Animation> mhAnimation;
    bool mbSetPriority = false;
    int mPriority = 0;
    bool mbLoop = false;
};

// Binds the animation to the agent under a new controller and plays it. Null (nothing played)
// without the agent or when the animation does not resolve or load.
Ptr<PlaybackController> StartAnimation(const ScriptAnimationPlay& request) {
    Animation* animation = request.mpAgent != nullptr ? ScriptApi::ToLoadedResource(request.mhAnimation) : nullptr;
    AnimationManager* manager =
        animation != nullptr ? AnimationManager::FromAgent(request.mpAgent.Get(), true) : nullptr;
    if (manager == nullptr)
        return nullptr;
    Ptr<PlaybackController> controller(new PlaybackController());
    if (controller == nullptr)
        return nullptr;
    controller->SetLength(animation->mLength);
    if (request.mbSetPriority)
        controller->SetPriority(request.mPriority);
    if (request.mbLoop)
        controller->SetFlags(PlaybackFlags::kLooping);
    manager->ApplyAnimation(controller, Ptr<Animation>(animation), -1, 0, 0);
    controller->SetName(animation->mName);
    controller->Play();
    return controller;
}

ScriptAnimationPlay ReadScriptAnimationPlay(lua_State* L) {
    ScriptAnimationPlay request;
    request.mpAgent = ScriptApi::ToAgent(L, 1);
    request.mhAnimation = ScriptApi::ToResource<Animation>(L, 2);
    return request;
}

// Pushes the controller with nothing of ours alive across the push (a count of 0 is left to
// the next pass).
int PushStartedAnimation(lua_State* L, Ptr<PlaybackController>& controller, ScriptAnimationPlay& request) {
    PlaybackController* started = controller.Get();
    controller = nullptr;
    request = ScriptAnimationPlay();
    ScriptApi::PushController(L, started);
    return 1;
}

int PlayAnimation(lua_State* L) {
    const ScriptArgs args(L);
    ScriptAnimationPlay request = ReadScriptAnimationPlay(L);
    request.mbSetPriority = true;
    if (args.Count() > 2)
        request.mPriority = args.Int(3);
    request.mbLoop = args.Count() > 3 && args.Bool(4);
    lua_settop(L, 0);
    Ptr<PlaybackController> controller = StartAnimation(request);
    return PushStartedAnimation(L, controller, request);
}

// Loops from after it starts; the priority is the one a controller is made with.
int PlayAnimationLooping(lua_State* L) {
    ScriptAnimationPlay request = ReadScriptAnimationPlay(L);
    lua_settop(L, 0);
    Ptr<PlaybackController> controller = StartAnimation(request);
    if (controller != nullptr)
        controller->SetFlags(PlaybackFlags::kLooping);
    return PushStartedAnimation(L, controller, request);
}

// The priority is read only from exactly three arguments. Nil at once without an agent or an
// animation; no results after the wait, or at once where the thread cannot be suspended.
int PlayAnimationAndWait(lua_State* L) {
    const ScriptArgs args(L);
    ScriptAnimationPlay request = ReadScriptAnimationPlay(L);
    request.mbSetPriority = true;
    if (args.Count() == 3)
        request.mPriority = args.Int(3);
    lua_settop(L, 0);
    Ptr<PlaybackController> controller = StartAnimation(request);
    request = ScriptAnimationPlay();
    if (controller == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    ScriptObject* thread = ScriptManager::GetCurrentThread();
    if (thread == nullptr || !ScriptManager::CanYield(L))
        return 0;
    ScriptManager::WaitForController(thread, controller.Get());
    // The wait holds its own count; ours must not cross the yield.
    controller = nullptr;
    return ScriptManager::Yield(L);
}

int AnimationGetName(lua_State* L) {
    Handle<Animation> handle = ScriptApi::ToResource<Animation>(L, 1);
    lua_settop(L, 0);
    const Animation* animation = ScriptApi::ToLoadedResource(handle);
    const Symbol name = animation != nullptr ? animation->mName : Symbol();
    handle.Clear();
    if (animation != nullptr)
        ScriptManager::PushValue(L, name);
    else
        lua_pushnil(L);
    return 1;
}

int AnimationGetLength(lua_State* L) {
    Handle<Animation> handle = ScriptApi::ToResource<Animation>(L, 1);
    lua_settop(L, 0);
    const Animation* animation = ScriptApi::ToLoadedResource(handle);
    lua_pushnumber(L, animation != nullptr ? animation->mLength : 0.0f);
    return 1;
}

int AnimationClear(lua_State* L) {
    Handle<Animation> handle = ScriptApi::ToResource<Animation>(L, 1);
    lua_settop(L, 0);
    Animation* animation = ScriptApi::ToLoadedResource(handle);
    if (animation != nullptr)
        animation->ClearValues();
    lua_pushboolean(L, animation != nullptr ? 1 : 0);
    return 1;
}

// An empty animation named after the file: see ScriptFileAccess::CreateNewFile for where.
bool CreateAnimationFile(lua_State* L, const String& requested, String& written) {
    Animation animation;
    String fileName = requested.FileName();
    fileName.SetExtension(GetMetaClassDescription<Animation>()->mpExt);
    animation.mName = Symbol(fileName);
    return ScriptFileAccess::CreateNewFile(L, "AnimationCreate", requested, kAnimationCreateFolder, &animation,
                                           GetMetaClassDescription<Animation>(), &written);
}

int AnimationCreate(lua_State* L) {
    const String requested = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    String written;
    const bool created = CreateAnimationFile(L, requested, written);
    if (created)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Created: \"%s\".\n", written.c_str());
    lua_pushboolean(L, created ? 1 : 0);
    return 1;
}

} // namespace

void RegisterAnimationFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"PlayAnimation", &PlayAnimation},
        {"PlayAnimationLooping", &PlayAnimationLooping},
        {"PlayAnimationAndWait", &PlayAnimationAndWait},
        {"AnimationGetName", &AnimationGetName},
        {"AnimationGetLength", &AnimationGetLength},
        {"AnimationClear", &AnimationClear},
        {"AnimationCreate", &AnimationCreate},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eAnimation, kFunctions);
}
