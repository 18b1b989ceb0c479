// Writes the seed corpus of the mesh_file fuzz target: meshes as the engine writes them (a
// textured box, one of every stream and record, 32-bit indices, a gated stream without its
// support), the same with hand-made compressed streams (indices, positions, normals predicted
// from the geometry, blend weights, coordinates), and refused ones (a set past its indices, a
// cut stream, a vertex size too small for positions).
// Usage: mesh_file_seeds <folder>   (fuzz/corpus/mesh_file/)
#include "meta/MetaHooks.h"
#include "record_stream_support.h"
#include "seed_files.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/MeshBuilder.h"

#include <cstdio>
#include <string>

namespace {

using MeshBuilder::MeshFileBits;
using MeshBuilder::MeshFileHeader;
using MeshBuilder::MeshFileLE16;

std::string Body(D3DMesh mesh) {
    return RecordStream::Write(mesh).mBody;
}

// The triangle's body with its last stream header (16 bytes) replaced.
std::string TriangleWithLast(D3DMesh mesh, const std::string& stream) {
    const std::string body = Body(std::move(mesh));
    return body.substr(0, body.size() - 16) + stream;
}

// A pair block: the four widths, lo, hi, the first vertex's two values, then the bits.
std::string PairBlock(int range, int first, int second, int run, float lo, float hi, float a, float b,
                      const MeshFileBits& bits) {
    return Bytes({range, first, second, run}) + F32s({lo, hi, a, b}) + bits.Block();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mesh_file_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    MemoryFileSystem files;
    RegisterMetaTypes();

    D3DMesh alphaWithoutSupport = MeshBuilder::OneTriangle();
    alphaWithoutSupport.CreateVertexAlphaBuffer();
    alphaWithoutSupport.mbVertexAlphaSupport = false;
    D3DMesh pastIndices = MeshBuilder::OneTriangle();
    pastIndices.mTriangleSets[0].mNumPrimitives = 4;
    pastIndices.mBoundingBox = BoundingBox();

    // Compressed streams replacing an empty last stream of the triangle.
    const auto withEmpty = [](ClonedPtr<Z4VertexBuffer> D3DMesh::*stream, std::int32_t type, std::int32_t floats) {
        D3DMesh mesh = MeshBuilder::OneTriangle();
        MeshBuilder::SetStream(mesh.*stream, type, floats, {});
        return mesh;
    };
    MeshFileBits normalBits; // raw range 0.5, counts 1 and 1, run 2; vertex 1 on its reference
    normalBits.Put(0, 1).Float(0.5f).Put(1, 2).Put(1, 2).Put(2, 2).Put(0, 1).Put(1, 1).Put(0, 1);
    normalBits.Put(1, 1).Put(0, 1).Put(1, 1);
    MeshFileBits weightBits; // one run: vertex 1 adds, vertex 2 repeats
    weightBits.Put(0, 1).Float(0.25f).Put(1, 3).Put(1, 3).Put(2, 3).Put(0, 1).Put(1, 1).Put(0, 1).Put(1, 1);
    MeshFileBits uvBits; // quantised range q 1 of 2 bits, counts 1 and 0, run 2
    uvBits.Put(1, 1).Put(1, 2).Put(1, 2).Put(0, 2).Put(2, 2).Put(1, 1).Put(0, 1);
    MeshFileBits positionBits; // r 2, widths 2, run width 3, lo 0, hi 3; one run of 3
    positionBits.Put(2, 4).Put(2, 3).Put(2, 3).Put(2, 3).Put(3, 4).Float(0.0f).Float(3.0f);
    positionBits.Put(1, 1).Put(1, 2).Put(1, 2).Put(2, 2).Put(0, 2).Put(3, 3);
    positionBits.Put(0, 1).Put(1, 1).Put(3, 2).Put(1, 1).Put(0, 1).Put(0, 1).Put(1, 2);
    MeshFileBits indexBits; // +1, +1
    indexBits.Put(1, 4).Put(2, 7).Put(0, 1).Put(1, 1).Put(0, 1).Put(1, 1);

    D3DMesh onlyPositions;
    MeshBuilder::SetStream(onlyPositions.mpPositionBuffer, 1, 3, {});
    D3DMesh onlyIndices;
    MeshBuilder::SetIndices(onlyIndices, {});

    bool ok = WriteSeed(folder, "box", Body(MeshBuilder::TexturedBox("box", "crate.d3dtx", 1.0f)));
    ok &= WriteSeed(folder, "every_stream", Body(MeshBuilder::EveryStream("full")));
    ok &= WriteSeed(folder, "indices_32", Body(MeshBuilder::OneTriangle(Z4IndexBuffer::kFormat32)));
    ok &= WriteSeed(folder, "alpha_without_support", Body(alphaWithoutSupport));
    ok &= WriteSeed(folder, "set_past_indices", Body(pastIndices));
    ok &= WriteSeed(folder, "compressed_normals",
                    TriangleWithLast(withEmpty(&D3DMesh::mpNormalBuffer, 2, 3),
                                     MeshFileHeader(3, 12, 2, 1) + PairBlock(0, 2, 2, 2, 0, 0, 0, 1.5f, normalBits)));
    ok &=
        WriteSeed(folder, "compressed_weights",
                  TriangleWithLast(withEmpty(&D3DMesh::mpBlendWeightBuffer, 4, 3),
                                   MeshFileHeader(3, 12, 4, 1) + PairBlock(4, 3, 3, 3, 0, 1, 0.5f, 0.25f, weightBits)));
    ok &= WriteSeed(folder, "compressed_coordinates",
                    TriangleWithLast(withEmpty(&D3DMesh::mpUV0Buffer, 3, 2),
                                     MeshFileHeader(3, 8, 3, 1) + PairBlock(2, 2, 2, 2, 0, 1, 0.5f, 0.5f, uvBits)));
    const std::string positionsHead = Body(onlyPositions);
    ok &= WriteSeed(folder, "compressed_positions",
                    positionsHead.substr(0, positionsHead.size() - 16) + MeshFileHeader(3, 12, 1, 1) +
                        positionBits.Block());
    ok &= WriteSeed(folder, "positions_too_narrow",
                    positionsHead.substr(0, positionsHead.size() - 16) + MeshFileHeader(2, 4, 1, 0) + F32s({1, 2}));
    ok &= WriteSeed(folder, "positions_cut",
                    positionsHead.substr(0, positionsHead.size() - 16) + MeshFileHeader(2, 12, 1, 0) + F32s({1, 2}));
    const std::string indicesHead = Body(onlyIndices);
    ok &= WriteSeed(folder, "compressed_indices",
                    indicesHead.substr(0, indicesHead.size() - 13) + "0" + LE32(101) + LE32(3) + LE32(1) +
                        MeshFileLE16(4) + indexBits.Block());
    if (!ok) {
        std::fprintf(stderr, "mesh_file_seeds: could not write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
