#include "script/ScriptObject.h"

#include "containers/ContainerInterface.h"
#include "core/Console.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaOperation.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"

#include <map>
#include <set>
#include <unordered_map>

namespace {

constexpr std::uint32_t kFlagLive = 0x100;
constexpr std::uint32_t kFlagInReleased = 0x400;

// Every record of the process, in one object.
struct ScriptObjectRegistry {
    // Records of engine objects and Symbol values; threads keep their own list.
    std::set<ScriptObject*> mLive;
    std::set<ScriptObject*> mReleased;
    std::map<void*, ScriptObject*> mObjectMap;
    // Every bound record by its object, those released to Lua included: a record must not
    // outlive the object it is bound to, so the object's end unbinds them all (UnbindAll).
    std::multimap<void*, ScriptObject*> mBoundMap;
    // Bumped when a state closes: references of an older generation point nowhere.
    std::uint32_t mGeneration = 1;
    std::uint64_t mNextSerial = 1;
    // Every record that exists, by serial.
    std::unordered_map<std::uint64_t, ScriptObject*> mBySerial;
};
ScriptObjectRegistry gRegistry;

// The body of a table's "__ScriptObject" userdata. Not the record's address: any holder of the
// userdata (a copy of the table, a saved field) would read the record after it is deleted. The
// serial is looked up instead; the mark tells the runtime's userdata from others of its size.
struct UserdataTag {
    std::uint64_t mMark;
    std::uint64_t mSerial;
};
constexpr std::uint64_t kUserdataMark = 0x5146'5343'5249'5054; // "QFSCRIPT"

// A record the engine keeps (an agent, a resource's record, a thread) tags its table with a light
// userdata instead: its serial under a mark no address carries (x86-64 user addresses stay below
// 2^47). Scripts see a userdata either way, while the state holds one block and the collector one
// object less per record. Only a record whose lifetime Lua decides needs the full one, the holder
// of the "__gc" that deletes it.
constexpr std::uint64_t kLightTagMark = std::uint64_t{0x5146} << 48;
constexpr std::uint64_t kLightTagSerialMask = (std::uint64_t{1} << 48) - 1;
// Room under the script memory limit that a full tag made on release must find: the engine makes
// it, where a refused block would raise through the caller.
constexpr std::size_t kFullTagRoom = 256;

void PushFullTag(lua_State* L, std::uint64_t serial) {
    auto* tag = static_cast<UserdataTag*>(lua_newuserdata(L, sizeof(UserdataTag)));
    tag->mMark = kUserdataMark;
    tag->mSerial = serial;
}

bool IsHandleRecordType(MetaClassDescription* type) {
    return type != nullptr && type == GetMetaClassDescription<HandleObjectInfo>();
}

// Agents live in a library above this one: their description is known by its name.
bool IsAgentType(MetaClassDescription* type) {
    return type != nullptr && type->GetTypeName() == "Agent";
}

} // namespace

ScriptObject* ScriptObject::Create(void* object, MetaClassDescription* type) {
    auto* record = new ScriptObject;
    record->MoveToList(kFlagLive);
    record->SetObject(object, type);
    return record;
}

ScriptObject* ScriptObject::FromUserdata(lua_State* L, int index, UserdataMatch* match) {
    *match = UserdataMatch::eForeign;
    std::uint64_t serial = 0;
    const int type = lua_type(L, index);
    if (type == LUA_TLIGHTUSERDATA) {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(lua_touserdata(L, index)));
        if ((bits & ~kLightTagSerialMask) != kLightTagMark)
            return nullptr;
        serial = bits & kLightTagSerialMask;
    } else {
        if (type != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(UserdataTag))
            return nullptr;
        const auto* tag = static_cast<const UserdataTag*>(lua_touserdata(L, index));
        if (tag == nullptr || tag->mMark != kUserdataMark)
            return nullptr;
        serial = tag->mSerial;
    }
    auto found = gRegistry.mBySerial.find(serial);
    if (found == gRegistry.mBySerial.end()) {
        *match = UserdataMatch::eGone;
        return nullptr;
    }
    *match = UserdataMatch::eRecord;
    return found->second;
}

ScriptObject* ScriptObject::FindForObject(void* object) {
    if (object == nullptr)
        return nullptr;
    auto found = gRegistry.mObjectMap.find(object);
    return found != gRegistry.mObjectMap.end() ? found->second : nullptr;
}

void ScriptObject::DeleteAllLive() {
    while (!gRegistry.mLive.empty())
        delete *gRegistry.mLive.begin();
}

void ScriptObject::OnStateClosed() {
    ++gRegistry.mGeneration;
    while (!gRegistry.mReleased.empty())
        delete *gRegistry.mReleased.begin();
}

int ScriptObject::GetLiveCount() {
    return static_cast<int>(gRegistry.mLive.size());
}

int ScriptObject::GetReleasedCount() {
    return static_cast<int>(gRegistry.mReleased.size());
}

ScriptObject::ScriptObject() : mSerial(gRegistry.mNextSerial++) {
    gRegistry.mBySerial.emplace(mSerial, this);
}

ScriptObject::~ScriptObject() {
    // First: from now on no userdata leads here.
    gRegistry.mBySerial.erase(mSerial);
    MoveToList(0);
    // A record deleted with waits (a test's stack object, a shut-down) lets go of them.
    ScriptManager::DetachWaits(this);
    ScriptManager::ForgetThread(this);
    SetObject(nullptr, nullptr);
    DetachTable(true);
}

void ScriptObject::MoveToList(std::uint32_t listFlag) {
    gRegistry.mLive.erase(this);
    gRegistry.mReleased.erase(this);
    mFlags &= ~(kFlagLive | kFlagInReleased);
    if (listFlag == kFlagLive)
        gRegistry.mLive.insert(this);
    else if (listFlag == kFlagInReleased)
        gRegistry.mReleased.insert(this);
    mFlags |= listFlag;
}

void ScriptObject::SetObject(void* object, MetaClassDescription* type) {
    if (mpObject != nullptr) {
        if (IsAgentType(mpObjectDescription))
            ForgetAgentProperties();
        void* old = mpObject;
        MetaClassDescription* oldType = mpObjectDescription;
        mpObject = nullptr;
        mpObjectDescription = nullptr;
        auto found = gRegistry.mObjectMap.find(old);
        if (found != gRegistry.mObjectMap.end() && found->second == this)
            gRegistry.mObjectMap.erase(found);
        for (auto [at, end] = gRegistry.mBoundMap.equal_range(old); at != end; ++at) {
            if (at->second == this) {
                gRegistry.mBoundMap.erase(at);
                break;
            }
        }
        if (oldType != nullptr)
            Meta::PerformOperation(old, oldType, nullptr, eMetaOpScriptUnlock, nullptr);
    }
    if (object == nullptr)
        return;
    mpObject = object;
    mpObjectDescription = type;
    if (type != nullptr)
        Meta::PerformOperation(object, type, nullptr, eMetaOpScriptLock, nullptr);
    gRegistry.mObjectMap[object] = this;
    gRegistry.mBoundMap.emplace(object, this);
}

void ScriptObject::SetSymbol(lua_State* L, const Symbol& symbol) {
    meKind = SymbolValue;
    mSymbol = symbol;
    if (ScriptManager::GetState() == nullptr)
        return;
    PushTable(L, true);
    ScriptManager::PushRef(L, eScriptRefSymbolMetaTable);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

void ScriptObject::SetKind(Kind kind) {
    if (kind == DeadThread && meKind != DeadThread && IsThread())
        ScriptManager::DetachWaits(this);
    meKind = kind;
}

bool ScriptObject::IsReleasedOnPush() const {
    // Symbol values and containers are released as they are pushed; other types by their flag.
    return meKind == SymbolValue || mpObjectDescription == GetMetaClassDescription<ContainerInterface>() ||
           (mpObjectDescription != nullptr && (mpObjectDescription->mFlags & kMetaClassRefreshScriptTable) != 0);
}

bool ScriptObject::HasTable() const {
    return mTableRef >= 0 && mTableGeneration == gRegistry.mGeneration && ScriptManager::GetState() != nullptr;
}

void ScriptObject::CreateTable(lua_State* L) {
    DetachTable(false);
    // The table, its fields' keys and values, a metatable, and what TakeRef needs.
    luaL_checkstack(L, 6, "no room for an object's table");
    const bool agent = IsAgentType(mpObjectDescription);
    HandleObjectInfo* props = nullptr;
    if (agent) {
        auto getProps = GetScriptHooks().mpGetAgentProperties;
        props = getProps != nullptr ? getProps(mpObject) : nullptr;
    }
    // Made with room for its fields: no rehash as they arrive.
    lua_createtable(L, 0, props != nullptr ? 2 : 1);
    ScriptManager::PushScriptObjectKey(L);
    if (IsReleasedOnPush() || mSerial > kLightTagSerialMask)
        PushFullTag(L, mSerial);
    else
        lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<std::uintptr_t>(kLightTagMark | mSerial)));
    lua_rawset(L, -3);
    if (agent) {
        if (props != nullptr) {
            ScriptManager::PushRef(L, eScriptRefMProps);
            if (PushForHandle(L, HandleBase(props), PropertySetHandle) != 0) {
                ScriptManager::PushRef(L, eScriptRefPropertySetMetaTable);
                lua_setmetatable(L, -2);
                lua_rawset(L, -3);
            } else {
                lua_pop(L, 1);
            }
        }
    } else if (IsHandleRecordType(mpObjectDescription) &&
               static_cast<HandleObjectInfo*>(mpObject)->GetTypeDescription() ==
                   GetMetaClassDescription<PropertySet>()) {
        ScriptManager::PushRef(L, eScriptRefPropertySetMetaTable);
        lua_setmetatable(L, -2);
    } else if (mpObjectDescription == GetMetaClassDescription<PlaybackController>()) {
        ScriptManager::PushRef(L, eScriptRefControllerMetaTable);
        if (lua_istable(L, -1))
            lua_setmetatable(L, -2);
        else
            lua_pop(L, 1);
    }
    lua_pushvalue(L, -1);
    mTableRef = ScriptManager::TakeRef(L);
    mTableGeneration = gRegistry.mGeneration;
}

bool ScriptObject::PushOwnTable(lua_State* L) {
    if (!HasTable())
        return false;
    ScriptManager::PushRefSlot(L, mTableRef);
    if (lua_istable(L, -1))
        return true;
    // A script wrote over the slot on the globals table: the slot is given up (it may be another
    // reference's now) and the record gets a new table.
    lua_pop(L, 1);
    mTableRef = -1;
    return false;
}

void ScriptObject::ForgetAgentProperties() {
    lua_State* main = ScriptManager::GetState();
    if (!HasTable() || main == nullptr)
        return;
    // The agent's table and its "mProps" field (the runtime set's table), read raw: nothing here
    // may raise, since the agent is being deleted.
    lua_rawgeti(main, LUA_GLOBALSINDEX, mTableRef);
    const int table = lua_gettop(main);
    ScriptObject* propsRecord = nullptr;
    if (lua_istable(main, table) && ScriptManager::PushInternedRef(main, eScriptRefMProps)) {
        lua_pushvalue(main, -1);
        lua_rawget(main, table);
        if (lua_istable(main, -1) && ScriptManager::PushInternedRef(main, eScriptRef__ScriptObject)) {
            lua_rawget(main, -2);
            UserdataMatch match;
            propsRecord = FromUserdata(main, -1, &match);
        }
        // A field that exists is cleared in place; an absent one is not made.
        if (!lua_isnil(main, -1)) {
            lua_settop(main, table + 1);
            lua_pushnil(main);
            lua_rawset(main, table);
        }
    }
    lua_settop(main, table - 1);
    // The set's record held the set for the scripts (a script lock) and lived as long as the
    // set: once the agent goes, the collector decides, so a set no script holds can go too.
    if (propsRecord != nullptr && propsRecord != this && (propsRecord->mFlags & kFlagReleased) == 0)
        ScriptManager::ProtectedCall(main, [&](lua_State* L) { propsRecord->ReleaseToLua(L, false); });
}

Ptr<ScriptObject> ScriptObject::GetForHandle(const HandleBase& handle, Kind kind) {
    Ptr<ScriptObject> object =
        ScriptManager::RetrieveScriptObject(handle.GetObjectInfo(), GetMetaClassDescription<HandleObjectInfo>());
    if (object != nullptr)
        object->SetKind(kind);
    return object;
}

int ScriptObject::PushForHandle(lua_State* L, const HandleBase& handle, Kind kind) {
    Ptr<ScriptObject> object = GetForHandle(handle, kind);
    return object != nullptr ? object->PushTable(L, false) : 0;
}

Ptr<ScriptObject> GetScriptObjectForHandle(const HandleBase& handle) {
    return ScriptObject::GetForHandle(handle, ScriptObject::PlainObject);
}

ScriptObject* ScriptObject::UnbindAll(void* object) {
    if (object == nullptr)
        return nullptr;
    ScriptObject* found = FindForObject(object);
    // Unbinding erases the entry it finds.
    for (auto at = gRegistry.mBoundMap.find(object); at != gRegistry.mBoundMap.end();
         at = gRegistry.mBoundMap.find(object))
        at->second->SetObject(nullptr, nullptr);
    return found;
}

void* ScriptObject::BindingAddress(void* value, MetaClassDescription* type) {
    if (value == nullptr || type == nullptr || (type->mFlags & kMetaClassContainer) == 0)
        return value;
    return type->CastToBaseClass(value, GetMetaClassDescription<ContainerInterface>());
}

bool ScriptObject::IsBound(void* object) {
    return object != nullptr && gRegistry.mBoundMap.find(object) != gRegistry.mBoundMap.end();
}

void ScriptObject::UnbindDeletedObject(void* object) {
    if (ScriptObject* record = UnbindAll(object))
        record->GiveUp();
}

void ScriptObject::GiveUp() {
    MoveToList(0);
    mFlags |= kFlagOrphan;
    if (mRefCount <= 0)
        delete this;
}

int ScriptObject::PushTable(lua_State* L, bool keepOwnership) {
    if (ScriptManager::GetState() == nullptr) {
        lua_pushnil(L);
        return lua_gettop(L);
    }
    // Made on L, the caller's state: a memory error raises where the caller can catch it.
    if (!PushOwnTable(L))
        CreateTable(L);
    if (!keepOwnership && mpObject != nullptr && mpObjectDescription != nullptr &&
        (mpObjectDescription->mFlags & kMetaClassRefreshScriptTable) != 0)
        ReleaseToLua(L, true);
    return lua_gettop(L);
}

void ScriptObject::ReleaseToLua(lua_State* L, bool tableOnTop) {
    if ((mFlags & kFlagReleased) != 0) {
        MoveToList(kFlagInReleased);
        return;
    }
    if (HasTable()) {
        const int table = tableOnTop ? lua_gettop(L) : PushTable(L, true);
        ScriptManager::PushScriptObjectKey(L);
        lua_rawget(L, table);
        // Only its own userdata: a script may have put any value in the field.
        UserdataMatch match;
        if (FromUserdata(L, -1, &match) == this) {
            if (lua_islightuserdata(L, -1) &&
                ScriptManager::GetLuaBytes() + kFullTagRoom <= ScriptManager::GetLuaMemoryLimit()) {
                // The collector needs a full userdata to finalize. Without room the record stays
                // with the released ones until the state closes.
                lua_pop(L, 1);
                PushFullTag(L, mSerial);
                ScriptManager::PushScriptObjectKey(L);
                lua_pushvalue(L, -2);
                lua_rawset(L, table);
            }
            if (lua_type(L, -1) == LUA_TUSERDATA) {
                ScriptManager::PushRef(L, eScriptRefGarbageCollectedMetaTable);
                lua_setmetatable(L, -2);
            }
        }
        lua_pop(L, 1);
        if (!tableOnTop)
            lua_pop(L, 1);
    }
    mFlags |= kFlagReleased;
    if (mpObject != nullptr) {
        auto found = gRegistry.mObjectMap.find(mpObject);
        if (found != gRegistry.mObjectMap.end() && found->second == this)
            gRegistry.mObjectMap.erase(found);
    }
    MoveToList(kFlagInReleased);
    if (HasTable())
        ScriptManager::ReleaseRef(mTableRef);
    mTableRef = -1;
}

void ScriptObject::DetachTable(bool clearField) {
    if (HasTable()) {
        lua_State* L = ScriptManager::GetState();
        if (clearField) {
            // Raw reads, and a store only into a field that exists: destructors come here.
            const int top = lua_gettop(L);
            lua_rawgeti(L, LUA_GLOBALSINDEX, mTableRef);
            if (lua_istable(L, -1) && ScriptManager::PushInternedRef(L, eScriptRef__ScriptObject)) {
                lua_pushvalue(L, -1);
                lua_rawget(L, top + 1);
                if (!lua_isnil(L, -1)) {
                    lua_pop(L, 1);
                    lua_pushnil(L);
                    lua_rawset(L, top + 1);
                }
            }
            lua_settop(L, top);
        }
        ScriptManager::ReleaseRef(mTableRef);
    }
    mTableRef = -1;
}

String ScriptObject::GetTypeName() const {
    switch (meKind) {
    case SleepingThread:
        return "SleepingThread";
    case ExecutingThread:
        return "ExecutingThread";
    case DeadThread:
        return "DeadThread";
    case SymbolValue:
        return "Symbol";
    default:
        break;
    }
    if (mpObjectDescription == nullptr)
        return String();
    String name = mpObjectDescription->GetTypeName();
    if (IsHandleRecordType(mpObjectDescription)) {
        if (MetaClassDescription* type = static_cast<HandleObjectInfo*>(mpObject)->GetTypeDescription()) {
            name = "Handle<";
            name += type->GetTypeName();
            name += ">";
        }
    }
    return name;
}

void ScriptObject::ReportTypeMismatch() {
    lua_State* L = ScriptManager::GetCurrentThreadState();
    if (L == nullptr)
        return;
    ScriptManager::LogLocated(L, ConsoleChannel::kScriptError, ": ScriptObject is not of requested type.\n");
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
