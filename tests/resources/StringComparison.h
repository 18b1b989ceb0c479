#pragma once

#include "core/String.h"

#include <ostream>
#include <string>

// Lets tests compare engine Strings with the std::string paths they build (either order), and
// shows a String as text in failure messages rather than element by element.
inline bool operator==(const String& a, const std::string& b) {
    return a.compare(0, a.size(), b.data(), b.size()) == 0;
}

inline void PrintTo(const String& text, std::ostream* out) {
    *out << '"' << std::string(text) << '"';
}
