#include "propertyset/PropertySetHooks.h"

#include "containers/DCArray.h"
#include "meta/MetaHooks.h"
#include "meta/RegisterTypes.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "resources/HandleLock.h"

namespace {

PropertySetHooks gHooks;

void StoreKeyFunctionValue(PropertySet* set, Symbol key, const void* value, MetaClassDescription* type) {
    if (PropertySet::KeyInfo* info = set->GetKeyInfo(key, true, false))
        info->SetValue(set, value, type);
}

} // namespace

const PropertySetHooks& GetPropertySetHooks() {
    return gHooks;
}

void SetPropertySetHooks(const PropertySetHooks& hooks) {
    gHooks = hooks;
}

void RegisterPropertySetTypes() {
    RegisterTypes<PropertySet, Handle<PropertySet>, HandleLock<PropertySet>, DCArray<Handle<PropertySet>>>();
}

void InstallPropertySetHooks() {
    MetaHooks meta = GetMetaHooks();
    meta.mpStorePropertyKey = &StoreKeyFunctionValue;
    SetMetaHooks(meta);
}
