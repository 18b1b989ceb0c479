#pragma once

// What the octree_file fuzz target and its seed writer share: an octree built over a strip of
// triangles, for the class table and the whole seed.
#include "mesh/Octree_Triangles.h"

#include <cstdint>
#include <vector>

namespace OctreeFileFuzz {

struct Strip {
    Strip() {
        for (int k = 0; k <= 8; ++k) {
            const auto x = static_cast<float>(k);
            mPositions.insert(mPositions.end(), {Vector3(x, 0, 0), Vector3(x, 1, 1), Vector3(x, 0, 1)});
        }
        for (int k = 0; k < 8; ++k)
            mIndices.insert(mIndices.end(), {static_cast<std::uint16_t>(3 * k), static_cast<std::uint16_t>(3 * k + 4),
                                             static_cast<std::uint16_t>(3 * k + 5)});
    }
    // The octree over the strip; it refers to the strip only while building.
    Octree_Triangles Build() const {
        Octree_Triangles octree;
        octree.SetSource(mIndices.data(), 0, static_cast<std::int32_t>(mIndices.size()), mPositions.data(),
                         static_cast<std::int32_t>(mPositions.size()));
        octree.Build();
        return octree;
    }
    std::vector<Vector3> mPositions;
    std::vector<std::uint16_t> mIndices;
};

} // namespace OctreeFileFuzz
