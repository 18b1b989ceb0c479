// Resource arguments of script functions: a name or a handle object.
#include "meta/MetaClassDescription.h"
#include "resources/HandleObjectInfo.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

HandleBase ScriptManager::GetHandle(const String& name, MetaClassDescription* type) {
    HandleBase handle;
    handle.SetObject(name, type);
    return handle;
}

HandleObjectInfo* ScriptManager::ToHandleRecord(lua_State* L, int index, MetaClassDescription* type, bool typed) {
    if (lua_isstring(L, index)) {
        String name = ScriptArgs(L).Text(index);
        if (typed && type != nullptr && type->mpExt != nullptr)
            name.SetExtension(type->mpExt);
        else if (!typed)
            type = MetaClassDescription::FindByExtension(name.Extension().c_str());
        // The cache keeps the record; the handle's count goes with it.
        return GetHandle(name, type).GetObjectInfo();
    }
    Ptr<ScriptObject> object = ToScriptObject(L, index, false);
    if (object == nullptr || object->mpObject == nullptr ||
        object->mpObjectDescription != GetMetaClassDescription<HandleObjectInfo>())
        return nullptr;
    auto* record = static_cast<HandleObjectInfo*>(object->mpObject);
    if (typed && record->GetTypeDescription() != type)
        return nullptr;
    return record;
}

HandleBase ScriptManager::ToHandle(lua_State* L, int index) {
    HandleBase handle;
    handle.SetObjectInfo(ToHandleRecord(L, index, nullptr, false));
    return handle;
}

HandleObjectInfo* ScriptManager::ToHandleObjectInfo(lua_State* L, int index) {
    return ToHandleRecord(L, index, nullptr, false);
}
