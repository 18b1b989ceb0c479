// Mesh files: any bytes, after a header whose class table lists the current layouts, are read
// as a "d3dmesh" file is. A read that fails keeps no stream; one that succeeds is written back,
// and what it wrote must read again and write the same bytes. Reference normals, tangents and
// bounds are built over whatever sets and indices were read.
#include "meta/MetaHooks.h"
#include "record_stream_support.h"
#include "testsupport/MeshBuilder.h"
#include "testsupport/StreamTestFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

MetaOpResult ReadMesh(D3DMesh& mesh, const char* name) {
    MetaStream stream;
    if (!stream.Open(name, MetaStream::eModeRead))
        std::abort();
    return Meta::PerformSerialize(&mesh, GetMetaClassDescription<D3DMesh>(), nullptr, stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HintedMemoryFileSystem* fileSystem = [] {
        RegisterMetaTypes();
        return new HintedMemoryFileSystem();
    }();
    static const std::vector<StreamClass> classes = [] {
        D3DMesh full = MeshBuilder::EveryStream("full");
        return RecordStream::Write(full).mClasses;
    }();

    fileSystem->mFiles["in.d3dmesh"] = StreamFile(classes, std::string(reinterpret_cast<const char*>(data), size));
    D3DMesh mesh;
    if (ReadMesh(mesh, "in.d3dmesh") == eMetaOp_Fail) {
        for (const Z4VertexBuffer* stream : mesh.GetStreams())
            if (stream != nullptr)
                std::abort();
        if (mesh.mpIndexBuffer)
            std::abort();
        return 0;
    }

    if (mesh.mpIndexBuffer) {
        std::vector<float> angles;
        if (mesh.mpPositionBuffer)
            mesh.GenerateSmoothNormals(*mesh.mpPositionBuffer, *mesh.mpIndexBuffer, angles);
        mesh.GenerateTangents(mesh.mpPositionBuffer.get(), mesh.mpNormalBuffer.get(), mesh.mpUV0Buffer.get(),
                              *mesh.mpIndexBuffer, angles);
        if (angles.size() != 2 * static_cast<std::size_t>(std::max(mesh.GetNumVerts(), 0)))
            std::abort();
    }
    mesh.ComputeBoundingSpheres();

    const RecordStream::Written first = RecordStream::Write(mesh);
    fileSystem->mFiles["again.d3dmesh"] = StreamFile(first.mClasses, first.mBody);
    D3DMesh again;
    if (ReadMesh(again, "again.d3dmesh") == eMetaOp_Fail)
        std::abort();
    if (RecordStream::Write(again).mBody != first.mBody)
        std::abort();
    return 0;
}
