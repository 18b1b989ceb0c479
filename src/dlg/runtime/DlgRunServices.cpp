#include "dlg/runtime/DlgRunServices.h"

#include "core/EngineRandom.h"
#include "core/GameEngineCore.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

DlgRunServices& GetDlgRunServices() {
    static DlgRunServices services;
    return services;
}

void ResetDlgRunServices() {
    GetDlgRunServices() = DlgRunServices();
}

DCArray<String> DlgExecuteScript(const String& text) {
    if (auto execute = GetDlgRunServices().mpExecuteScript)
        return execute(text);
    return ScriptManager::Execute(text);
}

Ptr<ScriptObject> DlgRunScriptText(const String& text) {
    if (auto run = GetDlgRunServices().mpRunScriptText)
        return run(text);
    return ScriptManager::RunScriptText(text);
}

double DlgGetGameTime() {
    if (auto now = GetDlgRunServices().mpGetGameTime)
        return now();
    return GameEngineCore::GetTotalTime();
}

int DlgRandom() {
    if (auto draw = GetDlgRunServices().mpRandom)
        return draw();
    return EngineRand();
}
