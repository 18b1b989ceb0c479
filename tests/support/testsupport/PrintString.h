#pragma once

#include "core/String.h"

#include <ostream>

// GoogleTest would print a String element by element as a container; show it as text.
inline void PrintTo(const String& text, std::ostream* out) {
    *out << '"' << text << '"';
}
