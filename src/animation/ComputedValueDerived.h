#pragma once

#include "animation/ComputedValue.h"
#include "animation/ComputedValueBase.h"
#include "animation/MixerRules.h"
#include "core/math/Transform.h"
#include "core/memory/MemoryPool.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaOperation.h"
#include "resources/HandleBase.h"

#include <cstddef>
#include <new>

// The records of one class from a pool of their own: the records an agent's properties compute
// into lie in the order they were made.
inline constexpr PoolFigures kComputedValueDerivedPool = {"ComputedValueDerived", 0, 256, 256, -2};
template <class R> struct ComputedValuePool {
    static void* Alloc() {
        return GetClassPool<R, kComputedValueDerivedPool>().Alloc(sizeof(R), kComputedValueDerivedPool.mpName);
    }
    static void Free(void* block) {
        if (block != nullptr)
            GetClassPool<R, kComputedValueDerivedPool>().Free(block);
    }
};

// Moves target towards value by w (the record's contribution times the caller's weight): a
// blend for the averaged types, a copy from w >= 0.5 for the others; a w that is not a number
// leaves the target alone. Phoneme keys are never applied.
template <class T> void ApplyComputedValue(T& target, const T& value, float w) {
    if (w >= 0.5f)
        target = value;
}
inline void ApplyComputedValue(float& target, const float& value, float w) {
    if (w == w)
        target = target + (value - target) * w;
}
inline void ApplyComputedValue(int& target, const int& value, float w) {
    if (w == w)
        target += static_cast<int>(w * static_cast<float>(value - target));
}
inline void ApplyComputedValue(Vector3& target, const Vector3& value, float w) {
    if (w == w)
        target = target + (value - target) * w;
}
inline void ApplyComputedValue(Color& target, const Color& value, float w) {
    if (w == w)
        target = target + (value - target) * w;
}
inline void ApplyComputedValue(Quaternion& target, const Quaternion& value, float w) {
    if (w == w)
        target = Slerp(target, value, w);
}
inline void ApplyComputedValue(PhonemeKey& /*target*/, const PhonemeKey& /*value*/, float /*w*/) {}

// The computed value of value type T: a ComputedValue<T> that starts as the mixers' initial
// record (contribution 0, pass-through 1), from the pool of its class ("ComputedValueDerived").
// Main thread only.
template <class T> class ComputedValueDerived : public ComputedValueBase, public ComputedValue<T> {
public:
    // A new record; null when the pool gives no block.
    static ComputedValueDerived* Create() {
        void* block = ComputedValuePool<ComputedValueDerived>::Alloc();
        return block != nullptr ? ::new (block) ComputedValueDerived() : nullptr;
    }
    static void operator delete(void* block) { ComputedValuePool<ComputedValueDerived>::Free(block); }

    void* GetValue() override { return static_cast<ComputedValue<T>*>(this); }
    const void* GetValue() const override { return static_cast<const ComputedValue<T>*>(this); }
    bool HasContribution() const override { return this->mContribution > 1e-6f; }
    void Reset() override { static_cast<ComputedValue<T>&>(*this) = MixerRules<T>::Initial(); }
    void ApplyTo(void* target, float weight) override {
        if (target != nullptr)
            ApplyComputedValue(*static_cast<T*>(target), this->mValue, this->mContribution * weight);
    }

    // Meta operation eMetaOpCreateComputedValue of T: a new record into the ComputedValueBase* userData points to.
    static MetaOpResult CreateComputedValue(void* /*object*/, MetaClassDescription* /*description*/,
                                            MetaMemberDescription* /*member*/, void* userData) {
        if (userData != nullptr)
            *static_cast<ComputedValueBase**>(userData) = Create();
        return eMetaOp_Succeed;
    }

private:
    ComputedValueDerived() : ComputedValue<T>(MixerRules<T>::Initial()) {}
};

// Transforms: either contribution counts; the translation moves by its weight, then the
// rotation slerps by its own.
template <> class ComputedValueDerived<Transform> : public ComputedValueBase, public ComputedValue<Transform> {
public:
    static ComputedValueDerived* Create() {
        void* block = ComputedValuePool<ComputedValueDerived>::Alloc();
        return block != nullptr ? ::new (block) ComputedValueDerived() : nullptr;
    }
    static void operator delete(void* block) { ComputedValuePool<ComputedValueDerived>::Free(block); }

    void* GetValue() override { return static_cast<ComputedValue<Transform>*>(this); }
    const void* GetValue() const override { return static_cast<const ComputedValue<Transform>*>(this); }
    bool HasContribution() const override { return mTransContribution > 1e-6f || mRotContribution > 1e-6f; }
    void Reset() override;
    void ApplyTo(void* target, float weight) override;

    static MetaOpResult CreateComputedValue(void* /*object*/, MetaClassDescription* /*description*/,
                                            MetaMemberDescription* /*member*/, void* userData) {
        if (userData != nullptr)
            *static_cast<ComputedValueBase**>(userData) = Create();
        return eMetaOp_Succeed;
    }

private:
    ComputedValueDerived();
};

// Installs meta operation eMetaOpCreateComputedValue on T's description unless it has one already.
template <class T> void RegisterComputedValueCreator() {
    static MetaOperationDescription record{eMetaOpCreateComputedValue, &ComputedValueDerived<T>::CreateComputedValue};
    ::GetMetaClassDescription<T>()->InstallOperation(&record);
}
// Those of the value types this library knows (ScriptEnum's comes with script enumerations).
void RegisterComputedValueCreators();

// The computed value of handles, what eMetaOpCreateComputedValue of every Handle<T> makes. One record serves
// every handle type: a Handle<T> is a HandleBase whose T matters only when it is set by name,
// and a computed value is only ever pointed at records. Fields as ComputedValue<T>: the value,
// a second (additive) value, the contribution (0 when new) and the weight (1 when new).
//
// Records come from the pool of their class ("ComputedValueDerived"); deleting one releases both
// handles and returns it there. Main thread only.
template <> class ComputedValueDerived<HandleBase> : public ComputedValueBase, public ComputedValue<HandleBase> {
public:
    // A new empty record; null when the pool gives no block.
    static ComputedValueDerived* Create() {
        void* block = ComputedValuePool<ComputedValueDerived>::Alloc();
        return block != nullptr ? ::new (block) ComputedValueDerived() : nullptr;
    }
    static void operator delete(void* block) { ComputedValuePool<ComputedValueDerived>::Free(block); }

    void* GetValue() override { return &mValue; }
    const void* GetValue() const override { return &mValue; }
    bool HasContribution() const override { return mContribution > 1e-6f; }
    void Reset() override { static_cast<ComputedValue<HandleBase>&>(*this) = ComputedValue<HandleBase>(); }
    // target is a handle of any type. It is pointed at the value's record, whatever the weight:
    // a handle switches completely or not at all. An empty value empties the target.
    void ApplyTo(void* target, float weight) override;

    // The creator of eMetaOpCreateComputedValue of every handle type
    // (ResourcesHooks::mpCreateComputedValue); the out pointer it fills is a ComputedValueBase*.
    static void* CreateForHandle(MetaClassDescription* handleDescription);

private:
    ComputedValueDerived() = default;
};
