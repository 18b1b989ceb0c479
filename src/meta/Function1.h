#pragma once

#include "core/FunctionBase.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/SizeClassAllocation.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// A callback wrapping a plain function of one T. The constructor used fixes the kind, which
// says how Call1 hands the value over: kind 1 a copy, kinds 2 to 5 the value's address (as
// T*, const T*, const T& and T&). Objects live in the size-class pool that fits them.
template <class T> class Function1 : public FunctionBase {
public:
    using ValueFunction = void (*)(T);
    using PointerFunction = void (*)(T*);
    using ConstPointerFunction = void (*)(const T*);
    using ConstReferenceFunction = void (*)(const T&);
    using ReferenceFunction = void (*)(T&);

    static constexpr std::uint16_t kKindValue = 1;
    static constexpr std::uint16_t kKindPointer = 2;
    static constexpr std::uint16_t kKindConstPointer = 3;
    static constexpr std::uint16_t kKindConstReference = 4;
    static constexpr std::uint16_t kKindReference = 5;

    explicit Function1(ValueFunction function)
        requires std::is_copy_constructible_v<T>
        : mpFunction(reinterpret_cast<ErasedFunction>(function)) {
        mKind = kKindValue;
    }
    explicit Function1(PointerFunction function) : mpFunction(reinterpret_cast<ErasedFunction>(function)) {
        mKind = kKindPointer;
    }
    explicit Function1(ConstPointerFunction function) : mpFunction(reinterpret_cast<ErasedFunction>(function)) {
        mKind = kKindConstPointer;
    }
    explicit Function1(ConstReferenceFunction function) : mpFunction(reinterpret_cast<ErasedFunction>(function)) {
        mKind = kKindConstReference;
    }
    explicit Function1(ReferenceFunction function) : mpFunction(reinterpret_cast<ErasedFunction>(function)) {
        mKind = kKindReference;
    }

    // Null when the pool (and the engine heap) give no block; the callback is then not built.
    static void* operator new(std::size_t) noexcept { return SizeClassAllocation<Function1>::Alloc("Function1"); }
    static void operator delete(void* object) noexcept { SizeClassAllocation<Function1>::Free(object); }

    // Equal to a Function1 of the same T wrapping the same function.
    bool Equals(const FunctionBase& other) const override {
        const auto* same = dynamic_cast<const Function1*>(&other);
        return same != nullptr && same->mpFunction == mpFunction;
    }

    MetaClassDescription* GetArgumentDescription() const override { return ::GetMetaClassDescription<T>(); }

    // value points to a T; a null value calls nothing. The description is not consulted.
    void Call1(const void* value, MetaClassDescription* /*type*/) override {
        if (value == nullptr || mpFunction == nullptr)
            return;
        T* typed = const_cast<T*>(static_cast<const T*>(value));
        switch (mKind) {
        case kKindValue:
            if constexpr (std::is_copy_constructible_v<T>)
                reinterpret_cast<ValueFunction>(mpFunction)(*typed);
            break;
        case kKindPointer:
            reinterpret_cast<PointerFunction>(mpFunction)(typed);
            break;
        case kKindConstPointer:
            reinterpret_cast<ConstPointerFunction>(mpFunction)(typed);
            break;
        case kKindConstReference:
            reinterpret_cast<ConstReferenceFunction>(mpFunction)(*typed);
            break;
        case kKindReference:
            reinterpret_cast<ReferenceFunction>(mpFunction)(*typed);
            break;
        default:
            break;
        }
    }

private:
    // The function as its constructor received it; cast back to that type (by kind) to call.
    using ErasedFunction = void (*)();
    ErasedFunction mpFunction;
};
