#pragma once

#include "core/FunctionBase.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/SizeClassAllocation.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>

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

    explicit Function1(ValueFunction function) requires std::is_copy_constructible_v<T>
        : Function1(Stored(function), kKindValue) {}
    explicit Function1(PointerFunction function) : Function1(Stored(function), kKindPointer) {}
    explicit Function1(ConstPointerFunction function) : Function1(Stored(function), kKindConstPointer) {}
    explicit Function1(ConstReferenceFunction function) : Function1(Stored(function), kKindConstReference) {}
    explicit Function1(ReferenceFunction function) : Function1(Stored(function), kKindReference) {}

    // Null when the pool (and the engine heap) give no block; the callback is then not built.
    static void* operator new(std::size_t) noexcept { return SizeClassAllocation<Function1>::Alloc("Function1"); }
    static void operator delete(void* object) noexcept { SizeClassAllocation<Function1>::Free(object); }

    // Equal to a Function1 of the same T wrapping the same function.
    bool Equals(const FunctionBase& other) const override {
        const auto* same = dynamic_cast<const Function1*>(&other);
        return same != nullptr && same->mFunction == mFunction;
    }

    MetaClassDescription* GetArgumentDescription() const override { return ::GetMetaClassDescription<T>(); }

    // value points to a T; a null value calls nothing, and so does a kind that does not match
    // the wrapped function. The description is not consulted.
    void Call1(const void* value, MetaClassDescription* /*type*/) override {
        if (value == nullptr)
            return;
        T* typed = const_cast<T*>(static_cast<const T*>(value));
        switch (mKind) {
        case kKindValue:
            if constexpr (std::is_copy_constructible_v<T>)
                Invoke<ValueFunction>(*typed);
            break;
        case kKindPointer:
            Invoke<PointerFunction>(typed);
            break;
        case kKindConstPointer:
            Invoke<ConstPointerFunction>(typed);
            break;
        case kKindConstReference:
            Invoke<ConstReferenceFunction>(*typed);
            break;
        case kKindReference:
            Invoke<ReferenceFunction>(*typed);
            break;
        default:
            break;
        }
    }

private:
    using Stored =
        std::variant<ValueFunction, PointerFunction, ConstPointerFunction, ConstReferenceFunction, ReferenceFunction>;

    Function1(Stored function, std::uint16_t kind) : mFunction(function) { mKind = kind; }

    template <class F, class Argument> void Invoke(Argument&& argument) {
        if (const F* function = std::get_if<F>(&mFunction); function != nullptr && *function != nullptr)
            (*function)(static_cast<Argument&&>(argument));
    }

    Stored mFunction;
};
