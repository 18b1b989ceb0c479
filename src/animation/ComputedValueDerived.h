#pragma once

#include "animation/ComputedValue.h"
#include "animation/ComputedValueBase.h"
#include "meta/SizeClassAllocation.h"
#include "resources/HandleBase.h"

#include <cstddef>
#include <new>

template <class T> class ComputedValueDerived;

// The computed value of handles, what eMetaOpCreateComputedValue of every Handle<T> makes. One record serves
// every handle type: a Handle<T> is a HandleBase whose T matters only when it is set by name,
// and a computed value is only ever pointed at records. Fields as ComputedValue<T>: the value,
// a second (additive) value, the contribution (0 when new) and the weight (1 when new).
//
// Records come from the engine's size-class pool that fits them, tagged "ComputedValueDerived";
// deleting one releases both handles and returns it there. Main thread only.
template <> class ComputedValueDerived<HandleBase> : public ComputedValueBase, public ComputedValue<HandleBase> {
public:
    // A new empty record; null when the pool gives no block.
    static ComputedValueDerived* Create() {
        void* block = SizeClassAllocation<ComputedValueDerived>::Alloc("ComputedValueDerived");
        return block != nullptr ? ::new (block) ComputedValueDerived() : nullptr;
    }
    static void operator delete(void* block) { SizeClassAllocation<ComputedValueDerived>::Free(block); }

    void* GetValue() override { return &mValue; }
    const void* GetValue() const override { return &mValue; }
    bool HasContribution() const override { return mContribution > 1e-6f; }
    // target is a handle of any type. It is pointed at the value's record, whatever the weight:
    // a handle switches completely or not at all. An empty value empties the target.
    void ApplyTo(void* target, float weight) override;

    // The creator of eMetaOpCreateComputedValue of every handle type
    // (ResourcesHooks::mpCreateComputedValue); the out pointer it fills is a ComputedValueBase*.
    static void* CreateForHandle(MetaClassDescription* handleDescription);

private:
    ComputedValueDerived() = default;
};
