#include "motion/Path.h"
#include "motion/WalkBoxes.h"

#include <cstdint>
#include <deque>
#include <set>

namespace {

constexpr float kNoEstimateYet = 1e8f;

// One crossing of a triangle edge.
struct SearchElement {
    int mFromTri = -1;
    int mReachedTri = -1;
    int mEdge = 0;
    float mCost = 0.0f;
    float mEstimate = 0.0f;
    const SearchElement* mpParent = nullptr;
    Vector3 mPoint;
    // Insertion order: elements of equal cost + estimate are all kept, the earlier first, so an
    // equal sum never hides another route.
    std::uint32_t mSequence = 0;

    struct Compare {
        bool operator()(const SearchElement* a, const SearchElement* b) const {
            const float sumA = a->mCost + a->mEstimate;
            const float sumB = b->mCost + b->mEstimate;
            if (sumA != sumB)
                return sumA < sumB;
            return a->mSequence < b->mSequence;
        }
    };
};

// The elements of one search, freed together when it ends; the open set orders them.
class SearchState {
public:
    SearchElement* New() {
        SearchElement& element = mElements.emplace_back();
        element.mSequence = static_cast<std::uint32_t>(mElements.size());
        return &element;
    }
    void Open(SearchElement* element) { mOpen.insert(element); }
    SearchElement* TakeFirst() {
        if (mOpen.empty())
            return nullptr;
        SearchElement* first = *mOpen.begin();
        mOpen.erase(mOpen.begin());
        return first;
    }

private:
    std::deque<SearchElement> mElements;
    std::set<SearchElement*, SearchElement::Compare> mOpen;
};

} // namespace

bool WalkBoxes::FindPath(const Vector3& start, const Vector3& end, float radius, Path* path, bool repathToNearest) {
    if (path == nullptr)
        return false;
    path->Clear();
    for (Tri& tri : mTris)
        tri.mFlags.Clear(eTriClosed);
    path->mRequestedStart = start;
    path->mRequestedEnd = end;

    // A point off every triangle is snapped first; the snap's point is used whatever it says.
    const auto place = [&](Vector3& point, int& tri) {
        tri = FindTri(point);
        if (tri >= 0)
            return true;
        Vector3 snapped = point;
        SnapToWalkBoxes(point, radius, snapped, false, -1.0f);
        point = snapped;
        tri = FindTri(point);
        return tri >= 0;
    };
    Vector3 from = start;
    Vector3 to = end;
    int startTri = -1;
    int endTri = -1;
    if (!place(from, startTri) || !place(to, endTri))
        return false;
    path->mStart = from;
    path->mEnd = to;

    const auto addSegment = [&](const Vector3& a, const Vector3& b, int tri) {
        auto* segment = new PathSegment();
        segment->mStart = a;
        segment->mEnd = b;
        segment->mTriangle = tri;
        segment->UpdateLength();
        path->AddPieceAtFront(segment);
        path->mTriangles.insert(tri);
    };
    if (startTri == endTri) {
        addSegment(from, to, startTri);
        return true;
    }

    // Each crossing records the triangle entered across its edge, first moves included, so the
    // end triangle is in the path's set and a retarget never aims back into the start triangle.
    const auto neighbour = [&](int tri, int edge) {
        const Edge& info = mTris[tri].mEdgeInfo[edge];
        if ((info.mFlags & eEdgeHasNeighbour) == 0 || !ValidTri(info.mEdgeDest))
            return -1;
        return static_cast<int>(info.mEdgeDest);
    };
    SearchState state;
    const auto push = [&](int tri, int edge, int reached, const SearchElement* parent, const Vector3& origin) {
        SearchElement* element = state.New();
        element->mFromTri = tri;
        element->mReachedTri = reached;
        element->mEdge = edge;
        element->mPoint = GetEdgeCrossingPoint(tri, edge, radius, origin, to);
        element->mCost = (parent != nullptr ? parent->mCost : 0.0f) + Distance(origin, element->mPoint);
        element->mEstimate = Distance(element->mPoint, to);
        element->mpParent = parent;
        state.Open(element);
    };
    for (int k = 0; k < 3; ++k) {
        const int next = neighbour(startTri, k);
        if (next >= 0 && !mTris[next].mFlags.Test(eTriNotWalkable))
            push(startTri, k, next, nullptr, from);
    }

    float bestEstimate = kNoEstimateYet;
    int bestTri = -1;
    while (SearchElement* element = state.TakeFirst()) {
        mTris[element->mFromTri].mFlags.Set(eTriClosed);
        if (element->mEstimate <= bestEstimate) {
            bestEstimate = element->mEstimate;
            bestTri = element->mReachedTri;
        }
        const int reached = element->mReachedTri;
        if (reached == endTri) {
            // Built from the end backwards, so the list runs from start to end.
            addSegment(element->mPoint, to, reached);
            for (const SearchElement* c = element; c != nullptr; c = c->mpParent)
                addSegment(c->mpParent != nullptr ? c->mpParent->mPoint : from, c->mPoint, c->mFromTri);
            return true;
        }
        if (mTris[reached].mFlags.Test(eTriNotWalkable))
            continue;
        for (int j = 0; j < 3; ++j) {
            const int next = neighbour(reached, j);
            if (next >= 0 && !mTris[next].mFlags.Test(eTriNotWalkable | eTriClosed))
                push(reached, j, next, element, element->mPoint);
        }
    }

    if (bestTri < 0 || !repathToNearest)
        return false;
    Vector3 target = to;
    IsPointInTri(bestTri, to, radius, &target);
    const bool found = FindPath(from, target, radius, path, false);
    // The retargeted search asked for other points; the caller's stay, so the path tells that
    // it stops short.
    path->mRequestedStart = start;
    path->mRequestedEnd = end;
    return found;
}
