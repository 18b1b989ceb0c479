#pragma once

#include "containers/Ptr.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "script/Lua.h"

#include <cstdint>

class HandleBase;
class MetaClassDescription;
class PlaybackController;

// The engine-side record of one engine object, script thread or Symbol value that scripts
// hold as a table. Its table carries the field "__ScriptObject", a userdata the runtime made
// that leads back to the record while it exists (FromUserdata): a light one while the engine
// keeps the record, a full one (with the collecting metatable) once Lua decides its lifetime.
//
// So far what print shows of it (the kind, the bound object and the symbol), a table to hand
// to scripts, and what a script thread needs (ScriptManager's thread functions): the count of
// its Ptr holders, its coroutine, its waits and its place on the thread list. Main thread only.
class ScriptObject : public ListNode<ScriptObject, 0> {
public:
    enum Kind {
        PlainObject = 1,
        SleepingThread = 2,
        ExecutingThread = 3,
        DeadThread = 4,
        SymbolValue = 5,
        AgentObject = 6,
        PropertySetHandle = 7,
        ChoreHandle = 8,
        SceneHandle = 9,
        TextureHandle = 10,
        DlgHandle = 11,
    };

    enum Flags : std::uint32_t {
        kFlagTimedSleep = 0x1,
        // Released to Lua: the collector of its table decides its lifetime.
        kFlagReleased = 0x2,
        // Set by the table's __gc just before the record is deleted.
        kFlagCollected = 0x4,
        // ThreadAllowSleep(false): a sleep still happens but is reported.
        kFlagNoSleep = 0x80,
        // Off every list and given up by the script manager: the last Ptr deletes it.
        kFlagOrphan = 0x40000000,
        // On the thread list.
        kFlagListed = 0x20000000,
        // Being started or resumed: it cannot be resumed again until it yields.
        kFlagRunning = 0x10000000,
    };

    // What a "__ScriptObject" value is found to be (FromUserdata).
    enum class UserdataMatch {
        // The userdata of a record that exists.
        eRecord,
        // A userdata the runtime made for a record that is gone.
        eGone,
        // Anything else: another library's userdata or light userdata, no userdata at all.
        eForeign,
    };

    ScriptObject();
    ~ScriptObject();
    ScriptObject(const ScriptObject&) = delete;
    ScriptObject& operator=(const ScriptObject&) = delete;

    // A record of an engine object (or, with null, of a Symbol value): on the live list until
    // it is released to Lua or deleted.
    static ScriptObject* Create(void* object, MetaClassDescription* type);
    // The record bound to that address and not released to Lua; null when none.
    static ScriptObject* FindForObject(void* object);
    // The record whose table's "__ScriptObject" userdata is the value at index of L, wherever
    // that userdata went (a copy of the table, a saved field); null, with *match saying why, when
    // its record is gone or the value is no userdata the runtime made. The userdata holds no
    // address, only the record's serial number, so no value a script can make reads as a record.
    // Reads nothing through Lua that could raise.
    static ScriptObject* FromUserdata(lua_State* L, int index, UserdataMatch* match);
    // Deletes every live record (the state's shut-down, before lua_close).
    static void DeleteAllLive();
    // After lua_close: every table reference is gone with the state; released records left
    // uncollected are deleted.
    static void OnStateClosed();
    static int GetLiveCount();
    static int GetReleasedCount();

    // Binds an object and its type (null unbinds): the old object's script unlock (operation
    // eMetaOpScriptUnlock) and map entry go, the new one's script lock (18) and entry come (a cache record's
    // lock is a handle count, so it outlives the table).
    void SetObject(void* object, MetaClassDescription* type);
    // The engine object is going: every record bound to it is unbound, those released to Lua
    // included (they stay with the collector, bound to nothing). Returns the one not released,
    // null when none.
    static ScriptObject* UnbindAll(void* object);
    // The address a value is bound by: a container's ContainerInterface base, else the value
    // itself.
    static void* BindingAddress(void* value, MetaClassDescription* type);
    // Whether any record, released or not, is bound to the address.
    static bool IsBound(void* object);
    // UnbindAll for an engine object being deleted, then the record not released is given up
    // (GiveUp): a table Lua still holds leads nowhere once the record is gone.
    static void UnbindDeletedObject(void* object);
    // Takes the record off every list: deleted now when no Ptr counts it, else by its last Ptr
    // (shut-down no longer deletes it under its holders).
    void GiveUp();
    // The record of the handle's cache record (made and bound when there is none) with that
    // kind; null for an empty handle.
    static Ptr<ScriptObject> GetForHandle(const HandleBase& handle, Kind kind);
    // GetForHandle, then its table pushed onto L; returns the table's index, or 0 without
    // pushing anything for an empty handle.
    static int PushForHandle(lua_State* L, const HandleBase& handle, Kind kind);
    // Makes the record a Symbol value; its table, made on L, gets "SymbolMetaTable".
    void SetSymbol(lua_State* L, const Symbol& symbol);

    // Changes the kind; a thread made DeadThread lets go of its waits first, so no callback
    // list keeps a wake for it.
    void SetKind(Kind kind);
    bool IsThread() const { return meKind == SleepingThread || meKind == ExecutingThread || meKind == DeadThread; }

    // Pushes the record's table onto L and returns its stack index. The table is made on first
    // use on L itself (the caller's state, the main state or a thread: a memory error raises
    // there) and kept by a reference on the main state's globals. Without keepOwnership a type
    // flagged kMetaClassRefreshScriptTable is released to Lua on its first push. Without a
    // state nil.
    int PushTable(lua_State* L, bool keepOwnership = false);
    // Hands the record's lifetime to Lua's collector: the table's userdata gets the collecting
    // metatable, the reference and the map entry go, so the next push of the object makes a
    // new record. tableOnTop: the table is at the top of L.
    void ReleaseToLua(lua_State* L, bool tableOnTop);
    // Drops the table reference; clearField first removes "__ScriptObject" from the table, so
    // a table Lua still holds no longer leads here. Never raises (the destructor calls it).
    void DetachTable(bool clearField);
    // The type name scripts see: the thread kinds and "Symbol", else the bound type's name
    // ("Handle<T>" for a cache record of type T).
    String GetTypeName() const;
    // While a script thread runs: its caller location and ": ScriptObject is not of requested
    // type." on "ScriptError".
    static void ReportTypeMismatch();

    // The wake methods of the wait callbacks: each wakes the thread once.
    void OnControllerEnded(PlaybackController* controller);
    void OnDialogEnded(int instance);
    void OnDlgEnded(int instance);

    // The thread's name in reports: a thread object has none.
    const char* GetName() const { return ""; }

    std::int32_t mRefCount = 0;
    std::int32_t mTableRef = -1;
    std::int32_t mCoroutineRef = -1;
    Kind meKind = PlainObject;
    // The controller a sleeping thread waits for; holds one count of it.
    PlaybackController* mpWaitController = nullptr;
    std::int32_t mWaitDlgInstance = -1;
    std::int32_t mWaitDialogInstance = -1;
    float mSleepTimeLeft = 0.0f;
    void* mpObject = nullptr;
    MetaClassDescription* mpObjectDescription = nullptr;
    Symbol mSymbol;
    std::uint32_t mFlags = 0;
    std::int32_t mWakeCount = 0;
    // The state generation the table reference belongs to.
    std::uint32_t mTableGeneration = 0;
    // What its tables' userdata hold: never reused, so a userdata outliving its record finds
    // nothing.
    const std::uint64_t mSerial;

private:
    // Makes the table on L and leaves it on top.
    void CreateTable(lua_State* L);
    // The referenced table onto L; false, nothing pushed, when there is none (or a script
    // wrote over its slot, which is then given up).
    bool PushOwnTable(lua_State* L);
    // An agent's record being unbound: its table's "mProps" field is cleared, and the runtime
    // set's record it held is released to Lua, so the set is no longer kept for scripts once no
    // script holds that table. Never raises.
    void ForgetAgentProperties();
    // Whether Lua gets the record's lifetime as soon as its table is pushed.
    bool IsReleasedOnPush() const;
    bool HasTable() const;
    void MoveToList(std::uint32_t listFlag);
};

// The count hook of Ptr<ScriptObject>: counts only, except that the last reference to a
// record given up (a killed thread, the record of a deleted engine object) deletes it.
void PtrModifyRefCount(ScriptObject* object, int delta);

// ScriptObject::GetForHandle with the plain kind.
Ptr<ScriptObject> GetScriptObjectForHandle(const HandleBase& handle);
