#pragma once

#include "core/String.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"

#include <cstdint>

// How every script function (and every metamethod of the runtime) reads its arguments: without
// ever raising a Lua error.
//
// A Lua error unwinds as a C++ exception (script/Lua.h), so what a script function holds is
// destroyed on the way; still, an argument is no reason for a raise: a wrong one is a line and a
// default, and the script goes on. No read of this class can raise:
// - a table's field is read as the script's t.key would read it, but a metamethod (__index,
//   which may raise, yield or never end) runs only under lua_pcall: the field is read raw first,
//   and only a field missing from a table with a metatable is looked up again through
//   lua_gettable inside the protected call (FieldReader, which every state holds). What the
//   metamethod raises ends there, as one "ScriptError" line and a failed read;
// - nothing else is allocated in the Lua state, so neither a memory error nor a collection
//   (whose __gc functions are the script's own) can start outside that call: a number's text is
//   written here as Lua's tostring writes it ("%.14g" of the float), never converted in place
//   by lua_tolstring, which would allocate and change the argument's type;
// - a read takes at most three stack slots above the top and leaves the stack as it found it
//   (a C function called from Lua has LUA_MINSTACK free slots).
// A value of another form is no error here: it reads as 0, false or the empty text.
//
// The conversions of ScriptManager (ToScriptObject, ToSymbol, ToVector2, ToVector3, ToQuaternion,
// ToColor, ToPolar, ToRange, ToDlgObjID, ToHandle, ToHandleObjectInfo, and scriptapi's
// ScriptApi::ToAgent and ScriptApi::ToScene) are built on these reads and keep the same rule;
// for a value of the wrong form they write one "ScriptError" line after the caller location and
// leave their output as it was.
//
// So a script function reads all its arguments first, through this class and those conversions,
// then clears the stack and pushes its results. Pushing allocates, so a memory error can still
// raise from a push; it unwinds the function's objects with it and ends in the script's pcall.
//
// Main thread only, like the state.
class ScriptArgs {
public:
    explicit ScriptArgs(lua_State* L) : mpState(L), mCount(lua_gettop(L)) {}

    lua_State* GetState() const { return mpState; }
    // The number of arguments when the reader was made.
    int Count() const { return mCount; }

    // lua_type: LUA_TNONE for an index past the top.
    int Type(int index) const { return lua_type(mpState, index); }
    // Nil, or no argument at all.
    bool IsNil(int index) const { return lua_type(mpState, index) <= LUA_TNIL; }
    // A number, or a string that reads as one.
    bool IsNumber(int index) const { return lua_isnumber(mpState, index) != 0; }
    // A string or a number: a value with a text.
    bool IsText(int index) const { return lua_isstring(mpState, index) != 0; }
    bool IsTable(int index) const { return lua_type(mpState, index) == LUA_TTABLE; }

    // A number, or a string's number; 0 for anything else.
    float Number(int index) const { return static_cast<float>(lua_tonumber(mpState, index)); }
    // Number truncated toward zero; beyond the int range it saturates, NaN gives 0 (ToInt).
    int Int(int index) const { return ToInt(lua_tonumber(mpState, index)); }
    // Lua's truth: false only for nil, no argument and false.
    bool Bool(int index) const { return lua_toboolean(mpState, index) != 0; }
    // A string's bytes, or a number's text as tostring gives it; empty for anything else.
    String Text(int index) const;
    // The field key (an interned reference) of the table at index, metamethods included (see
    // above): its number (a string's number) into out, 0 when the value is no table or the field
    // is missing or of another kind. False, with out 0 and one "ScriptError" line after the
    // caller location, when the table's __index raised.
    bool NumberField(int index, ScriptRef key, float& out) const;

    // The protected half of a field read: (table, key) gives table[key]. Every state holds it in
    // its registry (InstallFieldReader, called while the state is built).
    static int FieldReader(lua_State* L);
    static void InstallFieldReader(lua_State* L);

    // How every number from a script becomes an integer: truncated toward zero, 0 for NaN,
    // saturated to the int32 range (a plain cast of NaN or of a float beyond it is undefined).
    static std::int32_t ToInt(double number);

    // Number's text as Lua's tostring writes a float: "%.14g" ("0.10000000149012" for 0.1).
    static String NumberText(lua_Number number);

private:
    lua_State* mpState;
    int mCount;
};
