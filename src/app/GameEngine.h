#pragma once

#include "containers/Set.h"
#include "core/String.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSys_Directory.h"
#include "resources/Handle.h"

#include <cstdint>

// What the command line asks of a start.
struct StartupOptions {
    // The game's data folder; empty for the process's working folder.
    String mDataFolder;
    // No window and no sound device. Only the headless form exists so far.
    bool mbHeadless = false;
    // The console's diagnostic detail (levels above 0) goes to standard error too.
    bool mbVerbose = false;
};

// The engine's start-up, boot and shut-down, as far as the built subsystems reach: the
// application object with its console, the type registry, the game data folder with its
// "Localized" folder, archives and zip files, the preference chain, and the boot script found
// and read. Running the boot script waits for the script runtime.
//
// Main thread only.
class GameEngine {
public:
    static constexpr const char* kBootScriptName = "_boot.lua";
    // Exit codes of Main.
    static constexpr int kExitBooted = 0;
    static constexpr int kExitFailed = 1;

    // Initialize, the boot step, Shutdown; the process's exit code.
    static int Main(const StartupOptions& options);

    // Builds the application and mounts the game data; false (logged) when a stage fails, in
    // which case Shutdown still has to run.
    static bool Initialize(const StartupOptions& options);
    // Tears down whatever Initialize built; safe after a failed or no Initialize.
    static void Shutdown();

    // Mounts the data folder as root 2 at the front of the search list, its "Localized"
    // folder (every localisation switched off), its global archives and every archive and zip
    // file in it. False, with one console line, when the folder does not exist.
    static bool MountGameData(const String& dataFolder);
    // The key callback of "Open Localizations": switches every localisation off, then on for
    // each name that has a sub-folder of "Localized" (logged either way).
    static void EnableLocalizations(const Set<String>& names);

    // Builds the preference chain: the game preferences from the user's "prefs.prop" when a
    // mounted directory holds one (empty otherwise), with the "prefs_*" files beside
    // "prefs_gamewindow.prop" as their parents, under the main preferences. Always true.
    static bool LoadPrefs();
    // Attaches the engine's preference callbacks and fires them once with the stored values.
    static void ApplyPrefs();

    // Finds the boot script through the file system and reads it whole into *text. False,
    // with one console line, when no mounted directory holds it or it cannot be read; the line
    // says which: none holds it, or where it is and why it cannot be opened or read.
    static bool ReadBootScript(String* text);

    // A mounted directory's path as messages show it: '/' only, one at a time, and no
    // separator after the name of an archive or zip file.
    static String GetDisplayPath(FileSys_Directory* directory);

    // The main and the game preferences; null outside an engine cycle.
    static Handle<PropertySet>* GetPrefs();
    static Handle<PropertySet>* GetGamePrefs();

    // The full path of the executable, stored once by the process entry; "" until then.
    static void SetExecutablePath(const char* path);
    static const char* GetExecutablePath();

    // The restart flag: set by the platform's restart request, cleared by a start-up that
    // succeeded. A restart keeps the start folder the first start captured.
    static void RequestRestart();
    static bool IsRestartRequested();
    static void ClearRestartRequest();

    // Whether a start-up command text reached the engine; none does yet, so always false.
    static bool IsRunningFromCommandLine();
};
