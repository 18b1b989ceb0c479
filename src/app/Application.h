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
struct WindowMessage;

// The one application object of an engine cycle: it owns the console, the file system, the
// object cache, the directories start-up mounted and the two preference handles, and runs the
// message loop. Created by GameEngine::Initialize, destroyed by GameEngine::Shutdown; Get is
// null outside that span.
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

    // The message loop: passes until the quit message has been pumped. Each pass runs an engine
    // frame unless the game is paused (posting the quit message when the frame answers false, a
    // restart is requested or the frame limit is reached), updates the platform, polls the
    // hardware exits, keeps the system cursor in step with the game cursor, yields (or waits for a
    // message while nothing is active), pumps the messages and calls the idle handlers.
    void Run();
    // One pass of the loop; the number of idle handlers.
    int RunOnce();
    // Takes every queued message off: a key-down that is a keyboard auto-repeat is dropped unseen,
    // the message filters are asked (last registered first), and what no filter takes is
    // translated and dispatched. Stops after a quit message (marking it seen); what is queued
    // behind it waits.
    static void PumpMessages();
    // Whether one of the message filters takes the message.
    static bool PreTranslateMessage(const WindowMessage& message);
    // The loop ends after the pass that sees this (the quit message, or the game window closing).
    static void SetQuitSeen();
    static bool IsQuitSeen();

    // Registered objects the loop asks: process-wide, empty at start; the engine registers none.
    class MessageFilter {
    public:
        virtual ~MessageFilter() = default;
        // True when the filter takes the message: it then goes nowhere else.
        virtual bool PreTranslateMessage(const WindowMessage& message) = 0;
    };
    class IdleHandler {
    public:
        virtual ~IdleHandler() = default;
        virtual void OnIdle() = 0;
    };
    // Handlers and filters may add or remove entries while they run; a walk never passes the
    // current end of its list. Neither list owns its entries.
    static void AddMessageFilter(MessageFilter* filter);
    static void RemoveMessageFilter(MessageFilter* filter);
    static void AddIdleHandler(IdleHandler* handler);
    static void RemoveIdleHandler(IdleHandler* handler);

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
    // Drops the main preferences' lock (when held) and clears their handle.
    void ReleasePrefs();
    // The main preferences' record holds one lock of the application's.
    bool mbPrefsLocked = false;
    // The start-up text; never acted on, so null once the run starts.
    const char* mpCommandText = nullptr;
    // Set just before the run, cleared when it ends.
    bool mbInRun = false;
    // The preference "Chore Agent Group Filter Includes Nonskeleton".
    bool mbChoreAgentGroupFilter = true;
    int mExitCode = 0;

private:
    ConsoleBase* mpPreviousConsole;
    // Owned by the console's listener list.
    ConsoleLineWriter* mpLineWriter;
};
