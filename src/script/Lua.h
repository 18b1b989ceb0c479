#pragma once

// The engine's Lua 5.1, built from Debian's lua5.1 source with our configuration
// (cmake/Lua51.cmake): lua_Number is a 32-bit float whose text form is "%.14g", a table on the
// left of == consults its "__eq" against any type, luaL_loadfile reads only through the loader
// set with luaL_setloadfilehook, io opens files through luaL_setfopenhook's function,
// precompiled chunks are refused, lua_runlevel counts the protected runs in progress, and
// lua_setcharge, luaL_addwork and lua_addwork (which never raises) let the count hook bound
// work done in C.
//
// The library is compiled as C++: an error is a C++ exception that unwinds to the protected call
// that catches it and runs the destructors of the frames between, so an object a C function
// keeps alive across a call that raises is destroyed as on any exception. The exception's type
// is Lua's own: no engine code catches it (no catch (...) around Lua calls), and nothing Lua
// calls (C functions, hooks, the allocator, the charge and panic functions) is noexcept. An
// exception of another type that reaches Lua is the innermost protected call's error
// (std::bad_alloc Lua's memory error). A raise inside a destructor ends the process: code that
// destructors run makes no Lua call that can raise.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
