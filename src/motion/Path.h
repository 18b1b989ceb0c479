#pragma once

#include "containers/Set.h"
#include "core/LinkedList.h"
#include "core/math/Vector3.h"
#include "resources/Handle.h"

class WalkBoxes;

// One piece of a path, chained into its path's list. Distances count from the piece's start.
class PathBase : public ListNode<PathBase, 0> {
public:
    PathBase() = default;
    PathBase(const PathBase&) = delete;
    PathBase& operator=(const PathBase&) = delete;
    virtual ~PathBase() = default;

    virtual Vector3 GetStart() const = 0;
    virtual Vector3 GetEnd() const = 0;
    virtual float GetLength() const = 0;
    virtual Vector3 GetPosAtDistance(float distance) const = 0;
};

// A straight piece lying in one walk-box triangle. A new segment is all zero.
class PathSegment : public PathBase {
public:
    Vector3 GetStart() const override { return mStart; }
    Vector3 GetEnd() const override { return mEnd; }
    float GetLength() const override { return mLength; }
    // start + (end - start) x clamp(distance / length, 0, 1); a ratio that is no number (0 / 0)
    // counts as 0, so a zero-length segment answers its start at 0 and its end beyond.
    Vector3 GetPosAtDistance(float distance) const override;
    void UpdateLength();

    int mTriangle = 0;
    float mLength = 0.0f;
    Vector3 mStart;
    Vector3 mEnd;
};

// A route found over walk boxes: its pieces from start to end (owned), the triangles they lie
// in, and the points asked for beside the points used (snapped onto the walk boxes). Clear
// keeps the four points, so a failed search still reports them. Main thread only.
class Path {
public:
    Path() = default;
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;
    ~Path();

    // Deletes every piece and empties the triangle set.
    void Clear();
    // Takes ownership of the piece.
    void AddPieceAtFront(PathBase* piece);

    float GetLength() const;
    // The point the distance along the path: the first piece's start for a negative distance,
    // the last piece's end beyond the total, the earlier piece's end on a boundary, and the zero
    // vector for a path without pieces.
    Vector3 GetPosAtDistance(float distance) const;
    // The end point was not moved by snapping or by retargeting (within 0.01).
    bool ReachesDestination() const;
    // Whether any triangle the path lies in is out of boxes or no longer walkable there.
    bool IsBlocked(const WalkBoxes& boxes) const;

    const LinkedList<PathBase, 0>& GetPieces() const { return mPieces; }

    Handle<WalkBoxes> mhWalkBoxes;
    Set<int> mTriangles;
    Vector3 mRequestedStart;
    Vector3 mRequestedEnd;
    Vector3 mStart;
    Vector3 mEnd;

private:
    LinkedList<PathBase, 0> mPieces;
};
