// Compressed vertex keys and their frame decoders over any bytes (see compressed_keys_support.h).
// Kinds 0 and 1 load position or normal keys and evaluate them at times that go forward and
// back: no evaluation may leave the frame stream failed (loading bounds the frames), and every
// result is a block of its own holding one sample per vertex. Kinds 2 to 5 run one frame decoder
// straight over the body, with a vertex count from the options byte.
#include "animation/CompressedVertexNormalKeys.h"
#include "animation/CompressedVertexPositionKeys.h"
#include "animation/CompressedVertexStreams.h"
#include "animation/ComputedValue.h"
#include "animation/Z4VertexBufferSample.h"
#include "compressed_keys_support.h"
#include "files/BitBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

template <class Keys, class Data> void Run(const CompressedKeysFuzz::Input& input) {
    using Sample = Z4VertexBufferSample<Data, Z4HeapAllocator>;
    CompressedKeysFuzz::Loader loader;
    Keys keys;
    if (loader.Load(keys, input) == eMetaOp_Fail)
        return;
    // Hostile counts can ask for many vertices in many frames; a few thousand vertices are enough
    // to reach every path.
    if (keys.mVertexCount > 4096)
        return;
    for (float time : CompressedKeysFuzz::Times()) {
        ComputedValue<Sample> record;
        keys.ComputeValue(&record, time, 1.0f);
        if (keys.mFrameStream.HasFailed() || keys.mTimeKeys.mBits.HasFailed())
            std::abort();
        const Z4VertexSampleDataBase* block = record.mValue.mpData.Get();
        if (keys.mKeyCount != 0 && (block == nullptr || block->mRefCount != 1 || block->mNumVerts != keys.mVertexCount))
            std::abort();
    }
}

void Decode(const CompressedKeysFuzz::Input& input) {
    const std::int32_t count = input.mOptions;
    std::vector<float> source(static_cast<std::size_t>(count) * 3, 0.25f);
    std::vector<float> destination(static_cast<std::size_t>(count) * 3);
    BitBuffer bits;
    bits.SetBuffer(static_cast<const void*>(input.mBody.data()), input.mBody.size());
    switch (input.mKind % 6) {
    case 2:
        DecodePositionStream(destination.data(), count, 12, bits);
        break;
    case 3:
        DecodePositionDeltaStream(destination.data(), source.data(), count, 12, 12, bits);
        break;
    case 4:
        DecodeNormalStream(destination.data(), count, 12, bits);
        break;
    default:
        DecodeNormalDeltaStream(destination.data(), source.data(), count, 12, 12, bits);
        break;
    }
    if (bits.GetPosition() > bits.GetSize() && !bits.HasFailed())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConsoleRecorder console;
    const CompressedKeysFuzz::Input input = CompressedKeysFuzz::Split(data, size);
    switch (input.mKind % 6) {
    case 0:
        Run<CompressedVertexPositionKeys, Z4PositionSampleData>(input);
        break;
    case 1:
        Run<CompressedVertexNormalKeys, Z4NormalSampleData>(input);
        break;
    default:
        Decode(input);
        break;
    }
    return 0;
}
