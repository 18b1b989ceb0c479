#pragma once

#include <cstdint>

// A rectangle of four values in the order left, right, top, bottom; a new one is all zeros.
template <class T> struct TRect {
    T left = T();
    T right = T();
    T top = T();
    T bottom = T();

    bool operator==(const TRect& o) const = default;
};

// Window and editor placements: four signed 32-bit integers, left, right, top, bottom.
struct Rect {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    bool operator==(const Rect& o) const = default;
};
