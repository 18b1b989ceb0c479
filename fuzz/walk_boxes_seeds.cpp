// Writes the seed corpus of the walk_boxes fuzz target: walk boxes as the engine writes them
// (a grid of quads, triangles and a quad together), a triangle naming a vertex past the last, a
// quad naming a negative vertex, a quad buddy past the last triangle, a degenerate triangle, a
// vertex that is no number, and empty walk boxes.
// Usage: walk_boxes_seeds <folder>   (fuzz/corpus/walk_boxes/)
#include "meta/MetaHooks.h"
#include "record_stream_support.h"
#include "seed_files.h"
#include "walk_boxes_support.h"

#include <cstdio>
#include <limits>
#include <string>

namespace {

std::string WalkBoxSeed(WalkBoxes boxes) {
    return RecordStream::Write(boxes).mBody;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: walk_boxes_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    MemoryFileSystem files;
    RegisterMetaTypes();
    ConsoleRecorder console;

    bool ok = WriteSeed(folder, "whole", WalkBoxSeed(WalkBoxesFuzz::FullWalkBoxes()));
    ok &= WriteSeed(folder, "grid", WalkBoxSeed(WalkBoxShapes::Grid(3, 2, 0.5f)));

    WalkBoxes corner = WalkBoxesFuzz::FullWalkBoxes();
    corner.mTris[0].mVerts[2] = 1000;
    ok &= WriteSeed(folder, "corner_past_end", WalkBoxSeed(corner));

    WalkBoxes quad = WalkBoxShapes::Grid(1, 1, 1.0f);
    quad.mQuads[0].mVerts[3] = -7;
    ok &= WriteSeed(folder, "quad_negative", WalkBoxSeed(quad));

    WalkBoxes buddy = WalkBoxesFuzz::FullWalkBoxes();
    buddy.mTris[0].mQuadBuddy = 0x7FFFFFFF;
    ok &= WriteSeed(folder, "buddy_past_end", WalkBoxSeed(buddy));

    WalkBoxes flat;
    flat.AddTri(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, 2), true);
    flat.AddTri(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), false);
    ok &= WriteSeed(folder, "degenerate", WalkBoxSeed(flat));

    WalkBoxes nan = WalkBoxShapes::Grid(2, 1, 1.0f);
    nan.mVerts[4].mPos.y = std::numeric_limits<float>::quiet_NaN();
    ok &= WriteSeed(folder, "not_a_number", WalkBoxSeed(nan));

    ok &= WriteSeed(folder, "empty", WalkBoxSeed(WalkBoxes()));
    if (!ok) {
        std::fprintf(stderr, "walk_boxes_seeds: could not write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
