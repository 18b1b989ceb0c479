#pragma once

#include "core/String.h"
#include "script/Lua.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

class ConsoleBase;
class ScriptObject;
class TlsfHeap;
struct Color;
struct Polar;
struct Quaternion;
struct Vector2;
struct Vector3;
template <class T> struct TRange;

// Values the engine keeps in the Lua state by reference: integer keys taken with luaL_ref on
// the globals table (not the registry), in the order they are taken.
enum ScriptRef {
    eScriptRef__ScriptObject,
    eScriptRefX,
    eScriptRefY,
    eScriptRefZ,
    eScriptRefW,
    eScriptRefR,
    eScriptRefG,
    eScriptRefB,
    eScriptRefA,
    eScriptRefCode,
    eScriptRefType,
    eScriptRefController,
    eScriptRefAgent,
    eScriptRefAgentName,
    eScriptRefYaw,
    eScriptRefPitch,
    eScriptRefMin,
    eScriptRefMax,
    eScriptRefCoroutineResume,
    eScriptRefPropertySetMetaTable,
    eScriptRefSymbolMetaTable,
    eScriptRefGarbageCollectedMetaTable,
    eScriptRefCreateCoroutine,
    eScriptRefResumeCoroutine,
    eScriptRefCount
};

// The one Lua state in which the game's logic runs, built with a pooled allocator, the
// standard libraries, the engine's base globals and script functions, the interned references,
// the metatables of engine objects and the prelude chunk; torn down and built anew for every new
// top-level script.
//
// Main thread only, like the Lua state itself.
//
// Engine entries. Every way the engine enters Lua is protected: Initialize runs its Lua work
// inside lua_cpcall; Shutdown, FunctionExists and EngineEntry are engine entries.
// An error raised outside every protected call reaches LuaPanic, which logs it and jumps back
// to the outermost engine entry; that entry returns false and the engine goes on. Lua never
// resumes after a panic. When the panic jumped over Lua calls still in progress (their C
// frames are gone), the state is closed at the entry: the next Initialize builds a new one.
class ScriptManager {
public:
    // The script pool: one block of the engine heap, taken once and kept.
    static constexpr std::size_t kLuaPoolSize = 5242880;
    // Requests below this many bytes come from the pool, others from the engine heap.
    static constexpr std::size_t kLuaPoolBlockLimit = 4096;
    // IsLuaMemoryLow: engine-heap bytes, and the pool's used fraction, from which memory is low.
    static constexpr std::int32_t kLuaMainHeapLowBytes = 5242880;
    static constexpr float kLuaPoolLowUsage = 0.8f;

    static constexpr const char* kProjectScriptKey = "Project Script";
    // A bool preference, false when missing: whether scripts get os.execute, io.popen,
    // package.loadlib and the package searchers of native libraries.
    static constexpr const char* kAllowNativeCallsKey = "Lua Allow Native Calls";

    // Builds a fresh state (an existing one is shut down first; the pool is taken on the first
    // call only). False, with a console line, when no state could be built; there is then none.
    static bool Initialize();
    // The engine's initialisation step: without the main preferences' key "Project Script"
    // nothing happens (the first frame builds the state); otherwise Initialize, and the value,
    // when not empty, is the script to load.
    static void Startup();
    // Tears the state down: the shut-down hooks (ScriptHooks), the references, lua_close.
    // Refused, with a console line, while Lua code is running.
    static void Shutdown();
    // The main state; null before Initialize and after Shutdown.
    static lua_State* GetState();

    // Runs body(data) as an engine entry. True when it returned; false when a Lua panic
    // returned control here instead. A body keeps no object with a destructor alive across a
    // Lua call that can raise.
    static bool EngineEntry(void (*body)(void*), void* data);
    template <class F> static bool EngineEntry(F&& body) {
        return EngineEntry([](void* data) { (*static_cast<std::remove_reference_t<F>*>(data))(); }, &body);
    }

    // The lua_Alloc of the state (ud is ignored). Blocks below kLuaPoolBlockLimit come from the
    // pool while it has room, others from the engine heap, whose share is counted in
    // GetLuaBytesInMainHeap with the heap's own block size. A failure returns null and leaves
    // the old block as it was, so Lua raises its memory error; a shrink that cannot be served
    // keeps its block and succeeds.
    static void* LuaAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize);
    // Frees one block of LuaAlloc wherever it lies; null is ignored.
    static void LuaFree(void* ptr);
    // Engine-heap bytes at least kLuaMainHeapLowBytes, or the pool at least kLuaPoolLowUsage used.
    static bool IsLuaMemoryLow();
    static std::int32_t GetLuaBytesInMainHeap();
    // The pool; not set up before the first Initialize.
    static const TlsfHeap& GetLuaHeap();

    // The state's panic function: logs "PANIC: unprotected error in call to Lua API" followed
    // by the error text, then returns control to the outermost engine entry.
    static int LuaPanic(lua_State* L);
    // "_ALERT" and "error": writes every string argument as a line on "ScriptError"; returns
    // nothing and never raises, so the script goes on.
    static int LuaAlert(lua_State* L);
    // "print": one line of all arguments, no separator, on "ScriptOutput". Engine objects
    // print as their text in double quotes, Symbol objects as symbol: "".
    static int LuaPrint(lua_State* L);

    // A script function that makes its thread wait returns this.
    static int Yield(lua_State* L);
    // lua_isstring: strings and numbers.
    static bool IsString(lua_State* L, int index);
    static const char* ToString(lua_State* L, int index);
    // A table whose "__ScriptObject" field is a userdata (light or full); the stack is left as it was.
    static bool IsScriptObjectTable(lua_State* L, int index);
    // The ScriptObject of such a table; null for anything else.
    static ScriptObject* GetScriptObjectOfTable(lua_State* L, int index);
    static void PushScriptObjectKey(lua_State* L);
    // Whether the global of that name is a function; false without a state or with an empty name.
    static bool FunctionExists(const String& name);
    // Pushes a referenced value onto L (the main state or a thread of it); nil without a state.
    static void PushRef(lua_State* L, ScriptRef ref);
    static int GetRef(ScriptRef ref);
    // luaL_unref on the globals table; negative references and no state are ignored.
    static void ReleaseRef(int reference);
    // Sets the console's level and channel ("ScriptOutput" or "ScriptError") for the next message.
    // Without a console the text goes to a disabled one.
    static ConsoleBase& OutputStream(int level);
    static ConsoleBase& ErrorStream(int level);

    // Each pushes a new table with the value's fields (numbers) and returns its stack index.
    static int PushVector2(lua_State* L, const Vector2& value);
    static int PushVector3(lua_State* L, const Vector3& value);
    static int PushQuaternion(lua_State* L, const Quaternion& value);
    static int PushColor(lua_State* L, const Color& value);
    static int PushPolar(lua_State* L, const Polar& value);
    static int PushRange(lua_State* L, const TRange<float>& value);
    // Pushes "dlg_id: " and the identifier in unsigned decimal; returns its stack index.
    static int PushDlgObjID(lua_State* L, std::uint64_t identifier);

private:
    // Takes the pool's block on the first call; false when the engine heap cannot supply it.
    static bool CreateLuaPool();
};
