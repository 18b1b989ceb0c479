#include "propertyset/PropertyValue.h"

#include "core/memory/EngineHeap.h"
#include "meta/MetaClassBuilder.h"

#include <cstdint>
#include <functional>

PropertyValue::PropertyValue(const PropertyValue& other) {
    *this = other;
}

PropertyValue& PropertyValue::operator=(const PropertyValue& other) {
    if (this != &other)
        SetValue(other.GetValuePtr(), other.mpDataDescription);
    return *this;
}

bool PropertyValue::CanHold(const MetaClassDescription* type) {
    const MetaTypedEntries* entries = type != nullptr ? type->mpTypedEntries : nullptr;
    return entries != nullptr && entries->mpConstruct != nullptr && entries->mpCopyConstruct != nullptr &&
           entries->mpDestroy != nullptr;
}

void* PropertyValue::GetValuePtr() {
    if (mpDataDescription == nullptr)
        return nullptr;
    return IsInlineType(mpDataDescription) ? static_cast<void*>(mStorage.mBytes) : mStorage.mpHeap;
}

const void* PropertyValue::GetValuePtr() const {
    return const_cast<PropertyValue*>(this)->GetValuePtr();
}

void PropertyValue::Clear() {
    MetaClassDescription* type = mpDataDescription;
    if (type == nullptr)
        return;
    void* value = GetValuePtr();
    mpDataDescription = nullptr;
    type->Destroy(value);
    if (!IsInlineType(type))
        EngineHeap::Free(value);
    mStorage.mpHeap = nullptr;
}

bool PropertyValue::SetValue(const void* source, MetaClassDescription* type) {
    if (type != nullptr && source != nullptr && source == GetValuePtr() && type == mpDataDescription)
        return true;
    // A source inside the value held now (one of its members, say) dies with it: it is copied
    // out before the old value goes.
    PropertyValue detached;
    if (source != nullptr && mpDataDescription != nullptr) {
        const auto address = reinterpret_cast<std::uintptr_t>(source);
        const auto start = reinterpret_cast<std::uintptr_t>(GetValuePtr());
        if (address >= start && address - start < mpDataDescription->mClassSize) {
            if (!detached.SetValue(source, type)) {
                Clear();
                return false;
            }
            source = detached.GetValuePtr();
        }
    }

    Clear();
    if (type == nullptr)
        return true;
    if (!CanHold(type))
        return false;
    void* value = mStorage.mBytes;
    if (!IsInlineType(type)) {
        value = EngineHeap::Alloc(type->mClassSize);
        if (value == nullptr)
            return false;
        mStorage.mpHeap = value;
    }
    if (source != nullptr)
        type->CopyConstruct(value, source);
    else
        type->Construct(value);
    mpDataDescription = type;
    return true;
}

void PropertyValue::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<PropertyValue> b(description);
    (void)b;
}
