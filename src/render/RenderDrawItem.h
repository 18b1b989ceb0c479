#pragma once

#include <cstdint>

// The part of a draw record the pass lists look at: finalising sorts a pass by mSortDepth
// (distance in front of the camera, nearest first; the alpha passes farthest first) and then by
// mSortKey (records of one effect and state stand together). The records themselves (object,
// effect, parameter blocks, render state, geometry) are the frame's; they live in the frame heap.
// mpDraw draws the record (null: an item that only takes its place in the order).
struct RenderDrawItem {
    float mSortDepth = 0.0f;
    std::uint64_t mSortKey = 0;
    void (*mpDraw)(const RenderDrawItem* item) = nullptr;
};
