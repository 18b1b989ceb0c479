#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription_Typed.h"
#include "propertyset/MainPrefs.h"
#include "resources/Handle.h"
#include "script/Lua.h"
#include "script/ScriptObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

class ConsoleBase;
class HandleObjectInfo;
class MetaClassDescription;
class PlaybackController;
class PropertySet;
class TlsfHeap;
struct Color;
struct Polar;
struct Quaternion;
struct Vector2;
struct Vector3;
template <class T> struct TRange;

// Values the engine keeps in the Lua state by reference: integer keys taken with luaL_ref on
// the globals table (not the registry), in the order they are taken.
enum ScriptRef {
    eScriptRef__ScriptObject,
    eScriptRefX,
    eScriptRefY,
    eScriptRefZ,
    eScriptRefW,
    eScriptRefR,
    eScriptRefG,
    eScriptRefB,
    eScriptRefA,
    eScriptRefCode,
    eScriptRefType,
    eScriptRefController,
    eScriptRefAgent,
    eScriptRefAgentName,
    eScriptRefYaw,
    eScriptRefPitch,
    eScriptRefMin,
    eScriptRefMax,
    eScriptRefMProps,
    eScriptRefCoroutineResume,
    eScriptRefPropertySetMetaTable,
    eScriptRefSymbolMetaTable,
    eScriptRefGarbageCollectedMetaTable,
    eScriptRefControllerMetaTable,
    eScriptRefCreateCoroutine,
    eScriptRefResumeCoroutine,
    eScriptRefCount
};

// An input event as handlers in scripts receive it: a table with the fields code, type, x, y,
// controller, agent and agentName. Code and type are the input mapper's values.
struct ScriptInputEvent {
    std::int32_t mCode = 0;
    std::int32_t mType = 0;
    float mX = 0.0f;
    float mY = 0.0f;
    std::int32_t mController = 0;
    // The agent's engine object, whose table the field agent holds; null without an agent.
    ScriptObject* mpAgent = nullptr;
    String mAgentName;
};

// The one Lua state in which the game's logic runs, built with a pooled allocator, the
// standard libraries, the engine's base globals and script functions, the interned references,
// the metatables of engine objects and the prelude chunk; torn down and built anew for every new
// top-level script.
//
// Main thread only, like the Lua state itself.
//
// Engine entries. Every way the engine enters Lua is protected: Initialize runs its Lua work
// inside lua_cpcall; Shutdown, FunctionExists and EngineEntry are engine entries.
// An error raised outside every protected call reaches LuaPanic, which logs it and jumps back
// (longjmp) to the outermost engine entry; that entry returns false and the engine goes on. Lua
// never resumes after a panic. When the panic jumped over Lua calls still in progress (their C
// frames are gone), the state is closed at the entry: the next Initialize builds a new one.
// Unlike a Lua error, which unwinds as a C++ exception (script/Lua.h), the jump runs no
// destructor: only engine code that calls Lua outside every protected call gets there, and a
// body keeps nothing with a destructor alive across such a call.
class ScriptManager {
public:
    // The script pool: kLuaPoolMaxSize of address space taken once and kept, of which the pool
    // starts with the first kLuaPoolSize bytes and doubles (up to all of it) whenever a block
    // leaves kLuaPoolGrowUsage of it used: before the collection pacing's kLuaPoolLowUsage, so a
    // world whose scripts hold more only paces the collector once the pool cannot grow. Memory
    // is committed as the pool first touches it.
    static constexpr std::size_t kLuaPoolSize = 5242880;
    static constexpr std::size_t kLuaPoolMaxSize = 16 * kLuaPoolSize;
    static constexpr float kLuaPoolGrowUsage = 0.75f;
    // Requests below this many bytes come from the pool, others from the engine heap.
    static constexpr std::size_t kLuaPoolBlockLimit = 4096;
    // IsLuaMemoryLow: engine-heap bytes, and the pool's used fraction, from which memory is low.
    static constexpr std::int64_t kLuaMainHeapLowBytes = 5242880;
    static constexpr float kLuaPoolLowUsage = 0.8f;
    static_assert(kLuaPoolGrowUsage < kLuaPoolLowUsage);

    static constexpr const char* kProjectScriptKey = "Project Script";
    // A bool preference, false when missing: whether scripts get os.execute, io.popen,
    // package.loadlib and the package searchers of native libraries. Taken only from the user's
    // own preference file as it was read at start-up (GetUserFileGrants): the "prefs_*" files a
    // game folder supplies cannot switch it on, nor can a value a script sets. The command line
    // can (SetNativeCallsAllowed).
    static constexpr const char* kAllowNativeCallsKey = ::kAllowNativeCallsKey;
    // The command line's --allow-native-calls, for tools; off by default.
    static void SetNativeCallsAllowed(bool allowed);
    // Whether the next Initialize gives scripts the native calls.
    static bool AreNativeCallsAllowed();

    // The watchdog. A run of script code (from the engine's entry into Lua until it returns or
    // yields back) that lasts longer than the time limit gets one line on "ScriptError",
    // "<file>:<line>: the script ran for more than <n> seconds without yielding; it is stopped",
    // and a Lua error that no pcall of the script can hold up: every instruction after it
    // raises again until the run ends. A thread so stopped ends; the engine goes on. Pattern
    // matching and "__gc" metamethods are bounded the same way; debug.sethook is removed, so
    // no script can take the hook away.
    // A float preference in seconds, taken like kAllowNativeCallsKey from the user's own file
    // only: the time limit, between kMinScriptTimeLimit and kMaxScriptTimeLimit;
    // kDefaultScriptTimeLimit without the key.
    static constexpr const char* kScriptTimeLimitKey = ::kScriptTimeLimitKey;
    static constexpr float kDefaultScriptTimeLimit = 5.0f;
    static constexpr float kMinScriptTimeLimit = 0.01f;
    static constexpr float kMaxScriptTimeLimit = 60.0f;
    // Replaces the preference for the following states (tests, fuzzing); 0 gives it back.
    static void SetScriptTimeLimitOverride(float seconds);
    // The limit the current state runs under, in seconds.
    static float GetScriptTimeLimit();
    // The watchdog also counts the work done in C on a run's behalf: every kChargeBytes bytes
    // the state's blocks grow by (strings built, tables grown) it looks at the clock, and the
    // long loops of Lua's libraries (sorting, shifting, searching, pattern matching) meet its
    // hook as instructions do; a run past the limit stops at its next instruction.
    static constexpr int kChargeBytes = 256 * 1024;

    // The memory limit: a float preference in megabytes, taken like kScriptTimeLimitKey from the
    // user's own file only, between kMinLuaMemoryLimit and kMaxLuaMemoryLimit;
    // kDefaultLuaMemoryLimit without the key. Past it, LuaAlloc refuses a block a run of script
    // code asks for (Lua's "not enough memory" error) and writes one line on "ScriptError" per
    // state; blocks the engine makes outside every run are not refused (an error there would
    // have no pcall to end in). Shrinks and frees always succeed.
    static constexpr const char* kLuaMemoryLimitKey = ::kLuaMemoryLimitKey;
    static constexpr float kDefaultLuaMemoryLimit = 512.0f;
    static constexpr float kMinLuaMemoryLimit = 16.0f;
    static constexpr float kMaxLuaMemoryLimit = 8192.0f;
    // Replaces the preference for the following states (the command line, tests); 0 gives it
    // back.
    static void SetLuaMemoryLimitOverride(float megabytes);
    // The limit the current state runs under, in bytes.
    static std::size_t GetLuaMemoryLimit();
    // Bytes of the blocks Lua holds, as Lua counts them, over every state whose allocator data
    // is GetCountedAllocatorData (the state Initialize makes): only those are counted and held
    // to the limit.
    static std::size_t GetLuaBytes();
    static void* GetCountedAllocatorData();
    // Sets the limit in bytes and lets the next refusal write its line again (InstallGuards).
    static void SetLuaMemoryLimit(std::size_t bytes);
    // Whether an allocation was refused since the last call; PaceCollection then collects in
    // full, since no allocation could start a collection meanwhile.
    static bool TakeLuaMemoryLimitRefusal();
    // Whether the watchdog stopped the run in progress, or the one that has just ended.
    static bool WasRunStopped(lua_State* L);
    // For long loops in engine code that a script function runs on L: asked now and then (a look
    // reads the clock), true once the run in progress is past the time limit. The watchdog has
    // then written its one line, and the run stops at its next instruction: the function ends
    // at once with its default results, without raising. False outside a run of script code.
    static bool CheckTimeLimit(lua_State* L);

    // A String preference: a script run through krDoSystemFile by every Initialize, when its
    // enciphered form exists.
    static constexpr const char* kSystemFileKey = "LUA System File";
    // The boot script's name is GameEngineCore::kBootScriptName: the engine cycle boots it.
    static constexpr const char* kTitleScriptName = "_title.lua";
    // The extension of the enciphered form of a script.
    static constexpr const char* kEncipheredExtension = "lenc";
    // A script file is a few kilobytes; one larger than this is a wrong file, not something to
    // allocate for.
    static constexpr std::uint32_t kMaxScriptFileSize = 16u * 1024u * 1024u;

    // Builds a fresh state (an existing one is shut down first; the pool is taken on the first
    // call only), publishes the pending script's loaded flag as the global "loaded" (and resets
    // it), then runs the system file. False, with a console line, when no state could be
    // built; there is then none.
    static bool Initialize();
    // The engine's initialisation step: without the main preferences' key "Project Script"
    // nothing happens (the first frame builds the state); otherwise Initialize, and DoLoad of
    // the value when it is not empty.
    static void Startup();
    // Tears the state down: the shut-down hooks (ScriptHooks), the references, the agent
    // set-up callbacks, lua_close. Refused, with a console line, while Lua code is running.
    static void Shutdown();
    // The main state; null before Initialize and after Shutdown.
    static lua_State* GetState();

    // Top-level scripts. Every new top-level script (the boot script, a start-up or script
    // "LoadScript", a restored save game) starts on a new state: SetBootScript only stores it,
    // and the next advancing frame's Update starts it. A second call before that replaces the
    // first. loaded becomes the new state's global "loaded".
    static void SetBootScript(const String& name, bool loaded);
    // The script the next Update starts; empty when none.
    static const String& GetBootScript();
    // The per-frame entry, called by the engine frame in every frame in which game time
    // advances: the collection pacing, the pending-script step (RunPendingScript), the thread
    // pass with step seconds of scaled game time (0 while paused), then SweepDeadThreads.
    // While the engine's time scale is 0 the thread pass is skipped: no thread resumes and no
    // sleep timer counts down, whatever the step. Update() takes the frame timer's step.
    static void Update();
    static void Update(float step);
    // The pending-script step: a pending script is taken (the pending name empties), a new
    // state is built and the script loaded with DoLoad; with nothing pending and no state, an
    // empty state is built. False when the state could not be built or the script failed.
    static bool RunPendingScript();
    // Loads the file (plain or enciphered, LuaLoadFile) and runs it on the main state. Then, in
    // any case, the global "OnSetupAgent" as it stands is referenced onto the agent set-up
    // callbacks (LUA_REFNIL when it is nil) and krSetErrorOnGlobalCreation is called. A load or
    // run failure writes "ScriptManager::DoLoad:"<file>" failed to load." on "ScriptOutput"
    // (a run failure first its "Error:" line) and answers false; success makes the file the
    // current script name. Needs the state of Initialize: without one, the failure line only.
    static bool DoLoad(const String& file);
    // Builds a fresh state and runs "_title.lua" when its enciphered form exists and it loads,
    // else "_boot.lua". 0 when a script ran without error; else the load status of "_boot.lua",
    // or the run status (LUA_ERRRUN) of a "_boot.lua" that failed while running.
    static int ReturnToTitle();
    // Runs the main preferences' "LUA System File" through krDoSystemFile when it is set and
    // ScriptExists; a failure only writes its message at level 1.
    static void LoadSystemFile();
    // Whether the enciphered form of the script ("lenc" in place of its extension) exists:
    // only that form counts. Script files are looked for where LuaLoadFile reads them: in the
    // game's data, never in the user folder.
    static bool ScriptExists(const String& name);
    // Whether LuaLoadFile finds either form of the script.
    static bool ScriptFileExists(const String& name);
    // Finds the boot script (GameEngineCore::kBootScriptName) the way LuaLoadFile reads it, its
    // enciphered form first, and reads it whole. True, with "Found "<file>" (<n> bytes) in
    // <where>"; false with one line: no mounted folder, archive or zip file holds either form,
    // or where the form found is and why it cannot be opened or read. The engine cycle asks it
    // before every boot (the engine step eEngineStepSetBootScript); the first advancing frame
    // then loads that same file.
    static bool FindBootScript();
    // The boot as the engine cycle starts it: FindBootScript, then kBootScriptName made the
    // pending script. False, nothing pending, when the loader cannot find or read it.
    static bool FindAndSetBootScript();
    // The file of the last successful DoLoad, or of the one running (so a save made from a
    // file's own run names it); save games store it, and scripts may replace it.
    static const String& GetCurrentScriptName();
    static void SetCurrentScriptName(const String& name);

    // The engine's luaL_loadfile (Lua's own forwards here, so dofile, loadfile and require
    // read through it too). Opens the enciphered form of the name first, else the name, through
    // the file system's directories outside the user folder (FileSysBase::FindGameDirectoryForFile):
    // scripts write the user folder, so nothing there is run. A name the path policy refuses
    // (FileSysBase::CheckScriptName) is not looked for. An enciphered file has its whole 8-byte blocks deciphered in
    // place with the cipher's default key setting (a shorter tail stays as stored). The chunk is named by the plain
    // file name, so messages read [string "name"]:line. Returns lua_load's status with its message on the stack;
    // LUA_ERRFILE with "cannot read <name>: <reason>" when no form opens, the file is larger than kMaxScriptFileSize or
    // it cannot be read whole; LUA_ERRMEM when no buffer can hold it. The file is read into the main thread's temp
    // buffer when it fits and is not lent out, else into an engine-heap block. Main thread only.
    static int LuaLoadFile(lua_State* L, const char* name);

    // Agent set-up callbacks: one reference (or LUA_REFNIL) per DoLoad and per
    // EngineAddOnAgentSetupCallback, released and emptied by Shutdown.
    static void AddAgentSetupCallback(int reference);
    static int GetAgentSetupCallbackCount();
    static int GetAgentSetupCallback(int index);
    // What an agent's set-up runs: for every callback in order, skipping LUA_REFNIL, the
    // function and the agent's table (pushAgent pushes it onto the main state) through
    // CallNoThread.
    static void CallAgentSetupCallbacks(void (*pushAgent)(lua_State* L, void* agent), void* agent);

    // Lookups. GetFunctionRef: a reference to the global of that name, also when it is no
    // function (then "Lua Function <name> can not be found!" is written on "ScriptOutput");
    // 0 for nil, an empty name or no state. Release it with ReleaseRef.
    static int GetFunctionRef(const String& name);
    // Pushes the global of that name onto L and stores its index; false, with
    // Function "<name>" does not exist. on "ScriptError", when it is no function. The value stays
    // on the stack either way.
    static bool GetGlobalFunction(lua_State* L, const String& name, int* index);

    // Calls into Lua: the function at index of L, every value above it an argument.
    // CallFunctionAt runs it as a script thread while thread calls are on (StartThread), else
    // with lua_pcall; either way its results or its error message stay on L from index on, and
    // nothing is reported. CallNoThread: lua_pcall, an error message dropped.
    // ExecuteNoThreadAndCheck: lua_pcall, a failure written as
    // "ScriptManager::ExecuteNoThreadAndCheck failed: <message>" on "ScriptOutput".
    static void CallFunctionAt(lua_State* L, int index);
    static void CallNoThread(lua_State* L, int index);
    static bool ExecuteNoThreadAndCheck(lua_State* L, int index);
    // By name or reference, on the main state; what the calls leave is removed again.
    static void CallFunction(const String& name);
    // The tables of the non-null objects are the arguments, in order.
    static void CallFunctionWithObjects(const String& name, ScriptObject* first, ScriptObject* second);
    static void CallFunctionNoThread(const String& name);
    static void CallRef(int reference, const String& text);
    static void CallRef(int reference, const String& first, const String& second);
    static void CallRefNoThread(int reference, const String& text);
    // Calls the global function of that name with text as its one argument, a string value
    // (never pasted into script text). False, with a console line, without a state or when the
    // global is no function.
    static bool CallFunctionWithString(const char* function, const String& text);
    // Calls the global of that name, read raw (a script may guard its globals with a metatable
    // that raises), with text as its one argument, outside any script thread; whatever fails, a
    // nil global included, is dropped. Nothing without a state.
    static void CallRawGlobalNoThread(const char* function, const String& text);
    // Calls the global function of that name with no arguments, outside any script thread;
    // nothing when the state has no such function. Its errors are logged on "ScriptError" when
    // logErrors, else dropped.
    static void CallEngineCallback(const String& name, bool logErrors);
    // The engine frame's last call: kPostUpdateScriptName, its errors dropped.
    static void CallPostUpdate();
    // The script function RegisterShutdownCallback names ("" none), called at shut-down with
    // its errors logged.
    static void SetShutdownCallback(const String& name);
    static const String& GetShutdownCallbackName();
    static void CallShutdownCallback();
    // The referenced function with a new table of the event as its argument.
    static void CallInputEventFunction(lua_State* L, int reference, const ScriptInputEvent& event);
    // The method of that name of the referenced table, called with the table and the event's table.
    static void CallInputEventMethod(lua_State* L, int reference, const String& method, const ScriptInputEvent& event);
    // Compiles the command with loadstring and runs it as a script thread on the current
    // thread's state (the main state when no thread runs); its yielded or returned values, or
    // its error message, come back as text (tostring). A command that does not compile writes
    // Command "<command>" failed to compile. on "ScriptOutput" and answers { "FAILED" }. No
    // state: an empty array.
    static DCArray<String> Execute(const String& command);
    // Compiles the text with loadstring and starts it as a script thread (StartThread), which
    // runs until it yields or ends; the thread, DeadThread already when it did not yield. A text
    // that does not compile is reported as Execute reports it; then, as without a state, null.
    static Ptr<ScriptObject> RunScriptText(const String& text);

    // Thread calls: on at start; while on, the engine's calls into Lua run as script threads.
    // The object cache turns them off around its loading-progress command.
    static void SetThreadCalls(bool on);
    static bool AreThreadCallsOn();
    // Script threads. Every thread is a ScriptObject of a thread kind on the thread list, in
    // order of starting; its coroutine is referenced on the globals table. Main thread only.
    //
    // Runs the function at index of L (its arguments above it) as a new thread made by
    // krCreateCoroutine until it yields or ends, as the current thread; its yielded or returned
    // values, or its error message, replace the function and its arguments on L. A thread
    // whose first run did not end in a yield is DeadThread at once. Null, with nothing left
    // from index on, when no coroutine could be made (the value is no Lua function).
    static Ptr<ScriptObject> StartThread(lua_State* L, int index);
    // Resumes a suspended thread with the top n values of the main state as its arguments;
    // they and every result are dropped. A run that ends or fails makes it DeadThread; a
    // failure is written on "ScriptError". A thread that is running is left alone.
    static void ResumeThread(ScriptObject* thread, int n);
    // Adds one wait: the thread becomes SleepingThread (only from ExecutingThread or
    // SleepingThread) and needs one more wake. A running timed sleep keeps its time. A thread
    // not allowed to sleep is reported on "ScriptError" and sleeps all the same.
    static void SleepThread(ScriptObject* thread);
    // SleepThread, then a timed sleep of that many seconds of scaled game time.
    static void SleepThreadFor(ScriptObject* thread, float seconds);
    // SleepThread, then the controller's end wakes it: the thread holds a count of the
    // controller and a wake callback sits on its completion list, and one on its kill list
    // (a kill that skips the completion ends the wait too), until the wait ends.
    static void WaitForController(ScriptObject* thread, PlaybackController* controller);
    // Waits for the end of a classic dialog instance, or (classic -1) of a Dlg instance,
    // through the dialog hooks of ScriptHooks; both -1: nothing.
    static void WaitForDialog(ScriptObject* thread, int classicInstance, int dlgInstance);
    // Removes one wait of a SleepingThread; the last one detaches its waits, makes it
    // ExecutingThread and resumes it at once with n arguments (ResumeThread).
    static void WakeThread(ScriptObject* thread, int n);
    static void WakeAllThreads();
    static void SleepAllThreads();
    // Releases the coroutine, detaches the waits and takes the thread off the list; it is
    // deleted now when nothing holds it, else when its last Ptr goes.
    static void KillThread(ScriptObject* thread);
    // Every thread made dead and killed, then the unreferenced playback controllers deleted.
    static void KillAllScriptObjects();
    // Kills every DeadThread nothing holds; one still held is reported, every call, as
    // "Dead thread still referenced! Refs: <n> id: <name>". Then the collection pacing.
    static void SweepDeadThreads();
    // After a refusal of the memory limit, a full collection first. With memory low
    // (IsLuaMemoryLow) and more than kPacingInterval seconds since the last forced collection:
    // a report, then collection steps for at most kPacingSlice seconds.
    static void PaceCollection();
    // A full collection, written at level 2.
    static void CollectGarbage();
    static constexpr double kPacingInterval = 1.0 / 3.0;
    static constexpr double kPacingSlice = 1.0 / 30.0;
    // The cycle stamp the pacing measures from: the start-up layer sets it once.
    static void ResetPacingStamp();
    // Lets go of every wait of a thread: the controller's callback and count, the dialog
    // callbacks (their ids become -1). The kind is left as it is.
    static void DetachWaits(ScriptObject* thread);
    // Takes a record off the thread list when it is on it (its destructor does).
    static void ForgetThread(ScriptObject* thread);
    // The thread being started or resumed; null when none runs.
    static ScriptObject* GetCurrentThread();
    static ScriptObject* GetFirstThread();
    static ScriptObject* GetNextThread(const ScriptObject* thread);
    static int GetThreadCount();
    // The state of the thread being started; null when none runs.
    static lua_State* GetCurrentThreadState();

    // The prefix of script error messages: "<short source>:<line>" of the first caller frame
    // of L (level 1 upward) that is not in the prelude; "Z4 Call Thread\n" when there is none.
    // Script files read [string "<file>"]:<line>.
    static String GetCallerLocation(lua_State* L);
    // The one way a located script error is written: the caller location of L, then the
    // formatted text (which brings its own separator and "\n"), as one line on the channel at
    // level ConsoleLevel::kMessage.
    static void LogLocated(lua_State* L, const char* channel, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // The most of a script's text (a print, an error message) that one console line takes: a
    // longer text is cut there, so that it costs the console and the engine's memory at most
    // this much per call. The console keeps less of a line than this (its ring's size): what
    // it shows of a line stays the same.
    static constexpr std::size_t kMaxConsoleText = 64 * 1024;
    // The length of a script's text of this many bytes that a console line takes, for "%.*s".
    static int ConsoleTextLength(std::size_t length);

    // Runs body(data) as an engine entry. True when it returned; false when a Lua panic
    // returned control here instead. A body keeps no object with a destructor alive across a
    // Lua call that can raise.
    static bool EngineEntry(void (*body)(void*), void* data);
    template <class F> static bool EngineEntry(F&& body) {
        return EngineEntry([](void* data) { (*static_cast<std::remove_reference_t<F>*>(data))(); }, &body);
    }
    // Runs body(L, data) as a C function under lua_pcall on L: what it raises ends there (false,
    // the error dropped) instead of reaching the caller, who may be a destructor (a raise there
    // ends the process) or a thread's script function working on the main state. Never raises,
    // and allocates nothing before the protected call begins. The body balances L's stack.
    static bool ProtectedCall(lua_State* L, void (*body)(lua_State* L, void* data), void* data);
    template <class F> static bool ProtectedCall(lua_State* L, F&& body) {
        return ProtectedCall(
            L, [](lua_State* state, void* data) { (*static_cast<std::remove_reference_t<F>*>(data))(state); }, &body);
    }
    // Engine work on the main state (a lookup, a call into scripts): an engine entry outside
    // every run of script code. Inside one (a script function whose work calls back into
    // scripts, perhaps from a thread) it runs protected instead: an error raised on the main
    // state would otherwise end in whatever protected call of the main state the run is inside,
    // cutting off the threads between. The body balances the main state's stack; false when it
    // did not return.
    template <class F> static bool MainStateEntry(F&& body) {
        lua_State* main = GetState();
        if (main != nullptr && lua_runlevel(main) > 0)
            return ProtectedCall(main, [&](lua_State*) { body(); });
        return EngineEntry(body);
    }

    // The lua_Alloc of the state (ud GetCountedAllocatorData: counted and limited). Blocks below
    // kLuaPoolBlockLimit come from the pool while it has room, others from the engine heap,
    // whose share is counted in GetLuaBytesInMainHeap with the heap's own block size. A failure returns null and leaves
    // the old block as it was, so Lua raises its memory error; a shrink that cannot be served
    // keeps its block and succeeds.
    static void* LuaAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize);
    // LuaAlloc's work once the limit allowed it: a new or resized block (nsize above 0).
    static void* LuaAllocBlock(void* ptr, std::size_t osize, std::size_t nsize);
    // Frees one block of LuaAlloc wherever it lies; null is ignored.
    static void LuaFree(void* ptr);
    // Engine-heap bytes at least kLuaMainHeapLowBytes, or the pool at least kLuaPoolLowUsage used.
    static bool IsLuaMemoryLow();
    static std::int64_t GetLuaBytesInMainHeap();
    // The pool; not set up before the first Initialize. Freed small blocks wait in free lists
    // and still count as used in the heap's own figures.
    static const TlsfHeap& GetLuaHeap();
    // The pool's used fraction (of its size now) without the blocks waiting in the free lists.
    static float GetLuaPoolUsage();
    // Gives every block waiting in the free lists back to the pool (closing the state does).
    static void ReleaseLuaFreeLists();

    // The state's panic function: logs "PANIC: unprotected error in call to Lua API" followed
    // by the error text, then returns control to the outermost engine entry.
    static int LuaPanic(lua_State* L);
    // "_ALERT" and "error": writes every string argument as a line on "ScriptError" (a longer
    // one cut to kMaxConsoleText, and a located line telling its length); returns nothing and
    // never raises, so the script goes on. Inside a script's pcall or xpcall it writes nothing:
    // the script handles its errors there.
    static int LuaAlert(lua_State* L);
    // Whether a pcall or xpcall of a script is in progress.
    static bool IsInScriptProtectedCall();
    // For the script functions that write property keys: true, with one located line on
    // "ScriptError" naming the function, when the key is one that widens what scripts may do
    // (IsScriptGrantKey); the caller then writes nothing.
    static bool RefuseGrantKey(lua_State* L, const char* function, const Symbol& key);
    // "print": one line of all arguments, no separator, on "ScriptOutput". Engine objects
    // print as their text in double quotes, Symbol objects as symbol: "". A text longer than
    // kMaxConsoleText is cut there, and a located line on "ScriptError" tells its length. The
    // console's work is charged to the time limit (lua_addwork).
    static int LuaPrint(lua_State* L);
    // Initialize's: the watchdog's hook and its "__gc" reports, os.exit as a quit request, the
    // path policy (FileSysBase::ResolveScriptPath) on Lua's io and os libraries, and the native
    // calls removed unless AreNativeCallsAllowed.
    static void InstallGuards(lua_State* L);
    // Lua's io library opens files through this (luaL_setfopenhook, set by the start-up): the
    // paths are the disk paths the guards resolved, opened by FileSysBase::OpenScriptFile (a
    // write only in the folders scripts write), so a link swapped in after the check leads
    // nowhere; non-blocking, then only a regular file, and for writing one without other names
    // (hard links), truncated only then. fopen's modes; null with errno on failure (ENXIO for a
    // pipe or device, EMLINK for a file with other names, each with a line on "FileSystem").
    static FILE* OpenLuaFile(const char* path, const char* mode);

    // Whether a script function called on L may suspend the current thread: L is the current
    // thread's coroutine and no C call (a pcall, a metamethod, a callback) lies between the
    // function and the thread's resume. Lua would raise an error for a yield across one.
    static bool CanYield(lua_State* L);
    // A script function that makes its thread wait returns this. Where the thread cannot be
    // suspended (CanYield) it returns no results and the script goes on: no script function
    // raises a Lua error.
    static int Yield(lua_State* L);
    // lua_isstring: strings and numbers.
    static bool IsString(lua_State* L, int index);
    // lua_tolstring: a number is converted in place, which allocates and so may raise; script
    // functions read their arguments' texts with ScriptArgs::Text instead.
    static const char* ToString(lua_State* L, int index);
    // A table whose "__ScriptObject" field is a userdata (light or full); the stack is left as it was.
    static bool IsScriptObjectTable(lua_State* L, int index);
    // The ScriptObject of such a table, when the userdata is the runtime's and its record
    // exists (ScriptObject::FromUserdata); null for anything else. Nothing is reported.
    static ScriptObject* GetScriptObjectOfTable(lua_State* L, int index);
    static void PushScriptObjectKey(lua_State* L);
    // Whether the global of that name is a function; false without a state or with an empty name.
    static bool FunctionExists(const String& name);

    // References. They live on the main state's globals table, and every function below works
    // on the caller's state L (the main state or a thread of it): what can raise raises on L, so
    // a memory error in a script function ends in the script's own pcall, never in a protected
    // call of the main state that the thread runs inside (which would cut the thread off).
    // Pushes a referenced value onto L; nil without a state. An interned string or metatable a
    // script wrote over is pushed all the same (made again on L).
    static void PushRef(lua_State* L, ScriptRef ref);
    static int GetRef(ScriptRef ref);
    // The value of a reference onto L; nil without a state.
    static void PushRefSlot(lua_State* L, int reference);
    // The table the references live on (the main state's globals) onto L: a thread's own
    // globals may be another table. Raises nothing; L needs one free slot.
    static void PushRefTable(lua_State* L);
    // Pops L's top value and references it: luaL_ref on PushRefTable's table, LUA_REFNIL for
    // nil (and without a state, the value popped all the same).
    static int TakeRef(lua_State* L);
    // luaL_unref on the globals table; negative references and no state are ignored. Never
    // raises (destructors call it): a reference whose slot a script emptied, or whose free list
    // a script broke, is left as it is rather than given a new block.
    static void ReleaseRef(int reference);
    // An interned string (eScriptRef__ScriptObject .. eScriptRefMProps) onto L, only when its slot
    // still holds it; false, nothing pushed, when a script wrote over it. Never raises.
    static bool PushInternedRef(lua_State* L, ScriptRef ref);
    // Sets the console's level and channel ("ScriptOutput" or "ScriptError") for the next message.
    // Without a console the text goes to a disabled one.
    static ConsoleBase& OutputStream(int level);
    static ConsoleBase& ErrorStream(int level);

    // Each pushes a new table with the value's fields (numbers) and returns its stack index.
    static int PushVector2(lua_State* L, const Vector2& value);
    static int PushVector3(lua_State* L, const Vector3& value);
    static int PushQuaternion(lua_State* L, const Quaternion& value);
    static int PushColor(lua_State* L, const Color& value);
    static int PushPolar(lua_State* L, const Polar& value);
    static int PushRange(lua_State* L, const TRange<float>& value);
    // Pushes "dlg_id: " and the identifier in unsigned decimal; returns its stack index.
    static int PushDlgObjID(lua_State* L, std::uint64_t identifier);

    // Engine objects as tables (ScriptManager_Objects.cpp). The record bound to the object,
    // made and bound when there is none; null for a null object.
    static Ptr<ScriptObject> RetrieveScriptObject(void* object, MetaClassDescription* type);
    // The record bound to the object; null for a null object or when none is.
    static Ptr<ScriptObject> FindScriptObject(void* object);
    // Lets go of a record from the engine side: one without a table is deleted (or, released
    // to Lua already, left to the collector); one with a table loses its reference.
    static void ReleaseScriptObject(ScriptObject* object);
    // The record of a table's "__ScriptObject" userdata (ScriptObject::FromUserdata), read raw.
    // Nil: null, silently. Otherwise failures are written on "ScriptError" after the caller
    // location: not a table, a field that is no userdata, a userdata the runtime did not make
    // ("script object not made by the engine"), or (unless quiet) no field at all or a record
    // that is gone ("no script object"). Never raises (ScriptArgs).
    static Ptr<ScriptObject> ToScriptObject(lua_State* L, int index, bool quiet);
    // Metamethods: property-set tables read and write the set's keys; Symbol tables compare
    // with the symbol of the right operand's text (or of a Symbol object); two tables of
    // playback controllers are equal when they stand for the same live controller; a released
    // record's userdata deletes it when collected.
    static int PropertySetIndex(lua_State* L);
    static int PropertySetNewIndex(lua_State* L);
    static int SymbolEquals(lua_State* L);
    static int ControllerEquals(lua_State* L);
    static int CollectScriptObject(lua_State* L);

    // Value conversions (ScriptManager_Convert.cpp), built on ScriptArgs. No conversion raises a
    // Lua error: table fields are read as scripts read them, a metamethod only under a protected
    // call, and nothing else is allocated; a wrong form, or a metamethod that raised, is written
    // on "ScriptError" after the caller location, the output is left as it was and the answer
    // is false. String forms read one number per component with atof, each after the next ",";
    // with no "," left the last number repeats ("1,2" is (1, 2, 2)). Missing table fields read 0.
    static Symbol ToSymbol(lua_State* L, int index);
    static bool ToColor(lua_State* L, int index, Color& out);
    static bool ToVector2(lua_State* L, int index, Vector2& out);
    static bool ToVector3(lua_State* L, int index, Vector3& out);
    static bool ToQuaternion(lua_State* L, int index, Quaternion& out);
    static bool ToPolar(lua_State* L, int index, Polar& out);
    static bool ToRange(lua_State* L, int index, TRange<float>& out);
    // One Lua value for any described engine value; nil for a null value or type.
    static void PushValue(lua_State* L, const void* value, MetaClassDescription* type);
    template <class T> static void PushValue(lua_State* L, const T& value) {
        PushValue(L, &value, ::GetMetaClassDescription<T>());
    }
    // The key's value (searching parents); nil when there is none. A key without a value is
    // written on "ScriptOutput" when warn.
    static void PushPropertyValue(lua_State* L, PropertySet* set, const Symbol& key, bool warn);
    // Stores the Lua value at index into an existing key by the key's type; a key no set of
    // the chain has is written to the console and nothing is stored. keyIndex: where the
    // script's key argument lies, so the line names the key by its text; 0 (or a Symbol object
    // there) names it by its hash.
    static void StorePropertyValue(lua_State* L, PropertySet* set, const Symbol& key, int index, int keyIndex = 0);
    // The same through a handle, its set loaded on demand and held for the call; an empty
    // handle or one that does not resolve reads nil and stores nothing.
    static void GetPropertyValue(lua_State* L, const Handle<PropertySet>& set, const Symbol& key, bool warn);
    static void SetPropertyValue(lua_State* L, const Handle<PropertySet>& set, const Symbol& key, int index,
                                 int keyIndex = 0);
    // A Dlg object id: "dlg_id: " and a decimal number (PushDlgObjID's form) gives the number (0
    // without digits); any other text its Symbol's value; anything else 0. Nothing is reported.
    static std::uint64_t ToDlgObjID(lua_State* L, int index);

    // Handle and agent arguments (ScriptManager_Handles.cpp). The cache's record of the name
    // and type, as a handle; nothing is loaded.
    static HandleBase GetHandle(const String& name, MetaClassDescription* type);
    // A name (given T's extension) or a handle object of a T record; else the null handle.
    template <class T> static Handle<T> ToHandle(lua_State* L, int index) {
        Handle<T> handle;
        handle.SetObjectInfo(ToHandleRecord(L, index, ::GetMetaClassDescription<T>(), true));
        return handle;
    }
    // The type comes from the name's extension, or the handle object's record of any type.
    static HandleBase ToHandle(lua_State* L, int index);
    // As ToHandle, the record itself, without a handle count.
    static HandleObjectInfo* ToHandleObjectInfo(lua_State* L, int index);

private:
    // The record a handle argument names: type is T's description (null: from the extension);
    // byName gives a name T's extension.
    static HandleObjectInfo* ToHandleRecord(lua_State* L, int index, MetaClassDescription* type, bool typed);
    // Takes the pool's block on the first call; false when the engine heap cannot supply it.
    static bool CreateLuaPool();
    // The pending script's loaded flag, reset as it is taken.
    static bool TakePendingLoadedFlag();
    static void ReleaseAgentSetupCallbacks();
};
