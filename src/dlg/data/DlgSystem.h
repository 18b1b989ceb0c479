#pragma once

#include "core/String.h"

// The process-wide state of the dialog systems: which one is active, and small helpers the
// dialog script functions and text displays share. Main thread only (the version is atomic so
// that a worker's read is still defined).

// Dialog-system versions. Any other value read from "dialog_system_info.prop" is kept and
// means neither.
enum DlgSystemVersion : int { eDlgSystemUnread = -1, eDlgSystemClassic = 1, eDlgSystem20 = 2 };

// Back to unread: the next query reads "dialog_system_info.prop" again (each engine start).
void ResetDialogSystemVersion();
// The version as it stands, without reading it.
int GetDialogSystemVersion();
// Whether Dialog 2.0 is active. An unread version becomes 1, or the int key "Dialog System
// Version" of "dialog_system_info.prop" (parents searched) when that file loads and holds it.
bool IsDlg20SystemEnabled();
// Switching on writes "Dialog 2.0 Enabled" on the "Dlg System" channel, sets version 2 without
// reading the file and selects the language again; switching off once on is refused with a
// console line; anything else does nothing.
void SetDlg20SystemEnabled(bool on);

// The blocking flag a new script node starts with (false at start).
void SetScriptNodeBlockingDefault(bool blocking);
bool GetScriptNodeBlockingDefault();

// The dialog system's debugging flag, the value of the preference "Dialog Debugging Mode".
void SetDlgDebuggingMode(bool on);
bool GetDlgDebuggingMode();

// Node type ids by name for the dialog script functions.
inline constexpr int kDlgNodeTypeNone = 18; // a name outside the table: no node type
inline constexpr int kDlgNodeTypeAll = 19;  // "all" in the node callback functions: every type
// "choices" 1 ... "wait" 13, "parallel" 16 (notes and cancel-choices have no name); exact
// compares character for character, otherwise letter case is ignored. kDlgNodeTypeNone for
// anything else.
int DlgNodeTypeFromName(const String& name, bool exact);
// The node callback functions' reading: "all" in any letter case is kDlgNodeTypeAll, anything
// else DlgNodeTypeFromName without regard to case.
int DlgCallbackNodeTypeFromName(const String& name);

// The clean-up of choice texts, subtitles and displayed texts: StripBracketedText (language).
void CleanDisplayText(String& text);
