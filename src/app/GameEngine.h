#pragma once

#include "containers/Map.h"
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
    // A start-up command text ("LoadScript other.lua"; see StartupCommands.h); empty for none.
    String mCommandLine;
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

    // Mounts the platform's game data folder as root 2 at the front of the search list, its
    // "Localized" folder (every localisation switched off), its global archives and every
    // archive and zip file in it, then loads the platform preferences. Without game data the
    // platform's fatal error 3 ends the process (after a line saying why); false only when the
    // platform returns from it.
    static bool MountGameData(const String& startDirectory);
    // The platform's user folder as root 0 at the front of the search list, with its archives.
    // Without one nothing is mounted, and the preferences are neither made nor saved.
    static void MountUserDirectory();

    // The key callback of "Open Localizations": switches every localisation off, then on for
    // each name that has a sub-folder of "Localized" ("Enabled localization: " or "Failed to
    // enable localization: " at level 1).
    static void EnableLocalizations(const Set<String>& names);
    // Adds the lower-cased name to "Open Localizations" in the main preferences, or removes it;
    // the key callback applies the change at the next modification pass.
    static void SetLocalizationEnabled(String name, bool enabled);
    // A language by the game language, any other localisation by its enabled sub-folder of
    // "Localized".
    static bool IsLocalizationEnabled(const String& name);
    // The enabled state of every sub-folder of "Localized" by lower-cased name: languages in
    // the first map, the others in the second.
    static void CollectLocalizations(Map<String, bool>& languages, Map<String, bool>& others);
    // Keeps only the current language among the language localisations of "Open
    // Localizations": the game language (Dialog 2.0) or the language database's name.
    static void UpdateLanguageLocalizations();
    // Makes "<system language>.langdb" the language database when a mounted directory holds
    // it; otherwise a warning line.
    static void SelectSystemLanguageDatabase();

    // Builds the preference chain: the game preferences ("game_prefs.prop") read from the
    // user's "prefs.prop", made first when no mounted directory holds one or Space was held at
    // start, with the "prefs_*" files beside "prefs_gamewindow.prop" as their parents, under
    // the main preferences. A user file that cannot be read is kept as "prefs.prop.bad" and
    // made anew; the game preferences then start from the defaults. Always true.
    static bool LoadPrefs();
    // Attaches the engine's key callbacks to the main preferences, selects the language
    // database, sets the in-memory defaults of "prefs_gamewindow.prop" and
    // "prefs_general.prop" and fires every callback once with the stored values.
    static void ApplyPrefs();
    // Copies the main preferences' own keys into the game preferences and writes those to the
    // user folder's "prefs.prop" (a temporary file renamed over it). False when nothing was
    // written: an executable named "autorun.exe", no game preferences, no "prefs.prop" found,
    // no user folder, a user file that could not be read (it is not replaced), or a failed
    // write.
    static bool SaveGamePrefs();
    // The usage statistics in the main preferences: at start-up the launch count and the
    // platform's descriptions; at shut-down (not before a restart) the shut-down count and the
    // execution times. Nothing without main preferences.
    static void RecordStartupUsage();
    static void RecordShutdownUsage();

    // Whether the Space key was down when Initialize began: LoadPrefs then makes the user's
    // "prefs.prop" anew, windowed.
    static void SetSpaceHeldAtStart(bool held);
    static bool WasSpaceHeldAtStart();

    // What the preference callbacks keep for code that reads them every frame.
    struct PrefMirrors {
        float mVolumeMaster = 1.0f;
        float mVolumeVoice = 1.0f;
        float mVolumeSound = 1.0f;
        float mVolumeMusic = 1.0f;
        float mVolumeAmbient = 1.0f;
        float mAudioMixMaster = 1.0f;
        float mAudioMixVoice = 1.0f;
        float mAudioMixSound = 1.0f;
        float mAudioMixMusic = 1.0f;
        float mAudioMixAmbient = 1.0f;
        bool mbSubtitlesEnabled = true;
        float mQuantizeFps = 24.0f;
        float mQuantizeNoise = 0.25f;
    };
    static const PrefMirrors& GetPrefMirrors();
    // The application's mirror of "Chore Agent Group Filter Includes Nonskeleton"; true
    // without an application.
    static bool GetChoreAgentGroupFilter();
    // "Timed Text Min Seconds" and "Timed Text Seconds Per Letter" from the main preferences,
    // else their defaults.
    static constexpr float kDefaultTimedTextMinSeconds = 1.0f;
    static constexpr float kDefaultTimedTextSecondsPerLetter = 0.075f;
    static float GetTimedTextMinSeconds();
    static float GetTimedTextSecondsPerLetter();
    // Writes both defaults into the main preferences (shut-down, before the last save).
    static void ResetTimedTextPrefs();

    // "SQL Use Only Local Database" from the main preferences, read at every call; false
    // without them or the key.
    static bool UseOnlyLocalDatabase();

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
    // The main preferences' set, loaded on demand; null outside an engine cycle.
    static PropertySet* GetLoadedPrefs();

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
