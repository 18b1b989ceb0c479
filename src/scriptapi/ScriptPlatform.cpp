// The achievement members of the platform and online-service families: the scripts' way to the
// platform's achievement bridge. While the bridge is not running they have no effect.
#include "app/Platform.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

namespace {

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

} // namespace

void RegisterPlatformFunctions() {
    static const ScriptFunction kPlatformFunctions[] = {
        {"PlatformUnlockAchievement", &UnlockAchievementByName},
    };
    RegisterScriptFamily(ScriptFunctionFamily::ePlatformPlay, kPlatformFunctions);
    static const ScriptFunction kServicesFunctions[] = {
        {"StartExternalPlatforms", &StartExternalPlatforms},
        {"PlatformResetStatsAndAchievements", &PlatformResetStatsAndAchievements},
        {"WriteAchievement", &UnlockAchievementByName},
    };
    RegisterScriptFamily(ScriptFunctionFamily::ePlatformServices, kServicesFunctions);
}
