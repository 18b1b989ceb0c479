// The platform and online-service families: the scripts' way to the platform object, its
// achievement bridge (no effect while the bridge is not running) and the game controller's
// switch and cursor limits. What other systems' online services answer is answered here with
// the fixed values of a user who is signed in, online and has nothing to show.
#include "app/Platform.h"
#include "containers/Ptr.h"
#include "input/Gamepad.h"
#include "render/RenderDevice.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <algorithm>

namespace {

int IsUserSignedIn(lua_State* L) {
    Platform* platform = GetPlatform();
    return PushBoolAfterArguments(L, platform != nullptr && platform->IsUserSignedIn());
}

int IsRunningFromPack(lua_State* L) {
    Platform* platform = GetPlatform();
    return PushBoolAfterArguments(L, platform != nullptr && platform->IsRunningFromPack());
}

int AnswerTrue(lua_State* L) {
    return PushBoolAfterArguments(L, true);
}

int AnswerNil(lua_State* L) {
    lua_pushnil(L);
    return lua_gettop(L);
}

int GetConnectionStatus(lua_State* L) {
    lua_pushstring(L, "Connected");
    return lua_gettop(L);
}

int GetCurrentUserXUID(lua_State* L) {
    lua_pushstring(L, "");
    return lua_gettop(L);
}

// Whether a platform call made with the current thread put it to waiting where it can be
// suspended; the member then ends with ScriptManager::Yield instead of its results.
bool MustWait(lua_State* L, const Ptr<ScriptObject>& thread) {
    return thread != nullptr && thread->meKind == ScriptObject::SleepingThread && ScriptManager::CanYield(L);
}

int OpenAchievementUI(lua_State* L) {
    lua_settop(L, 0);
    const Ptr<ScriptObject> thread(ScriptManager::GetCurrentThread());
    if (Platform* platform = GetPlatform())
        platform->ShowAchievementsUI();
    return MustWait(L, thread) ? ScriptManager::Yield(L) : 0;
}

// The list arrives by the platform; here it never does: nil.
int GetAchievements(lua_State* L) {
    lua_settop(L, 0);
    const Ptr<ScriptObject> thread(ScriptManager::GetCurrentThread());
    if (Platform* platform = GetPlatform())
        platform->GetAchievements(thread);
    if (MustWait(L, thread))
        return ScriptManager::Yield(L);
    lua_pushnil(L);
    return 1;
}

int RequestSignIn(lua_State* L, bool signIn) {
    lua_settop(L, 0);
    const Ptr<ScriptObject> thread(ScriptManager::GetCurrentThread());
    if (Platform* platform = GetPlatform())
        platform->RequestSignIn(signIn, thread);
    return MustWait(L, thread) ? ScriptManager::Yield(L) : 0;
}

// Flag.
int PlatformRequestSignIn(lua_State* L) {
    return RequestSignIn(L, ScriptArgs(L).Bool(1));
}

int StartPlayingGame(lua_State* L) {
    return RequestSignIn(L, true);
}

int StopPlayingGame(lua_State* L) {
    return RequestSignIn(L, false);
}

void SetUserContext(const String& key, const String& value) {
    if (Platform* platform = GetPlatform())
        platform->SetUserContext(key, value);
}

// Key; value.
int PlatformSetUserContext(lua_State* L) {
    const ScriptArgs args(L);
    const String key = args.Text(1);
    const String value = args.Text(2);
    lua_settop(L, 0);
    SetUserContext(key, value);
    return 0;
}

int SetRichPresenceGameState(lua_State* L) {
    const String state = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    SetUserContext("GameState", state);
    return 0;
}

// The item's name is read and has no store to go to.
int OpenStore(lua_State* L) {
    lua_settop(L, 0);
    if (Platform* platform = GetPlatform())
        platform->OpenStore();
    return 0;
}

int StartExternalPlatforms(lua_State* L) {
    lua_settop(L, 0);
    if (Platform* platform = GetPlatform())
        platform->StartExternalPlatforms();
    return 0;
}

// Achievement name; a name that is no text unlocks nothing.
int UnlockAchievementByName(lua_State* L) {
    const ScriptArgs args(L);
    const bool hasName = args.IsText(1);
    const String name = args.Text(1);
    lua_settop(L, 0);
    if (Platform* platform = GetPlatform(); platform != nullptr && hasName)
        platform->UnlockAchievement(name);
    return 0;
}

// Also-achievements flag.
int PlatformResetStatsAndAchievements(lua_State* L) {
    const bool achievementsToo = ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    if (Platform* platform = GetPlatform())
        platform->ResetStatsAndAchievements(achievementsToo);
    return 0;
}

int InputEnableJoystick(lua_State* L) {
    const bool enable = ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    EnableJoystick(enable);
    return 0;
}

int InputIsJoystickEnabled(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, IsJoystickEnabled() ? 1 : 0);
    return 1;
}

// Four fractions of the full-screen size: min x, min y, max x, max y.
int InputSetCursorLimits(lua_State* L) {
    const ScriptArgs args(L);
    float limits[4];
    for (int i = 0; i < 4; ++i)
        limits[i] = std::clamp(args.Number(i + 1), 0.0f, 1.0f);
    lua_settop(L, 0);
    const Vector2 size = RenderDevice::GetDisplayState().mFullscreenSize;
    SetJoystickCursorLimits(limits[0] * size.x, limits[1] * size.y, limits[2] * size.x, limits[3] * size.y);
    return 0;
}

} // namespace

void RegisterPlatformFunctions() {
    static const ScriptFunction kPlatformFunctions[] = {
        {"IsRunningFromPack", &IsRunningFromPack},
        {"PlatformIsUserSpaceAvailable", &IsUserSignedIn},
        {"PlatformOpenAchivementUI", &OpenAchievementUI},
        {"PlatformGetAchievements", &GetAchievements},
        {"PlatformRequestSignIn", &PlatformRequestSignIn},
        {"PlatformSetUserContext", &PlatformSetUserContext},
        {"PlatformUnlockAchievement", &UnlockAchievementByName},
        {"PlatformOpenStore", &OpenStore},
    };
    RegisterScriptFamily(ScriptFunctionFamily::ePlatformPlay, kPlatformFunctions);
    // The settings members end the platform list.
    RegisterPlatformRegistryFunctions();
    static const ScriptFunction kServicesFunctions[] = {
        {"IsUserSignedIn", &IsUserSignedIn},
        {"IsStorageSelected", &IsUserSignedIn},
        {"GetPrefsLoaded", &IsUserSignedIn},
        {"IsUserOnline", &AnswerTrue},
        {"GetConnectionStatus", &GetConnectionStatus},
        {"GetCurrentUserXUID", &GetCurrentUserXUID},
        {"IsSaveGameCorrupt", &ScriptAnswerFalse},
        {"IsSystemUIShowing", &ScriptAnswerFalse},
        {"GameRelaunched", &ScriptAnswerFalse},
        {"ShowSystemMessageUI", &ScriptAnswerFalse},
        {"GetStats", &AnswerNil},
        {"GetStatsMeta", &AnswerNil},
        {"GetProfile", &AnswerNil},
        {"GetFriends", &AnswerNil},
        {"UpdateStatsAndWait", &ScriptKeepArguments},
        {"UpdateAchievementsAndWait", &ScriptKeepArguments},
        {"UpdateProfileAndWait", &ScriptKeepArguments},
        {"UpdateFriendsAndWait", &ScriptDropArguments},
        {"SetMessagesWhileLoading", &ScriptDropArguments},
        {"SetContentName", &ScriptDropArguments},
        {"SetContentSize", &ScriptDropArguments},
        {"StorageDeviceErrorOnRemoval", &ScriptDropArguments},
        {"ShowStorageDeviceSelectionUI", &ScriptDropArguments},
        {"ShowGamerCardUI", &ScriptDropArguments},
        {"ShowSignInUI", &ScriptDropArguments},
        {"SetNotifyPositionUI", &ScriptDropArguments},
        {"WriteGamerPicture", &ScriptDropArguments},
        {"InputSetJoystickDeadzone", &ScriptDropArguments},
        {"UpdateStatInt64", &ScriptDropArguments},
        {"StartExternalPlatforms", &StartExternalPlatforms},
        {"PlatformResetStatsAndAchievements", &PlatformResetStatsAndAchievements},
        {"WriteAchievement", &UnlockAchievementByName},
        {"ShowAchievementsUI", &OpenAchievementUI},
        {"ShowMarketplaceUI", &OpenStore},
        {"SetRichPresenceGameState", &SetRichPresenceGameState},
        {"StartPlayingGame", &StartPlayingGame},
        {"StopPlayingGame", &StopPlayingGame},
        {"GetAchievements", &GetAchievements},
        {"InputEnableJoystick", &InputEnableJoystick},
        {"InputIsJoystickEnabled", &InputIsJoystickEnabled},
        {"InputSetCursorLimits", &InputSetCursorLimits},
    };
    RegisterScriptFamily(ScriptFunctionFamily::ePlatformServices, kServicesFunctions);
}
