// The container family: engine containers that scripts reach through a property value's
// engine object, read and changed in place.
#include "containers/ContainerInterface.h"
#include "core/Console.h"
#include "core/String.h"
#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "meta/ColorType.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "resources/HandleObjectInfo.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// mPropertyFlags bits of an owning set.
constexpr std::uint32_t kContainerOwnerChangedByScript = 0x100;
constexpr std::uint32_t kContainerOwnerNotInSaveGames = 0x200;

// The container an engine object stands for; null (without a message of its own) for anything
// else. A handle object of another type is the type mismatch.
ContainerInterface* ContainerToContainer(lua_State* L, int index) {
    const Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, index, false);
    if (!object || object->mpObject == nullptr || object->mpObjectDescription == nullptr)
        return nullptr;
    MetaClassDescription* containerType = GetMetaClassDescription<ContainerInterface>();
    if (object->mpObjectDescription == containerType)
        return static_cast<ContainerInterface*>(object->mpObject);
    if (object->mpObjectDescription != GetMetaClassDescription<HandleObjectInfo>())
        return nullptr;
    auto* record = static_cast<HandleObjectInfo*>(object->mpObject);
    MetaClassDescription* recordType = record->GetTypeDescription();
    if (recordType == nullptr || (recordType->mFlags & kMetaClassContainer) == 0) {
        ScriptObject::ReportTypeMismatch();
        return nullptr;
    }
    const HandleBase handle(record);
    return static_cast<ContainerInterface*>(ScriptObject::BindingAddress(handle.GetObject(), recordType));
}

bool ContainerIsStringKeyed(ContainerInterface& container) {
    return container.IsKeyed() && container.GetContainerKeyClassDescription() == GetMetaClassDescription<String>();
}

// The index argument 2 stands for: the first index whose key is the text, byte for byte, when
// it is a string and the container is keyed by text; else the number truncated toward zero.
// -1 when no key matches (a container keyed by something else matches no text).
int ContainerFindIndex(lua_State* L, ContainerInterface& container) {
    const ScriptArgs args(L);
    if (args.Type(2) != LUA_TSTRING || !container.IsKeyed())
        return args.Int(2);
    if (!ContainerIsStringKeyed(container))
        return -1;
    const String text = args.Text(2);
    const int count = container.GetNumberOfElements();
    for (int i = 0; i < count; ++i) {
        const auto* key = static_cast<const String*>(container.GetKey(i));
        if (key != nullptr && *key == text)
            return i;
    }
    return -1;
}

bool ContainerInRange(ContainerInterface& container, int index) {
    return index >= 0 && index < container.GetNumberOfElements();
}

// Tables of elements bound by their address (nested containers, described objects) would
// outlive a change that moves or frees the elements: they are unbound first, and stand for
// nothing from then on.
void ContainerUnbindElements(ContainerInterface& container) {
    MetaClassDescription* type = container.GetContainerDataClassDescription();
    const int count = container.GetNumberOfElements();
    for (int i = 0; i < count; ++i) {
        void* address = ScriptObject::BindingAddress(container.GetElement(i), type);
        if (address != nullptr && ScriptObject::IsBound(address))
            ScriptObject::UnbindDeletedObject(address);
    }
}

// An owning set argument marks its set as changed by script, for the save game.
void ContainerMarkOwner(lua_State* L, int index) {
    const Handle<PropertySet> owner = ScriptManager::ToHandle<PropertySet>(L, index);
    PropertySet* set = owner.IsEmpty() ? nullptr : ScriptApi::ToLoadedResource(owner);
    if (set != nullptr && !set->mPropertyFlags.Test(kContainerOwnerNotInSaveGames))
        set->mPropertyFlags.Set(kContainerOwnerChangedByScript);
}

// lua_tointeger's rounding: to the nearest, ties to even; saturated, NaN gives 0.
int ContainerRoundToInt(double number) {
    if (std::isnan(number))
        return 0;
    const double rounded = std::nearbyint(number);
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

// A script value converted for a container of element type T.
struct ContainerElementValue {
    const void* mpValue = nullptr;
    MetaClassDescription* mpType = nullptr;
    String mTypeName; // of an engine object's type, for the mismatch message
    int mInt = 0;
    float mFloat = 0.0f;
    String mText;
    Vector3 mVector;
    Color mColor{0.0f, 0.0f, 0.0f, 1.0f};
    Ptr<ScriptObject> mpObject;
};

// A string or table for Vector3 or Color elements, by the runtime's conversions (which write
// their own messages); false for any other element type.
bool ContainerConvertVectorOrColor(lua_State* L, int index, MetaClassDescription* type, ContainerElementValue& out) {
    if (type == GetMetaClassDescription<Vector3>()) {
        ScriptManager::ToVector3(L, index, out.mVector);
        out.mpValue = &out.mVector;
    } else if (type == GetMetaClassDescription<Color>()) {
        ScriptManager::ToColor(L, index, out.mColor);
        out.mpValue = &out.mColor;
    } else {
        return false;
    }
    out.mpType = type;
    return true;
}

// False, with the conversion message, when the value cannot become a T.
bool ContainerConvertValue(lua_State* L, int index, MetaClassDescription* type, ContainerElementValue& out) {
    const ScriptArgs args(L);
    auto* intType = GetMetaClassDescription<int>();
    auto* floatType = GetMetaClassDescription<float>();
    auto* textType = GetMetaClassDescription<String>();
    const int kind = args.Type(index);
    if (args.IsNumber(index)) {
        if (type == intType) {
            out.mInt = ContainerRoundToInt(lua_tonumber(L, index));
            out.mpValue = &out.mInt;
            out.mpType = intType;
            return true;
        }
        if (type == floatType) {
            out.mFloat = args.Number(index);
            out.mpValue = &out.mFloat;
            out.mpType = floatType;
            return true;
        }
    } else if (kind == LUA_TSTRING) {
        if (type == textType) {
            out.mText = args.Text(index);
            out.mpValue = &out.mText;
            out.mpType = textType;
            return true;
        }
        if (ContainerConvertVectorOrColor(L, index, type, out))
            return true;
    } else if (kind == LUA_TTABLE) {
        if (ScriptManager::IsScriptObjectTable(L, index)) {
            out.mpObject = ScriptManager::ToScriptObject(L, index, true);
            if (out.mpObject && out.mpObject->mpObject != nullptr && out.mpObject->mpObjectDescription != nullptr) {
                out.mpValue = out.mpObject->mpObject;
                out.mpType = out.mpObject->mpObjectDescription;
                out.mTypeName = out.mpObject->GetTypeName();
                return true;
            }
            out.mpObject = nullptr;
        }
        if (ContainerConvertVectorOrColor(L, index, type, out))
            return true;
    }
    ScriptManager::LogLocated(L, ConsoleChannel::kScriptError, ": Can't convert LUA object to type '%s'\n",
                              type != nullptr ? type->GetTypeName().c_str() : "");
    return false;
}

// The target type's name of a handle type ("Handle<PropertySet>" gives "PropertySet").
String ContainerHandleTargetName(const String& handleTypeName) {
    const auto open = handleTypeName.find('<');
    if (open == String::npos || handleTypeName.back() != '>')
        return String();
    return String(handleTypeName.substr(open + 1, handleTypeName.size() - open - 2));
}

// Stores the value at valueIndex into the container: at the element index argument 2
// gives (set), or added at the end (insert); keyIndex 0 means no key. Nothing without a
// container, or for a value the element type cannot take.
void ContainerWriteElement(lua_State* L, ContainerInterface* container, int elementIndex, int valueIndex,
                           int keyIndex) {
    const ScriptArgs args(L);
    if (container == nullptr)
        return;
    MetaClassDescription* type = container->GetContainerDataClassDescription();
    String key;
    const bool keyed = keyIndex != 0 && container->IsKeyed();
    if (keyed) {
        // Keys arrive as text; a container keyed by anything else takes none from scripts.
        if (!ContainerIsStringKeyed(*container)) {
            MetaClassDescription* keyType = container->GetContainerKeyClassDescription();
            ScriptManager::LogLocated(L, ConsoleChannel::kScriptError, ": Can't convert LUA object to type '%s'\n",
                                      keyType != nullptr ? keyType->GetTypeName().c_str() : "");
            return;
        }
        key = args.Text(keyIndex);
    }
    ContainerElementValue value;
    if (type == nullptr || !ContainerConvertValue(L, valueIndex, type, value))
        return;
    HandleBase handle;
    if (value.mpType != type) {
        // A resource's object goes into a container of handles to that resource type.
        const bool handleElements = (type->mFlags & kMetaClassHandle) != 0;
        auto* record = value.mpType == GetMetaClassDescription<HandleObjectInfo>()
                           ? static_cast<HandleObjectInfo*>(const_cast<void*>(value.mpValue))
                           : nullptr;
        MetaClassDescription* recordType = record != nullptr ? record->GetTypeDescription() : nullptr;
        if (!handleElements || recordType == nullptr ||
            recordType->GetTypeName() != ContainerHandleTargetName(type->GetTypeName())) {
            ScriptManager::LogLocated(L, ConsoleChannel::kScriptError, ": Expected type '%s' but received type '%s'.\n",
                                      type->GetTypeName().c_str(), value.mTypeName.c_str());
            return;
        }
        handle.SetObjectInfo(record);
        // Handle<T> adds nothing to HandleBase: the record is the whole value.
        value.mpValue = &handle;
    }
    const void* keyValue = keyed ? &key : nullptr;
    if (elementIndex != 0) {
        const int index = args.Int(elementIndex);
        if (!ContainerInRange(*container, index)) {
            ScriptManager::LogLocated(L, ConsoleChannel::kScriptError, ": Index %d is out of range!\n", index);
            return;
        }
        ContainerUnbindElements(*container);
        container->SetElement(index, keyValue, value.mpValue, type);
        return;
    }
    ContainerUnbindElements(*container);
    container->AddElement(container->GetNumberOfElements(), keyValue, value.mpValue, type);
}

int ContainerGetNumElements(lua_State* L) {
    ContainerInterface* container = ContainerToContainer(L, 1);
    lua_settop(L, 0);
    lua_pushinteger(L, container != nullptr ? container->GetNumberOfElements() : 0);
    return 1;
}

int ContainerGetElement(lua_State* L) {
    ContainerInterface* container = ContainerToContainer(L, 1);
    const int index = container != nullptr ? ContainerFindIndex(L, *container) : -1;
    lua_settop(L, 0);
    if (container == nullptr || !ContainerInRange(*container, index)) {
        lua_pushnil(L);
        return 1;
    }
    ScriptManager::PushValue(L, container->GetElement(index), container->GetContainerDataClassDescription());
    return 1;
}

int ContainerGetElementName(lua_State* L) {
    const ScriptArgs args(L);
    ContainerInterface* container = ContainerToContainer(L, 1);
    const int index = args.Int(2);
    lua_settop(L, 0);
    const String name = container != nullptr ? container->GetElementName(index) : String();
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int ContainerClear(lua_State* L) {
    ContainerInterface* container = ContainerToContainer(L, 1);
    lua_settop(L, 0);
    if (container == nullptr)
        return 0;
    ContainerUnbindElements(*container);
    // A container whose count does not fall would never empty: stop there.
    for (int count = container->GetNumberOfElements(); count > 0;) {
        container->RemoveElement(0);
        const int left = container->GetNumberOfElements();
        if (left >= count)
            break;
        count = left;
    }
    return 0;
}

int ContainerInsertElement(lua_State* L) {
    const ScriptArgs args(L);
    ContainerWriteElement(L, ContainerToContainer(L, 1), 0, 2, args.Count() == 3 ? 3 : 0);
    lua_settop(L, 0);
    return 0;
}

int ContainerRemoveElement(lua_State* L) {
    const ScriptArgs args(L);
    if (args.Count() == 3)
        ContainerMarkOwner(L, 3);
    ContainerInterface* container = ContainerToContainer(L, 1);
    const int index = container != nullptr ? ContainerFindIndex(L, *container) : -1;
    lua_settop(L, 0);
    if (container == nullptr || !ContainerInRange(*container, index))
        return 0;
    ContainerUnbindElements(*container);
    container->RemoveElement(index);
    return 0;
}

int ContainerSetElement(lua_State* L) {
    const ScriptArgs args(L);
    if (args.Count() == 4)
        ContainerMarkOwner(L, 4);
    ContainerInterface* container = ContainerToContainer(L, 1);
    const bool byKey = container != nullptr && args.Type(2) == LUA_TSTRING && container->IsKeyed();
    if (byKey)
        ContainerWriteElement(L, container, 0, 3, 2);
    else
        ContainerWriteElement(L, container, 2, 3, 0);
    lua_settop(L, 0);
    return 0;
}

} // namespace

void RegisterContainerFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"ContainerGetNumElements", &ContainerGetNumElements}, {"ContainerGetElement", &ContainerGetElement},
        {"ContainerGetElementName", &ContainerGetElementName}, {"ContainerClear", &ContainerClear},
        {"ContainerInsertElement", &ContainerInsertElement},   {"ContainerRemoveElement", &ContainerRemoveElement},
        {"ContainerSetElement", &ContainerSetElement},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eContainer, kFunctions);
}
