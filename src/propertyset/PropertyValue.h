#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <cstddef>
#include <cstdint>

// One value of any registered type together with its type description: the value slot of a
// property-set key. A value of at most kInlineSize bytes lives inside the holder; a larger one in
// a block of the engine heap. With a type set the value is constructed; without one the holder
// is empty and holds nothing.
//
// Values are made, copied and destroyed only through the type's typed entries, so a type can be
// held only when it has Construct, CopyConstruct and Destroy (CanHold). Main thread only.
class PropertyValue {
public:
    static constexpr std::size_t kInlineSize = 28;

    PropertyValue() = default;
    // Empty, then as assignment.
    PropertyValue(const PropertyValue& other);
    PropertyValue& operator=(const PropertyValue& other);
    ~PropertyValue() { Clear(); }

    // Destroys the value through its type (freeing its heap block) and empties the holder.
    void Clear();
    // Replaces the value by a copy of source (CopyConstruct), or by a default value (Construct)
    // when source is null; a null type empties the holder. source may lie inside the value
    // held now. False, with the holder empty, when the type cannot be held or its heap block
    // cannot be had.
    bool SetValue(const void* source, MetaClassDescription* type);

    MetaClassDescription* GetType() const { return mpDataDescription; }
    bool IsEmpty() const { return mpDataDescription == nullptr; }
    // The value (inside the holder or its heap block); null when empty.
    void* GetValuePtr();
    const void* GetValuePtr() const;
    // Whether a value of the type lives inside the holder rather than on the heap.
    static bool IsInlineType(const MetaClassDescription* type) { return type->mClassSize <= kInlineSize; }
    // Whether values of the type can be made, copied and destroyed through its typed entries.
    static bool CanHold(const MetaClassDescription* type);

    // Typed entries only; no members, no operations.
    static void RegisterMetaClass(MetaClassDescription* description);

private:
    // A value of any alignment the engine heap gives can live inline.
    union Storage {
        void* mpHeap;
        alignas(std::max_align_t) unsigned char mBytes[kInlineSize];
    };

    Storage mStorage{};
    MetaClassDescription* mpDataDescription = nullptr;
};
META_TYPE_NAME(PropertyValue, "class PropertyValue");
