// The install family: the installer's records of the game; and the scripts' own settings, the
// registry members of the system and platform families. Settings are the platform's per-user
// values (Platform::SetRegistryValue, a settings file of the user's), install records its
// install values (Platform_PC's settings store), both found by the key name a script passes.
#include "app/Platform.h"
#include "app/Platform_PC.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// What one setting holds: it is read into 1024 bytes, its terminating zero among them.
constexpr size_t kMaxSettingLength = 1023;
// The longest key name the registry took.
constexpr size_t kMaxKeyNameLength = 255;
// The operating system's per-executable records, whose unnamed value is the program's path.
constexpr const char kAppPathsKey[] = "App Paths\\";

// A key name a script may use: no control byte (a zero byte would cut it short), no ".."
// component that would climb out of the scripts' own keys, and no longer than the registry took.
bool IsSafeKeyName(const String& key) {
    if (key.size() > kMaxKeyNameLength)
        return false;
    size_t componentStart = 0;
    for (size_t i = 0; i <= key.size(); ++i) {
        if (i == key.size() || key[i] == '\\' || key[i] == '/') {
            if (i - componentStart == 2 && key[componentStart] == '.' && key[componentStart + 1] == '.')
                return false;
            componentStart = i + 1;
        } else if (static_cast<unsigned char>(key[i]) < 0x20 || key[i] == 0x7F) {
            return false;
        }
    }
    return true;
}

// The stored text; false when the key is refused, nothing is stored or it is over the bound.
bool ReadSetting(const String& key, const String& name, String& out) {
    Platform* platform = GetPlatform();
    String value;
    if (platform == nullptr || !IsSafeKeyName(key) || !platform->GetRegistryValue(key, name, value) ||
        value.size() > kMaxSettingLength)
        return false;
    out = value;
    return true;
}

bool WriteSetting(const String& key, const String& name, const String& value) {
    Platform* platform = GetPlatform();
    return platform != nullptr && IsSafeKeyName(key) && value.size() <= kMaxSettingLength &&
           platform->SetRegistryValue(key, name, value);
}

// An install value under the key; empty when it is missing or too long to be taken.
String ReadInstallValue(const String& key, const char* name) {
    auto* platform = dynamic_cast<Platform_PC*>(GetPlatform());
    std::string value;
    if (platform == nullptr || !IsSafeKeyName(key) ||
        !platform->GetSettings().GetInstallValue(key.c_str(), name, &value) ||
        value.size() > Platform_PC::kMaxInstallValueLength)
        return String();
    // As C text: up to its first zero byte.
    return String(std::string(value.c_str()));
}

// Up to and including the last '\\' or '/'; empty without either.
String FolderOf(const String& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == String::npos ? String() : String(path.substr(0, slash + 1));
}

int PushTextOrNil(lua_State* L, const String& text) {
    if (text.empty())
        lua_pushnil(L);
    else
        lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int InstallValue(lua_State* L, const char* name) {
    const String key = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    return PushTextOrNil(L, ReadInstallValue(key, name));
}

int InstallGetPath(lua_State* L) {
    const String key = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    return PushTextOrNil(L, FolderOf(ReadInstallValue(key, "Install Location")));
}

int InstallGetLanguage(lua_State* L) {
    return InstallValue(L, "Language");
}

int InstallGetManual(lua_State* L) {
    return InstallValue(L, "Manual");
}

int InstallGetReadme(lua_State* L) {
    return InstallValue(L, "Readme");
}

int InstallGetUninstaller(lua_State* L) {
    return InstallValue(L, "Uninstaller");
}

// The folder of the executable's path record.
int GetInstallPath(lua_State* L) {
    const String executable = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    return PushTextOrNil(L, FolderOf(ReadInstallValue(String(kAppPathsKey) + executable, "")));
}

// The scripts' settings are values only; no key is ever said to exist.
int RegistryKeyExists(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, 0);
    return 1;
}

// A number's text read as atoi reads it, saturated instead of overflowing.
lua_Number IntegerOf(const String& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max())
        return static_cast<lua_Number>(std::numeric_limits<int32_t>::max());
    if (value < std::numeric_limits<int32_t>::min())
        return static_cast<lua_Number>(std::numeric_limits<int32_t>::min());
    return static_cast<lua_Number>(value);
}

// "true" and "false" come back as booleans, texts of digits, '-' and '.' as numbers (with a '.'
// as a decimal, up to where it stops parsing), nothing stored as 0, any other text as itself.
int RegistryGetValue(lua_State* L) {
    const ScriptArgs args(L);
    const String key = args.Text(1);
    const String name = args.Text(2);
    String text;
    ReadSetting(key, name, text);
    lua_settop(L, 0);
    if (text == "true" || text == "false") {
        lua_pushboolean(L, text == "true" ? 1 : 0);
    } else if (text.empty()) {
        lua_pushnumber(L, 0);
    } else if (text.find_first_not_of("0123456789-.") == String::npos) {
        if (text.find('.') != String::npos)
            lua_pushnumber(L, static_cast<lua_Number>(static_cast<float>(std::atof(text.c_str()))));
        else
            lua_pushnumber(L, IntegerOf(text));
    } else {
        lua_pushlstring(L, text.data(), text.size());
    }
    return 1;
}

// A boolean as "true" or "false", anything else as Lua writes it; nil, tables and functions as
// the empty text. A value that cannot be stored is dropped without a word.
int RegistrySetValue(lua_State* L) {
    const ScriptArgs args(L);
    const String key = args.Text(1);
    const String name = args.Text(2);
    const String value = args.Type(3) == LUA_TBOOLEAN ? String(args.Bool(3) ? "true" : "false") : args.Text(3);
    lua_settop(L, 0);
    WriteSetting(key, name, value);
    return 0;
}

// Only texts and numbers are stored; the answer says whether the value was.
int PlatformGlobalDataSet(lua_State* L) {
    const ScriptArgs args(L);
    const String key = args.Text(1);
    const String name = args.Text(2);
    const bool storable = args.IsText(3);
    const String value = args.Text(3);
    lua_settop(L, 0);
    lua_pushboolean(L, storable && WriteSetting(key, name, value) ? 1 : 0);
    return 1;
}

int PlatformGlobalDataGet(lua_State* L) {
    const ScriptArgs args(L);
    const String key = args.Text(1);
    const String name = args.Text(2);
    String text;
    ReadSetting(key, name, text);
    lua_settop(L, 0);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

} // namespace

void RegisterInstallFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"InstallGetPath", &InstallGetPath},
        {"InstallGetLanguage", &InstallGetLanguage},
        {"InstallGetManual", &InstallGetManual},
        {"InstallGetReadme", &InstallGetReadme},
        {"InstallGetUninstaller", &InstallGetUninstaller},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eInstall, kFunctions);
}

void RegisterSystemRegistryFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"GetInstallPath", &GetInstallPath},
        {"RegistryKeyExists", &RegistryKeyExists},
        {"RegistryGetValue", &RegistryGetValue},
        {"RegistrySetValue", &RegistrySetValue},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eSystem, kFunctions);
}

void RegisterPlatformRegistryFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"PlatformGlobalData_Set", &PlatformGlobalDataSet},
        {"PlatformGlobalData_Get", &PlatformGlobalDataGet},
    };
    RegisterScriptFamily(ScriptFunctionFamily::ePlatformPlay, kFunctions);
}
