#include "meta/IntrinsicEquivalence.h"

#include "core/ByteOrder.h"
#include "core/Crc.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/DebugString.h"
#include "meta/IntrinsicValue.h"
#include "meta/Meta.h"

#include <bit>
#include <cstdint>
#include <type_traits>

namespace {

// The unsigned integer holding T's bit pattern.
template <std::size_t kBytes> struct Bits;
template <> struct Bits<1> { using Type = std::uint8_t; };
template <> struct Bits<2> { using Type = std::uint16_t; };
template <> struct Bits<4> { using Type = std::uint32_t; };
template <> struct Bits<8> { using Type = std::uint64_t; };

template <class T> typename Bits<sizeof(T)>::Type LoadBits(const void* object) {
    return std::bit_cast<typename Bits<sizeof(T)>::Type>(LoadIntrinsic<T>(object));
}

template <class T> constexpr bool kIsText = std::is_same_v<T, String> || std::is_same_v<T, DebugString>;

} // namespace

namespace Intrinsic {

template <class T>
MetaOpResult MetaOperation_Equivalence(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* equivalence = static_cast<Meta::Equivalence*>(userData);
    if (equivalence == nullptr)
        return eMetaOp_Fail;
    const void* other = equivalence->mpOther;
    if (object == nullptr || other == nullptr)
        equivalence->mbEqual = object == other;
    else if constexpr (kIsText<T>)
        equivalence->mbEqual = *static_cast<const String*>(object) == *static_cast<const String*>(other);
    else if constexpr (std::is_same_v<T, Symbol>)
        equivalence->mbEqual = static_cast<const Symbol*>(object)->mCrc64 == static_cast<const Symbol*>(other)->mCrc64;
    else
        equivalence->mbEqual = LoadBits<T>(object) == LoadBits<T>(other);
    return eMetaOp_Succeed;
}

template <class T>
MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* state = static_cast<Meta::ObjectState*>(userData);
    if (state == nullptr || object == nullptr)
        return eMetaOp_Fail;
    if constexpr (kIsText<T>) {
        const String& text = *static_cast<const String*>(object);
        if (!text.empty())
            state->mCRC = CRC32(state->mCRC, text.data(), text.size());
    } else {
        // Little-endian bytes, whatever the machine's order.
        const auto bits = LoadBits<T>(object);
        std::uint8_t bytes[sizeof(bits)];
        StoreLE(bytes, bits);
        state->mCRC = CRC32(state->mCRC, bytes, sizeof(bytes));
    }
    return eMetaOp_Succeed;
}

#define QF_EQUIVALENCE(T)                                                                                              \
    template MetaOpResult MetaOperation_Equivalence<T>(void*, MetaClassDescription*, MetaMemberDescription*, void*)
QF_EQUIVALENCE(bool);
QF_EQUIVALENCE(char);
QF_EQUIVALENCE(unsigned char);
QF_EQUIVALENCE(short);
QF_EQUIVALENCE(unsigned short);
QF_EQUIVALENCE(int);
QF_EQUIVALENCE(long32);
QF_EQUIVALENCE(ulong32);
QF_EQUIVALENCE(float);
QF_EQUIVALENCE(double);
QF_EQUIVALENCE(String);
QF_EQUIVALENCE(DebugString);
QF_EQUIVALENCE(Symbol);
#undef QF_EQUIVALENCE

#define QF_OBJECT_STATE(T)                                                                                             \
    template MetaOpResult MetaOperation_ObjectState<T>(void*, MetaClassDescription*, MetaMemberDescription*, void*)
QF_OBJECT_STATE(bool);
QF_OBJECT_STATE(char);
QF_OBJECT_STATE(unsigned char);
QF_OBJECT_STATE(short);
QF_OBJECT_STATE(unsigned short);
QF_OBJECT_STATE(int);
QF_OBJECT_STATE(long32);
QF_OBJECT_STATE(ulong32);
QF_OBJECT_STATE(float);
QF_OBJECT_STATE(std::uint64_t);
QF_OBJECT_STATE(double);
QF_OBJECT_STATE(String);
QF_OBJECT_STATE(DebugString);
#undef QF_OBJECT_STATE

} // namespace Intrinsic
