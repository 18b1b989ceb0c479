#pragma once

#include "core/String.h"

#include <compare>
#include <cstdint>
#include <iosfwd>

// The engine's 64-bit name: the CRC-64 of a text with 'A'..'Z' folded to lower case (see
// CRC64Lowercase). The text itself is not kept. 0 is the empty Symbol and the Symbol of "".
// The value is a file-format value: property keys, object names and type hashes are stored as it.
class Symbol {
public:
    Symbol() = default;
    // A null text gives the empty Symbol.
    Symbol(const char* text);
    // Hashes the text up to its first NUL, so Symbol(s) == Symbol(s.c_str()).
    Symbol(const String& text);

    Symbol& operator=(const String& text) { return *this = Symbol(text); }

    // A Symbol holding a value computed elsewhere (read from a file, say).
    static Symbol FromCRC(uint64_t crc) {
        Symbol symbol;
        symbol.mCrc64 = crc;
        return symbol;
    }

    // Continues the hash over more text: Symbol("abc").Concat("de") == Symbol("abcde").
    Symbol& Concat(const char* text);

    uint64_t GetCRC() const { return mCrc64; }
    bool IsEmpty() const { return mCrc64 == 0; }

    // The text of a Symbol is not kept: this is always the shared empty String.
    const String& AsString() const { return String::EmptyString(); }

    bool operator==(const Symbol&) const = default;
    // Unsigned 64-bit order: the high 32 bits decide first, then the low ones.
    std::strong_ordering operator<=>(const Symbol&) const = default;

    uint64_t mCrc64 = 0;
};

// Writes the Symbol's text, which is always empty.
std::ostream& operator<<(std::ostream& out, const Symbol& symbol);
