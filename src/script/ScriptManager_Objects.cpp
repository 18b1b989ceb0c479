// Engine objects as tables: finding and making their records, the property-set, Symbol and
// collection metamethods.
#include "core/Console.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

namespace {

void ReportNotObject(lua_State* L, int index, const char* why) {
    ScriptManager::LogLocated(L, ConsoleChannel::kScriptError,
                              ": Parameter at index %d is not a valid Z4 object! (%s)\n", index, why);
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

// The key of a metamethod call: false for an empty key or one that is neither string nor
// number. Only the Symbol leaves here: no text is alive while the caller pushes, which can raise.
bool KeySymbol(lua_State* L, Symbol* key) {
    const String text = ScriptArgs(L).Text(2);
    if (text.empty())
        return false;
    *key = Symbol(text);
    return true;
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
    ScriptObject::UserdataMatch match = ScriptObject::UserdataMatch::eForeign;
    Ptr<ScriptObject> result = ScriptObject::FromUserdata(L, -1, &match);
    const bool userdata = lua_isuserdata(L, -1) != 0;
    const bool missing = lua_isnil(L, -1);
    lua_pop(L, 1);
    if (result != nullptr)
        return result;
    if (match == ScriptObject::UserdataMatch::eGone || missing) {
        // Every holder of a deleted record's userdata ends here, as its own table does.
        if (!quiet)
            ReportNotObject(L, index, "no script object");
    } else if (userdata) {
        ReportNotObject(L, index, "script object not made by the engine");
    } else {
        ReportNotObject(L, index, "script object not userdata");
    }
    return nullptr;
}

int ScriptManager::PropertySetIndex(lua_State* L) {
    Symbol key;
    if (!KeySymbol(L, &key))
        return 0;
    HandleBase hold;
    PropertySet* set = SetOfTable(L, hold);
    if (hold.IsEmpty())
        return 0;
    if (set == nullptr)
        lua_pushnil(L);
    else
        PushPropertyValue(L, set, key, true);
    return 1;
}

int ScriptManager::PropertySetNewIndex(lua_State* L) {
    Symbol key;
    if (!KeySymbol(L, &key) || RefuseGrantKey(L, "a property set table", key))
        return 0;
    HandleBase hold;
    if (PropertySet* set = SetOfTable(L, hold))
        StorePropertyValue(L, set, key, 3, 2);
    return 0;
}

int ScriptManager::SymbolEquals(lua_State* L) {
    const int n = lua_gettop(L);
    if (n < 2) {
        // Called by a script as a plain function, without two operands.
        lua_settop(L, 0);
        lua_pushboolean(L, 0);
        return 1;
    }
    const Symbol left = ToSymbol(L, n - 1);
    // Equal symbols are equal whichever form the right operand takes.
    Symbol right;
    if (lua_isstring(L, n)) {
        right = Symbol(ScriptArgs(L).Text(n));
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
    ScriptObject::UserdataMatch match;
    ScriptObject* object = ScriptObject::FromUserdata(L, 1, &match);
    // Only a record released to Lua is the collector's to delete (a script can call this
    // function itself with any value).
    if (object != nullptr && (object->mFlags & ScriptObject::kFlagReleased) != 0) {
        object->mFlags = (object->mFlags & ~ScriptObject::kFlagReleased) | ScriptObject::kFlagCollected;
        delete object;
    }
    lua_settop(L, 0);
    return 0;
}
