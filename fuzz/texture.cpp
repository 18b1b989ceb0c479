// Textures read from meta stream bodies: any bytes, after a class table listing the current
// layouts of the texture's types, are read into a texture (members, tool properties, then the
// image: a byte count and a DDS file, decoded into the pixel grid or kept). A texture read
// without error is sampled (pixels, the overlap count against itself), written, read back into a
// fresh texture and written again: the second read must succeed, both writes must be equal and
// the grids the same. A cube image's faces are decoded as its device texture would take them.
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "record_stream_support.h"
#include "render/DdsImage.h"
#include "render/Z4Texture.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using RecordStream::Write;
using RecordStream::Written;

// Reads the file "in.bin"; true when the texture's operation and the stream both succeeded.
bool Read(Z4Texture& texture) {
    MetaStream stream;
    if (!stream.Open("in.bin", MetaStream::eModeRead))
        return false;
    const MetaOpResult result = Meta::PerformSerialize(&texture, GetMetaClassDescription<Z4Texture>(), nullptr, stream);
    return result != eMetaOp_Fail && stream.GetErrorFlags() == 0;
}

// The class table of a texture with an image: every type the walk reads.
const std::vector<StreamClass>& TextureClasses() {
    static const std::vector<StreamClass> classes = [] {
        Z4Texture texture;
        const std::uint32_t pixel = 0xFF000000u;
        texture.SetPixels(1, 1, &pixel, true);
        return Write(texture).mClasses;
    }();
    return classes;
}

// Touches what scripts read of a grid; the answers must stay inside it.
void Sample(const Z4Texture& texture) {
    const float places[] = {0.0f, 0.5f, 0.999f, 1.0f, -0.5f};
    for (float u : places) {
        for (float v : places) {
            const std::uint32_t pixel = texture.GetPixel(u, v);
            if (texture.GetGridWidth() == 0 && pixel != 0)
                std::abort();
        }
    }
    const std::int32_t count =
        Z4Texture::CountOverlappingOpaquePixels(&texture, {0, 0}, {3, 5}, &texture, {1, 2}, {7, 2});
    if (count < 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFileSystem* fileSystem = new MemoryFileSystem();
    fileSystem->mFiles.clear();
    const std::vector<StreamClass>& classes = TextureClasses();
    fileSystem->mFiles["in.bin"] = StreamFile(classes, std::string(reinterpret_cast<const char*>(data), size));

    Z4Texture read;
    if (!Read(read))
        return 0;
    if (static_cast<std::size_t>(read.GetGridWidth()) * static_cast<std::size_t>(read.GetGridHeight()) !=
        read.GetGridPixels().size())
        std::abort();
    Sample(read);
    // A cube's faces are decoded when its device texture is made: six square faces or nothing.
    DdsImage cube;
    if (read.mTextureData.mpData != nullptr &&
        DdsImage::ReadCubeFaces(read.mTextureData.mpData, static_cast<std::size_t>(read.mTextureData.mDataSize), &cube,
                                nullptr) &&
        (cube.mFaces != 6 || cube.mWidth != cube.mHeight ||
         cube.mPixels.size() != static_cast<std::size_t>(cube.mWidth) * static_cast<std::size_t>(cube.mHeight) * 6))
        std::abort();
    const Written first = Write(read);

    fileSystem->mFiles["in.bin"] = StreamFile(first.mClasses, first.mBody);
    Z4Texture again;
    if (!Read(again))
        std::abort();
    if (Write(again).mBody != first.mBody || again.GetGridPixels() != read.GetGridPixels())
        std::abort();
    return 0;
}
