#pragma once

#include "containers/SArray.h"
#include "core/math/Vector3.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <cstdint>

// The walkable area of a scene. So far only its records, which its arrays hold; their stored
// forms are the default member walk over the members listed below, in that order.
class WalkBoxes {
public:
    // One edge of a triangle.  A new edge has the flag word 0 (the others are zeroed too).
    struct Edge {
        static void RegisterMetaClass(MetaClassDescription* description);

        std::uint32_t mFlags = 0; // 0x2: the edge has a neighbouring triangle
        std::int32_t mV1 = 0;
        std::int32_t mV2 = 0;
        std::int32_t mEdgeDest = 0;
        std::int32_t mEdgeDestEdge = 0;
        std::int32_t mEdgeDir = 0;
        float mMaxRadius = 0.0f;
    };

    // One triangle.  A new triangle has no normal and no quad buddy (-1 each); every other field is
    // zero.
    struct Tri {
        static void RegisterMetaClass(MetaClassDescription* description);

        Flags mFlags;
        std::int32_t mNormal = -1;
        std::int32_t mQuadBuddy = -1;
        float mMaxRadius = 0.0f;
        SArray<int, 3> mVerts;
        SArray<Edge, 3> mEdgeInfo;
        SArray<int, 3> mVertOffsets;
        SArray<float, 3> mVertScales;
    };

    // One vertex.  A new vertex is all zero.
    struct Vert {
        static void RegisterMetaClass(MetaClassDescription* description);

        Flags mFlags;
        Vector3 mPos;
    };

    // Four vertex indices.
    struct Quad {
        static void RegisterMetaClass(MetaClassDescription* description);

        SArray<int, 4> mVerts;
    };
};
META_TYPE_NAME(WalkBoxes::Edge, "struct WalkBoxes::Edge");
META_TYPE_NAME(WalkBoxes::Tri, "struct WalkBoxes::Tri");
META_TYPE_NAME(WalkBoxes::Vert, "struct WalkBoxes::Vert");
META_TYPE_NAME(WalkBoxes::Quad, "struct WalkBoxes::Quad");
