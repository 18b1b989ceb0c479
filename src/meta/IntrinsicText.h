#pragma once

#include "core/String.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaOperation.h"

// Operations eMetaOpToString (to text, user data: the out String, assigned) and 10 (from text, user data:
// the source String) of the intrinsic types. Numbers are printed and parsed in the C locale
// whatever the process locale.
namespace Intrinsic {

// To text, for T = bool ("True" / "False"), unsigned char and unsigned short ("%d"), int,
// unsigned int, long32 and ulong32 ("%d" of the signed 32-bit value, so 4294967295 gives "-1"),
// std::uint64_t (unsigned decimal), float ("%f"), String and DebugString (the text) and Symbol
// (the empty text: a Symbol keeps no text).
template <class T>
MetaOpResult MetaOperation_ToString(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                    void* userData);

// From text, for T = int and unsigned int (atoi: signed decimal, saturated at the int range),
// ulong32 (strtoul in base 10: '-' negates modulo 2^32, overflow gives 0xFFFFFFFF), float (atof),
// bool (true for exactly "true", "1", "True", "TRUE", "t" or "T", else false; always 1), String
// and DebugString (a copy) and Symbol (the Symbol of the text). A number parser returns 0 and
// leaves the value as it was when the text holds no number. std::uint64_t never parses: 0,
// value unchanged.
template <class T>
MetaOpResult MetaOperation_FromString(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                      void* userData);

} // namespace Intrinsic

// The text of a value through its type's operation eMetaOpToString, as container element names use it. out
// is left as it was when the type has no operation eMetaOpToString.
template <class T> void PerformToString(String& out, const T& value) {
    MetaClassDescription* description = GetMetaClassDescription<T>();
    MetaOperation toString = description->FindOperation(eMetaOpToString);
    if (toString != nullptr)
        toString(const_cast<T*>(&value), description, nullptr, &out); // operation eMetaOpToString only reads the value
}
