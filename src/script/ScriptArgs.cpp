#include "script/ScriptArgs.h"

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

float ScriptArgs::NumberField(int index, ScriptRef key) const {
    if (lua_type(mpState, index) != LUA_TTABLE)
        return 0.0f;
    const int table = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(mpState) + index + 1;
    ScriptManager::PushRef(mpState, key);
    lua_rawget(mpState, table);
    const float value = static_cast<float>(lua_tonumber(mpState, -1));
    lua_pop(mpState, 1);
    return value;
}

String ScriptArgs::NumberText(lua_Number number) {
    char text[32];
    std::snprintf(text, sizeof text, "%.14g", static_cast<double>(number));
    return String(text);
}
