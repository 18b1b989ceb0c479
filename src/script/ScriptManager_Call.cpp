// How the engine calls into scripts: lookups, calls by name and reference, input events,
// commands as threads, and the location prefix of script errors.
#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

bool gbThreadCalls = true;
// Set by RegisterShutdownCallback; lives across engine cycles.
String gShutdownCallbackName;

// Without metamethods: a script may guard its globals with a metatable that raises.
void PushGlobal(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// The command compiled with loadstring, pushed; its stack index. 0, with the failure written
// on "ScriptOutput" and the stack grown by one, when it does not compile.
int LoadCommand(lua_State* L, const String& command) {
    PushGlobal(L, "loadstring");
    lua_pushlstring(L, command.data(), command.size());
    lua_pcall(L, 1, 1, 0);
    const int function = lua_gettop(L);
    if (lua_isfunction(L, function))
        return function;
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptOutput, "Command \"%s\" failed to compile.\n",
               command.c_str());
    return 0;
}

// A reference on the main state's globals table, pushed onto L (the main state or a thread).
void PushReference(lua_State* L, int reference) {
    lua_State* main = ScriptManager::GetState();
    lua_rawgeti(main, LUA_GLOBALSINDEX, reference);
    if (L != main)
        lua_xmove(main, L, 1);
}

void SetField(lua_State* L, int table, ScriptRef key) {
    ScriptManager::PushRef(L, key);
    lua_insert(L, -2);
    lua_settable(L, table);
}

void PushEventTable(lua_State* L, const ScriptInputEvent& event) {
    lua_createtable(L, 0, 7);
    const int table = lua_gettop(L);
    lua_pushinteger(L, event.mCode);
    SetField(L, table, eScriptRefCode);
    lua_pushinteger(L, event.mType);
    SetField(L, table, eScriptRefType);
    lua_pushnumber(L, event.mX);
    SetField(L, table, eScriptRefX);
    lua_pushnumber(L, event.mY);
    SetField(L, table, eScriptRefY);
    lua_pushinteger(L, event.mController);
    SetField(L, table, eScriptRefController);
    if (event.mpAgent != nullptr)
        event.mpAgent->PushTable(L);
    else
        lua_pushnil(L);
    SetField(L, table, eScriptRefAgent);
    lua_pushlstring(L, event.mAgentName.data(), event.mAgentName.size());
    SetField(L, table, eScriptRefAgentName);
}

} // namespace

int ScriptManager::GetFunctionRef(const String& name) {
    lua_State* L = GetState();
    if (L == nullptr || name.empty())
        return 0;
    int reference = LUA_REFNIL;
    MainStateEntry([&] {
        lua_pushlstring(L, name.data(), name.size());
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (!lua_isfunction(L, -1))
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptOutput, "Lua Function %s can not be found!\n",
                       name.c_str());
        // A value that exists is referenced whatever it is; nil gets none.
        reference = luaL_ref(L, LUA_GLOBALSINDEX);
    });
    return reference == LUA_REFNIL ? 0 : reference;
}

bool ScriptManager::GetGlobalFunction(lua_State* L, const String& name, int* index) {
    bool found = false;
    EngineEntry([&] {
        lua_pushlstring(L, name.data(), name.size());
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (index != nullptr)
            *index = lua_gettop(L);
        found = lua_isfunction(L, -1);
        if (!found)
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "Function \"%s\" does not exist.\n",
                       name.c_str());
    });
    return found;
}

void ScriptManager::CallFunctionAt(lua_State* L, int index) {
    EngineEntry([&] {
        // A C function cannot yield, so it needs no thread (and no coroutine takes one).
        if (gbThreadCalls && !lua_iscfunction(L, index))
            StartThread(L, index);
        else
            lua_pcall(L, lua_gettop(L) - index, LUA_MULTRET, 0);
    });
}

void ScriptManager::CallNoThread(lua_State* L, int index) {
    EngineEntry([&] {
        if (lua_pcall(L, lua_gettop(L) - index, LUA_MULTRET, 0) != 0)
            lua_pop(L, 1);
    });
}

bool ScriptManager::ExecuteNoThreadAndCheck(lua_State* L, int index) {
    bool succeeded = false;
    EngineEntry([&] {
        if (lua_pcall(L, lua_gettop(L) - index, LUA_MULTRET, 0) == 0) {
            succeeded = true;
            return;
        }
        const char* message = lua_tostring(L, -1);
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptOutput,
                   "ScriptManager::ExecuteNoThreadAndCheck failed: %s\n", message != nullptr ? message : "");
        lua_pop(L, 1);
    });
    return succeeded;
}

void ScriptManager::CallFunction(const String& name) {
    CallFunctionWithObjects(name, nullptr, nullptr);
}

void ScriptManager::CallFunctionWithObjects(const String& name, ScriptObject* first, ScriptObject* second) {
    lua_State* L = GetState();
    if (L == nullptr)
        return;
    MainStateEntry([&] {
        const int top = lua_gettop(L);
        int function = 0;
        if (GetGlobalFunction(L, name, &function)) {
            for (ScriptObject* object : {first, second}) {
                if (object != nullptr)
                    object->PushTable(L);
            }
            CallFunctionAt(L, function);
        }
        lua_settop(L, top);
    });
}

void ScriptManager::CallFunctionNoThread(const String& name) {
    lua_State* L = GetState();
    if (L == nullptr)
        return;
    MainStateEntry([&] {
        const int top = lua_gettop(L);
        int function = 0;
        if (GetGlobalFunction(L, name, &function))
            CallNoThread(L, function);
        lua_settop(L, top);
    });
}

void ScriptManager::CallRef(int reference, const String& text) {
    lua_State* L = GetState();
    if (L == nullptr)
        return;
    MainStateEntry([&] {
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_GLOBALSINDEX, reference);
        lua_pushlstring(L, text.data(), text.size());
        CallFunctionAt(L, top + 1);
        lua_settop(L, top);
    });
}

void ScriptManager::CallRef(int reference, const String& first, const String& second) {
    lua_State* L = GetState();
    if (L == nullptr)
        return;
    MainStateEntry([&] {
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_GLOBALSINDEX, reference);
        lua_pushlstring(L, first.data(), first.size());
        lua_pushlstring(L, second.data(), second.size());
        CallFunctionAt(L, top + 1);
        lua_settop(L, top);
    });
}

void ScriptManager::CallRefNoThread(int reference, const String& text) {
    lua_State* L = GetState();
    if (L == nullptr)
        return;
    MainStateEntry([&] {
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_GLOBALSINDEX, reference);
        lua_pushlstring(L, text.data(), text.size());
        CallNoThread(L, top + 1);
        lua_settop(L, top);
    });
}

bool ScriptManager::CallFunctionWithString(const char* function, const String& text) {
    lua_State* L = GetState();
    const String name(function);
    if (L == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError,
                   "Function \"%s\" cannot be called: there is no script state\n", name.c_str());
        return false;
    }
    bool found = false;
    MainStateEntry([&] {
        const int top = lua_gettop(L);
        int index = 0;
        found = GetGlobalFunction(L, name, &index);
        if (found) {
            lua_pushlstring(L, text.data(), text.size());
            CallFunctionAt(L, index);
        }
        lua_settop(L, top);
    });
    return found;
}

void ScriptManager::CallInputEventFunction(lua_State* L, int reference, const ScriptInputEvent& event) {
    if (L == nullptr || GetState() == nullptr)
        return;
    EngineEntry([&] {
        const int top = lua_gettop(L);
        PushReference(L, reference);
        PushEventTable(L, event);
        CallFunctionAt(L, top + 1);
        lua_settop(L, top);
    });
}

void ScriptManager::CallInputEventMethod(lua_State* L, int reference, const String& method,
                                         const ScriptInputEvent& event) {
    if (L == nullptr || GetState() == nullptr)
        return;
    EngineEntry([&] {
        const int top = lua_gettop(L);
        PushReference(L, reference);
        const int table = lua_gettop(L);
        lua_pushlstring(L, method.data(), method.size());
        lua_gettable(L, table);
        lua_pushvalue(L, table);
        PushEventTable(L, event);
        CallFunctionAt(L, table + 1);
        lua_settop(L, top);
    });
}

Ptr<ScriptObject> ScriptManager::RunScriptText(const String& text) {
    Ptr<ScriptObject> thread;
    lua_State* L = GetCurrentThreadState() != nullptr ? GetCurrentThreadState() : GetState();
    if (L == nullptr)
        return thread;
    EngineEntry([&] {
        const int top = lua_gettop(L);
        if (const int function = LoadCommand(L, text))
            thread = StartThread(L, function);
        lua_settop(L, top);
    });
    return thread;
}

DCArray<String> ScriptManager::Execute(const String& command) {
    DCArray<String> results;
    lua_State* L = GetCurrentThreadState() != nullptr ? GetCurrentThreadState() : GetState();
    if (L == nullptr)
        return results;
    EngineEntry([&] {
        const int top = lua_gettop(L);
        const int function = LoadCommand(L, command);
        if (function == 0) {
            results.AppendElement(String("FAILED"));
            lua_settop(L, top);
            return;
        }
        Ptr<ScriptObject> thread = StartThread(L, function);
        if (thread != nullptr) {
            // What the thread yielded or returned, or its error message, as text.
            const int last = lua_gettop(L);
            // A command that handed back values is over, even if it yielded them; with thread
            // calls off, any command is. The sweep takes it.
            if (last >= function || !gbThreadCalls)
                thread->SetKind(ScriptObject::DeadThread);
            // Let go before the Lua calls below, which a panic could unwind past.
            thread = nullptr;
            // A thread may hand back as many values as the stack holds: room for two more.
            if (!lua_checkstack(L, 2)) {
                ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptOutput,
                           "Command \"%s\" gave more values than can be read\n", command.c_str());
                lua_settop(L, top);
                return;
            }
            for (int i = function; i <= last; ++i) {
                PushGlobal(L, "tostring");
                lua_pushvalue(L, i);
                std::size_t length = 0;
                const char* text = lua_pcall(L, 1, 1, 0) == 0 ? lua_tolstring(L, -1, &length) : nullptr;
                results.AppendElement(text != nullptr ? String(text, length) : String());
                lua_pop(L, 1);
            }
        }
        lua_settop(L, top);
    });
    return results;
}

void ScriptManager::SetThreadCalls(bool on) {
    gbThreadCalls = on;
}

bool ScriptManager::AreThreadCallsOn() {
    return gbThreadCalls;
}

String ScriptManager::GetCallerLocation(lua_State* L) {
    char location[2048];
    bool found = false;
    if (L != nullptr) {
        lua_Debug frame;
        for (int level = 1; !found && lua_getstack(L, level, &frame) != 0; ++level) {
            lua_getinfo(L, "Snl", &frame);
            std::snprintf(location, sizeof(location), "%s:%d", frame.short_src, frame.currentline);
            // The prelude's frames (its first line names krCreateCoroutine) start threads.
            found = std::strstr(location, "krCreateCoroutine") == nullptr;
        }
    }
    return found ? String(location) : String("Z4 Call Thread\n");
}

void ScriptManager::CallRawGlobalNoThread(const char* function, const String& text) {
    lua_State* L = GetState();
    if (L == nullptr)
        return;
    MainStateEntry([&] {
        const int top = lua_gettop(L);
        lua_pushstring(L, function);
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_pushlstring(L, text.data(), text.size());
        CallNoThread(L, top + 1);
        lua_settop(L, top);
    });
}

void ScriptManager::CallEngineCallback(const String& name, bool logErrors) {
    if (!FunctionExists(name))
        return;
    MainStateEntry([&] {
        lua_State* L = GetState();
        if (L == nullptr)
            return;
        lua_getglobal(L, name.c_str());
        if (lua_pcall(L, 0, 0, 0) != 0) {
            std::size_t length = 0;
            const char* message = lua_tolstring(L, -1, &length);
            if (logErrors)
                ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "%.*s\n",
                           message != nullptr ? ConsoleTextLength(length) : 31,
                           message != nullptr ? message : "(an error that is not a string)");
            lua_pop(L, 1);
        }
    });
}

void ScriptManager::CallPostUpdate() {
    CallEngineCallback(String(GameEngineCore::kPostUpdateScriptName), false);
}

void ScriptManager::SetShutdownCallback(const String& name) {
    gShutdownCallbackName = name;
}

const String& ScriptManager::GetShutdownCallbackName() {
    return gShutdownCallbackName;
}

void ScriptManager::CallShutdownCallback() {
    CallEngineCallback(gShutdownCallbackName, true);
}

void ScriptManager::LogLocated(lua_State* L, const char* channel, const char* format, ...) {
    const String location = GetCallerLocation(L);
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    ConsoleLog(ConsoleLevel::kMessage, channel, "%s%s", location.c_str(), text);
}
