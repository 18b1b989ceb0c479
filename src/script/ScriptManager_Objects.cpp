// Engine objects as tables: finding and making their records, the property-set, Symbol and
// collection metamethods.
#include "core/Console.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

namespace {

constexpr const char* kErrorChannel = "ScriptError";

void ReportNotObject(lua_State* L, int index, const char* why) {
    const String location = ScriptManager::GetCallerLocation(L);
    ConsoleLog(0, kErrorChannel, "%s: Parameter at index %d is not a valid Z4 object! (%s)\n", location.c_str(), index,
               why);
}

// The property set of a property-set table's record, loaded on demand; null when the table has
// no record or the record no set.
PropertySet* SetOfTable(lua_State* L, HandleBase& hold) {
    Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, 1, false);
    if (object == nullptr || object->mpObject == nullptr ||
        object->mpObjectDescription != GetMetaClassDescription<HandleObjectInfo>())
        return nullptr;
    auto* record = static_cast<HandleObjectInfo*>(object->mpObject);
    if (record->GetTypeDescription() != GetMetaClassDescription<PropertySet>())
        return nullptr;
    hold.SetObjectInfo(record);
    return static_cast<PropertySet*>(hold.GetObject());
}

// The key of a metamethod call as text; empty for a key that is neither string nor number.
String KeyText(lua_State* L) {
    if (!lua_isstring(L, 2))
        return String();
    std::size_t length = 0;
    lua_pushvalue(L, 2);
    const char* text = lua_tolstring(L, -1, &length);
    String key(text, length);
    lua_pop(L, 1);
    return key;
}

} // namespace

Ptr<ScriptObject> ScriptManager::RetrieveScriptObject(void* object, MetaClassDescription* type) {
    if (object == nullptr)
        return nullptr;
    if (ScriptObject* found = ScriptObject::FindForObject(object))
        return Ptr<ScriptObject>(found);
    return Ptr<ScriptObject>(ScriptObject::Create(object, type));
}

Ptr<ScriptObject> ScriptManager::FindScriptObject(void* object) {
    return Ptr<ScriptObject>(ScriptObject::FindForObject(object));
}

void ScriptManager::ReleaseScriptObject(ScriptObject* object) {
    if (object == nullptr)
        return;
    if (object->mTableRef < 0) {
        if ((object->mFlags & ScriptObject::kFlagReleased) != 0)
            object->ReleaseToLua(GetState(), false);
        else
            delete object;
        return;
    }
    object->DetachTable(false);
}

Ptr<ScriptObject> ScriptManager::ToScriptObject(lua_State* L, int index, bool quiet) {
    if (lua_isnil(L, index))
        return nullptr;
    if (!lua_istable(L, index)) {
        ReportNotObject(L, index, "no table");
        return nullptr;
    }
    const int table = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
    PushScriptObjectKey(L);
    lua_rawget(L, table);
    Ptr<ScriptObject> result;
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) >= sizeof(ScriptObject*))
        result = *static_cast<ScriptObject**>(lua_touserdata(L, -1));
    else if (lua_type(L, -1) == LUA_TLIGHTUSERDATA)
        result = static_cast<ScriptObject*>(lua_touserdata(L, -1));
    else if (!lua_isnil(L, -1))
        ReportNotObject(L, index, "script object not userdata");
    else if (!quiet)
        ReportNotObject(L, index, "no script object");
    lua_pop(L, 1);
    return result;
}

int ScriptManager::PropertySetIndex(lua_State* L) {
    const String key = KeyText(L);
    if (key.empty())
        return 0;
    HandleBase hold;
    PropertySet* set = SetOfTable(L, hold);
    if (hold.IsEmpty())
        return 0;
    if (set == nullptr)
        lua_pushnil(L);
    else
        PushPropertyValue(L, set, Symbol(key), true);
    return 1;
}

int ScriptManager::PropertySetNewIndex(lua_State* L) {
    const String key = KeyText(L);
    if (key.empty())
        return 0;
    HandleBase hold;
    if (PropertySet* set = SetOfTable(L, hold))
        StorePropertyValue(L, set, Symbol(key), 3);
    return 0;
}

int ScriptManager::SymbolEquals(lua_State* L) {
    const int n = lua_gettop(L);
    const Symbol left = ToSymbol(L, n - 1);
    // Equal symbols are equal whichever form the right operand takes.
    Symbol right;
    if (lua_isstring(L, n)) {
        lua_pushvalue(L, n);
        right = Symbol(lua_tostring(L, -1));
        lua_pop(L, 1);
    } else if (lua_istable(L, n)) {
        Ptr<ScriptObject> object = ToScriptObject(L, n, true);
        if (object != nullptr && object->meKind == ScriptObject::SymbolValue)
            right = object->mSymbol;
    }
    lua_pop(L, 2);
    lua_pushboolean(L, left == right ? 1 : 0);
    return 1;
}

int ScriptManager::CollectScriptObject(lua_State* L) {
    auto** slot = static_cast<ScriptObject**>(lua_touserdata(L, -1));
    if (slot != nullptr && *slot != nullptr) {
        ScriptObject* object = *slot;
        *slot = nullptr;
        object->mFlags = (object->mFlags & ~ScriptObject::kFlagReleased) | ScriptObject::kFlagCollected;
        delete object;
    }
    lua_pop(L, 1);
    return 0;
}
