#include "script/LUAFunction.h"

#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/SizeClassAllocation.h"
#include "propertyset/PropertySet.h"
#include "script/ScriptManager.h"

#include <cinttypes>
#include <cstdio>

namespace {

LinkedList<LUAFunction, 0> gFunctions;

void PushReference(lua_State* L, int reference) {
    lua_rawgeti(L, LUA_GLOBALSINDEX, reference);
}

// The values a callback hands over, as scripts take them: plain values, copies (vectors,
// colours, text forms) and handles. An object bound by address would outlive the argument, so
// other types arrive as nil.
void PushArgument(lua_State* L, const void* value, MetaClassDescription* type) {
    if (value == nullptr || type == nullptr)
        lua_pushnil(L);
    else if (type == ::GetMetaClassDescription<bool>())
        lua_pushboolean(L, *static_cast<const bool*>(value) ? 1 : 0);
    else if (type == ::GetMetaClassDescription<int>())
        lua_pushinteger(L, *static_cast<const int*>(value));
    else if (type == ::GetMetaClassDescription<float>())
        lua_pushnumber(L, *static_cast<const float*>(value));
    else if (type == ::GetMetaClassDescription<String>()) {
        const auto* text = static_cast<const String*>(value);
        lua_pushlstring(L, text->data(), text->size());
    } else if (type == ::GetMetaClassDescription<Symbol>()) {
        char text[32];
        std::snprintf(text, sizeof text, "symbol: %016" PRIx64, static_cast<const Symbol*>(value)->GetCRC());
        lua_pushstring(L, text);
    } else if ((type->mFlags & (kMetaClassHandle | kMetaClassScriptText)) != 0 ||
               type == ::GetMetaClassDescription<Vector2>() || type == ::GetMetaClassDescription<Vector3>() ||
               type == ::GetMetaClassDescription<Quaternion>() || type == ::GetMetaClassDescription<Color>() ||
               type == ::GetMetaClassDescription<Polar>() || type == ::GetMetaClassDescription<TRange<float>>()) {
        ScriptManager::PushValue(L, value, type);
    } else {
        lua_pushnil(L);
    }
}

} // namespace

LUAFunction::LUAFunction() {
    mKind = kKindLua;
    gFunctions.AddTail(this);
}

LUAFunction::LUAFunction(const String& functionName) : LUAFunction() {
    SetFunctionName(functionName);
}

LUAFunction::LUAFunction(int stackIndex) : LUAFunction() {
    lua_State* L = ScriptManager::GetState();
    if (L == nullptr)
        return;
    ScriptManager::EngineEntry([&] {
        lua_pushvalue(L, stackIndex);
        mReference = luaL_ref(L, LUA_GLOBALSINDEX);
        if (mReference == LUA_REFNIL)
            mReference = -1;
        lua_pop(L, 1);
    });
}

LUAFunction::~LUAFunction() {
    gFunctions.Remove(this);
}

void* LUAFunction::operator new(std::size_t) noexcept {
    return SizeClassAllocation<LUAFunction>::Alloc("LUAFunction");
}

void LUAFunction::operator delete(void* object) noexcept {
    SizeClassAllocation<LUAFunction>::Free(object);
}

bool LUAFunction::Equals(const FunctionBase& other) const {
    const auto* function = dynamic_cast<const LUAFunction*>(&other);
    if (function == nullptr)
        return false;
    if (function->mReference == mReference)
        return true;
    lua_State* L = ScriptManager::GetState();
    if (L == nullptr || mReference == -1 || function->mReference == -1)
        return false;
    bool equal = false;
    ScriptManager::EngineEntry([&] {
        PushReference(L, mReference);
        PushReference(L, function->mReference);
        equal = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
    });
    return equal;
}

MetaClassDescription* LUAFunction::GetArgumentDescription() const {
    return ::GetMetaClassDescription<LUAFunction>();
}

void LUAFunction::Call1(const void* value, MetaClassDescription* type) {
    lua_State* L = ScriptManager::GetState();
    if (mReference == -1 || L == nullptr)
        return;
    ScriptManager::EngineEntry([&] {
        const int top = lua_gettop(L);
        PushReference(L, mReference);
        PushArgument(L, value, type);
        ScriptManager::CallFunctionAt(L, top + 1);
        lua_settop(L, top);
    });
}

void LUAFunction::SetFunctionName(const String& name) {
    ReleaseReference();
    lua_State* L = ScriptManager::GetState();
    if (name.empty() || L == nullptr)
        return;
    ScriptManager::EngineEntry([&] {
        lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
        mReference = luaL_ref(L, LUA_GLOBALSINDEX);
        if (mReference == LUA_REFNIL)
            mReference = -1;
    });
}

void LUAFunction::ReleaseReference() {
    ScriptManager::ReleaseRef(mReference);
    mReference = -1;
}

void LUAFunction::ReleaseAll() {
    LUAFunction* function = gFunctions.GetHead();
    while (function != nullptr) {
        LUAFunction* next = LinkedList<LUAFunction, 0>::Next(function);
        function->ReleaseReference();
        function = next;
    }
}

int LUAFunction::GetCount() {
    return gFunctions.GetCount();
}

LUAPropertyKeyCallback::~LUAPropertyKeyCallback() {
    mpPropertySet = nullptr;
}

void* LUAPropertyKeyCallback::operator new(std::size_t) noexcept {
    return SizeClassAllocation<LUAPropertyKeyCallback>::Alloc("LUAPropertyKeyCallback");
}

void LUAPropertyKeyCallback::operator delete(void* object) noexcept {
    SizeClassAllocation<LUAPropertyKeyCallback>::Free(object);
}

void LUAPropertyKeyCallback::SetFunctionFromStack(lua_State* L, int count) {
    lua_State* main = ScriptManager::GetState();
    if (main == nullptr || L == nullptr || count < 1)
        return;
    LUAFunction::ReleaseReference();
    ScriptManager::EngineEntry([&] {
        if (L != main)
            lua_xmove(L, main, count);
        mReference = luaL_ref(main, LUA_GLOBALSINDEX);
        if (mReference == LUA_REFNIL)
            mReference = -1;
    });
}

bool LUAPropertyKeyCallback::Attach(PropertySet* set, Symbol key) {
    mpPropertySet = set;
    mKey = key;
    mpKeyType = set != nullptr ? set->GetKeyType(key) : nullptr;
    if (set == nullptr) {
        delete this;
        return false;
    }
    return set->AddKeyCallback(key, this);
}

bool LUAPropertyKeyCallback::Equals(const FunctionBase& other) const {
    const auto* callback = dynamic_cast<const LUAPropertyKeyCallback*>(&other);
    if (callback == nullptr || callback->mKey != mKey || callback->mpPropertySet != mpPropertySet)
        return false;
    return LUAFunction::Equals(other);
}

void LUAPropertyKeyCallback::Call1(const void* /*value*/, MetaClassDescription* /*type*/) {
    lua_State* L = ScriptManager::GetState();
    if (mReference == -1 || L == nullptr || mpPropertySet == nullptr)
        return;
    const Symbol key = mKey;
    MetaClassDescription* type = mpPropertySet->GetKeyType(key);
    const void* value = mpPropertySet->GetKeyValuePtr(key, true);
    ScriptManager::EngineEntry([&] {
        const int top = lua_gettop(L);
        PushReference(L, mReference);
        PushArgument(L, &key, ::GetMetaClassDescription<Symbol>());
        PushArgument(L, value, type);
        ScriptManager::CallFunctionAt(L, top + 1);
        lua_settop(L, top);
    });
}

void LUAPropertyKeyCallback::ReleaseReference() {
    LUAFunction::ReleaseReference();
    if (PropertySet* set = mpPropertySet) {
        // Without its set the callback equals only itself among the key's callbacks, so the
        // set removes (and deletes) this very one.
        mpPropertySet = nullptr;
        set->RemoveKeyCallback(mKey, *this);
    }
}
