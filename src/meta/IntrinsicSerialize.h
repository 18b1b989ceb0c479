#pragma once

#include "meta/Long32.h"
#include "meta/MetaOperation.h"

#include <cstdint>
#include <type_traits>

// Operation eMetaOpSerialize (serialise, user data: the MetaStream) of the intrinsic types and of Vector3 and
// Quaternion. Values are written and read as explicit little-endian bytes of their stored width,
// without size blocks:
//   bool                    1 byte, the character '1' or '0'; reading gives true only for '1'
//   char, unsigned char     1 byte
//   short, unsigned short   2 bytes
//   int, unsigned int, long32, ulong32, float   4 bytes (float: its IEEE bits)
//   std::uint64_t, double   8 bytes, low word first
//   String                  u32 length, then the bytes (MetaStream::SerializeString)
//   DebugString             writes an empty text; reads and drops one only when the file holds
//                           debug strings (FileInterface::GetStreamHintA); the object is left as
//                           it was
//   Symbol                  writing adds Symbol's layout to the class table; the 8 bytes of the
//                           hash, then a DebugString
//   Vector3, Quaternion     each component as a float (x, y, z[, w])
// A number cut short by the end of the data reads as 0, fails the stream and answers 0, as does a
// text cut short or a value a write did not take whole; else 1. 0 also without an object or a
// stream.
namespace Intrinsic {

template <class T>
MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                     void* userData);

// The types whose operation eMetaOpSerialize above stores their little-endian bytes and nothing else, so that
// values of them side by side are stored as MetaStream::SerializeArray moves them.
template <class T>
inline constexpr bool kStoredAsBytes =
    std::is_same_v<T, char> || std::is_same_v<T, unsigned char> || std::is_same_v<T, short> ||
    std::is_same_v<T, unsigned short> || std::is_same_v<T, int> || std::is_same_v<T, unsigned int> ||
    std::is_same_v<T, long32> || std::is_same_v<T, ulong32> || std::is_same_v<T, std::uint64_t> ||
    std::is_same_v<T, float> || std::is_same_v<T, double>;

} // namespace Intrinsic
