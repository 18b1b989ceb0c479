#pragma once

// The engine's Lua 5.1, built from the original source with our configuration
// (cmake/Lua51.cmake): lua_Number is a 32-bit float whose text form is "%.14g", a table on the
// left of == consults its "__eq" against any type, luaL_loadfile reads only through the loader
// set with luaL_setloadfilehook, io opens files through luaL_setfopenhook's function,
// precompiled chunks are refused, lua_runlevel counts the protected runs in progress, and
// lua_setcharge, luaL_addwork and lua_addwork (which never raises) let the count hook bound
// work done in C.
//
// Lua raises errors with longjmp, which skips C++ destructors: code between Lua calls that can
// raise keeps no object with a destructor alive.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
