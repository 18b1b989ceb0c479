#pragma once

#include "core/String.h"
#include "core/Symbol.h"
#include "core/TextBuffer.h"
#include "core/Vector2.h"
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
META_TYPE_NAME(Vector2, "class Vector2");

// The ordering argument of the ordered containers' names.
template <class T> struct MetaTypeName<std::less<T>> {
    static constexpr auto kName = MetaTemplateName("struct std::less", MetaTypeName<T>::kName);
};

template <> struct MetaClassRegistration<long32> { static void RegisterMetaClass(MetaClassDescription* description); };
template <> struct MetaClassRegistration<ulong32> { static void RegisterMetaClass(MetaClassDescription* description); };
template <> struct MetaClassRegistration<String> { static void RegisterMetaClass(MetaClassDescription* description); };
// Its layout only (flags 0x400002, one member "mCrc64"); the value operations come with the
// intrinsic operations.
template <> struct MetaClassRegistration<Symbol> { static void RegisterMetaClass(MetaClassDescription* description); };
// One member, "mLength" (int); a new line record is zero, a copy copies the record's bytes.
template <> struct MetaClassRegistration<TextBuffer::Line> {
    static void RegisterMetaClass(MetaClassDescription* description);
};
// Layouts only: "x", "y" (float), flags 6.
template <> struct MetaClassRegistration<Vector2> { static void RegisterMetaClass(MetaClassDescription* description); };
