// Triangle octrees: building one over a grid of 20 000 triangles (a wall of 100 x 100 quads,
// bent so its box is deep), and the visibility query against a camera that sees half of it.
#include "mesh/Octree_Triangles.h"
#include "scene/Camera.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kSide = 100;

struct OctreeBenchGrid {
    OctreeBenchGrid() {
        for (int y = 0; y <= kSide; ++y)
            for (int x = 0; x <= kSide; ++x)
                mPositions.emplace_back(static_cast<float>(x), static_cast<float>(y),
                                        static_cast<float>((x * y) % 17) * 0.5f);
        const auto at = [](int x, int y) { return static_cast<std::uint16_t>(y * (kSide + 1) + x); };
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                mIndices.insert(mIndices.end(),
                                {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y), at(x + 1, y + 1), at(x, y + 1)});
    }
    void SetSourceOf(Octree_Triangles& octree) const {
        octree.SetSource(mIndices.data(), 0, static_cast<std::int32_t>(mIndices.size()), mPositions.data(),
                         static_cast<std::int32_t>(mPositions.size()));
    }
    std::vector<Vector3> mPositions;
    std::vector<std::uint16_t> mIndices;
};

// Sees the half-space x <= 50 of the object.
class OctreeBenchCamera : public Camera {
public:
    OctreeBenchCamera() {
        for (CameraPlane& plane : mLocalPlanes)
            plane = CameraPlane{Vector3(-1.0f, 0.0f, 0.0f), 50.0f};
    }
};

void BM_OctreeBuild(benchmark::State& state) {
    const OctreeBenchGrid grid;
    for (auto _ : state) {
        Octree_Triangles octree;
        grid.SetSourceOf(octree);
        benchmark::DoNotOptimize(octree.Build());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide * 2);
}
BENCHMARK(BM_OctreeBuild)->Unit(benchmark::kMillisecond);

void BM_OctreeCollectVisible(benchmark::State& state) {
    const OctreeBenchGrid grid;
    Octree_Triangles octree;
    grid.SetSourceOf(octree);
    octree.Build();
    OctreeBenchCamera camera;
    std::vector<OctreeDrawRange> ranges;
    std::vector<const BoundingBox*> boxes;
    for (auto _ : state) {
        std::int32_t culledNodes = 0;
        std::int32_t culledTriangles = 0;
        boxes.clear();
        octree.CollectVisible(camera, ranges, boxes, culledNodes, culledTriangles, Transform(), Vector3(1, 1, 1));
        benchmark::DoNotOptimize(ranges.data());
    }
    state.counters["ranges"] = static_cast<double>(ranges.size());
}
BENCHMARK(BM_OctreeCollectVisible)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
