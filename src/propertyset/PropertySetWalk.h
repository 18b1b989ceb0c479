#pragma once

#include "propertyset/PropertySet.h"

#include <cstddef>
#include <unordered_set>

// The guard of one walk through parents or children (internal to the property-set library).
// Parent lists come from files, so the graph may loop: a set is entered at most once per walk
// and never more than kMaxWalkDepth deep. Each walk has its own record of what it entered, so
// walks that run inside other walks (a holder search inside a change notice, say) never
// disturb each other. The first few sets are kept inline; most walks allocate nothing.
class PropertySet::Walk {
public:
    explicit Walk(const PropertySet* start) { Visit(start); }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // Whether the walk goes into set: false when it was entered before or the walk is as deep
    // as it may go. A true answer is paired with Leave.
    bool Enter(const PropertySet* set) {
        if (mDepth >= kMaxWalkDepth || !Visit(set))
            return false;
        ++mDepth;
        return true;
    }
    void Leave() { --mDepth; }

private:
    static constexpr std::size_t kInlineCount = 16;

    bool Visit(const PropertySet* set) {
        for (std::size_t i = 0; i < mInlineCount; ++i) {
            if (mInline[i] == set)
                return false;
        }
        if (mInlineCount < kInlineCount) {
            mInline[mInlineCount++] = set;
            return true;
        }
        return mSpill.insert(set).second;
    }

    const PropertySet* mInline[kInlineCount] = {};
    std::size_t mInlineCount = 0;
    std::unordered_set<const PropertySet*> mSpill;
    int mDepth = 0;
};
