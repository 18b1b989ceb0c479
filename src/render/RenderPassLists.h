#pragma once

#include "core/memory/StdAllocator.h"
#include "render/RenderDrawItem.h"

#include <array>
#include <cstdint>
#include <vector>

class LinearHeap;

// The render passes: the index of a view's list and the bit of a pass mask (bit n requests pass
// n). A triangle set draws a pass with the effect of the same number, except the alpha depth
// sweep, whose effect draws into the alpha pass.
enum RenderPass : int {
    eRenderPassPreZ = 0, // depth only
    eRenderPassOpaque = 1,
    eRenderPassOpaqueGlow = 2,
    eRenderPassDepthOfField = 3,
    eRenderPassAlphaDepthSweep = 4,
    eRenderPassAlpha = 5,
    eRenderPassAlphaGlow = 6,
    eRenderPassAlphaDepthOfField = 7,
    eRenderPassGlow = 8,
    eRenderPassShadowCast = 10,
    eRenderPassShadowReceive = 11,
    eRenderPass2DShadow = 12,
    eRenderPassCartoonNormals = 14,
    eRenderPassOutline = 15,
    eRenderPassOutlineDepth = 16,
    eRenderPassCartoonBody = 17, // the cartoon body, toon-lit into the frame
};

// The pass's bit in a pass mask.
constexpr std::uint32_t RenderPassBit(int pass) {
    return 1u << pass;
}

// The draw items one view collects while a frame renders, one list per render pass. A scene
// keeps one for its main view, each viewport one of its own. Finalising sorts each pass of a
// mask into a draw array in a heap (the frame heap); the frame's passes draw those arrays. The
// lists own no item (items live in the frame heap). Main thread only.
class RenderPassLists {
public:
    static constexpr int kPassCount = 18;

    RenderPassLists() = default;
    RenderPassLists(const RenderPassLists&) = delete;
    RenderPassLists& operator=(const RenderPassLists&) = delete;

    // Appends the item to the pass; a pass outside 0..kPassCount-1 or a null item is ignored.
    void Add(int pass, RenderDrawItem* item);
    // Empties every pass and forgets the draw arrays (the end of every frame), keeping the
    // storage.
    void Reset();

    // Sorts every pass whose bit is set in the mask into a draw array allocated from the heap:
    // by sort depth, nearest first (the alpha passes, kAlphaPassMask, farthest first), equal
    // depths by sort key, equal both in the order added. A pass outside the mask keeps the array
    // it had. An allocation that fails leaves that pass without a draw array.
    void Finalise(std::uint32_t passMask, LinearHeap& heap);
    // The finalised draw array of the pass (null before finalising or after a reset) and its
    // length.
    RenderDrawItem* const* GetDrawArray(int pass) const;
    int GetDrawCount(int pass) const;

    // The passes drawn back to front: 5 (alpha), 6 (alpha glow) and 7 (alpha depth of field).
    static constexpr std::uint32_t kAlphaPassMask = RenderPassBit(eRenderPassAlpha) |
                                                    RenderPassBit(eRenderPassAlphaGlow) |
                                                    RenderPassBit(eRenderPassAlphaDepthOfField);

    int GetItemCount(int pass) const;
    bool IsEmpty() const;

private:
    using ItemList = std::vector<RenderDrawItem*, StdAllocator<RenderDrawItem*>>;
    std::array<ItemList, kPassCount> mPasses;
    std::array<RenderDrawItem**, kPassCount> mDrawArrays{};
    std::array<int, kPassCount> mDrawCounts{};
};
