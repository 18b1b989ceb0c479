#pragma once

// Each family's file puts its functions on its list (ScriptFrame.h's RegisterScriptFamily);
// RegisterScriptFunctions calls them once.
void RegisterAgentFunctions();
void RegisterSystemFunctions();
void RegisterPlatformFunctions();
// Part of the system family's list; RegisterSystemFunctions calls it in its place.
void RegisterTimeFunctions();
// The game's identity, the host system and the hardware exits: the system list's next part.
void RegisterHostFunctions();
// The settings members of the system list (after the host's) and of the platform list.
void RegisterSystemRegistryFunctions();
void RegisterPlatformRegistryFunctions();
void RegisterInstallFunctions();
void RegisterThreadFunctions();
void RegisterDebugFunctions();
void RegisterSQLFunctions();
void RegisterEngineFunctions();
void RegisterStringFunctions();
void RegisterControllerFunctions();
void RegisterChoreFunctions();
void RegisterAnimationFunctions();
void RegisterCameraFunctions();
void RegisterSceneFunctions();
void RegisterRenderFunctions();
void RegisterShaderFunctions();
void RegisterTextFunctions();
void RegisterTextureFunctions();
void RegisterMeshFunctions();
void RegisterInputFunctions();
void RegisterCursorFunctions();
void RegisterRolloverFunctions();
void RegisterWalkBoxFunctions();
void RegisterPathAgentFunctions();
void RegisterPhysicsFunctions();
void RegisterDialogFunctions();
// The rest of the dialog family's list: the text interface's callbacks.
void RegisterDialogUIFunctions();
// The Dialog 2.0 family; its node queries join the same list (ScriptDlgArguments.h).
void RegisterDlgFunctions();
void RegisterPropertyFunctions();
void RegisterContainerFunctions();
void RegisterGameLogicFunctions();
void RegisterRulesFunctions();
void RegisterResourceFunctions();
void RegisterSaveLoadFunctions();
void RegisterFileFunctions();
void RegisterStyleFunctions();
void RegisterMailFunctions();
void RegisterDictionaryFunctions();
void RegisterMathFunctions();
void RegisterIdleFunctions();
void RegisterSoundFunctions();
void RegisterAudioAndVoiceFunctions();
void RegisterSubtitleFunctions();
void RegisterLanguageFunctions();
void RegisterLocalizationFunctions();
