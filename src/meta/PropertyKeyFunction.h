#pragma once

#include "core/FunctionBase.h"
#include "core/Symbol.h"

#include <cstddef>
#include <cstdint>

class PropertySet;

// A callback that writes its argument into one key of a property set (creating the key), so a
// change of one set's key is forwarded to another's. Allocated on the engine heap.
//
// Property sets live in a library above this one, which installs the store
// (MetaHooks::mpStorePropertyKey); until then Call1 does nothing.
class PropertyKeyFunction : public FunctionBase {
public:
    static constexpr std::uint16_t kKind = 3;

    PropertyKeyFunction(PropertySet* propertySet, Symbol key);
    ~PropertyKeyFunction() override;

    // Null when the engine heap gives no block; the callback is then not built.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;

    // Equal to a PropertyKeyFunction of the same set and key.
    bool Equals(const FunctionBase& other) const override;

    // Stores a copy of the value, of the given type, in the key through the installed store;
    // nothing without a set or a store.
    void Call1(const void* value, MetaClassDescription* type) override;

    PropertySet* mpPropertySet;
    Symbol mKey;
};
