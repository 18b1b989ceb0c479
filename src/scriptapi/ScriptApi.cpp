#include "scriptapi/ScriptApi.h"

#include "scriptapi/ScriptFamilies.h"

void RegisterScriptFunctions() {
    static bool sRegistered = false;
    if (sRegistered)
        return;
    sRegistered = true;
    // In the order the runtime walks the lists; the order only matters for reading.
    RegisterSystemFunctions();
    RegisterThreadFunctions();
    RegisterRenderFunctions();
    RegisterDebugFunctions();
    RegisterSQLFunctions();
    RegisterEngineFunctions();
    RegisterStringFunctions();
}
