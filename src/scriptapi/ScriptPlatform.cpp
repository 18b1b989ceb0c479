// The members of the platform and online-service families built so far: the scripts' way to the
// platform's achievement bridge (no effect while the bridge is not running) and to the game
// controller's switch and cursor limits.
#include "app/Platform.h"
#include "input/Gamepad.h"
#include "render/RenderDevice.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <algorithm>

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

// The dead zones stay as they are.
int InputSetJoystickDeadzone(lua_State* L) {
    lua_settop(L, 0);
    return 0;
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
        {"PlatformUnlockAchievement", &UnlockAchievementByName},
    };
    RegisterScriptFamily(ScriptFunctionFamily::ePlatformPlay, kPlatformFunctions);
    static const ScriptFunction kServicesFunctions[] = {
        {"StartExternalPlatforms", &StartExternalPlatforms},
        {"PlatformResetStatsAndAchievements", &PlatformResetStatsAndAchievements},
        {"WriteAchievement", &UnlockAchievementByName},
        {"InputSetJoystickDeadzone", &InputSetJoystickDeadzone},
        {"InputEnableJoystick", &InputEnableJoystick},
        {"InputIsJoystickEnabled", &InputIsJoystickEnabled},
        {"InputSetCursorLimits", &InputSetCursorLimits},
    };
    RegisterScriptFamily(ScriptFunctionFamily::ePlatformServices, kServicesFunctions);
}
