#pragma once

// Each family's file puts its functions on its list (ScriptFrame.h's RegisterScriptFamily);
// RegisterScriptFunctions calls them once.
void RegisterSystemFunctions();
void RegisterThreadFunctions();
void RegisterDebugFunctions();
void RegisterSQLFunctions();
void RegisterEngineFunctions();
void RegisterStringFunctions();
void RegisterCameraFunctions();
void RegisterSceneFunctions();
