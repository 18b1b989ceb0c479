// Walk boxes: loading a file of N x N quads (the tables built once, after all quads), beside
// the same triangles added one by one with a table build each, as a file's quads would cost if
// every added triangle rebuilt the tables; and the queries a click and a walker's step make.
#include "meta/MetaHooks.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/WalkBoxShapes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

std::string WalkBoxBenchFile(int side) {
    return StoredFileBytes<WalkBoxes>([side](WalkBoxes& boxes) { boxes = WalkBoxShapes::Grid(side, side, 1.0f); });
}

void BM_WalkBoxesLoad(benchmark::State& state) {
    RegisterMetaTypes();
    const int side = static_cast<int>(state.range(0));
    MemoryFileSystem files;
    files.mFiles["bench.wbox"] = WalkBoxBenchFile(side);
    for (auto _ : state) {
        WalkBoxes boxes;
        MetaStream stream;
        if (!stream.Open("bench.wbox", MetaStream::eModeRead) ||
            Meta::PerformSerialize(&boxes, GetMetaClassDescription<WalkBoxes>(), nullptr, stream) == eMetaOp_Fail)
            std::abort();
        benchmark::DoNotOptimize(boxes.mTris.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * side * side * 2);
}
BENCHMARK(BM_WalkBoxesLoad)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_WalkBoxesBuildPerTriangle(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const WalkBoxes grid = WalkBoxShapes::Grid(side, side, 1.0f);
    for (auto _ : state) {
        WalkBoxes boxes;
        for (const WalkBoxes::Quad& quad : grid.mQuads) {
            const auto pos = [&](int corner) { return grid.mVerts[quad.mVerts[corner]].mPos; };
            boxes.AddTri(pos(0), pos(1), pos(2), false);
            boxes.AddTri(pos(3), pos(2), pos(1), false);
        }
        benchmark::DoNotOptimize(boxes.mTris.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * side * side * 2);
}
BENCHMARK(BM_WalkBoxesBuildPerTriangle)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_WalkBoxesQueries(benchmark::State& state) {
    RegisterMetaTypes();
    MemoryFileSystem files;
    files.mFiles["bench.wbox"] = WalkBoxBenchFile(16);
    WalkBoxes boxes;
    MetaStream stream;
    if (!stream.Open("bench.wbox", MetaStream::eModeRead) ||
        Meta::PerformSerialize(&boxes, GetMetaClassDescription<WalkBoxes>(), nullptr, stream) == eMetaOp_Fail)
        std::abort();
    int step = 0;
    for (auto _ : state) {
        const float x = static_cast<float>(step % 160) * 0.1f;
        const Vector3 p(x, 1.0f, 16.0f - x);
        Vector3 out;
        benchmark::DoNotOptimize(boxes.FindTri(p));
        benchmark::DoNotOptimize(boxes.SnapToWalkBoxes(p, 0.25f, out, false, -1.0f));
        benchmark::DoNotOptimize(boxes.IntersectLine(p + Vector3(0, 5, 0), Vector3(0.1f, -1, 0), 0.0f, out, false, -1));
        ++step;
    }
}
BENCHMARK(BM_WalkBoxesQueries);

} // namespace
