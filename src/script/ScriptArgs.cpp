#include "script/ScriptArgs.h"

#include "core/Console.h"

#include <cmath>
#include <cstdio>

std::int32_t ScriptArgs::ToInt(double number) {
    if (std::isnan(number))
        return 0;
    if (number >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (number <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<std::int32_t>(number);
}

String ScriptArgs::Text(int index) const {
    switch (lua_type(mpState, index)) {
    case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(mpState, index, &length);
        return String(text, length);
    }
    case LUA_TNUMBER:
        return NumberText(lua_tonumber(mpState, index));
    default:
        return String();
    }
}

namespace {

// The registry key of the state's FieldReader: a light userdata, pushed without allocating.
const char kFieldReaderKey = 0;

} // namespace

int ScriptArgs::FieldReader(lua_State* L) {
    lua_settop(L, 2);
    lua_gettable(L, 1);
    return 1;
}

void ScriptArgs::InstallFieldReader(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kFieldReaderKey));
    lua_pushcfunction(L, &ScriptArgs::FieldReader);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

bool ScriptArgs::NumberField(int index, ScriptRef key, float& out) const {
    lua_State* L = mpState;
    out = 0.0f;
    if (lua_type(L, index) != LUA_TTABLE)
        return true;
    const int table = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
    const int top = lua_gettop(L);
    ScriptManager::PushRef(L, key);
    lua_pushvalue(L, -1);
    lua_rawget(L, table);
    if (lua_isnil(L, -1) && lua_getmetatable(L, table) != 0) {
        // Stack: key, nil, metatable. Only now can script code run: under the protected call.
        lua_pop(L, 2);
        // Kept here: once the call has taken the key off the stack nothing need hold it.
        char keyName[32] = {};
        if (const char* text = lua_tostring(L, -1))
            std::snprintf(keyName, sizeof keyName, "%s", text);
        lua_pushlightuserdata(L, const_cast<char*>(&kFieldReaderKey));
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (!lua_iscfunction(L, -1)) {
            lua_settop(L, top);
            return true;
        }
        lua_insert(L, -2);
        lua_pushvalue(L, table);
        lua_insert(L, -2);
        if (lua_pcall(L, 2, 1, 0) != 0) {
            // The message is not converted: converting allocates, which could raise again.
            const char* message =
                lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : lua_typename(L, lua_type(L, -1));
            ScriptManager::LogLocated(L, ConsoleChannel::kScriptError, " the field \"%s\" could not be read: %s\n",
                                      keyName, message);
            lua_settop(L, top);
            return false;
        }
    }
    out = static_cast<float>(lua_tonumber(L, -1));
    lua_settop(L, top);
    return true;
}

String ScriptArgs::NumberText(lua_Number number) {
    char text[32];
    std::snprintf(text, sizeof text, "%.14g", static_cast<double>(number));
    return String(text);
}
