#include "meta/IntrinsicSerialize.h"

#include "core/String.h"
#include "core/Symbol.h"
#include "files/FileInterface.h"
#include "meta/DebugString.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Long32.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaStream.h"
#include "meta/SerializedVersionInfo.h"

#include <bit>
#include <cstdint>
#include <type_traits>

namespace {

// The unsigned integer of a value's stored width.
template <std::size_t kBytes> struct StoredBits;
template <> struct StoredBits<1> { using Type = std::uint8_t; };
template <> struct StoredBits<2> { using Type = std::uint16_t; };
template <> struct StoredBits<4> { using Type = std::uint32_t; };
template <> struct StoredBits<8> { using Type = std::uint64_t; };

// The value's bits through the stream's number serialiser of their width.
template <class T> bool SerializeBits(MetaStream& stream, T& value) {
    auto bits = std::bit_cast<typename StoredBits<sizeof(T)>::Type>(value);
    const bool whole = stream.Serialize(bits);
    value = std::bit_cast<T>(bits);
    return whole;
}

// Each serialiser answers whether its value was written or read whole.
bool Serialize(void* object, MetaStream& stream, std::type_identity<bool>) {
    bool& value = *static_cast<bool*>(object);
    std::uint8_t stored = value ? '1' : '0';
    const bool whole = stream.Serialize(stored);
    if (stream.IsRead())
        value = stored == '1';
    return whole;
}

bool Serialize(void* object, MetaStream& stream, std::type_identity<String>) {
    return stream.SerializeString(*static_cast<String*>(object));
}

bool Serialize(void*, MetaStream& stream, std::type_identity<DebugString>) {
    String text;
    if (stream.IsWrite())
        return stream.SerializeString(text);
    FileInterface* file = stream.GetFile();
    if (file != nullptr && file->GetStreamHintA())
        return stream.SerializeString(text); // read and dropped: the text never reaches the object
    return true;
}

bool Serialize(void* object, MetaStream& stream, std::type_identity<Symbol>) {
    if (stream.IsWrite()) {
        SerializedVersionInfo* info = GetMetaClassDescription<Symbol>()->GetVersionInfo();
        if (info != nullptr)
            stream.AddClassEntry(*info);
    }
    const bool whole = stream.Serialize(static_cast<Symbol*>(object)->mCrc64);
    DebugString text;
    return Meta::PerformOperation(&text, GetMetaClassDescription<DebugString>(), nullptr, eMetaOpSerialize, &stream) !=
               eMetaOp_Fail &&
           whole;
}

bool Serialize(void* object, MetaStream& stream, std::type_identity<Vector3>) {
    Vector3& v = *static_cast<Vector3*>(object);
    bool whole = true;
    for (float* component : {&v.x, &v.y, &v.z})
        whole &= stream.Serialize(*component);
    return whole;
}

bool Serialize(void* object, MetaStream& stream, std::type_identity<Quaternion>) {
    Quaternion& q = *static_cast<Quaternion*>(object);
    bool whole = true;
    for (float* component : {&q.x, &q.y, &q.z, &q.w})
        whole &= stream.Serialize(*component);
    return whole;
}

// The numbers: their bits at their width.
template <class T> bool Serialize(void* object, MetaStream& stream, std::type_identity<T>) {
    static_assert(std::is_trivially_copyable_v<T>);
    return SerializeBits(stream, *static_cast<T*>(object));
}

} // namespace

namespace Intrinsic {

template <class T>
MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* stream = static_cast<MetaStream*>(userData);
    if (object == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    // A value cut short by the end of the data, or not taken whole by a write, is a failure.
    return Serialize(object, *stream, std::type_identity<T>()) ? eMetaOp_Succeed : eMetaOp_Fail;
}

#define QF_SERIALIZE(T)                                                                                                \
    template MetaOpResult MetaOperation_Serialize<T>(void*, MetaClassDescription*, MetaMemberDescription*, void*)
QF_SERIALIZE(bool);
QF_SERIALIZE(char);
QF_SERIALIZE(unsigned char);
QF_SERIALIZE(short);
QF_SERIALIZE(unsigned short);
QF_SERIALIZE(int);
QF_SERIALIZE(unsigned int);
QF_SERIALIZE(long32);
QF_SERIALIZE(ulong32);
QF_SERIALIZE(std::uint64_t);
QF_SERIALIZE(float);
QF_SERIALIZE(double);
QF_SERIALIZE(String);
QF_SERIALIZE(DebugString);
QF_SERIALIZE(Symbol);
QF_SERIALIZE(Vector3);
QF_SERIALIZE(Quaternion);
#undef QF_SERIALIZE

} // namespace Intrinsic
