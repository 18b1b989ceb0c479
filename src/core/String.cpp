#include "core/String.h"

#include "core/AsciiCase.h"
#include "core/Crc.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

inline char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
inline char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

template <std::size_t N> String FromChars(const char (&buffer)[N], std::to_chars_result result) {
    if (result.ec != std::errc())
        return String();
    return String(buffer, static_cast<String::size_type>(result.ptr - buffer));
}

// White space as the C locale's isspace sees it.
inline bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool WildcardMatchView(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            while (p < pattern.size() && pattern[p] == '*')
                ++p;
            if (p == pattern.size())
                return true;
            starPattern = p;
            starText = t;
            continue;
        }
        if (p < pattern.size()) {
            char pc = pattern[p];
            char tc = text[t];
            bool match = pc == '?' ? tc != '.' : AsciiUpper(pc) == AsciiUpper(tc);
            if (match) {
                ++p;
                ++t;
                continue;
            }
        }
        if (starPattern == std::string_view::npos)
            return false;
        // Let the last '*' swallow one more character and try again from just after it.
        t = ++starText;
        p = starPattern;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

String ToLowerCopy(const String& text) {
    String result(text);
    result.ToLower();
    return result;
}

String::String(int value) {
    char buffer[16];
    *this = FromChars(buffer, std::to_chars(buffer, buffer + sizeof buffer, value));
}

String::String(unsigned value) {
    char buffer[16];
    *this = FromChars(buffer, std::to_chars(buffer, buffer + sizeof buffer, value));
}

String::String(uint64_t value) {
    char buffer[24];
    *this = FromChars(buffer, std::to_chars(buffer, buffer + sizeof buffer, value));
}

String::String(float value) {
    // to_chars prints as printf does in the C locale; the largest float needs 39 digits and
    // the six decimals.
    char buffer[64];
    *this = FromChars(
        buffer, std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6));
}

const String& String::EmptyString() {
    static const String sEmpty;
    return sEmpty;
}

void CopyLowerCase(const char* text, std::size_t length, char* out) {
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        word = AsciiCase::FoldWord(word);
        std::memcpy(out + i, &word, sizeof word);
    }
    for (; i < length; ++i)
        out[i] = AsciiLower(text[i]);
}

String& String::ToLower() {
    CopyLowerCase(data(), size(), data());
    return *this;
}

String& String::ToUpper() {
    for (char& c : *this)
        c = AsciiUpper(c);
    return *this;
}

String& String::ToBackslashes() {
    std::replace(begin(), end(), '/', '\\');
    return *this;
}

String& String::ToForwardSlashes() {
    std::replace(begin(), end(), '\\', '/');
    return *this;
}

String& String::ReplaceSpacesWithUnderscores() {
    std::replace(begin(), end(), ' ', '_');
    return *this;
}

String& String::MakeSafeFileName() {
    for (char& c : *this) {
        if (std::strchr(":\"<> *?", c) != nullptr && c != '\0')
            c = '_';
    }
    return *this;
}

String& String::Trim() {
    static constexpr const char* kBlanks = " \t\r\n";
    size_type first = find_first_not_of(kBlanks);
    if (first == npos) {
        clear();
        return *this;
    }
    size_type last = find_last_not_of(kBlanks);
    erase(last + 1);
    erase(0, first);
    return *this;
}

String& String::TrimTrailingNewlines() {
    size_type last = find_last_not_of("\r\n");
    erase(last == npos ? 0 : last + 1);
    return *this;
}

String& String::RemoveSpaces() {
    erase(std::remove(begin(), end(), ' '), end());
    return *this;
}

String& String::RemoveChars(const String& set) {
    std::string_view chars(set.data(), set.size());
    erase(std::remove_if(begin(), end(), [chars](char c) { return chars.find(c) != std::string_view::npos; }), end());
    return *this;
}

String& String::StripQualifiers() {
    size_type colon = rfind(':');
    if (colon != npos)
        erase(0, colon + 1);
    size_type bar = rfind('|');
    if (bar != npos)
        erase(0, bar + 1);
    return *this;
}

String& String::ReplaceAll(const String& oldText, const String& newText) {
    if (oldText.empty())
        return *this;
    size_type position = 0;
    while ((position = find(oldText, position)) != npos) {
        replace(position, oldText.size(), newText);
        position += newText.size();
    }
    return *this;
}

String& String::EncodeSpaces() {
    return ReplaceAll(" ", "%20");
}

String& String::EscapeBackslashes() {
    return ReplaceAll("\\", "\\\\");
}

String& String::EscapeQuotes() {
    return ReplaceAll("\"", "\\\"");
}

String& String::RemoveDelimited(const char* open, const char* close, bool fixSpaces) {
    if (open == nullptr || close == nullptr || *open == '\0' || *close == '\0')
        return *this;
    const size_type closeLength = std::strlen(close);
    // One pass into a new text: erasing each span in place would move the rest of the text once
    // per span. Nothing before a removed span holds a marker, so each search goes on from the
    // end of the last span.
    String kept;
    size_type at = 0;
    for (;;) {
        const size_type b = find(open, at);
        const size_type c = find(close, at);
        if (b == npos || c == npos || b >= c)
            break;
        kept.append(*this, at, b - at);
        size_type eraseEnd = c + closeLength;
        if (fixSpaces) {
            size_type j = 0;
            while (j < kept.size() && kept[kept.size() - 1 - j] == ' ')
                ++j;
            const bool afterStop = j < kept.size() && kept[kept.size() - 1 - j] == '.';
            size_type k = 0;
            while (eraseEnd + k < size() && (*this)[eraseEnd + k] == ' ')
                ++k;
            // Keep one space between the words, two after a full stop.
            const long long n = static_cast<long long>(j + k) - (afterStop ? 2 : 1);
            if (n > 0) {
                const size_type left = std::min<size_type>(j, static_cast<size_type>(n));
                const size_type right = std::min<size_type>(k, static_cast<size_type>(n) - left);
                kept.resize(kept.size() - left);
                eraseEnd += right;
            }
        }
        at = eraseEnd;
    }
    if (at == 0)
        return *this;
    kept.append(*this, at, npos);
    swap(kept);
    return *this;
}

String& String::RemoveExtension() {
    size_type dot = rfind('.');
    if (dot != npos)
        erase(dot);
    return *this;
}

String& String::RemoveSecondExtension() {
    size_type first = find('.');
    if (first == npos)
        return *this;
    size_type second = find('.', first + 1);
    if (second != npos)
        erase(second);
    return *this;
}

String& String::SetExtension(const char* ext) {
    size_type dot = rfind('.');
    if (dot != npos)
        erase(dot + 1);
    else
        push_back('.');
    if (ext != nullptr)
        append(ext);
    return *this;
}

bool String::EqualsNoCase(const String& other) const {
    return size() == other.size() &&
           std::equal(begin(), end(), other.begin(), [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

bool String::ContainsNoCase(const String& other) const {
    return ToLowerCopy(*this).find(ToLowerCopy(other)) != npos;
}

bool String::Contains(const String& other) const {
    return find(other) != npos;
}

bool String::StartsWith(const String& other) const {
    return size() >= other.size() && compare(0, other.size(), other) == 0;
}

bool String::EndsWith(const String& other) const {
    if (empty())
        return false;
    return size() >= other.size() && compare(size() - other.size(), other.size(), other) == 0;
}

bool String::HasPathSeparator() const {
    return find_first_of("\\/") != npos;
}

String String::FileName() const {
    size_type separator = rfind('\\');
    if (separator == npos)
        separator = rfind('/');
    return separator == npos ? *this : String(substr(separator + 1));
}

String String::FilePath() const {
    size_type separator = rfind('\\');
    if (separator == npos)
        separator = rfind('/');
    return separator == npos ? String() : String(substr(0, separator + 1));
}

String String::Extension() const {
    size_type dot = rfind('.');
    return dot == npos ? String() : String(substr(dot + 1));
}

uint32_t String::CRC32(bool caseSensitive) const {
    if (empty())
        return 0;
    return caseSensitive ? ::CRC32(0, data(), size()) : CRC32Lowercase(0, data(), size());
}

bool String::WildcardMatch(const String& text) const {
    return WildcardMatchView(std::string_view(data(), size()), std::string_view(text.data(), text.size()));
}

bool String::WildcardMatch(const char* text) const {
    return WildcardMatchView(std::string_view(data(), size()), text != nullptr ? std::string_view(text) : "");
}

int String::ParseInt(const char* text) {
    if (text == nullptr)
        return 0;
    while (IsCSpace(*text))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // Accumulated negatively so INT_MIN needs no special case.
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 - (*text - '0');
        if (value < INT_MIN) {
            value = INT_MIN - 1LL;
            break;
        }
    }
    if (negative)
        return value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return -value > INT_MAX ? INT_MAX : static_cast<int>(-value);
}

uint32_t String::ParseUnsignedLong(const char* text) {
    if (text == nullptr)
        return 0;
    while (IsCSpace(*text))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<uint64_t>(*text - '0');
        if (value > UINT32_MAX)
            return UINT32_MAX;
    }
    uint32_t result = static_cast<uint32_t>(value);
    return negative ? 0u - result : result;
}

double String::ParseFloat(const char* text) {
    const char* end = nullptr;
    return ParseFloat(text, &end);
}

double String::ParseFloat(const char* text, const char** end) {
    *end = text;
    if (text == nullptr)
        return 0.0;
    // A C-locale object of our own, so a decimal comma set by setlocale never applies.
    static const locale_t sCLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* stop = nullptr;
    const double value =
        sCLocale == static_cast<locale_t>(nullptr) ? std::strtod(text, &stop) : strtod_l(text, &stop, sCLocale);
    *end = stop;
    return value;
}

String operator+(const String& a, const String& b) {
    String result;
    result.reserve(a.size() + b.size());
    result.append(a).append(b);
    return result;
}

String operator+(String&& a, const String& b) {
    return std::move(a.append(b));
}

String operator+(const String& a, const char* b) {
    String result(a);
    if (b != nullptr)
        result.append(b);
    return result;
}

String operator+(String&& a, const char* b) {
    if (b != nullptr)
        a.append(b);
    return std::move(a);
}

String operator+(const char* a, const String& b) {
    String result(a);
    result.append(b);
    return result;
}

String operator+(const char* a, String&& b) {
    if (a != nullptr)
        b.insert(0, a);
    return std::move(b);
}

String operator+(const String& a, char b) {
    String result(a);
    result.push_back(b);
    return result;
}

String operator+(String&& a, char b) {
    a.push_back(b);
    return std::move(a);
}
