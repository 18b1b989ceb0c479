#pragma once

// Makes the dialog data types the engine registers known to the registry: the choices,
// conditions, folders and folder children and every node type with its elements, DlgObjectProps,
// Map<DlgObjID,int,DlgObjIDLess>, the element instance data of sequence and parallel nodes
// with their arrays, DlgObjIDAndDlg and the dialog system settings ("dss") with their group
// maps. Calling it again changes nothing.
void RegisterDlgDataTypes();

// The app hooks of the Dialog 2.0 switch (mpIsDlg20SystemEnabled, mpOnEnableDialogSystemChanged),
// of "Dialog Debugging Mode" (mpOnDialogDebuggingModeChanged), and the engine step that resets
// the dialog-system version at every start (eEngineStepResetDlg20Mode); the dialog manager's
// steps (eEngineStepCreateDlgManager, eEngineStepDestroyDlgManager: DlgManager::Create and
// Destroy); the language hooks that read the manager (mpAllowEndlessAliasChain,
// mpGetDlgInstanceID) or the dialog documents (mpCollectDialogDatabases: the database of every
// "dlog" file of the mounted folders), the script hooks of waits for a run's end
// (mpAddDlgInstanceCallback, mpRemoveDlgInstanceCallback), the scenes' end of every run
// (SceneHooks::mpResetDlgs) and every run service (DlgRunServices: script execution and threads,
// game time, the dialog manager's EvaluateToNode, the choice and cross-fade steps, EngineRand).
void InstallDlgDataHooks();
