#include "meta/IntrinsicText.h"

#include "core/Symbol.h"
#include "meta/DebugString.h"
#include "meta/IntrinsicValue.h"
#include "meta/Long32.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// White space as the C locale's isspace sees it.
bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

const char* SkipSpaceAndSign(const char* text) {
    while (IsCSpace(*text))
        ++text;
    if (*text == '+' || *text == '-')
        ++text;
    return text;
}

// Whether atoi or strtoul would read at least one digit.
bool HoldsInteger(const char* text) {
    return IsDigit(*SkipSpaceAndSign(text));
}

bool StartsWithNoCase(const char* text, const char* word) {
    for (; *word != '\0'; ++text, ++word) {
        char c = *text;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
        if (c != *word)
            return false;
    }
    return true;
}

// Whether atof would read a number: digits (a hexadecimal "0x" starts with one), a '.' followed
// by a digit, an infinity or a NaN.
bool HoldsFloat(const char* text) {
    const char* p = SkipSpaceAndSign(text);
    return IsDigit(*p) || (*p == '.' && IsDigit(p[1])) || StartsWithNoCase(p, "inf") || StartsWithNoCase(p, "nan");
}

// "True" for a non-zero byte, whatever else the byte holds.
String ToText(const void* object, std::type_identity<bool>) {
    return LoadIntrinsic<bool>(object) != 0 ? "True" : "False";
}
String ToText(const void* object, std::type_identity<unsigned char>) {
    return String(static_cast<int>(LoadIntrinsic<unsigned char>(object)));
}
String ToText(const void* object, std::type_identity<unsigned short>) {
    return String(static_cast<int>(LoadIntrinsic<unsigned short>(object)));
}
String ToText(const void* object, std::type_identity<int>) {
    return String(LoadIntrinsic<int>(object));
}
String ToText(const void* object, std::type_identity<unsigned int>) {
    return String(static_cast<int>(LoadIntrinsic<unsigned int>(object)));
}
String ToText(const void* object, std::type_identity<long32>) {
    return String(static_cast<int>(LoadIntrinsic<long32>(object)));
}
String ToText(const void* object, std::type_identity<ulong32>) {
    return String(static_cast<int>(LoadIntrinsic<ulong32>(object)));
}
String ToText(const void* object, std::type_identity<std::uint64_t>) {
    return String(LoadIntrinsic<std::uint64_t>(object));
}
String ToText(const void* object, std::type_identity<float>) {
    return String(LoadIntrinsic<float>(object));
}
String ToText(const void* object, std::type_identity<String>) {
    return *static_cast<const String*>(object);
}
String ToText(const void* object, std::type_identity<DebugString>) {
    return *static_cast<const DebugString*>(object);
}
String ToText(const void*, std::type_identity<Symbol>) {
    return String();
}

const char* const kTrueWords[] = {"true", "1", "True", "TRUE", "t", "T"};

MetaOpResult FromText(void* object, const String& text, std::type_identity<bool>) {
    bool value = false;
    for (const char* word : kTrueWords) {
        if (text == word) {
            value = true;
            break;
        }
    }
    StoreIntrinsic<bool>(object, static_cast<unsigned char>(value ? 1 : 0));
    return eMetaOp_Succeed;
}
MetaOpResult FromText(void* object, const String& text, std::type_identity<int>) {
    if (!HoldsInteger(text.c_str()))
        return eMetaOp_Fail;
    StoreIntrinsic<int>(object, String::ParseInt(text.c_str()));
    return eMetaOp_Succeed;
}
MetaOpResult FromText(void* object, const String& text, std::type_identity<unsigned int>) {
    if (!HoldsInteger(text.c_str()))
        return eMetaOp_Fail;
    StoreIntrinsic<unsigned int>(object, static_cast<unsigned int>(String::ParseInt(text.c_str())));
    return eMetaOp_Succeed;
}
MetaOpResult FromText(void* object, const String& text, std::type_identity<ulong32>) {
    if (!HoldsInteger(text.c_str()))
        return eMetaOp_Fail;
    StoreIntrinsic<ulong32>(object, String::ParseUnsignedLong(text.c_str()));
    return eMetaOp_Succeed;
}
MetaOpResult FromText(void* object, const String& text, std::type_identity<float>) {
    if (!HoldsFloat(text.c_str()))
        return eMetaOp_Fail;
    StoreIntrinsic<float>(object, static_cast<float>(String::ParseFloat(text.c_str())));
    return eMetaOp_Succeed;
}
MetaOpResult FromText(void*, const String&, std::type_identity<std::uint64_t>) {
    return eMetaOp_Fail;
}
MetaOpResult FromText(void* object, const String& text, std::type_identity<String>) {
    *static_cast<String*>(object) = text;
    return eMetaOp_Succeed;
}
MetaOpResult FromText(void* object, const String& text, std::type_identity<DebugString>) {
    *static_cast<DebugString*>(object) = text;
    return eMetaOp_Succeed;
}
MetaOpResult FromText(void* object, const String& text, std::type_identity<Symbol>) {
    *static_cast<Symbol*>(object) = Symbol(text);
    return eMetaOp_Succeed;
}

} // namespace

namespace Intrinsic {

template <class T>
MetaOpResult MetaOperation_ToString(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* out = static_cast<String*>(userData);
    if (object == nullptr || out == nullptr)
        return eMetaOp_Fail;
    *out = ToText(object, std::type_identity<T>());
    return eMetaOp_Succeed;
}

template <class T>
MetaOpResult MetaOperation_FromString(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    const auto* text = static_cast<const String*>(userData);
    if (object == nullptr || text == nullptr)
        return eMetaOp_Fail;
    return FromText(object, *text, std::type_identity<T>());
}

#define QF_TO_STRING(T)                                                                                                \
    template MetaOpResult MetaOperation_ToString<T>(void*, MetaClassDescription*, MetaMemberDescription*, void*)
QF_TO_STRING(bool);
QF_TO_STRING(unsigned char);
QF_TO_STRING(unsigned short);
QF_TO_STRING(int);
QF_TO_STRING(unsigned int);
QF_TO_STRING(long32);
QF_TO_STRING(ulong32);
QF_TO_STRING(std::uint64_t);
QF_TO_STRING(float);
QF_TO_STRING(String);
QF_TO_STRING(DebugString);
QF_TO_STRING(Symbol);
#undef QF_TO_STRING

#define QF_FROM_STRING(T)                                                                                              \
    template MetaOpResult MetaOperation_FromString<T>(void*, MetaClassDescription*, MetaMemberDescription*, void*)
QF_FROM_STRING(bool);
QF_FROM_STRING(int);
QF_FROM_STRING(unsigned int);
QF_FROM_STRING(ulong32);
QF_FROM_STRING(std::uint64_t);
QF_FROM_STRING(float);
QF_FROM_STRING(String);
QF_FROM_STRING(DebugString);
QF_FROM_STRING(Symbol);
#undef QF_FROM_STRING

} // namespace Intrinsic
