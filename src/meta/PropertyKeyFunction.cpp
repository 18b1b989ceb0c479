#include "meta/PropertyKeyFunction.h"

#include "core/memory/EngineHeap.h"
#include "meta/MetaHooks.h"

PropertyKeyFunction::PropertyKeyFunction(PropertySet* propertySet, Symbol key) : mpPropertySet(propertySet), mKey(key) {
    mKind = kKind;
}

PropertyKeyFunction::~PropertyKeyFunction() {
    mpPropertySet = nullptr;
}

void* PropertyKeyFunction::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void PropertyKeyFunction::operator delete(void* object) noexcept {
    EngineHeap::Free(object);
}

bool PropertyKeyFunction::Equals(const FunctionBase& other) const {
    const auto* same = dynamic_cast<const PropertyKeyFunction*>(&other);
    return same != nullptr && same->mpPropertySet == mpPropertySet && same->mKey == mKey;
}

void PropertyKeyFunction::Call1(const void* value, MetaClassDescription* type) {
    const auto store = GetMetaHooks().mpStorePropertyKey;
    if (mpPropertySet != nullptr && store != nullptr)
        store(mpPropertySet, mKey, value, type);
}
