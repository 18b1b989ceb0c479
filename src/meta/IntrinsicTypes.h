#pragma once

#include "core/String.h"
#include "core/Symbol.h"
#include "core/TextBuffer.h"
#include "core/math/Vector2.h"
#include "meta/Long32.h"
#include "meta/MetaClassRegistration.h"
#include "meta/MetaName.h"

#include <cstdint>
#include <functional>

// Names of the built-in types and of the core types that the registry describes. The C++ long
// has no name here on purpose: stored longs are 32 bits (long32, ulong32), and the 64-bit
// std::uint64_t (an unsigned long on this platform) is the stored "unsigned __int64".
META_TYPE_NAME(bool, "bool");
META_TYPE_NAME(char, "char");
META_TYPE_NAME(unsigned char, "unsigned char");
META_TYPE_NAME(short, "short");
META_TYPE_NAME(unsigned short, "unsigned short");
META_TYPE_NAME(int, "int");
META_TYPE_NAME(unsigned int, "unsigned int");
META_TYPE_NAME(long32, "long");
META_TYPE_NAME(ulong32, "unsigned long");
META_TYPE_NAME(std::uint64_t, "unsigned __int64");
META_TYPE_NAME(float, "float");
META_TYPE_NAME(double, "double");
META_TYPE_NAME(void, "void");
META_TYPE_NAME(String, "class String");
META_TYPE_NAME(Symbol, "class Symbol");
META_TYPE_NAME(TextBuffer::Line, "class TextBuffer::Line");

// The ordering argument of the ordered containers' names.
template <class T> struct MetaTypeName<std::less<T>> {
    static constexpr auto kName = MetaTemplateName("struct std::less", MetaTypeName<T>::kName);
};

// The builders of the intrinsic types: the number types and bool (flags kMetaClassNoSizeBlock | kMetaClassSetOnly4),
// String (flags kMetaClassSetOnly4) and Symbol (flags kMetaClassNoSizeCheck | kMetaClassNoSizeBlock, one member
// "mCrc64"), each with the operations it registers (the serialise, text, equivalence, checksum, comparison, arithmetic,
// interpolation and conversion operations of meta/Intrinsic*.h, meta/MetaComparison.h, meta/MetaInterpolation.h,
// meta/MetaConversion.h).
// DebugString, Flags and EnumBase register themselves (meta/DebugString.h, meta/Flags.h,
// meta/EnumBase.h); their builders are in IntrinsicTypes.cpp too.
#define QF_INTRINSIC_REGISTRATION(Type)                                                                                \
    template <> struct MetaClassRegistration<Type> { static void RegisterMetaClass(MetaClassDescription* description); }
QF_INTRINSIC_REGISTRATION(bool);
QF_INTRINSIC_REGISTRATION(char);
QF_INTRINSIC_REGISTRATION(unsigned char);
QF_INTRINSIC_REGISTRATION(short);
QF_INTRINSIC_REGISTRATION(unsigned short);
QF_INTRINSIC_REGISTRATION(int);
QF_INTRINSIC_REGISTRATION(unsigned int);
QF_INTRINSIC_REGISTRATION(long32);
QF_INTRINSIC_REGISTRATION(ulong32);
QF_INTRINSIC_REGISTRATION(std::uint64_t);
QF_INTRINSIC_REGISTRATION(float);
QF_INTRINSIC_REGISTRATION(double);
QF_INTRINSIC_REGISTRATION(String);
QF_INTRINSIC_REGISTRATION(Symbol);
#undef QF_INTRINSIC_REGISTRATION

// One member, "mLength" (int); a new line record is zero, a copy copies the record's bytes.
template <> struct MetaClassRegistration<TextBuffer::Line> {
    static void RegisterMetaClass(MetaClassDescription* description);
};
