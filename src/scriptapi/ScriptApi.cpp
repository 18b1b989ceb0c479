#include "scriptapi/ScriptApi.h"

#include "scriptapi/ScriptFamilies.h"

void RegisterScriptFunctions() {
    static bool sRegistered = false;
    if (sRegistered)
        return;
    sRegistered = true;
    // In the order the runtime walks the lists; the order only matters for reading.
    RegisterAgentFunctions();
    RegisterSystemFunctions();
    RegisterPlatformFunctions();
    RegisterThreadFunctions();
    RegisterRenderFunctions();
    RegisterShaderFunctions();
    RegisterTextFunctions();
    RegisterTextureFunctions();
    RegisterMeshFunctions();
    RegisterDebugFunctions();
    RegisterSQLFunctions();
    RegisterEngineFunctions();
    RegisterStringFunctions();
    RegisterControllerFunctions();
    RegisterChoreFunctions();
    RegisterAnimationFunctions();
    RegisterCameraFunctions();
    RegisterSceneFunctions();
    RegisterInputFunctions();
    RegisterCursorFunctions();
    RegisterRolloverFunctions();
    RegisterWalkBoxFunctions();
    RegisterPathAgentFunctions();
    RegisterPhysicsFunctions();
    RegisterDialogFunctions();
    RegisterDialogUIFunctions();
    RegisterPropertyFunctions();
    RegisterContainerFunctions();
    RegisterGameLogicFunctions();
    RegisterRulesFunctions();
    RegisterResourceFunctions();
    RegisterSaveLoadFunctions();
    RegisterDlgFunctions();
    RegisterFileFunctions();
    RegisterStyleFunctions();
    RegisterMailFunctions();
    RegisterDictionaryFunctions();
    RegisterMathFunctions();
    RegisterInstallFunctions();
    RegisterIdleFunctions();
    RegisterSoundFunctions();
    RegisterAudioAndVoiceFunctions();
    RegisterSubtitleFunctions();
    RegisterLanguageFunctions();
    RegisterLocalizationFunctions();
}
