#pragma once

#include "core/memory/StdAllocator.h"

#include <array>
#include <vector>

// One draw of a render object, made by its collect step; the frame's passes define it.
struct RenderDrawItem;

// The draw items one view collects while a frame renders, one list per render pass. A scene
// keeps one for its main view. So far the lists themselves: filling them, sorting them into
// draw arrays and drawing them belong to the frame's passes. The lists own no item (items live
// in the frame heap). Main thread only.
class RenderPassLists {
public:
    static constexpr int kPassCount = 18;

    RenderPassLists() = default;
    RenderPassLists(const RenderPassLists&) = delete;
    RenderPassLists& operator=(const RenderPassLists&) = delete;

    // Appends the item to the pass; a pass outside 0..kPassCount-1 or a null item is ignored.
    void Add(int pass, RenderDrawItem* item);
    // Empties every pass (the end of every frame), keeping the storage.
    void Reset();

    int GetItemCount(int pass) const;
    bool IsEmpty() const;

private:
    using ItemList = std::vector<RenderDrawItem*, StdAllocator<RenderDrawItem*>>;
    std::array<ItemList, kPassCount> mPasses;
};
