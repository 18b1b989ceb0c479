// The property family: keys of property sets, their parents ("globals"), copies between sets,
// save-game marks and key callbacks that run as script threads.
#include "containers/Set.h"
#include "core/Console.h"
#include "core/FunctionBase.h"
#include "core/LinkedList.h"
#include "core/Symbol.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "resources/HandleObjectInfo.h"
#include "script/LUAFunction.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cstdint>

namespace {

// mPropertyFlags bits scripts change.
constexpr std::uint32_t kPropertyChangedByScript = 0x100;
constexpr std::uint32_t kPropertyNotInSaveGames = 0x200;

// RemoveParent's mode that keeps the set's local keys, and the one that removes those the
// parent defined.
constexpr std::int32_t kPropertyRemoveParentKeepKeys = 0;
constexpr std::int32_t kPropertyRemoveParentDropKeys = 1;

// A set argument: a name given the "prop" extension, or a set's handle object. The handle keeps
// the set for as long as the function uses it.
Handle<PropertySet> PropertySetArgument(lua_State* L, int index) {
    return ScriptManager::ToHandle<PropertySet>(L, index);
}

// The set when it exists and loads (on demand); null otherwise. A name that exists nowhere is not
// loaded, so the cache reports nothing for it.
PropertySet* PropertyHave(const Handle<PropertySet>& handle) {
    return handle.IsEmpty() ? nullptr : ScriptApi::ToLoadedResource(handle);
}

void PropertyFamilyPushSet(lua_State* L, const HandleBase& handle) {
    if (handle.IsEmpty() || ScriptObject::PushForHandle(L, handle, ScriptObject::PropertySetHandle) == 0)
        lua_pushnil(L);
}

// A set's own key records, and its ancestors' when asked (each ancestor once; one that cannot
// be had counts nothing).
int PropertyCountKeys(PropertySet& set, bool withParents) {
    Set<Symbol> own;
    set.GetKeys(own, false);
    int count = static_cast<int>(own.size());
    if (!withParents)
        return count;
    Set<Handle<PropertySet>> ancestors;
    set.GetParents(ancestors, true);
    for (const Handle<PropertySet>& ancestor : ancestors) {
        if (PropertySet* parent = PropertyHave(ancestor)) {
            Set<Symbol> keys;
            parent->GetKeys(keys, false);
            count += static_cast<int>(keys.size());
        }
    }
    return count;
}

// Tables are made under a protected call, so the sets' destructors always run.
void PropertyPushKeyTable(lua_State* L, void* data) {
    const auto& keys = *static_cast<const Set<Symbol>*>(data);
    lua_createtable(L, static_cast<int>(keys.size()), 0);
    int at = 1;
    for (const Symbol& key : keys) {
        ScriptManager::PushValue(L, key);
        lua_rawseti(L, -2, at++);
    }
}

void PropertyPushParentTable(lua_State* L, void* data) {
    const auto& parents = *static_cast<const Set<Handle<PropertySet>>*>(data);
    lua_createtable(L, static_cast<int>(parents.size()), 0);
    int at = 1;
    for (const Handle<PropertySet>& parent : parents) {
        PropertyFamilyPushSet(L, parent);
        lua_rawseti(L, -2, at++);
    }
}

// A callback made from a function argument: a global's name (a string), else a reference to
// the value itself. Made before the stack is cleared; null when the pool gives nothing.
LUAPropertyKeyCallback* PropertyMakeCallback(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING) {
        auto* callback = new LUAPropertyKeyCallback();
        if (callback != nullptr)
            callback->SetFunctionName(ScriptArgs(L).Text(index));
        return callback;
    }
    // Referenced before the callback exists: a memory error raises with nothing made.
    lua_pushvalue(L, index);
    const int reference = ScriptManager::TakeRef(L);
    auto* callback = new LUAPropertyKeyCallback();
    if (callback == nullptr) {
        ScriptManager::ReleaseRef(reference);
        return nullptr;
    }
    callback->TakeReference(reference);
    return callback;
}

// Whether the key holds a callback equal to the pattern (any callback for null).
bool PropertyHasCallback(PropertySet& set, const Symbol& key, const FunctionBase* pattern) {
    const PropertySet::KeyCallbacks* record = set.FindKeyCallbacks(key);
    if (record == nullptr)
        return false;
    for (FunctionBase* callback = record->GetFirstCallback(); callback != nullptr;
         callback = LinkedList<FunctionBase, 0>::Next(callback)) {
        if (pattern == nullptr || pattern->Equals(*callback))
            return true;
    }
    return false;
}

// Attaches a callback of the function at index to the key unless an equal one is there; false
// for the refused duplicate.
bool PropertyAddCallback(lua_State* L, PropertySet& set, const Symbol& key, int functionIndex) {
    LUAPropertyKeyCallback* callback = PropertyMakeCallback(L, functionIndex);
    if (callback == nullptr)
        return true;
    callback->Bind(&set, key);
    if (PropertyHasCallback(set, key, callback)) {
        callback->Discard();
        return false;
    }
    callback->Attach(&set, key);
    return true;
}

// Removes the first attached callback equal to one made from the function at index.
bool PropertyRemoveCallback(lua_State* L, PropertySet& set, const Symbol& key, int functionIndex) {
    LUAPropertyKeyCallback* pattern = PropertyMakeCallback(L, functionIndex);
    if (pattern == nullptr)
        return false;
    pattern->Bind(&set, key);
    const bool removed = set.RemoveKeyCallback(key, *pattern);
    pattern->Discard();
    return removed;
}

int PropertyCreate(lua_State* L) {
    const ScriptArgs args(L);
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Symbol key = ScriptManager::ToSymbol(L, 2);
    if (ScriptManager::RefuseGrantKey(L, "PropertyCreate", key)) {
        lua_settop(L, 0);
        return 0;
    }
    const String typeName = args.Text(3);
    const Symbol typeSymbol(typeName);
    MetaClassDescription* type = MetaClassDescription::FindByHash(
        static_cast<std::uint32_t>(typeSymbol.GetCRC()), static_cast<std::uint32_t>(typeSymbol.GetCRC() >> 32));
    if (type == nullptr) {
        lua_settop(L, 0);
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "Type name \"%s\" is invalid.\n",
                   typeName.c_str());
        return 0;
    }
    if (PropertySet* set = PropertyHave(handle)) {
        if (PropertySet::KeyInfo* own = set->ExistKey(key, false) ? set->GetKeyInfo(key, true, false) : nullptr)
            // A key held already takes the new type and its default value: one record per key.
            own->SetValue(set, nullptr, type);
        else
            set->AddKey(key, type);
        if (args.Count() >= 4)
            ScriptManager::StorePropertyValue(L, set, key, 4);
    }
    lua_settop(L, 0);
    return 0;
}

int PropertySetValue(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Symbol key = ScriptManager::ToSymbol(L, 2);
    if (!handle.IsEmpty() && !ScriptManager::RefuseGrantKey(L, "PropertySet", key))
        ScriptManager::SetPropertyValue(L, handle, key, 3, 2);
    lua_settop(L, 0);
    return 0;
}

int PropertyGet(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Symbol key = ScriptManager::ToSymbol(L, 2);
    lua_settop(L, 0);
    ScriptManager::PushPropertyValue(L, PropertyHave(handle), key, true);
    return 1;
}

int PropertyExists(lua_State* L) {
    const ScriptArgs args(L);
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Symbol key = ScriptManager::ToSymbol(L, 2);
    const bool searchParents = args.Count() >= 3 ? args.Bool(3) : true;
    lua_settop(L, 0);
    PropertySet* set = PropertyHave(handle);
    lua_pushboolean(L, set != nullptr && set->ExistKey(key, searchParents) ? 1 : 0);
    return 1;
}

int PropertyGetKeyType(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Symbol key = ScriptManager::ToSymbol(L, 2);
    lua_settop(L, 0);
    PropertySet* set = PropertyHave(handle);
    MetaClassDescription* type = set != nullptr ? set->GetKeyType(key) : nullptr;
    if (type == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    const Symbol name(type->GetTypeName());
    ScriptManager::PushValue(L, name);
    return 1;
}

int PropertyRemove(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Symbol key = ScriptManager::ToSymbol(L, 2);
    lua_settop(L, 0);
    if (PropertySet* set = PropertyHave(handle)) {
        set->RemoveKey(key);
        // Freed, and its callbacks called, before the script goes on.
        set->ProcessModifications(true);
    }
    return 0;
}

int PropertyClearKeys(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    lua_settop(L, 0);
    if (PropertySet* set = PropertyHave(handle))
        set->ClearKeys(true);
    return 0;
}

int PropertyPushKeys(lua_State* L, bool report) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    lua_settop(L, 0);
    PropertySet* set = PropertyHave(handle);
    if (set == nullptr) {
        if (report)
            ScriptPlainError("Property object is nil.\n");
        lua_pushnil(L);
        return 1;
    }
    Set<Symbol> keys;
    set->GetKeys(keys, true);
    if (PushResultsProtected(L, &PropertyPushKeyTable, &keys) == 0)
        lua_pushnil(L);
    return 1;
}

int PropertyKeys(lua_State* L) {
    return PropertyPushKeys(L, true);
}

int PropertyGetKeys(lua_State* L) {
    return PropertyPushKeys(L, false);
}

int PropertyNumKeys(lua_State* L) {
    const ScriptArgs args(L);
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const bool withParents = args.Bool(2);
    lua_settop(L, 0);
    PropertySet* set = PropertyHave(handle);
    if (set == nullptr)
        lua_pushnil(L);
    else
        lua_pushinteger(L, PropertyCountKeys(*set, withParents));
    return 1;
}

int PropertyIsLocal(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Symbol key = ScriptManager::ToSymbol(L, 2);
    lua_settop(L, 0);
    PropertySet* set = PropertyHave(handle);
    lua_pushboolean(L, set != nullptr && set->ExistKey(key, false) ? 1 : 0);
    return 1;
}

int PropertyMakeLocal(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Symbol key = ScriptManager::ToSymbol(L, 2);
    lua_settop(L, 0);
    PropertySet* set = PropertyHave(handle);
    if (set == nullptr || set->ExistKey(key, false) || ScriptManager::RefuseGrantKey(L, "PropertyMakeLocal", key)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    set->MakeKeyLocal(key);
    if (!set->mPropertyFlags.Test(kPropertyNotInSaveGames))
        set->mPropertyFlags.Set(kPropertyChangedByScript);
    lua_pushboolean(L, 1);
    return 1;
}

int PropertyGetKeyPropertySet(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Symbol key = ScriptManager::ToSymbol(L, 2);
    lua_settop(L, 0);
    PropertySet* set = PropertyHave(handle);
    Handle<PropertySet> origin;
    if (set != nullptr)
        origin = set->GetKeyOriginHandle(key);
    // Only what a parent provides counts: the set's own key has no origin above it.
    if (origin.IsEmpty() || origin.GetObject() == set)
        lua_pushnil(L);
    else
        PropertyFamilyPushSet(L, origin);
    return 1;
}

int PropertyGetValuePropertySet(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Symbol key = ScriptManager::ToSymbol(L, 2);
    lua_settop(L, 0);
    PropertySet* set = PropertyHave(handle);
    Handle<PropertySet> holder;
    if (set != nullptr)
        holder = set->GetKeyHolderHandle(key);
    PropertyFamilyPushSet(L, holder);
    return 1;
}

int PropertyAddGlobal(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Handle<PropertySet> parent = PropertySetArgument(L, 2);
    lua_settop(L, 0);
    PropertySet* set = PropertyHave(handle);
    if (set != nullptr && PropertyHave(parent) != nullptr)
        set->AddParent(parent, true);
    return 0;
}

int PropertyHasGlobal(lua_State* L) {
    const ScriptArgs args(L);
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Handle<PropertySet> parent = PropertySetArgument(L, 2);
    const bool recursive = args.Count() >= 3 ? args.Bool(3) : true;
    lua_settop(L, 0);
    PropertySet* set = PropertyHave(handle);
    const bool has = set != nullptr && PropertyHave(parent) != nullptr && set->IsParent(parent, recursive);
    lua_pushboolean(L, has ? 1 : 0);
    return 1;
}

int PropertyRemoveGlobal(lua_State* L) {
    const ScriptArgs args(L);
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Handle<PropertySet> parent = PropertySetArgument(L, 2);
    const bool keepKeys = args.Count() >= 3 && args.Int(3) == 1;
    lua_settop(L, 0);
    PropertySet* set = PropertyHave(handle);
    if (set == nullptr || PropertyHave(parent) == nullptr)
        return 0;
    set->RemoveParent(parent, keepKeys ? kPropertyRemoveParentKeepKeys : kPropertyRemoveParentDropKeys);
    // The keys that went with the parent are freed, and their callbacks called, before the
    // script goes on, as PropertyRemove does.
    if (!keepKeys)
        set->ProcessModifications(true);
    return 0;
}

int PropertyClearGlobals(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    lua_settop(L, 0);
    if (PropertySet* set = PropertyHave(handle))
        set->ClearParents();
    return 0;
}

int PropertyGetGlobals(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    lua_settop(L, 0);
    PropertySet* set = PropertyHave(handle);
    if (set == nullptr) {
        ScriptPlainError("Property object is nil.\n");
        return 0;
    }
    Set<Handle<PropertySet>> parents;
    set->GetParents(parents, false);
    if (PushResultsProtected(L, &PropertyPushParentTable, &parents) == 0)
        lua_pushnil(L);
    return 1;
}

int PropertyImportInto(lua_State* L, bool withParents) {
    const ScriptArgs args(L);
    const Handle<PropertySet> destination = PropertySetArgument(L, 1);
    const Handle<PropertySet> source = PropertySetArgument(L, 2);
    Handle<PropertySet> filter;
    if (args.Count() >= 3 && !args.IsNil(3))
        filter = PropertySetArgument(L, 3);
    lua_settop(L, 0);
    PropertySet* set = PropertyHave(destination);
    PropertySet* from = PropertyHave(source);
    if (set == nullptr || from == nullptr)
        return 0;
    // A filter named but not to be had filters nothing.
    if (PropertyHave(filter) == nullptr)
        filter = Handle<PropertySet>();
    set->ImportKeyValues(from, withParents, withParents, filter);
    return 0;
}

int PropertyImportKeyValues(lua_State* L) {
    return PropertyImportInto(L, true);
}

int PropertyImportLocalKeyValues(lua_State* L) {
    return PropertyImportInto(L, false);
}

int PropertyAddKeyCallback(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Symbol key = ScriptManager::ToSymbol(L, 2);
    PropertySet* set = PropertyHave(handle);
    const bool added = set == nullptr || PropertyAddCallback(L, *set, key, 3);
    lua_settop(L, 0);
    if (!added)
        ScriptPlainError("Callback for key \"\" could not be added.\n");
    return 0;
}

int PropertyHasKeyCallback(lua_State* L) {
    const ScriptArgs args(L);
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Symbol key = ScriptManager::ToSymbol(L, 2);
    PropertySet* set = PropertyHave(handle);
    bool has = false;
    if (set != nullptr && args.Count() < 3) {
        has = PropertyHasCallback(*set, key, nullptr);
    } else if (set != nullptr) {
        if (LUAPropertyKeyCallback* pattern = PropertyMakeCallback(L, 3)) {
            pattern->Bind(set, key);
            has = PropertyHasCallback(*set, key, pattern);
            pattern->Discard();
        }
    }
    lua_settop(L, 0);
    lua_pushboolean(L, has ? 1 : 0);
    return 1;
}

int PropertyRemoveKeyCallback(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const Symbol key = ScriptManager::ToSymbol(L, 2);
    PropertySet* set = PropertyHave(handle);
    const bool removed = set == nullptr || PropertyRemoveCallback(L, *set, key, 3);
    lua_settop(L, 0);
    if (!removed)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Failed to remove callback.\n");
    return 0;
}

// The keys a multi-key call covers: the key source's (the set itself when there is none), its
// parents' too unless argument 4 is false.
bool PropertyMultiKeys(lua_State* L, const Handle<PropertySet>& handle, Set<Symbol>& keys) {
    const ScriptArgs args(L);
    PropertySet* set = PropertyHave(handle);
    if (set == nullptr)
        return false;
    Handle<PropertySet> source;
    if (!args.IsNil(2))
        source = PropertySetArgument(L, 2);
    PropertySet* from = PropertyHave(source);
    const bool withParents = args.Count() >= 4 ? args.Bool(4) : true;
    (from != nullptr ? from : set)->GetKeys(keys, withParents);
    return true;
}

// Applies the change to every key a multi-key call covers; answers how many keys it failed on.
int PropertyForMultiKeys(lua_State* L, const Handle<PropertySet>& handle,
                         bool (*change)(lua_State* L, PropertySet& set, const Symbol& key, int functionIndex)) {
    Set<Symbol> keys;
    int failed = 0;
    if (PropertyMultiKeys(L, handle, keys)) {
        PropertySet& set = *PropertyHave(handle);
        for (const Symbol& key : keys) {
            if (!change(L, set, key, 3))
                ++failed;
        }
    }
    lua_settop(L, 0);
    return failed;
}

int PropertyAddMultiKeyCallback(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const int refused = PropertyForMultiKeys(L, handle, &PropertyAddCallback);
    for (int i = 0; i < refused; ++i)
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError,
                   "Callback for property set \"%s\" is invalid.\n", handle.GetObjectName().c_str());
    return 0;
}

int PropertyRemoveMultiKeyCallback(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    const int missing = PropertyForMultiKeys(L, handle, &PropertyRemoveCallback);
    for (int i = 0; i < missing; ++i)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Failed to remove callback.\n");
    return 0;
}

// Kept for the scripts that call it; callbacks go with their keys, sets or the state.
int PropertyClearKeyCallbacks(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

int PropertyDontSaveInSaveGames(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    lua_settop(L, 0);
    if (PropertySet* set = PropertyHave(handle)) {
        set->mPropertyFlags.Clear(kPropertyChangedByScript);
        set->mPropertyFlags.Set(kPropertyNotInSaveGames);
    }
    return 0;
}

int PropertySetModified(lua_State* L) {
    const Handle<PropertySet> handle = PropertySetArgument(L, 1);
    // Read as every key argument is, though the whole set is what counts as modified.
    ScriptManager::ToSymbol(L, 2);
    lua_settop(L, 0);
    if (PropertySet* set = PropertyHave(handle))
        set->MarkModified(PropertySet::kModifiedCallbacksPending);
    return 0;
}

} // namespace

void RegisterPropertyFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"PropertyCreate", &PropertyCreate},
        {"PropertySet", &PropertySetValue},
        {"PropertyGet", &PropertyGet},
        {"PropertyExists", &PropertyExists},
        {"PropertyGetKeyType", &PropertyGetKeyType},
        {"PropertyRemove", &PropertyRemove},
        {"PropertyClearKeys", &PropertyClearKeys},
        {"PropertyKeys", &PropertyKeys},
        {"PropertyGetKeys", &PropertyGetKeys},
        {"PropertyNumKeys", &PropertyNumKeys},
        {"PropertyIsLocal", &PropertyIsLocal},
        {"PropertyMakeLocal", &PropertyMakeLocal},
        {"PropertyGetKeyPropertySet", &PropertyGetKeyPropertySet},
        {"PropertyGetValuePropertySet", &PropertyGetValuePropertySet},
        {"PropertyAddGlobal", &PropertyAddGlobal},
        {"PropertyHasGlobal", &PropertyHasGlobal},
        {"PropertyRemoveGlobal", &PropertyRemoveGlobal},
        {"PropertyClearGlobals", &PropertyClearGlobals},
        {"PropertyGetGlobals", &PropertyGetGlobals},
        {"PropertyImportKeyValues", &PropertyImportKeyValues},
        {"PropertyImportLocalKeyValues", &PropertyImportLocalKeyValues},
        {"PropertyAddKeyCallback", &PropertyAddKeyCallback},
        {"PropertyHasKeyCallback", &PropertyHasKeyCallback},
        {"PropertyRemoveKeyCallback", &PropertyRemoveKeyCallback},
        {"PropertyAddMultiKeyCallback", &PropertyAddMultiKeyCallback},
        {"PropertyRemoveMultiKeyCallback", &PropertyRemoveMultiKeyCallback},
        {"PropertyClearKeyCallbacks", &PropertyClearKeyCallbacks},
        {"PropertyDontSaveInSaveGames", &PropertyDontSaveInSaveGames},
        {"PropertySetModified", &PropertySetModified},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eProperty, kFunctions);
}
