// Walk boxes: loading a file of N x N quads (the tables built once, after all quads), beside
// the same triangles added one by one with a table build each, as a file's quads would cost if
// every added triangle rebuilt the tables; the queries a click and a walker's step make; and a
// path search from corner to corner of a grid, whose time should grow about as n log n with the
// triangle count n (compare 10,000 triangles with 1,000).
#include "meta/MetaHooks.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "motion/Path.h"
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

// Columns x rows cells of two triangles each, loaded as a file is.
void BM_WalkBoxesFindPath(benchmark::State& state) {
    RegisterMetaTypes();
    const int columns = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    MemoryFileSystem files;
    files.mFiles["path.wbox"] =
        StoredFileBytes<WalkBoxes>([&](WalkBoxes& boxes) { boxes = WalkBoxShapes::Grid(columns, rows, 1.0f); });
    WalkBoxes boxes;
    MetaStream stream;
    if (!stream.Open("path.wbox", MetaStream::eModeRead) ||
        Meta::PerformSerialize(&boxes, GetMetaClassDescription<WalkBoxes>(), nullptr, stream) == eMetaOp_Fail)
        std::abort();
    const Vector3 start(0.1f, 0.0f, 0.3f);
    const Vector3 end(static_cast<float>(columns) - 0.3f, 0.0f, static_cast<float>(rows) - 0.1f);
    Path path;
    for (auto _ : state) {
        if (!boxes.FindPath(start, end, 0.0f, &path, true))
            std::abort();
        benchmark::DoNotOptimize(path.GetLength());
    }
    state.counters["triangles"] = static_cast<double>(boxes.mTris.GetSize());
    state.SetComplexityN(boxes.mTris.GetSize());
}
BENCHMARK(BM_WalkBoxesFindPath)->Args({25, 20})->Args({100, 50})->Unit(benchmark::kMicrosecond);

} // namespace
