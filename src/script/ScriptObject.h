#pragma once

#include "core/LinkedList.h"
#include "core/Symbol.h"
#include "script/Lua.h"

#include <cstdint>

class MetaClassDescription;
class PlaybackController;

// The engine-side record of one engine object, script thread or Symbol value that scripts
// hold as a table. Its table carries the field "__ScriptObject", a userdata holding the
// record's address (ScriptManager::IsScriptObjectTable).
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
        // ThreadAllowSleep(false): a sleep still happens but is reported.
        kFlagNoSleep = 0x80,
        // Off the thread list and given up by the script manager: the last Ptr deletes it.
        kFlagOrphan = 0x40000000,
        // On the thread list.
        kFlagListed = 0x20000000,
        // Being started or resumed: it cannot be resumed again until it yields.
        kFlagRunning = 0x10000000,
    };

    ScriptObject() = default;
    ~ScriptObject();
    ScriptObject(const ScriptObject&) = delete;
    ScriptObject& operator=(const ScriptObject&) = delete;

    // Binds an object and its type (null unbinds).
    void SetObject(void* object, MetaClassDescription* type) {
        mpObject = object;
        mpObjectDescription = object != nullptr ? type : nullptr;
    }
    // Makes the record a Symbol value.
    void SetSymbol(const Symbol& symbol) {
        meKind = SymbolValue;
        mSymbol = symbol;
    }

    // Changes the kind; a thread made DeadThread lets go of its waits first, so no callback
    // list keeps a wake for it.
    void SetKind(Kind kind);
    bool IsThread() const { return meKind == SleepingThread || meKind == ExecutingThread || meKind == DeadThread; }

    // Pushes a table standing for the record onto L: its "__ScriptObject" holds the record's
    // address. So far a new table on every push; the record keeps none.
    void PushTable(lua_State* L);

    // The wake methods of the wait callbacks: each wakes the thread once.
    void OnControllerEnded(PlaybackController* controller);
    void OnDialogEnded(int instance);
    void OnDlgEnded(int instance);

    // The thread's name in reports: a thread object has none.
    const char* GetName() const { return ""; }

    std::int32_t mRefCount = 0;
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
};

// The count hook of Ptr<ScriptObject>: counts only, except that the last reference to a
// thread the script manager has given up deletes it.
void PtrModifyRefCount(ScriptObject* object, int delta);
