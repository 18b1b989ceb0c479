#pragma once

// The dialog system's property files, written with every key at its default under the game
// data folder. False, with a console line, when the file cannot be written.

// "Properties\\Preferences\\prefs_dlg.prop": "Dialog Debugging Mode" false, "Choice Presentation
// Properties" an empty property-set handle, "Enable Dialog System 2.0" false.
bool WriteDlgPrefsDefaults();
// "Properties\\Modules\\module_dlg_choice_presentation.prop": "Choice Display Text" a text proxy
// with id 0, "Choice Icon" an empty texture handle.
bool WriteChoicePresentationModuleDefaults();
