#pragma once

#include "core/memory/EngineHeap.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassRegistration.h"
#include "meta/MetaName.h"

#include <concepts>
#include <cstddef>
#include <new>
#include <type_traits>

// A polymorphic family whose objects can name their most-derived type: each class overrides
//     void* GetThis() override { return this; }
//     MetaClassDescription* GetMetaClassDescription() override { return ::GetMetaClassDescription<X>(); }
// and its description's CastToConcreteObject entry uses them.
template <class T>
concept MetaConcreteObjectType = std::is_polymorphic_v<T> && requires(T& object) {
    { object.GetThis() } -> std::same_as<void*>;
    { object.GetMetaClassDescription() } -> std::same_as<MetaClassDescription*>;
};

// The one description of T, and T's typed entry points. The description is static storage,
// zero until the getter first runs (and again after MetaClassDescription::FreeAll).
template <class T> class MetaClassDescription_Typed {
public:
    // Initialises the description on first use: name (MetaTypeName<T>), hash, size, typed
    // entries, then T's builder (MetaClassRegistration<T>). The initialised flag is the only
    // guard, so registration is main-thread only.
    static MetaClassDescription* GetMetaClassDescription() {
        static constinit MetaClassDescription sDescription;
        if (!sDescription.IsInitialized()) {
            sDescription.Initialize(MetaTypeName<T>::kName.c_str());
            sDescription.mClassSize = static_cast<std::uint32_t>(sizeof(T));
            sDescription.mpTypedEntries = &kTypedEntries;
            MetaClassRegistration<T>::RegisterMetaClass(&sDescription);
        }
        return &sDescription;
    }

    // A default-constructed T on the engine heap; null when the heap gives no block.
    static void* New() {
        static_assert(alignof(T) <= alignof(std::max_align_t), "the engine heap does not align beyond max_align_t");
        void* memory = EngineHeap::Alloc(sizeof(T));
        if (memory == nullptr)
            return nullptr;
        return ::new (memory) T();
    }
    // An object made by New.
    static void Delete(void* object) {
        if (object == nullptr)
            return;
        T* typed = static_cast<T*>(object);
        void* block = object;
        if constexpr (std::is_polymorphic_v<T>)
            block = dynamic_cast<void*>(typed); // the most-derived object's start, which New returned
        typed->~T();
        EngineHeap::Free(block);
    }
    static void Construct(void* memory) {
        if (memory != nullptr)
            ::new (memory) T();
    }
    static void CopyConstruct(void* memory, const void* source) {
        if (memory != nullptr && source != nullptr)
            ::new (memory) T(*static_cast<const T*>(source));
    }
    static void Destroy(void* object) {
        if (object != nullptr)
            static_cast<T*>(object)->~T();
    }
    static void CastToConcreteObject(void** object, MetaClassDescription** description) {
        T* typed = static_cast<T*>(*object);
        if (typed == nullptr)
            return;
        *description = typed->GetMetaClassDescription();
        *object = typed->GetThis();
    }

    // The entries T supports; the others are null.
    static constexpr MetaTypedEntries kTypedEntries = [] {
        MetaTypedEntries entries;
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            entries.mpNew = &New;
            entries.mpConstruct = &Construct;
        }
        if constexpr (std::is_destructible_v<T>) {
            entries.mpDelete = &Delete;
            entries.mpDestroy = &Destroy;
        }
        if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>)
            entries.mpCopyConstruct = &CopyConstruct;
        if constexpr (MetaConcreteObjectType<T>)
            entries.mpCastToConcreteObject = &CastToConcreteObject;
        return entries;
    }();
    // The same without New, for types whose objects only their owners make.
    static constexpr MetaTypedEntries kTypedEntriesWithoutNew = [] {
        MetaTypedEntries entries = kTypedEntries;
        entries.mpNew = nullptr;
        return entries;
    }();
};

// T's description, initialised on first use. Inside a class that overrides the virtual
// GetMetaClassDescription, write ::GetMetaClassDescription<X>().
template <class T> MetaClassDescription* GetMetaClassDescription() {
    return MetaClassDescription_Typed<T>::GetMetaClassDescription();
}
