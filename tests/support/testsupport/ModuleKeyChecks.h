#pragma once

#include "containers/Set.h"
#include "propertyset/PropertySet.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

// Checks of a written module file: one check per key, and the set holds no other key.
using KeyCheck = std::function<bool(PropertySet&)>;

template <class T> KeyCheck KeyIs(const char* key, std::function<bool(const T&)> test) {
    return [key, test](PropertySet& set) {
        const T* value = set.GetKeyValuePtr<T>(Symbol(key), false);
        return value != nullptr && test(*value);
    };
}
template <class T> KeyCheck KeyEquals(const char* key, T expected) {
    return KeyIs<T>(key, [expected](const T& value) { return value == expected; });
}

template <std::size_t N> void ExpectExactlyTheseKeys(PropertySet& set, const KeyCheck (&checks)[N]) {
    int index = 0;
    for (const auto& check : checks) {
        SCOPED_TRACE(index++);
        EXPECT_TRUE(check(set));
    }
    Set<Symbol> keys;
    set.GetKeys(keys, false);
    EXPECT_EQ(keys.size(), N);
}
