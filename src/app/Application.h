#pragma once

#include "core/Console.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "resources/FileSys_Directory.h"
#include "resources/Handle.h"
#include "resources/ObjCacheMgr.h"

#include <memory>
#include <vector>

class ConsoleLineWriter;

// The one application object of an engine cycle: it owns the console, the file system, the
// object cache, the directories start-up mounted and the two preference handles. Created by
// GameEngine::Initialize, destroyed by GameEngine::Shutdown; Get is null outside that span.
//
// Construction makes its console the global console (writing to standard error through a
// ConsoleLineWriter) and its file system and cache the process's. Destruction takes everything
// down in the order the layers need: preference handles, cache, global archives, mounted
// directories, file system, console.
class Application {
public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* Get();

    // Keeps a directory start-up mounted; it lives until the application goes.
    FileSys_Directory* AddMountedRoot(std::unique_ptr<FileSys_Directory> directory);

    // The highest console level written to standard error (ConsoleLineWriter).
    void SetLogLevel(int maxLevel);

    ConsoleBase mConsole;
    std::unique_ptr<FileSysBase> mpFileSystem;
    std::unique_ptr<ObjCacheMgr> mpObjCache;
    std::vector<std::unique_ptr<FileSys_Directory>> mMountedRoots;
    // The "global" folder of the game data while it holds global archives.
    std::unique_ptr<FileSys_Directory> mpGlobalArchives;
    // The main preferences ("prefs.prop", runtime only) and the game preferences
    // ("game_prefs.prop", the user's file).
    Handle<PropertySet> mPrefs;
    Handle<PropertySet> mGamePrefs;
    // The mirror of "Chore Agent Group Filter Includes Nonskeleton".
    bool mbChoreAgentGroupFilter = true;

private:
    ConsoleBase* mpPreviousConsole;
    // Owned by the console's listener list.
    ConsoleLineWriter* mpLineWriter;
};
