#pragma once

// A closed range [min, max] of a value type, used for ranged settings and id blocks.
template <class T> struct TRange {
    T min = T();
    T max = T();

    bool operator==(const TRange& o) const = default;
};
