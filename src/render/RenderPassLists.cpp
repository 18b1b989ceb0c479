#include "render/RenderPassLists.h"

#include "render/LinearHeap.h"

#include <algorithm>
#include <cstring>

void RenderPassLists::Add(int pass, RenderDrawItem* item) {
    if (pass < 0 || pass >= kPassCount || item == nullptr)
        return;
    mPasses[static_cast<std::size_t>(pass)].push_back(item);
}

void RenderPassLists::Reset() {
    for (ItemList& list : mPasses)
        list.clear();
    mDrawArrays = {};
    mDrawCounts = {};
}

void RenderPassLists::Finalise(std::uint32_t passMask, LinearHeap& heap) {
    for (int pass = 0; pass < kPassCount; ++pass) {
        if ((passMask & (1u << pass)) == 0)
            continue;
        const ItemList& list = mPasses[static_cast<std::size_t>(pass)];
        mDrawArrays[static_cast<std::size_t>(pass)] = nullptr;
        mDrawCounts[static_cast<std::size_t>(pass)] = 0;
        if (list.empty())
            continue;
        auto* array =
            static_cast<RenderDrawItem**>(heap.Alloc(list.size() * sizeof(RenderDrawItem*), alignof(RenderDrawItem*)));
        if (array == nullptr)
            continue;
        std::memcpy(array, list.data(), list.size() * sizeof(RenderDrawItem*));
        const bool farFirst = (kAlphaPassMask & (1u << pass)) != 0;
        // A NaN depth sorts as 0, so the order stays strict whatever the collectors computed.
        const auto depth = [](const RenderDrawItem* item) {
            return item->mSortDepth == item->mSortDepth ? item->mSortDepth : 0.0f;
        };
        std::stable_sort(array, array + list.size(), [&](const RenderDrawItem* a, const RenderDrawItem* b) {
            const float da = depth(a);
            const float db = depth(b);
            if (da != db)
                return farFirst ? da > db : da < db;
            return a->mSortKey < b->mSortKey;
        });
        mDrawArrays[static_cast<std::size_t>(pass)] = array;
        mDrawCounts[static_cast<std::size_t>(pass)] = static_cast<int>(list.size());
    }
}

RenderDrawItem* const* RenderPassLists::GetDrawArray(int pass) const {
    if (pass < 0 || pass >= kPassCount)
        return nullptr;
    return mDrawArrays[static_cast<std::size_t>(pass)];
}

int RenderPassLists::GetDrawCount(int pass) const {
    if (pass < 0 || pass >= kPassCount)
        return 0;
    return mDrawCounts[static_cast<std::size_t>(pass)];
}

int RenderPassLists::GetItemCount(int pass) const {
    if (pass < 0 || pass >= kPassCount)
        return 0;
    return static_cast<int>(mPasses[static_cast<std::size_t>(pass)].size());
}

bool RenderPassLists::IsEmpty() const {
    for (const ItemList& list : mPasses) {
        if (!list.empty())
            return false;
    }
    return true;
}
