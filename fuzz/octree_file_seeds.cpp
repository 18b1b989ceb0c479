// Writes the seed corpus of the octree_file fuzz target: an octree built over a strip of
// triangles as the engine writes it, a lone root, a root whose range lies past its buffer, and
// a chain of nodes 32 levels deep.
// Usage: octree_file_seeds <folder>   (fuzz/corpus/octree_file/)
#include "meta/MetaHooks.h"
#include "octree_file_support.h"
#include "record_stream_support.h"
#include "seed_files.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdio>
#include <string>

namespace {

std::string Node(bool hasIndexBuffer, bool hasChildren, std::uint32_t begin, std::uint32_t primitives) {
    return F32s({0.0f, 0.0f, 0.0f, 8.0f, 1.0f, 1.0f}) + Bytes({hasIndexBuffer ? '1' : '0', hasChildren ? '1' : '0'}) +
           LE32(0) + F32(0.0f) + LE32(begin) + LE32(primitives) + LE32(0);
}

std::string Chain(int depth) {
    if (depth == 0)
        return Node(false, false, 0, 0);
    std::string bytes = Node(false, true, 0, 0) + Chain(depth - 1);
    for (int i = 1; i < 8; ++i)
        bytes += Node(false, false, 0, 0);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: octree_file_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    MemoryFileSystem files;
    RegisterMetaTypes();

    Octree_Triangles built = OctreeFileFuzz::Strip().Build();
    bool ok = WriteSeed(folder, "built", RecordStream::Write(built).mBody);
    Octree_Triangles empty;
    ok &= WriteSeed(folder, "lone_root", RecordStream::Write(empty).mBody);
    ok &= WriteSeed(folder, "range_past_buffer", LE32(1) + Node(true, false, 2, 1) + LE32(3) + std::string(6, '\0'));
    ok &= WriteSeed(folder, "deep_chain", LE32(0) + Chain(32));
    if (!ok) {
        std::fprintf(stderr, "octree_file_seeds: could not write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
