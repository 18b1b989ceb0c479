#include "render/RenderPassLists.h"

void RenderPassLists::Add(int pass, RenderDrawItem* item) {
    if (pass < 0 || pass >= kPassCount || item == nullptr)
        return;
    mPasses[static_cast<std::size_t>(pass)].push_back(item);
}

void RenderPassLists::Reset() {
    for (ItemList& list : mPasses)
        list.clear();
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
