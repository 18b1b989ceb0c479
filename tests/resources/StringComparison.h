#pragma once

#include "core/String.h"
#include "testsupport/PrintString.h"

#include <string>
#include <type_traits>

// Lets tests compare engine Strings with the std::string paths they build (either order).
// Only for std::string itself, so comparisons with literals keep their own operator.
template <class Text>
requires std::is_same_v<Text, std::string>
bool operator==(const String& a, const Text& b) {
    return a.compare(0, a.size(), b.data(), b.size()) == 0;
}
