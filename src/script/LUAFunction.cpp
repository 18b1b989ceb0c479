#include "script/LUAFunction.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/SizeClassAllocation.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

namespace {

LinkedList<LUAFunction, 0> gFunctions;

void PushGlobalsSlot(lua_State* L, int reference) {
    lua_rawgeti(L, LUA_GLOBALSINDEX, reference);
}

// The address at which PushValue binds a record to the argument (a container's base, or a value
// without a form of its own), when that record must not outlive the call: the argument may be a
// temporary. Controllers and agents unbind their records themselves when they go; other
// arguments are no record's (null).
void* AddressToUnbindAfterCall(const void* value, MetaClassDescription* type) {
    if (value == nullptr || type == nullptr || type == ::GetMetaClassDescription<PlaybackController>() ||
        type->GetTypeName() == "Agent")
        return nullptr;
    void* address = ScriptObject::BindingAddress(const_cast<void*>(value), type);
    return ScriptObject::IsBound(address) ? nullptr : address;
}

// What one call hands a script: the referenced function and its arguments.
struct CallData {
    int mReference;
    // A global's name (non-null) looked up in place of the reference.
    const char* mpFunctionName;
    // A plain callback's argument.
    const void* mpValue;
    MetaClassDescription* mpType;
    // A key callback's set and key (mpSet non-null): the key as a Symbol, then its value.
    PropertySet* mpSet;
    Symbol mKey;
};

// Run by lua_cpcall: whatever raises while the arguments are made (a memory error) ends here,
// never in the engine code that called the callback (a property set walking its callbacks).
int CallProtected(lua_State* L) {
    const auto* data = static_cast<const CallData*>(lua_touserdata(L, 1));
    const int function = lua_gettop(L) + 1;
    if (data->mpFunctionName != nullptr) {
        // Looked up here, under the protection: a strict globals table may raise.
        lua_getfield(L, LUA_GLOBALSINDEX, data->mpFunctionName);
        if (lua_isnil(L, -1))
            return 0;
    } else {
        PushGlobalsSlot(L, data->mReference);
    }
    if (data->mpSet != nullptr) {
        ScriptManager::PushValue(L, &data->mKey, ::GetMetaClassDescription<Symbol>());
        ScriptManager::PushPropertyValue(L, data->mpSet, data->mKey, false);
    } else {
        ScriptManager::PushValue(L, data->mpValue, data->mpType);
    }
    ScriptManager::CallFunctionAt(L, function);
    return 0;
}

void Call(lua_State* L, const CallData& data) {
    ScriptManager::EngineEntry([&] {
        const int top = lua_gettop(L);
        lua_cpcall(L, &CallProtected, const_cast<CallData*>(&data));
        lua_settop(L, top);
    });
}

} // namespace

LUAFunction::LUAFunction() {
    mKind = kKindLua;
    gFunctions.AddTail(this);
}

LUAFunction::LUAFunction(const String& functionName) : LUAFunction() {
    SetFunctionName(functionName);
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
        PushGlobalsSlot(L, mReference);
        PushGlobalsSlot(L, function->mReference);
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
    void* unbind = AddressToUnbindAfterCall(value, type);
    Call(L, CallData{mReference, nullptr, value, type, nullptr, Symbol()});
    // A table the script kept of the argument leads nowhere once the call is over. (The call
    // may have deleted this callback.)
    if (unbind != nullptr)
        ScriptObject::UnbindDeletedObject(unbind);
}

void LUAFunction::SetFunctionName(const String& name) {
    ReleaseReference();
    lua_State* L = ScriptManager::GetState();
    if (name.empty() || L == nullptr)
        return;
    // Script functions make these while a thread may be running: an error raised on the main
    // state there would cut the thread off.
    int reference = LUA_REFNIL;
    ScriptManager::ProtectedCall(L, [&](lua_State* state) {
        lua_getfield(state, LUA_GLOBALSINDEX, name.c_str());
        reference = ScriptManager::TakeRef(state);
    });
    TakeReference(reference);
}

void LUAFunction::TakeReference(int reference) {
    // Not the virtual one: a key callback's would take it off its set.
    LUAFunction::ReleaseReference();
    mReference = reference >= 0 ? reference : -1;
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

void* LUAFunctionByName::operator new(std::size_t) noexcept {
    return SizeClassAllocation<LUAFunctionByName>::Alloc("LUAFunctionByName");
}

void LUAFunctionByName::operator delete(void* object) noexcept {
    SizeClassAllocation<LUAFunctionByName>::Free(object);
}

bool LUAFunctionByName::Equals(const FunctionBase& other) const {
    const auto* named = dynamic_cast<const LUAFunctionByName*>(&other);
    return named != nullptr && named->mFunctionName == mFunctionName;
}

void LUAFunctionByName::Call1(const void* value, MetaClassDescription* type) {
    lua_State* L = ScriptManager::GetState();
    if (mFunctionName.empty() || L == nullptr)
        return;
    void* unbind = AddressToUnbindAfterCall(value, type);
    // The call may delete this callback: the name is copied first.
    const String name = mFunctionName;
    Call(L, CallData{-1, name.c_str(), value, type, nullptr, Symbol()});
    if (unbind != nullptr)
        ScriptObject::UnbindDeletedObject(unbind);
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

void LUAPropertyKeyCallback::Bind(PropertySet* set, Symbol key) {
    mpPropertySet = set;
    mKey = key;
    mpKeyType = set != nullptr ? set->GetKeyType(key) : nullptr;
}

void LUAPropertyKeyCallback::Discard() {
    LUAFunction::ReleaseReference();
    mpPropertySet = nullptr;
    delete this;
}

bool LUAPropertyKeyCallback::Attach(PropertySet* set, Symbol key) {
    Bind(set, key);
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
    // The call may delete this callback: what it needs is copied first.
    const Symbol key = mKey;
    const int reference = mReference;
    PropertySet* set = mpPropertySet;
    // The set is held while the script runs.
    HandleBase hold;
    if (HandleObjectInfo* record = set->GetObjectInfo())
        hold.SetObjectInfo(record);
    Call(L, CallData{reference, nullptr, nullptr, nullptr, set, key});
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
