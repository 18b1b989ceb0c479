#pragma once

#include "core/String.h"
#include "script/LUAFunctionEntry.h"
#include "script/Lua.h"

#include <cstddef>

// What every script function shares: its registration and its error lines.
//
// A script function reads its arguments by position through ScriptArgs (a missing one is 0,
// false, the empty text or no object), clears the stack with lua_settop(L, 0), does its work,
// pushes its results and returns lua_gettop(L); one that reads no argument skips the clearing,
// so its caller's arguments come back ahead of its results. None raises a Lua error. Main
// thread only.

// One script function of a family's table: its global's name and the function.
struct ScriptFunction {
    const char* mpName;
    lua_CFunction mpFunction;
};

// Puts the family's functions on its list, in the order given. The entries live as long as the
// process; the start-up layer's registration calls this once per family.
void RegisterScriptFamily(ScriptFunctionFamily family, const ScriptFunction* functions, std::size_t count);
template <std::size_t N> void RegisterScriptFamily(ScriptFunctionFamily family, const ScriptFunction (&functions)[N]) {
    RegisterScriptFamily(family, functions, N);
}

// "<caller location><text>" on "ScriptError" at level ConsoleLevel::kMessage: the location of
// the nearest script frame that called into L, through ScriptManager::LogLocated, where the
// runtime's conversions build theirs too.
void ScriptLocatedError(lua_State* L, const char* text);
// The text alone on "ScriptError" at level ConsoleLevel::kMessage.
void ScriptPlainError(const char* text);

// Runs push under a protected call; the values it leaves on L become results on L, in order,
// and their number is answered. An error in push (no memory, luaL_checkstack for many values)
// writes one line and gives no results, so a script function may hold objects with
// destructors across it.
int PushResultsProtected(lua_State* L, void (*push)(lua_State* L, void* data), void* data);

// Pushes the texts as results, in order, and answers how many it pushed (all or none). The
// strings are made in Lua under a protected call and only then moved onto the stack, so a
// memory error never unwinds past the caller's objects; room on the stack is made first.
int PushTextResults(lua_State* L, const String* texts, int count);
// Pushes one new table of the texts under the keys firstKey, firstKey + 1 ... (made the same
// way); nil when there is no memory for it. Answers 1.
int PushTextTable(lua_State* L, const String* texts, int count, int firstKey = 1);

// Shared members of families whose work happens only on other systems or in tools.
// Reads no argument: the caller's arguments come back as the results.
int ScriptKeepArguments(lua_State* L);
// Drops the arguments; no results.
int ScriptDropArguments(lua_State* L);
// The caller's arguments, then false.
int ScriptAnswerFalse(lua_State* L);
// Pushes the value after the caller's arguments and answers the stack's height.
int PushBoolAfterArguments(lua_State* L, bool value);
