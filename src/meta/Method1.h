#pragma once

#include "core/FunctionBase.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/SizeClassAllocation.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

template <class T> class Ptr;

// A callback wrapping a member function of C taking one T, bound to an object of C. The
// constructor used fixes the kind: 6 to 10 for member functions taking T, const T&, T*,
// const T* and T&, 11 to 15 for the same on const member functions. Kinds 6 and 11 receive a
// copy of the value, the others its address. P names the reference type of the object and
// adds nothing. Objects live in the size-class pool that fits them.
template <class C, class T, class P = Ptr<C>> class Method1 : public FunctionBase {
public:
    using ValueMethod = void (C::*)(T);
    using ConstReferenceMethod = void (C::*)(const T&);
    using PointerMethod = void (C::*)(T*);
    using ConstPointerMethod = void (C::*)(const T*);
    using ReferenceMethod = void (C::*)(T&);
    using ConstValueMethod = void (C::*)(T) const;
    using ConstConstReferenceMethod = void (C::*)(const T&) const;
    using ConstPointerMethodOfConst = void (C::*)(T*) const;
    using ConstConstPointerMethod = void (C::*)(const T*) const;
    using ConstReferenceMethodOfConst = void (C::*)(T&) const;

    static constexpr std::uint16_t kKindValue = 6;
    static constexpr std::uint16_t kKindConstReference = 7;
    static constexpr std::uint16_t kKindPointer = 8;
    static constexpr std::uint16_t kKindConstPointer = 9;
    static constexpr std::uint16_t kKindReference = 10;
    // Added to the kinds above for const member functions.
    static constexpr std::uint16_t kKindConstMethod = 5;

    Method1(C* object, ValueMethod method)
        requires std::is_copy_constructible_v<T>
        : Method1(object, reinterpret_cast<ErasedMethod>(method), kKindValue) {}
    Method1(C* object, ConstReferenceMethod method)
        : Method1(object, reinterpret_cast<ErasedMethod>(method), kKindConstReference) {}
    Method1(C* object, PointerMethod method) : Method1(object, reinterpret_cast<ErasedMethod>(method), kKindPointer) {}
    Method1(C* object, ConstPointerMethod method)
        : Method1(object, reinterpret_cast<ErasedMethod>(method), kKindConstPointer) {}
    Method1(C* object, ReferenceMethod method)
        : Method1(object, reinterpret_cast<ErasedMethod>(method), kKindReference) {}
    Method1(C* object, ConstValueMethod method)
        requires std::is_copy_constructible_v<T>
        : Method1(object, reinterpret_cast<ErasedMethod>(method), kKindValue + kKindConstMethod) {}
    Method1(C* object, ConstConstReferenceMethod method)
        : Method1(object, reinterpret_cast<ErasedMethod>(method), kKindConstReference + kKindConstMethod) {}
    Method1(C* object, ConstPointerMethodOfConst method)
        : Method1(object, reinterpret_cast<ErasedMethod>(method), kKindPointer + kKindConstMethod) {}
    Method1(C* object, ConstConstPointerMethod method)
        : Method1(object, reinterpret_cast<ErasedMethod>(method), kKindConstPointer + kKindConstMethod) {}
    Method1(C* object, ConstReferenceMethodOfConst method)
        : Method1(object, reinterpret_cast<ErasedMethod>(method), kKindReference + kKindConstMethod) {}

    ~Method1() override { mpObject = nullptr; }

    // Null when the pool (and the engine heap) give no block; the callback is then not built.
    static void* operator new(std::size_t) noexcept { return SizeClassAllocation<Method1>::Alloc("Method1"); }
    static void operator delete(void* object) noexcept { SizeClassAllocation<Method1>::Free(object); }

    // Equal to a Method1 of the same C, T and P wrapping the same member function of the same object.
    bool Equals(const FunctionBase& other) const override {
        const auto* same = dynamic_cast<const Method1*>(&other);
        return same != nullptr && same->mpMethod == mpMethod && same->mpObject == mpObject;
    }

    void* GetObject() const override { return mpObject; }
    // object must be a C (as GetObject returns it) or null; a callback without object ignores Call1.
    void SetObject(void* object) override { mpObject = static_cast<C*>(object); }
    MetaClassDescription* GetArgumentDescription() const override { return ::GetMetaClassDescription<T>(); }

    // value points to a T; nothing is called without an object or for a null value.
    void Call1(const void* value, MetaClassDescription* /*type*/) override {
        if (mpObject == nullptr || value == nullptr || mpMethod == nullptr)
            return;
        C& object = *mpObject;
        T* typed = const_cast<T*>(static_cast<const T*>(value));
        switch (mKind) {
        case kKindValue:
            if constexpr (std::is_copy_constructible_v<T>)
                (object.*reinterpret_cast<ValueMethod>(mpMethod))(*typed);
            break;
        case kKindConstReference:
            (object.*reinterpret_cast<ConstReferenceMethod>(mpMethod))(*typed);
            break;
        case kKindPointer:
            (object.*reinterpret_cast<PointerMethod>(mpMethod))(typed);
            break;
        case kKindConstPointer:
            (object.*reinterpret_cast<ConstPointerMethod>(mpMethod))(typed);
            break;
        case kKindReference:
            (object.*reinterpret_cast<ReferenceMethod>(mpMethod))(*typed);
            break;
        case kKindValue + kKindConstMethod:
            if constexpr (std::is_copy_constructible_v<T>)
                (object.*reinterpret_cast<ConstValueMethod>(mpMethod))(*typed);
            break;
        case kKindConstReference + kKindConstMethod:
            (object.*reinterpret_cast<ConstConstReferenceMethod>(mpMethod))(*typed);
            break;
        case kKindPointer + kKindConstMethod:
            (object.*reinterpret_cast<ConstPointerMethodOfConst>(mpMethod))(typed);
            break;
        case kKindConstPointer + kKindConstMethod:
            (object.*reinterpret_cast<ConstConstPointerMethod>(mpMethod))(typed);
            break;
        case kKindReference + kKindConstMethod:
            (object.*reinterpret_cast<ConstReferenceMethodOfConst>(mpMethod))(*typed);
            break;
        default:
            break;
        }
    }

private:
    // The member function as its constructor received it; cast back to that type (by kind) to
    // call. Member-function pointers compare with their object adjustment.
    using ErasedMethod = void (C::*)();

    Method1(C* object, ErasedMethod method, std::uint16_t kind) : mpMethod(method), mpObject(object) { mKind = kind; }

    ErasedMethod mpMethod;
    C* mpObject;
};
