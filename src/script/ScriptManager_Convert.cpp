// Conversions between Lua values and engine values, and property keys read and written from
// scripts.
#include "containers/ContainerInterface.h"
#include "core/Console.h"
#include "core/math/Color.h"
#include "core/math/Polar.h"
#include "core/math/Quaternion.h"
#include "core/math/TRange.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "meta/MetaOperation.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "script/ScriptArgs.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

void ReportWrongForm(lua_State* L, const char* message) {
    ScriptManager::LogLocated(L, ConsoleChannel::kScriptError, "%s", message);
}

int Absolute(lua_State* L, int index) {
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

// Reads as ScriptArgs reads (a field's __index runs protected); when one raises, every output
// stays as it was.
bool ReadFields(lua_State* L, int index, std::initializer_list<std::pair<ScriptRef, float*>> fields) {
    const ScriptArgs args(L);
    float values[4] = {};
    std::size_t count = 0;
    for (const auto& [key, out] : fields) {
        if (count == std::size(values) || !args.NumberField(index, key, values[count]))
            return false;
        ++count;
    }
    count = 0;
    for (const auto& [key, out] : fields)
        *out = values[count++];
    return true;
}

// One number per component with atof; each further one after the next ",". With no "," left
// the last number repeats.
void ParseComponents(const char* text, float* out, int count) {
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (const char* comma = std::strchr(text, ','))
                text = comma + 1;
        }
        out[i] = static_cast<float>(std::atof(text));
    }
}

// The target type's name of a handle type ("Handle<PropertySet>" gives "PropertySet").
String HandleTargetName(MetaClassDescription* handleType) {
    String name = handleType->GetTypeName();
    const auto open = name.find('<');
    if (open == String::npos || name.empty() || name.back() != '>')
        return String();
    return String(name.substr(open + 1, name.size() - open - 2));
}

// A record Lua owns from its first push (a Symbol value, a container's): made, pushed and
// released to the collector. A memory error on the way deletes it with the unwinding, so no
// failed push leaves a record (and a referenced table) behind.
void PushReleasedRecord(lua_State* L, void* object, MetaClassDescription* type, const Symbol* symbol) {
    struct Unreleased {
        ScriptObject* mpRecord;
        ~Unreleased() { delete mpRecord; }
    } unreleased{ScriptObject::Create(object, type)};
    ScriptObject* record = unreleased.mpRecord;
    if (symbol != nullptr)
        record->SetSymbol(L, *symbol);
    record->PushTable(L, true);
    record->ReleaseToLua(L, true);
    unreleased.mpRecord = nullptr;
}

} // namespace

Symbol ScriptManager::ToSymbol(lua_State* L, int index) {
    const ScriptArgs args(L);
    if (args.IsText(index))
        return Symbol(args.Text(index));
    Ptr<ScriptObject> object = ToScriptObject(L, index, false);
    if (object != nullptr && object->meKind == ScriptObject::SymbolValue)
        return object->mSymbol;
    ReportWrongForm(L, ":Invalid Symbol\n");
    return Symbol();
}

bool ScriptManager::ToColor(lua_State* L, int index, Color& out) {
    if (!lua_istable(L, index)) {
        ReportWrongForm(L, " Color parameter is not a lua table!\n");
        return false;
    }
    return ReadFields(L, index,
                      {{eScriptRefR, &out.r}, {eScriptRefG, &out.g}, {eScriptRefB, &out.b}, {eScriptRefA, &out.a}});
}

bool ScriptManager::ToVector2(lua_State* L, int index, Vector2& out) {
    if (!lua_istable(L, index)) {
        ReportWrongForm(L, " Vector2 parameter is not a lua table!\n");
        return false;
    }
    return ReadFields(L, index, {{eScriptRefX, &out.x}, {eScriptRefY, &out.y}});
}

bool ScriptManager::ToVector3(lua_State* L, int index, Vector3& out) {
    if (lua_isstring(L, index)) {
        float v[3];
        ParseComponents(ScriptArgs(L).Text(index).c_str(), v, 3);
        out = Vector3(v[0], v[1], v[2]);
        return true;
    }
    if (!lua_istable(L, index)) {
        ReportWrongForm(L, " Vector3 parameter is not a string or lua table!\n");
        return false;
    }
    return ReadFields(L, index, {{eScriptRefX, &out.x}, {eScriptRefY, &out.y}, {eScriptRefZ, &out.z}});
}

bool ScriptManager::ToQuaternion(lua_State* L, int index, Quaternion& out) {
    if (lua_isstring(L, index)) {
        float v[4];
        ParseComponents(ScriptArgs(L).Text(index).c_str(), v, 4);
        out.x = v[0];
        out.y = v[1];
        out.z = v[2];
        out.w = v[3];
        return true;
    }
    if (!lua_istable(L, index)) {
        ReportWrongForm(L, " Quaternion parameter is not a string or lua table!\n");
        return false;
    }
    return ReadFields(L, index,
                      {{eScriptRefX, &out.x}, {eScriptRefY, &out.y}, {eScriptRefZ, &out.z}, {eScriptRefW, &out.w}});
}

bool ScriptManager::ToPolar(lua_State* L, int index, Polar& out) {
    if (!lua_istable(L, index)) {
        ReportWrongForm(L, " Polar parameter is not a lua table!\n");
        return false;
    }
    return ReadFields(L, index, {{eScriptRefR, &out.mR}, {eScriptRefYaw, &out.mTheta}, {eScriptRefPitch, &out.mPhi}});
}

bool ScriptManager::ToRange(lua_State* L, int index, TRange<float>& out) {
    if (!lua_istable(L, index)) {
        ReportWrongForm(L, " Range parameter is not a lua table!\n");
        return false;
    }
    return ReadFields(L, index, {{eScriptRefMin, &out.min}, {eScriptRefMax, &out.max}});
}

void ScriptManager::PushValue(lua_State* L, const void* value, MetaClassDescription* type) {
    if (value == nullptr || type == nullptr) {
        lua_pushnil(L);
        return;
    }
    if (type == GetMetaClassDescription<int>()) {
        lua_pushinteger(L, *static_cast<const int*>(value));
    } else if (type == GetMetaClassDescription<float>()) {
        lua_pushnumber(L, *static_cast<const float*>(value));
    } else if (type == GetMetaClassDescription<bool>()) {
        lua_pushboolean(L, *static_cast<const bool*>(value) ? 1 : 0);
    } else if (type == GetMetaClassDescription<String>()) {
        const auto& text = *static_cast<const String*>(value);
        lua_pushlstring(L, text.data(), text.size());
    } else if (type == GetMetaClassDescription<Vector3>()) {
        PushVector3(L, *static_cast<const Vector3*>(value));
    } else if (type == GetMetaClassDescription<Vector2>()) {
        PushVector2(L, *static_cast<const Vector2*>(value));
    } else if (type == GetMetaClassDescription<Color>()) {
        PushColor(L, *static_cast<const Color*>(value));
    } else if (type == GetMetaClassDescription<Polar>()) {
        PushPolar(L, *static_cast<const Polar*>(value));
    } else if (type == GetMetaClassDescription<TRange<float>>()) {
        PushRange(L, *static_cast<const TRange<float>*>(value));
    } else if (type == GetMetaClassDescription<Quaternion>()) {
        PushQuaternion(L, *static_cast<const Quaternion*>(value));
    } else if (type == GetMetaClassDescription<Symbol>()) {
        PushReleasedRecord(L, nullptr, nullptr, static_cast<const Symbol*>(value));
    } else if (auto push = GetScriptHooks().mpPushValue; push != nullptr && push(L, value, type)) {
        // A type of a library above this one.
    } else if ((type->mFlags & kMetaClassContainer) != 0) {
        void* base = ScriptObject::BindingAddress(const_cast<void*>(value), type);
        if (base == nullptr) {
            lua_pushnil(L);
            return;
        }
        PushReleasedRecord(L, base, GetMetaClassDescription<ContainerInterface>(), nullptr);
    } else if ((type->mFlags & kMetaClassScriptText) != 0) {
        String text;
        Meta::PerformOperation(const_cast<void*>(value), type, nullptr, eMetaOpToString, &text);
        lua_pushlstring(L, text.data(), text.size());
    } else if ((type->mFlags & kMetaClassHandle) != 0) {
        const auto* handle = static_cast<const HandleBase*>(value);
        if (handle->IsEmpty() || handle->GetObject() == nullptr) {
            lua_pushnil(L);
            return;
        }
        RetrieveScriptObject(handle->GetObjectInfo(), GetMetaClassDescription<HandleObjectInfo>())->PushTable(L, false);
    } else {
        RetrieveScriptObject(const_cast<void*>(value), type)->PushTable(L, false);
    }
}

void ScriptManager::PushPropertyValue(lua_State* L, PropertySet* set, const Symbol& key, bool warn) {
    PropertySet::KeyInfo* info = set != nullptr ? set->GetKeyInfo(key, false, true) : nullptr;
    if (info == nullptr) {
        lua_pushnil(L);
        return;
    }
    MetaClassDescription* type = info->GetValueType();
    if (type == nullptr) {
        if (warn) {
            LogLocated(L, ConsoleChannel::kScriptOutput, ":Property Value Key \"\" was not found.\n");
        }
        lua_pushnil(L);
        return;
    }
    if ((type->mFlags & kMetaClassContainer) != 0)
        info->mFlags |= PropertySet::KeyInfo::kFlagKeepOnPrune;
    PushValue(L, info->GetValuePtr(), type);
    // A table bound to the value's address must not outlive it: the key unbinds it.
    if (ScriptObject::IsBound(ScriptObject::BindingAddress(info->GetValuePtr(), type)))
        info->mFlags |= PropertySet::KeyInfo::kFlagScriptBound;
}

void ScriptManager::StorePropertyValue(lua_State* L, PropertySet* set, const Symbol& key, int index, int keyIndex) {
    if (set == nullptr)
        return;
    if (!set->ExistKey(key, true)) {
        if (GetScriptHooks().mpIsRunningFromCommandLine == nullptr || !GetScriptHooks().mpIsRunningFromCommandLine()) {
            // A Symbol keeps no text: a key given as one is named by its hash.
            if (keyIndex != 0 && ScriptArgs(L).IsText(keyIndex))
                ConsoleLog(ConsoleLevel::kMessage, nullptr, "Key \"%s\" not found in property set\n",
                           ScriptArgs(L).Text(keyIndex).c_str());
            else
                ConsoleLog(ConsoleLevel::kMessage, nullptr, "Key %016" PRIX64 " not found in property set\n",
                           key.GetCRC());
        }
        return;
    }
    if (!set->mPropertyFlags.Test(0x200 | 0x10))
        set->mPropertyFlags.Set(0x100);
    MetaClassDescription* type = set->GetKeyType(key);
    index = Absolute(L, index);
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return;
    case LUA_TBOOLEAN:
        set->SetKeyValue<bool>(key, lua_toboolean(L, index) != 0, true);
        return;
    case LUA_TNUMBER:
    case LUA_TSTRING:
        if (lua_isnumber(L, index)) {
            if (type == GetMetaClassDescription<float>()) {
                set->SetKeyValue<float>(key, static_cast<float>(lua_tonumber(L, index)), true);
            } else if (type == GetMetaClassDescription<int>()) {
                // Truncated toward zero; beyond the int range it saturates (ScriptArgs::Int).
                set->SetKeyValue<int>(key, ScriptArgs(L).Int(index), true);
            } else if (type == GetMetaClassDescription<String>()) {
                set->SetKeyValue<String>(key, ScriptArgs(L).Text(index), true);
            }
            return;
        }
        if (type != nullptr) {
            set->MakeKeyLocal(key);
            PropertySet::KeyInfo* info = set->GetKeyInfo(key, false, false);
            if (info == nullptr || info->GetValuePtr() == nullptr)
                return;
            String text = ScriptArgs(L).Text(index);
            if (Meta::PerformOperation(info->GetValuePtr(), type, nullptr, eMetaOpFromString, &text) == eMetaOp_Succeed)
                set->KeyChanged(set, key);
        }
        return;
    case LUA_TTABLE:
        break;
    default:
        return;
    }
    if (type == GetMetaClassDescription<Vector3>()) {
        Vector3 value;
        if (ToVector3(L, index, value))
            set->SetKeyValue<Vector3>(key, value, true);
    } else if (type == GetMetaClassDescription<Vector2>()) {
        Vector2 value;
        if (ToVector2(L, index, value))
            set->SetKeyValue<Vector2>(key, value, true);
    } else if (type == GetMetaClassDescription<Color>()) {
        Color value;
        if (ToColor(L, index, value))
            set->SetKeyValue<Color>(key, value, true);
    } else if (type == GetMetaClassDescription<Polar>()) {
        Polar value;
        if (ToPolar(L, index, value))
            set->SetKeyValue<Polar>(key, value, true);
    } else if (type == GetMetaClassDescription<TRange<float>>()) {
        TRange<float> value;
        if (ToRange(L, index, value))
            set->SetKeyValue<TRange<float>>(key, value, true);
    } else if (type == GetMetaClassDescription<Quaternion>()) {
        Quaternion value;
        if (ToQuaternion(L, index, value))
            set->SetKeyValue<Quaternion>(key, value, true);
    } else if (type != nullptr && (type->mFlags & kMetaClassHandle) != 0) {
        // A handle object of a record of the key's resource type; others leave the key alone.
        Ptr<ScriptObject> object = ToScriptObject(L, index, false);
        if (object == nullptr || object->mpObject == nullptr ||
            object->mpObjectDescription != GetMetaClassDescription<HandleObjectInfo>())
            return;
        auto* record = static_cast<HandleObjectInfo*>(object->mpObject);
        MetaClassDescription* recordType = record->GetTypeDescription();
        if (recordType == nullptr || recordType->GetTypeName() != HandleTargetName(type))
            return;
        const HandleBase handle(record);
        set->MakeKeyLocal(key);
        if (PropertySet::KeyInfo* info = set->GetKeyInfo(key, true, false))
            info->SetValue(set, &handle, type);
    } else if (auto store = GetScriptHooks().mpStoreTable;
               type != nullptr && store != nullptr && store(L, index, set, key, type)) {
        // A key type of a library above this one.
    } else if (type == GetMetaClassDescription<String>()) {
        Ptr<ScriptObject> object = ToScriptObject(L, index, true);
        String text;
        if (object != nullptr && object->mpObject != nullptr && object->mpObjectDescription != nullptr)
            Meta::PerformOperation(object->mpObject, object->mpObjectDescription, nullptr, eMetaOpToString, &text);
        if (text.empty())
            ReportWrongForm(L, " Property value not a supported type!\n");
        else
            set->SetKeyValue<String>(key, text, true);
    } else {
        ReportWrongForm(L, " Property value not a supported type!\n");
    }
}

void ScriptManager::GetPropertyValue(lua_State* L, const Handle<PropertySet>& set, const Symbol& key, bool warn) {
    const Handle<PropertySet> hold(set);
    PushPropertyValue(L, hold.GetObject(), key, warn);
}

void ScriptManager::SetPropertyValue(lua_State* L, const Handle<PropertySet>& set, const Symbol& key, int index,
                                     int keyIndex) {
    if (RefuseGrantKey(L, "a property write", key))
        return;
    const Handle<PropertySet> hold(set);
    StorePropertyValue(L, hold.GetObject(), key, index, keyIndex);
}

std::uint64_t ScriptManager::ToDlgObjID(lua_State* L, int index) {
    static constexpr char kPrefix[] = "dlg_id: ";
    static constexpr std::size_t kPrefixLength = sizeof(kPrefix) - 1;
    String text = ScriptArgs(L).Text(index);
    if (text.compare(0, kPrefixLength, kPrefix) != 0)
        return Symbol(text).GetCRC();
    for (auto at = text.find(kPrefix); at != String::npos; at = text.find(kPrefix))
        text.erase(at, kPrefixLength);
    return std::strtoull(text.c_str(), nullptr, 10);
}
