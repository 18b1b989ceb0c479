#pragma once

#include "core/FunctionBase.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/SizeClassAllocation.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>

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

    Method1(C* object, ValueMethod method) requires std::is_copy_constructible_v<T>
        : Method1(object, Stored(method), kKindValue) {}
    Method1(C* object, ConstReferenceMethod method) : Method1(object, Stored(method), kKindConstReference) {}
    Method1(C* object, PointerMethod method) : Method1(object, Stored(method), kKindPointer) {}
    Method1(C* object, ConstPointerMethod method) : Method1(object, Stored(method), kKindConstPointer) {}
    Method1(C* object, ReferenceMethod method) : Method1(object, Stored(method), kKindReference) {}
    Method1(C* object, ConstValueMethod method) requires std::is_copy_constructible_v<T>
        : Method1(object, Stored(method), kKindValue + kKindConstMethod) {}
    Method1(C* object, ConstConstReferenceMethod method)
        : Method1(object, Stored(method), kKindConstReference + kKindConstMethod) {}
    Method1(C* object, ConstPointerMethodOfConst method)
        : Method1(object, Stored(method), kKindPointer + kKindConstMethod) {}
    Method1(C* object, ConstConstPointerMethod method)
        : Method1(object, Stored(method), kKindConstPointer + kKindConstMethod) {}
    Method1(C* object, ConstReferenceMethodOfConst method)
        : Method1(object, Stored(method), kKindReference + kKindConstMethod) {}

    ~Method1() override { mpObject = nullptr; }

    // Null when the pool (and the engine heap) give no block; the callback is then not built.
    static void* operator new(std::size_t) noexcept { return SizeClassAllocation<Method1>::Alloc("Method1"); }
    static void operator delete(void* object) noexcept { SizeClassAllocation<Method1>::Free(object); }

    // Equal to a Method1 of the same C, T and P wrapping the same member function of the same object.
    bool Equals(const FunctionBase& other) const override {
        const auto* same = dynamic_cast<const Method1*>(&other);
        return same != nullptr && same->mMethod == mMethod && same->mpObject == mpObject;
    }

    void* GetObject() const override { return mpObject; }
    // object must be a C (as GetObject returns it) or null; a callback without object ignores Call1.
    void SetObject(void* object) override { mpObject = static_cast<C*>(object); }
    MetaClassDescription* GetArgumentDescription() const override { return ::GetMetaClassDescription<T>(); }

    // value points to a T; nothing is called without an object, for a null value, or for a
    // kind that does not match the wrapped member function.
    void Call1(const void* value, MetaClassDescription* /*type*/) override {
        if (mpObject == nullptr || value == nullptr)
            return;
        T* typed = const_cast<T*>(static_cast<const T*>(value));
        switch (mKind) {
        case kKindValue:
            if constexpr (std::is_copy_constructible_v<T>)
                Invoke<ValueMethod>(*typed);
            break;
        case kKindConstReference:
            Invoke<ConstReferenceMethod>(*typed);
            break;
        case kKindPointer:
            Invoke<PointerMethod>(typed);
            break;
        case kKindConstPointer:
            Invoke<ConstPointerMethod>(typed);
            break;
        case kKindReference:
            Invoke<ReferenceMethod>(*typed);
            break;
        case kKindValue + kKindConstMethod:
            if constexpr (std::is_copy_constructible_v<T>)
                Invoke<ConstValueMethod>(*typed);
            break;
        case kKindConstReference + kKindConstMethod:
            Invoke<ConstConstReferenceMethod>(*typed);
            break;
        case kKindPointer + kKindConstMethod:
            Invoke<ConstPointerMethodOfConst>(typed);
            break;
        case kKindConstPointer + kKindConstMethod:
            Invoke<ConstConstPointerMethod>(typed);
            break;
        case kKindReference + kKindConstMethod:
            Invoke<ConstReferenceMethodOfConst>(*typed);
            break;
        default:
            break;
        }
    }

private:
    // Member-function pointers compare with their object adjustment.
    using Stored = std::variant<ValueMethod, ConstReferenceMethod, PointerMethod, ConstPointerMethod, ReferenceMethod,
                                ConstValueMethod, ConstConstReferenceMethod, ConstPointerMethodOfConst,
                                ConstConstPointerMethod, ConstReferenceMethodOfConst>;

    Method1(C* object, Stored method, std::uint16_t kind) : mMethod(method), mpObject(object) { mKind = kind; }

    template <class M, class Argument> void Invoke(Argument&& argument) {
        if (const M* method = std::get_if<M>(&mMethod); method != nullptr && *method != nullptr)
            (mpObject->**method)(static_cast<Argument&&>(argument));
    }

    Stored mMethod;
    C* mpObject;
};
