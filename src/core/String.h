#pragma once

#include "core/memory/StdAllocator.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// The engine's text: a standard byte string whose storage comes from StdAllocator<char>
// (up to 15 characters inline, longer texts on the small-block heap), plus the engine's text
// helpers. All case handling is ASCII: only 'A'..'Z' and 'a'..'z' change case, bytes of 0x80
// and above never do. The in-place helpers return the String so calls chain.
class String : public std::basic_string<char, std::char_traits<char>, StdAllocator<char>> {
public:
    using Base = std::basic_string<char, std::char_traits<char>, StdAllocator<char>>;

    String() = default;
    String(const String&) = default;
    String(String&&) noexcept = default;
    // A null pointer gives an empty String.
    String(const char* text) : Base(text != nullptr ? text : "") {}
    String(const char* text, size_type length) : Base(text, length) {}
    String(size_type count, char c) : Base(count, c) {}
    template <class It>
    requires(!std::is_integral_v<It>) String(It first, It last) : Base(first, last) {}
    String(const Base& text) : Base(text) {}
    String(Base&& text) noexcept : Base(std::move(text)) {}
    explicit String(std::string_view text) : Base(text.data(), text.size()) {}

    // Decimal text of the value ("-12", "4294967295", "18446744073709551615").
    explicit String(int value);
    explicit String(unsigned value);
    explicit String(uint64_t value);
    // The value as "%f" prints it (six decimals), always with '.' whatever the process locale.
    explicit String(float value);

    String& operator=(const String&) = default;
    // Moving a String onto itself changes nothing (the standard string would empty it).
    String& operator=(String&& other) noexcept {
        if (this != &other)
            Base::operator=(std::move(other));
        return *this;
    }
    using Base::operator=;
    // A null pointer empties the String.
    String& operator=(const char* text) {
        Base::assign(text != nullptr ? text : "");
        return *this;
    }

    // One shared empty String, built on first use.
    static const String& EmptyString();

    // In-place edits.
    String& ToLower();
    String& ToUpper();
    String& ToBackslashes();    // every '/' becomes '\'
    String& ToForwardSlashes(); // every '\' becomes '/'
    String& ReplaceSpacesWithUnderscores();
    String& MakeSafeFileName(); // ':', '"', '<', '>', ' ', '*' and '?' become '_'
    String& Trim();             // leading and trailing " \t\r\n"
    String& TrimTrailingNewlines();
    String& RemoveSpaces();
    String& RemoveChars(const String& set);
    // Drops everything through the last ':', then everything through the last '|' of the rest.
    String& StripQualifiers();
    // Left to right; the search resumes after each inserted replacement, so a replacement that
    // contains oldText is not replaced again. An empty oldText changes nothing.
    String& ReplaceAll(const String& oldText, const String& newText);
    String& EncodeSpaces(); // ' ' becomes "%20"
    String& EscapeBackslashes();
    String& EscapeQuotes();
    // Removes each span from the first open marker through the close marker that follows it
    // (stage directions such as "[smiles]"). With fixSpaces, the spaces on both sides are
    // reduced so one space stays between the neighbouring words, two after a full stop.
    String& RemoveDelimited(const char* open, const char* close, bool fixSpaces);
    String& RemoveExtension();       // from the last '.'
    String& RemoveSecondExtension(); // from the second '.'
    // Keeps the text through the last '.' and appends ext, or appends '.' and ext when there is
    // no '.'. A null ext counts as empty.
    String& SetExtension(const char* ext);

    // Queries.
    bool EqualsNoCase(const String& other) const;
    bool ContainsNoCase(const String& other) const;
    bool Contains(const String& other) const;
    bool StartsWith(const String& other) const;
    // False for an empty String, whatever other is.
    bool EndsWith(const String& other) const;
    bool HasPathSeparator() const;
    // After the last '\'; only when there is none, after the last '/'. The whole text when
    // there is neither: "a/b\c/d" gives "c/d".
    String FileName() const;
    // Through the last '\'; only when there is none, through the last '/'; empty when there is
    // neither: "a/b\c/d" gives "a/b\".
    String FilePath() const;
    // After the last '.'; empty when there is none.
    String Extension() const;
    // CRC32 from 0 over the bytes; with caseSensitive false, 'A'..'Z' are folded first.
    uint32_t CRC32(bool caseSensitive) const;

    // This String is the pattern: '*' matches any run of characters, '?' any one character
    // except '.', letters match either case, other bytes match themselves.
    bool WildcardMatch(const String& text) const;
    bool WildcardMatch(const char* text) const;
    bool WildcardMismatch(const String& text) const { return !WildcardMatch(text); }
    bool WildcardMismatch(const char* text) const { return !WildcardMatch(text); }

    // Number parsing in the C locale whatever the process locale, with the C library's rules:
    // leading white space is skipped, parsing stops at the first character that cannot
    // continue the number, and text without a number (or a null pointer) gives 0.
    // atoi: an optional sign and decimal digits; values beyond int saturate.
    static int ParseInt(const char* text);
    // strtoul in base 10 on a 32-bit unsigned long: a '-' negates modulo 2^32, values beyond
    // 32 bits give 0xFFFFFFFF.
    static uint32_t ParseUnsignedLong(const char* text);
    // atof.
    static double ParseFloat(const char* text);
    // strtod: *end is set after the number, or to text when there is none.
    static double ParseFloat(const char* text, const char** end);
};

// A copy with its ASCII letters lowered.
String ToLowerCopy(const String& text);
// The length bytes of text into out with their ASCII letters lowered, eight at a time; out is
// either text itself or does not overlap it.
void CopyLowerCase(const char* text, std::size_t length, char* out);

String operator+(const String& a, const String& b);
String operator+(String&& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(String&& a, const char* b);
String operator+(const char* a, const String& b);
String operator+(const char* a, String&& b);
String operator+(const String& a, char b);
String operator+(String&& a, char b);
