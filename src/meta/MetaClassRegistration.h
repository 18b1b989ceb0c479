#pragma once

#include "meta/MetaClassDescription.h"

#include <type_traits>

// What a type's getter runs once its description is initialised: the type's builder. A class
// supplies it as a static member
//     static void RegisterMetaClass(MetaClassDescription* description);
// (it may return the description instead). Number types get their preset flags; pointers need
// nothing. Types that cannot carry a member (the engine's own core types) specialise this
// template instead, beside their name trait, so every use of the getter sees the same builder.
template <class T> struct MetaClassRegistration {
    static void RegisterMetaClass(MetaClassDescription* description) {
        if constexpr (std::is_class_v<T>)
            T::RegisterMetaClass(description);
        else if constexpr (std::is_arithmetic_v<T>)
            description->mFlags |= kMetaClassNoSizeBlock | kMetaClassSetOnly4;
    }
};
