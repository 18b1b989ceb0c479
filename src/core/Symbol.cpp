#include "core/Symbol.h"

#include "core/Crc.h"

#include <cstring>
#include <ostream>

Symbol::Symbol(const char* text) : mCrc64(CRC64Lowercase(0, text)) {}

Symbol::Symbol(const String& text) {
    const char* data = text.data();
    const void* nul = std::memchr(data, 0, text.size());
    std::size_t length = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : text.size();
    mCrc64 = CRC64Lowercase(0, data, length);
}

Symbol& Symbol::Concat(const char* text) {
    mCrc64 = CRC64Lowercase(mCrc64, text);
    return *this;
}

std::ostream& operator<<(std::ostream& out, const Symbol& symbol) {
    return out << symbol.AsString();
}
