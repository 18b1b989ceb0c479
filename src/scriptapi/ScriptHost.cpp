// The rest of the system family: the game's identity, the host system and the build, launching
// documents and programs, the hardware exits and the reset code, the network status, the system
// overlay, and the members that only other systems or tools act on.
#include "app/GameEngine.h"
#include "app/HardwareExit.h"
#include "core/Console.h"
#include "files/LogWindowsError.h"
#include "language/LanguageDB.h"
#include "platform/PlatformPath.h"
#include "platform/SystemLocale.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "platform/WindowsError.h"
#include "render/Z4Texture.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// A name no geographical id is known for.
constexpr int32_t kGeoIdNotAvailable = -1;

// The network error status, kept between script calls; nothing in the engine sets it, scripts
// read and clear it.
struct NetworkErrorStatus {
    bool mbOccurred = false;
    String mText;
};
NetworkErrorStatus gNetworkError;

// Leaves the stack: its caller's arguments come back ahead of the result.
int PushTextAfterArguments(lua_State* L, const char* text) {
    lua_pushstring(L, text);
    return lua_gettop(L);
}

int GetProjectName(lua_State* L) {
    return PushTextAfterArguments(L, "");
}

int GameGetName(lua_State* L) {
    return PushTextAfterArguments(L, GameEngine::GetGameName());
}

int GameSetName(lua_State* L) {
    GameEngine::SetGameName(ScriptArgs(L).Text(1).c_str());
    lua_settop(L, 0);
    return 0;
}

// The game name while no friendly name is set.
int GameGetFriendlyName(lua_State* L) {
    return PushTextAfterArguments(L, GameEngine::GetFriendlyName());
}

int GameSetFriendlyName(lua_State* L) {
    GameEngine::SetFriendlyName(ScriptArgs(L).Text(1).c_str());
    lua_settop(L, 0);
    return 0;
}

int GameSetSaveDataGameName(lua_State* L) {
    GameEngine::SetSaveDataGameName(ScriptArgs(L).Text(1).c_str());
    lua_settop(L, 0);
    return 0;
}

int GameSetSaveDataComment(lua_State* L) {
    GameEngine::SetSaveDataComment(ScriptArgs(L).Text(1).c_str());
    lua_settop(L, 0);
    return 0;
}

// Every save here is a manual one: the flag changes nothing.
int GameSetPermitsManualSaves(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

// New language databases and dialogs take the id.
int ProjectSetID(lua_State* L) {
    const int32_t id = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    LanguageDB::SetCurrentProjectID(static_cast<uint32_t>(id));
    return 0;
}

int IsEnginePC(lua_State* L) {
    return PushBoolAfterArguments(L, true);
}

int IsRunningFromCommandLine(lua_State* L) {
    return PushBoolAfterArguments(L, GameEngine::IsRunningFromCommandLine());
}

// The English name of the locale's language; nil for "C", "POSIX" and languages not known.
int GetUserSystemLanguage(lua_State* L) {
    const char* name = nullptr;
    switch (SystemLocale::GetUserPrimaryLanguage()) {
    case Win32::kLangChinese:
        name = "Chinese";
        break;
    case Win32::kLangGerman:
        name = "German";
        break;
    case Win32::kLangEnglish:
        name = "English";
        break;
    case Win32::kLangSpanish:
        name = "Spanish";
        break;
    case Win32::kLangFrench:
        name = "French";
        break;
    case Win32::kLangItalian:
        name = "Italian";
        break;
    case Win32::kLangJapanese:
        name = "Japanese";
        break;
    case Win32::kLangKorean:
        name = "Korean";
        break;
    case Win32::kLangDutch:
        name = "Dutch";
        break;
    default:
        break;
    }
    if (name == nullptr)
        lua_pushnil(L);
    else
        lua_pushstring(L, name);
    return lua_gettop(L);
}

// The nation's geographical id of the locale's territory ("DE" of "de_DE.UTF-8").
int32_t NationOfLocale(std::string_view locale) {
    const size_t underscore = locale.find('_');
    if (underscore == std::string_view::npos)
        return kGeoIdNotAvailable;
    std::string_view territory = locale.substr(underscore + 1);
    territory = territory.substr(0, territory.find_first_of(".@"));
    struct Entry {
        const char* mpCode;
        int32_t mId;
    };
    static constexpr Entry kNations[] = {
        {"at", 14}, {"au", 12},  {"be", 21},  {"ca", 39},  {"ch", 223}, {"cn", 45},  {"de", 94},  {"es", 217},
        {"fr", 84}, {"gb", 242}, {"it", 118}, {"jp", 122}, {"kr", 134}, {"nl", 176}, {"us", 244},
    };
    const std::string code = PlatformPath::ToLowerAscii(territory);
    for (const Entry& entry : kNations) {
        if (code == entry.mpCode)
            return entry.mId;
    }
    return kGeoIdNotAvailable;
}

// The locale names a nation, never a region of several.
int RegionGetGeo(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(kGeoIdNotAvailable));
    return lua_gettop(L);
}

int RegionGetLocale(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(NationOfLocale(SystemLocale::GetMessagesLocale())));
    return lua_gettop(L);
}

// Scripts never start a program or open a document: a script's text would decide what runs. The
// call is refused as the shell refuses one, with its two lines, and answers -1.
int ExecuteRefused(lua_State* L) {
    lua_settop(L, 0);
    const uint32_t refused = WindowsError::kErrorAccessDenied;
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "ShellExecute() Result: %u\n", refused);
    LogWindowsError(refused);
    lua_pushnumber(L, -1);
    return 1;
}

// No usage-tracking module is ever loaded, so nothing is reported, as without one installed.
int OvrelSendTracking(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

// Posts the quit message: the run loop ends at its next pump. Leaves the stack as it is.
int EngineQuit(lua_State* L) {
    WindowSystem::Get().PostQuitMessage(1);
    return lua_gettop(L);
}

// The reset reason that nothing in this engine sets, which scripts still tell apart.
constexpr uint32_t kResetReasonOther = 0x40;

// 2 after a reset request, 3 for the other reset reason, else 1.
int GetResetCode(lua_State* L) {
    const uint32_t flags = GameEngine::GetResetCode();
    int code = 1;
    if ((flags & GameEngine::kResetReasonReset) != 0)
        code = 2;
    else if ((flags & kResetReasonOther) != 0)
        code = 3;
    lua_pushnumber(L, static_cast<lua_Number>(code));
    return lua_gettop(L);
}

int SetResetUserBit(lua_State* L) {
    const ScriptArgs args(L);
    const int32_t bit = args.Int(1);
    const bool on = args.Bool(2);
    lua_settop(L, 0);
    GameEngine::SetResetUserBit(bit, on);
    return lua_gettop(L);
}

int GetResetUserBit(lua_State* L) {
    const int32_t bit = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    lua_pushboolean(L, GameEngine::GetResetUserBit(bit) ? 1 : 0);
    return lua_gettop(L);
}

// Suspending lowers every exit's enable count by one, resuming raises it: calls nest.
int SuspendSystemExits(lua_State* L) {
    const bool suspend = ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    for (GameEngine::HardwareExit* exit :
         {GameEngine::GetHardwareExit(), GameEngine::GetPowerExit(), GameEngine::GetChannelExit(),
          GameEngine::GetDataScreenExit(), GameEngine::GetManualExit()})
        exit->Enable(!suspend);
    return lua_gettop(L);
}

// The reset itself happens at the run loop's next hardware-exit poll.
int ResetSystemHardware(lua_State* L) {
    GameEngine::SetResetCode(GameEngine::kResetReasonReset, true);
    GameEngine::GetHardwareExit()->RequestExit();
    return lua_gettop(L);
}

int NetworkErrorOccurred(lua_State* L) {
    return PushBoolAfterArguments(L, gNetworkError.mbOccurred);
}

int NetworkGetLastErrorText(lua_State* L) {
    return PushTextAfterArguments(L, gNetworkError.mText.c_str());
}

int NetworkResetErrorStatus(lua_State* L) {
    gNetworkError.mbOccurred = false;
    gNetworkError.mText.clear();
    return lua_gettop(L);
}

// There is no system overlay here: it never shows, and its background is only resolved.
int SystemHUDSetBGTexture(lua_State* L) {
    const Handle<Z4Texture> texture = ScriptApi::ToResource<Z4Texture>(L, 1);
    lua_settop(L, 0);
    ScriptApi::ToLoadedResource(texture);
    return 0;
}

int GetDateTimeWii(lua_State* L) {
    lua_settop(L, 0);
    lua_pushstring(L, "");
    return 1;
}

} // namespace

void RegisterHostFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"GetProjectName", &GetProjectName},
        {"GameGetName", &GameGetName},
        {"GameSetName", &GameSetName},
        {"GameGetFriendlyName", &GameGetFriendlyName},
        {"GameSetFriendlyName", &GameSetFriendlyName},
        {"GameSetSaveDataGameName", &GameSetSaveDataGameName},
        {"GameSetSaveDataComment", &GameSetSaveDataComment},
        {"GameSetPermitsManualSaves", &GameSetPermitsManualSaves},
        {"ProjectSetID", &ProjectSetID},
        {"IsEnginePC", &IsEnginePC},
        {"IsEngineWii", &ScriptAnswerFalse},
        {"IsEngineXbox360", &ScriptAnswerFalse},
        {"IsEnginePS3", &ScriptAnswerFalse},
        {"IsEngineMac", &ScriptAnswerFalse},
        {"IsEngineIPhone", &ScriptAnswerFalse},
        {"IsToolBuild", &ScriptAnswerFalse},
        {"IsRunningFromMaya", &ScriptAnswerFalse},
        {"IsEditorMode", &ScriptAnswerFalse},
        {"IsRunningFromCommandLine", &IsRunningFromCommandLine},
        {"GetUserSystemLanguage", &GetUserSystemLanguage},
        {"RegionGetGeo", &RegionGetGeo},
        {"RegionGetLocale", &RegionGetLocale},
        {"Execute", &ExecuteRefused},
        {"EngineQuit", &EngineQuit},
        {"OvrelSendTracking", &OvrelSendTracking},
        {"GetResetCode", &GetResetCode},
        {"SetResetUserBit", &SetResetUserBit},
        {"GetResetUserBit", &GetResetUserBit},
        {"SuspendSystemExits", &SuspendSystemExits},
        {"ResetSystemHardware", &ResetSystemHardware},
        {"NetworkErrorOccurred", &NetworkErrorOccurred},
        {"NetworkGetLastErrorText", &NetworkGetLastErrorText},
        {"NetworkResetErrorStatus", &NetworkResetErrorStatus},
        {"ActivateSystemHUD", &ScriptAnswerFalse},
        {"CanActivateSystemHUD", &ScriptAnswerFalse},
        {"SystemHUDSetBGTexture", &SystemHUDSetBGTexture},
        {"ScreenBurnInProtectionEnable", &ScriptDropArguments},
        {"SetSystemInterruptionDelayTime", &ScriptDropArguments},
        {"SetSystemInterruptionDelayTimeToDefault", &ScriptKeepArguments},
        {"SystemInterruptionEnable", &ScriptDropArguments},
        {"PointerEnable", &ScriptDropArguments},
        {"GetDateTimeWii", &GetDateTimeWii},
        {"SendQueuedTaskNotifications", &ScriptDropArguments},
        {"GameMode", &ScriptKeepArguments},
        {"EditorMode", &ScriptKeepArguments},
        {"ResetSourceSafe", &ScriptKeepArguments},
        {"SetSourceSafeNoToAll", &ScriptKeepArguments},
        {"OutlinerAddAgentScriptCommand", &ScriptKeepArguments},
        {"OutlinerAddSceneScriptCommand", &ScriptKeepArguments},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eSystem, kFunctions);
}
