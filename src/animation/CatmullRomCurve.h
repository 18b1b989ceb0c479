#pragma once

#include "animation/Z4VertexBufferSample.h"

// One segment of a uniform Catmull-Rom curve (tension 0.5) from p1 to p2, the outer points p0
// and p3 shaping its tangents ((p2 - p0) / 2 at p1, (p3 - p1) / 2 at p2). Short-lived: made for
// one evaluation. Each value type supplies its own specialisation.
template <class T> class CatmullRomCurve;

// Vertex samples: per vertex and component; curves of normals keep them at unit length.
template <class TData, class TAllocator> class CatmullRomCurve<Z4VertexBufferSample<TData, TAllocator>> {
public:
    using Sample = Z4VertexBufferSample<TData, TAllocator>;

    void Init(const Sample& p0, const Sample& p1, const Sample& p2, const Sample& p3) {
        mPoints[0] = p0.mpData;
        mPoints[1] = p1.mpData;
        mPoints[2] = p2.mpData;
        mPoints[3] = p3.mpData;
    }
    // The value at t, clamped to [0, 1], in a block of the result's own.
    void Evaluate(float t, Sample& result) const {
        Z4VertexBufferSampleBase::EvaluateCatmullRom(mPoints, t, TData::kUnitLength, result.mpData);
    }

private:
    Ptr<Z4VertexSampleDataBase> mPoints[4];
};
