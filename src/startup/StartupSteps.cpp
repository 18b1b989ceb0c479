// The engine cycle's steps that the libraries above app provide (app/EngineSteps.h).
#include "startup/Startup.h"

#include "app/EngineSteps.h"
#include "app/GameEngine.h"
#include "core/Console.h"
#include "core/String.h"
#include "files/FileInterface.h"
#include "resources/FileSysBase.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"

#include <string>

namespace {

bool InitModuleHandles(const EngineStepArgs&) {
    InitModulePropertyHandles();
    return true;
}

bool ReleaseModuleHandles(const EngineStepArgs&) {
    ReleaseModulePropertyHandles();
    return true;
}

bool SetupPendingAgents(const EngineStepArgs&) {
    Agent::SetupPendingAgents();
    return true;
}

bool StartScripts(const EngineStepArgs&) {
    ScriptManager::Startup();
    return true;
}

bool ShutdownScripts(const EngineStepArgs&) {
    ScriptManager::Shutdown();
    return true;
}

// Until the script runtime keeps the pending script and runs it in its own frame update: the
// boot makes "_boot.lua" pending, and the next advancing frame's script step runs it on a new
// Lua state, its errors on "ScriptError". Nothing else of the script update runs yet.
bool gbBootScriptPending = false;

bool SetBootScript(const EngineStepArgs&) {
    gbBootScriptPending = true;
    return true;
}

bool ReadScript(const char* name, std::string* text) {
    FileSysBase* fileSystem = FileSysBase::Get();
    FileInterface* file = fileSystem != nullptr ? fileSystem->OpenFile(name, FileInterface::kModeRead) : nullptr;
    if (file == nullptr)
        return false;
    const std::uint32_t size = file->GetSize();
    text->assign(size, '\0');
    const std::uint32_t read = size == 0 ? 0 : file->Read(text->data(), size);
    FileSysBase::CloseFileGlobal(file);
    return read == size;
}

bool RunPendingBootScript(const EngineStepArgs&) {
    if (!gbBootScriptPending)
        return true;
    gbBootScriptPending = false;
    std::string text;
    if (!ReadScript(GameEngine::kBootScriptName, &text)) {
        ConsoleLog(0, "ScriptError", "\"%s\" cannot be read\n", GameEngine::kBootScriptName);
        return true;
    }
    if (!ScriptManager::Initialize())
        return true;
    const std::string chunkName = std::string("@") + GameEngine::kBootScriptName;
    ScriptManager::EngineEntry([&] {
        lua_State* L = ScriptManager::GetState();
        if (L == nullptr)
            return;
        if (luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            const char* message = lua_tostring(L, -1);
            ConsoleLog(0, "ScriptError", "%s\n", message != nullptr ? message : "(an error that is not a string)");
            lua_pop(L, 1);
        }
    });
    return true;
}

// Calls the Lua global function of that name with no arguments, outside any script thread;
// nothing when the state has no such function. Its errors are logged on "ScriptError" when
// asked, else dropped.
void CallGlobalFunction(const String& name, bool logErrors) {
    if (!ScriptManager::FunctionExists(name))
        return;
    ScriptManager::EngineEntry([&] {
        lua_State* L = ScriptManager::GetState();
        if (L == nullptr)
            return;
        lua_getglobal(L, name.c_str());
        if (lua_pcall(L, 0, 0, 0) != 0) {
            const char* message = lua_tostring(L, -1);
            if (logErrors)
                ConsoleLog(0, "ScriptError", "%s\n", message != nullptr ? message : "(an error that is not a string)");
            lua_pop(L, 1);
        }
    });
}

bool CallPostUpdateScript(const EngineStepArgs&) {
    CallGlobalFunction(String(GameEngine::kPostUpdateScriptName), false);
    return true;
}

bool CallShutdownCallback(const EngineStepArgs&) {
    CallGlobalFunction(GameEngine::GetShutdownCallbackName(), true);
    return true;
}

} // namespace

void InstallEngineSteps() {
    // scene
    SetEngineStep(eEngineStepInitModulePropertyHandles, &InitModuleHandles);
    SetEngineStep(eEngineStepSetupPendingAgents, &SetupPendingAgents);
    SetEngineStep(eEngineStepReleaseModulePropertyHandles, &ReleaseModuleHandles);
    // script
    SetEngineStep(eEngineStepStartScripts, &StartScripts);
    SetEngineStep(eEngineStepSetBootScript, &SetBootScript);
    SetEngineStep(eEngineStepUpdateScripts, &RunPendingBootScript);
    SetEngineStep(eEngineStepCallPostUpdateScript, &CallPostUpdateScript);
    SetEngineStep(eEngineStepCallShutdownCallback, &CallShutdownCallback);
    SetEngineStep(eEngineStepShutdownScripts, &ShutdownScripts);
}
