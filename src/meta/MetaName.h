#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

// Type names are file-format values: a type's hash is the Symbol of its normalised name, so
// every registered type states its full name, as the data spells it, through the trait
// MetaTypeName<T> ("int", "unsigned __int64", "char const *", "class PropertySet",
// "class Set<class String,struct std::less<class String> >"). Names are never taken from typeid.
// They are built at compile time and live in static storage for the whole process.

// A NUL-terminated name in a fixed buffer of N bytes; the text may be shorter than N - 1.
template <std::size_t N> struct MetaName {
    char mText[N] = {};

    constexpr MetaName() = default;
    constexpr MetaName(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            mText[i] = text[i];
    }

    constexpr const char* c_str() const { return mText; }
    constexpr std::size_t size() const {
        std::size_t length = 0;
        while (length < N && mText[length] != '\0')
            ++length;
        return length;
    }
    constexpr std::string_view view() const { return {mText, size()}; }
};

// Removes every occurrence of pattern from the text, scanning the original text left to right,
// so an occurrence formed by a removal is not removed. Returns the new length; the rest of the
// buffer is left as it was.
constexpr std::size_t MetaRemoveAll(char* text, std::size_t length, std::string_view pattern) {
    if (pattern.empty())
        return length;
    std::size_t write = 0;
    std::size_t read = 0;
    while (read < length) {
        if (length - read >= pattern.size() && std::string_view(text + read, pattern.size()) == pattern) {
            read += pattern.size();
        } else {
            text[write++] = text[read++];
        }
    }
    return write;
}

// The normalised type name, in place: every "class ", then every "struct ", then every "std::",
// then every space removed. Returns the new length.
constexpr std::size_t MetaNormalizeTypeName(char* text, std::size_t length) {
    length = MetaRemoveAll(text, length, "class ");
    length = MetaRemoveAll(text, length, "struct ");
    length = MetaRemoveAll(text, length, "std::");
    return MetaRemoveAll(text, length, " ");
}

template <std::size_t N> constexpr MetaName<N> MetaNormalizedName(const MetaName<N>& name) {
    MetaName<N> result = name;
    const std::size_t length = MetaNormalizeTypeName(result.mText, result.size());
    for (std::size_t i = length; i < N; ++i)
        result.mText[i] = '\0';
    return result;
}

namespace MetaNameDetail {
template <std::size_t N> constexpr void Append(char* out, std::size_t& position, const MetaName<N>& part) {
    for (std::size_t i = 0; i < N && part.mText[i] != '\0'; ++i)
        out[position++] = part.mText[i];
}
} // namespace MetaNameDetail

// The parts one after the other.
template <std::size_t... Ns> constexpr auto MetaNameJoin(const MetaName<Ns>&... parts) {
    MetaName<(Ns + ... + 1) - sizeof...(Ns)> result;
    std::size_t position = 0;
    (MetaNameDetail::Append(result.mText, position, parts), ...);
    return result;
}

// A template instance's name from the template's name and its arguments' names, as the compiler
// writes it: "class SArray<int,3>", "class DCArray<class Handle<class Scene> >" (a space between
// two closing brackets).
template <std::size_t P, std::size_t... Ns>
constexpr auto MetaTemplateName(const char (&templateName)[P], const MetaName<Ns>&... arguments) {
    static_assert(sizeof...(Ns) > 0, "a template instance has at least one argument");
    // Template text, '<', the arguments with their commas, an optional space, '>', NUL.
    MetaName<P + (Ns + ...) + 2> result;
    std::size_t position = 0;
    MetaNameDetail::Append(result.mText, position, MetaName<P>(templateName));
    result.mText[position++] = '<';
    bool first = true;
    auto add = [&](const auto& argument) {
        if (!first)
            result.mText[position++] = ',';
        first = false;
        MetaNameDetail::Append(result.mText, position, argument);
    };
    (add(arguments), ...);
    if (result.mText[position - 1] == '>')
        result.mText[position++] = ' ';
    result.mText[position++] = '>';
    if (position >= sizeof(result.mText))
        throw "no room for the name's terminator"; // stops the compilation of a constant name
    return result;
}

// The decimal text of an integer template argument ("3" in "class SArray<int,3>").
template <long long kValue> constexpr auto MetaNumberName() {
    MetaName<21> result;
    unsigned long long magnitude =
        kValue < 0 ? 0ull - static_cast<unsigned long long>(kValue) : static_cast<unsigned long long>(kValue);
    char digits[20] = {};
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::size_t position = 0;
    if (kValue < 0)
        result.mText[position++] = '-';
    while (count > 0)
        result.mText[position++] = digits[--count];
    return result;
}

// The name trait: kName is T's name. Specialise it with META_TYPE_NAME for a plain type, or by
// hand for a template (kName from MetaTemplateName over the arguments' MetaTypeName<...>::kName).
// A type nested in a template, which no specialisation can reach, names itself inside its class
// with META_TYPE_NAME_MEMBER. A type without a name does not compile.
template <class T> struct MetaTypeName {
    static_assert(
        requires { requires std::is_same_v<typename T::MetaTypeNameOwner, T>; },
        "the type has no name: add META_TYPE_NAME(Type, \"class Type\") beside it");
    static constexpr auto kName = T::kMetaTypeName;
};

// The compiler's name of a plain type; Type must not contain a comma (use an alias).
#define META_TYPE_NAME(Type, text)                                                                                     \
    template <> struct MetaTypeName<Type> { static constexpr MetaName kName{text}; }

// Inside a class: its name, for types nested in templates. The owner alias keeps a derived
// class from passing its base's name off as its own.
#define META_TYPE_NAME_MEMBER(Class, ...)                                                                              \
    using MetaTypeNameOwner = Class;                                                                                   \
    static constexpr auto kMetaTypeName = __VA_ARGS__

// Pointers: the pointed-to type's name, a space and '*', with "const" after the type it qualifies.
template <class T> struct MetaTypeName<T*> {
    static constexpr auto kName = MetaNameJoin(MetaTypeName<T>::kName, MetaName{" *"});
};
template <class T> struct MetaTypeName<const T*> {
    static constexpr auto kName = MetaNameJoin(MetaTypeName<T>::kName, MetaName{" const *"});
};

// The name of "Baseclass_" members: the prefix and the base's normalised name.
template <class T> struct MetaBaseClassMemberName {
    static constexpr auto kName = MetaNameJoin(MetaName{"Baseclass_"}, MetaNormalizedName(MetaTypeName<T>::kName));
};
