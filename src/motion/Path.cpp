#include "motion/Path.h"

#include "motion/WalkBoxes.h"

#include <cmath>

Vector3 PathSegment::GetPosAtDistance(float distance) const {
    float t = distance / mLength;
    if (std::isnan(t) || t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    return mStart + (mEnd - mStart) * t;
}

void PathSegment::UpdateLength() {
    mLength = Distance(mStart, mEnd);
}

Path::~Path() {
    Clear();
}

void Path::Clear() {
    mTriangles.clear();
    while (PathBase* piece = mPieces.RemoveHead())
        delete piece;
}

void Path::AddPieceAtFront(PathBase* piece) {
    if (piece != nullptr)
        mPieces.AddHead(piece);
}

float Path::GetLength() const {
    float total = 0.0f;
    for (const PathBase* piece = mPieces.GetHead(); piece != nullptr; piece = LinkedList<PathBase, 0>::Next(piece))
        total += piece->GetLength();
    return total;
}

Vector3 Path::GetPosAtDistance(float distance) const {
    const PathBase* piece = mPieces.GetHead();
    if (piece == nullptr)
        return Vector3();
    float remaining = distance;
    for (; piece != nullptr; piece = LinkedList<PathBase, 0>::Next(piece)) {
        const float length = piece->GetLength();
        if (length >= remaining)
            return piece->GetPosAtDistance(remaining);
        remaining -= length;
    }
    return mPieces.GetTail()->GetEnd();
}

bool Path::ReachesDestination() const {
    return Distance(mRequestedEnd, mEnd) < 0.01f;
}

bool Path::IsBlocked(const WalkBoxes& boxes) const {
    for (const int tri : mTriangles) {
        if (tri < 0 || tri >= boxes.mTris.GetSize() || boxes.mTris[tri].mFlags.Test(WalkBoxes::eTriNotWalkable))
            return true;
    }
    return false;
}
