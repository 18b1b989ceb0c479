// The base globals "_ALERT", "error" and "print", and the values the engine hands to scripts.
#include "core/Console.h"
#include "core/math/Color.h"
#include "core/math/Polar.h"
#include "core/math/Quaternion.h"
#include "core/math/TRange.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "meta/Meta.h"
#include "meta/MetaOperation.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

ConsoleBase& Stream(int level, const char* channel) {
    ConsoleBase* console = GetConsole();
    if (console == nullptr) {
        // Writes nothing: there is no console to take the text.
        static ConsoleBase* spSilent = [] {
            auto* silent = new ConsoleBase();
            silent->mbEnabled = false;
            return silent;
        }();
        return *spSilent;
    }
    console->mLevel = level;
    console->mpChannel = channel;
    return *console;
}

int AbsoluteIndex(lua_State* L, int index) {
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

// What print shows of an engine object: symbol: "" for a Symbol (symbols keep no text), else
// the bound object's text in double quotes.
void AddScriptObjectText(luaL_Buffer* buffer, ScriptObject* object) {
    if (object == nullptr)
        return;
    if (object->meKind == ScriptObject::SymbolValue) {
        luaL_addstring(buffer, "symbol: \"\"");
        return;
    }
    luaL_addchar(buffer, '"');
    if (object->mpObject != nullptr && object->mpObjectDescription != nullptr) {
        // A memory error in the copy below would leak this text: Lua cannot run its destructor.
        String text;
        Meta::PerformOperation(object->mpObject, object->mpObjectDescription, nullptr, eMetaOpGetObjectName, &text);
        luaL_addlstring(buffer, text.data(), text.size());
    }
    luaL_addchar(buffer, '"');
}

int PushFields(lua_State* L, std::initializer_list<std::pair<ScriptRef, float>> fields) {
    lua_createtable(L, 0, 0);
    const int table = lua_gettop(L);
    for (const auto& [key, value] : fields) {
        ScriptManager::PushRef(L, key);
        lua_pushnumber(L, value);
        lua_settable(L, table);
    }
    return table;
}

} // namespace

int ScriptManager::ConsoleTextLength(std::size_t length) {
    return static_cast<int>(std::min(length, kMaxConsoleText));
}

int ScriptManager::LuaAlert(lua_State* L) {
    if (IsInScriptProtectedCall())
        return 0;
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        // Numbers are skipped: only true strings are messages.
        if (lua_type(L, i) != LUA_TSTRING)
            continue;
        std::size_t length = 0;
        const char* text = lua_tolstring(L, i, &length);
        const int written = ConsoleTextLength(length);
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "%.*s\n", written, text);
        if (length > kMaxConsoleText)
            LogLocated(L, ConsoleChannel::kScriptError, ": the message is %zu bytes; its first %zu are written\n",
                       length, kMaxConsoleText);
        lua_addwork(L, written / 2);
    }
    return 0;
}

int ScriptManager::LuaPrint(lua_State* L) {
    const int count = lua_gettop(L);
    lua_getglobal(L, "tostring");
    const int tostring = count + 1;
    luaL_Buffer line;
    luaL_buffinit(L, &line);
    // Only the first kMaxConsoleText bytes are gathered: the rest is counted, never copied.
    std::size_t gathered = 0;
    std::size_t dropped = 0;
    for (int i = 1; i <= count; ++i) {
        if (IsScriptObjectTable(L, i)) {
            AddScriptObjectText(&line, GetScriptObjectOfTable(L, i));
            continue;
        }
        lua_pushvalue(L, tostring);
        lua_pushvalue(L, i);
        // A failed call adds its error message.
        lua_pcall(L, 1, 1, 0);
        if (!lua_isstring(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        const std::size_t room = gathered < kMaxConsoleText ? kMaxConsoleText - gathered : 0;
        if (length > room) {
            dropped += length - room;
            length = room;
            lua_pushlstring(L, text, length);
            lua_remove(L, -2);
        }
        gathered += length;
        luaL_addvalue(&line);
    }
    luaL_pushresult(&line);
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // Engine objects' texts are gathered whole: the line is cut once more.
    const std::size_t total = length + dropped;
    length = std::min(length, kMaxConsoleText);
    std::size_t written = 0;
    {
        // Escaped, so that a script cannot end its line and forge one of the engine's.
        std::string escaped;
        escaped.reserve(length + 1);
        for (std::size_t i = 0; i < length; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            switch (c) {
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\0':
                escaped += "\\0";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char code[8];
                    std::snprintf(code, sizeof(code), "\\x%02X", c);
                    escaped += code;
                } else {
                    escaped += static_cast<char>(c);
                }
            }
        }
        escaped += '\n';
        written = escaped.size();
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptOutput, "%s", escaped.c_str());
    }
    lua_pop(L, 1);
    if (total > kMaxConsoleText)
        LogLocated(L, ConsoleChannel::kScriptError, ": print: the text is %zu bytes; its first %zu are written\n",
                   total, kMaxConsoleText);
    // The console takes the line a character at a time: a loop of long prints meets the time
    // limit by that work.
    lua_addwork(L, static_cast<int>(written / 2));
    return 0;
}

bool ScriptManager::IsString(lua_State* L, int index) {
    return lua_isstring(L, index) != 0;
}

const char* ScriptManager::ToString(lua_State* L, int index) {
    return lua_tolstring(L, index, nullptr);
}

ScriptObject* ScriptManager::GetScriptObjectOfTable(lua_State* L, int index) {
    if (!lua_istable(L, index))
        return nullptr;
    const int table = AbsoluteIndex(L, index);
    PushScriptObjectKey(L);
    lua_rawget(L, table);
    ScriptObject::UserdataMatch match;
    ScriptObject* object = ScriptObject::FromUserdata(L, -1, &match);
    lua_pop(L, 1);
    return object;
}

bool ScriptManager::IsScriptObjectTable(lua_State* L, int index) {
    if (!lua_istable(L, index))
        return false;
    const int table = AbsoluteIndex(L, index);
    PushScriptObjectKey(L);
    lua_rawget(L, table);
    const bool isObject = lua_isuserdata(L, -1) != 0;
    lua_pop(L, 1);
    return isObject;
}

void ScriptManager::PushScriptObjectKey(lua_State* L) {
    PushRef(L, eScriptRef__ScriptObject);
}

ConsoleBase& ScriptManager::OutputStream(int level) {
    return Stream(level, ConsoleChannel::kScriptOutput);
}

ConsoleBase& ScriptManager::ErrorStream(int level) {
    return Stream(level, ConsoleChannel::kScriptError);
}

int ScriptManager::PushVector2(lua_State* L, const Vector2& value) {
    return PushFields(L, {{eScriptRefX, value.x}, {eScriptRefY, value.y}});
}

int ScriptManager::PushVector3(lua_State* L, const Vector3& value) {
    return PushFields(L, {{eScriptRefX, value.x}, {eScriptRefY, value.y}, {eScriptRefZ, value.z}});
}

int ScriptManager::PushQuaternion(lua_State* L, const Quaternion& value) {
    return PushFields(L,
                      {{eScriptRefX, value.x}, {eScriptRefY, value.y}, {eScriptRefZ, value.z}, {eScriptRefW, value.w}});
}

int ScriptManager::PushColor(lua_State* L, const Color& value) {
    return PushFields(L,
                      {{eScriptRefR, value.r}, {eScriptRefG, value.g}, {eScriptRefB, value.b}, {eScriptRefA, value.a}});
}

int ScriptManager::PushPolar(lua_State* L, const Polar& value) {
    return PushFields(L, {{eScriptRefR, value.mR}, {eScriptRefYaw, value.mTheta}, {eScriptRefPitch, value.mPhi}});
}

int ScriptManager::PushRange(lua_State* L, const TRange<float>& value) {
    return PushFields(L, {{eScriptRefMin, value.min}, {eScriptRefMax, value.max}});
}

int ScriptManager::PushDlgObjID(lua_State* L, std::uint64_t identifier) {
    char text[32];
    std::snprintf(text, sizeof(text), "dlg_id: %llu", static_cast<unsigned long long>(identifier));
    lua_pushstring(L, text);
    return lua_gettop(L);
}
