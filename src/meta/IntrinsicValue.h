#pragma once

#include "meta/Long32.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// How the intrinsic operations read and write a stored value of type T: as the plain number
// IntrinsicValue<T>::Type, copied bytewise so no object of the wrong type is ever read. A bool
// is its byte (a stored bool may hold any byte), a char is signed whatever the compiler's
// choice, long32 and ulong32 are their 32-bit integers.
template <class T> struct IntrinsicValue { using Type = T; };
template <> struct IntrinsicValue<bool> { using Type = unsigned char; };
template <> struct IntrinsicValue<char> { using Type = signed char; };
template <> struct IntrinsicValue<long32> { using Type = std::int32_t; };
template <> struct IntrinsicValue<ulong32> { using Type = std::uint32_t; };

template <class T> typename IntrinsicValue<T>::Type LoadIntrinsic(const void* object) {
    typename IntrinsicValue<T>::Type value;
    static_assert(sizeof(value) == sizeof(T) && std::is_trivially_copyable_v<decltype(value)>);
    std::memcpy(&value, object, sizeof(value));
    return value;
}

template <class T> void StoreIntrinsic(void* object, typename IntrinsicValue<T>::Type value) {
    std::memcpy(object, &value, sizeof(value));
}
