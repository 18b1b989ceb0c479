// Triangle octrees: any bytes, after a header whose class table lists the current layouts, are
// read as a triangle set's octree is. What was read is queried against a camera that sees half
// of space (every range it returns must lie inside its buffer), copied, and written back; the
// copy must write the same bytes.
#include "meta/MetaHooks.h"
#include "octree_file_support.h"
#include "record_stream_support.h"
#include "scene/Camera.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class HalfSpaceCamera : public Camera {
public:
    HalfSpaceCamera() {
        for (CameraPlane& plane : mLocalPlanes)
            plane = CameraPlane{Vector3(-1.0f, 0.0f, 0.0f), 4.0f};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HintedMemoryFileSystem* fileSystem = [] {
        RegisterMetaTypes();
        return new HintedMemoryFileSystem();
    }();
    static const std::vector<StreamClass> classes = [] {
        Octree_Triangles built = OctreeFileFuzz::Strip().Build();
        return RecordStream::Write(built).mClasses;
    }();

    fileSystem->mFiles["in.bin"] = StreamFile(classes, std::string(reinterpret_cast<const char*>(data), size));
    Octree_Triangles octree;
    const bool read = RecordStream::Read(octree, "in.bin");
    if (!read && (octree.GetRoot() != nullptr || octree.GetNumIndexBuffers() != 0))
        std::abort();

    HalfSpaceCamera camera;
    std::vector<OctreeDrawRange> ranges;
    std::vector<const BoundingBox*> boxes;
    std::int32_t culledNodes = 0;
    std::int32_t culledTriangles = 0;
    octree.CollectVisible(camera, ranges, boxes, culledNodes, culledTriangles, Transform(), Vector3(1, 1, 1));
    for (const OctreeDrawRange& range : ranges) {
        if (range.mpIndexBuffer == nullptr)
            continue;
        if (range.mBeginIndex < 0 || range.mNumPrimitives < 0 ||
            std::int64_t{range.mBeginIndex} + 3 * std::int64_t{range.mNumPrimitives} > range.mpIndexBuffer->mNumIndex ||
            static_cast<std::size_t>(range.mpIndexBuffer->mNumIndex) > range.mpIndexBuffer->mData.size())
            std::abort();
    }

    if (read) {
        Octree_Triangles copy(octree);
        if (RecordStream::Write(copy).mBody != RecordStream::Write(octree).mBody)
            std::abort();
    }
    return 0;
}
