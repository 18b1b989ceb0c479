#include "script/ScriptObject.h"

#include "script/ScriptManager.h"

ScriptObject::~ScriptObject() {
    // A record deleted with waits (a test's stack object, a shut-down) lets go of them.
    ScriptManager::DetachWaits(this);
    ScriptManager::ForgetThread(this);
}

void ScriptObject::SetKind(Kind kind) {
    if (kind == DeadThread && meKind != DeadThread && IsThread())
        ScriptManager::DetachWaits(this);
    meKind = kind;
}

void ScriptObject::PushTable(lua_State* L) {
    lua_createtable(L, 0, 1);
    ScriptManager::PushScriptObjectKey(L);
    lua_pushlightuserdata(L, this);
    lua_settable(L, -3);
}

void ScriptObject::OnControllerEnded(PlaybackController* /*controller*/) {
    ScriptManager::WakeThread(this, 0);
}

void ScriptObject::OnDialogEnded(int /*instance*/) {
    ScriptManager::WakeThread(this, 0);
}

void ScriptObject::OnDlgEnded(int /*instance*/) {
    ScriptManager::WakeThread(this, 0);
}

void PtrModifyRefCount(ScriptObject* object, int delta) {
    if (object == nullptr)
        return;
    object->mRefCount += delta;
    if (object->mRefCount <= 0 && (object->mFlags & ScriptObject::kFlagOrphan) != 0)
        delete object;
}
