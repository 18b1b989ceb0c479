// Animated values read from meta stream bodies: any bytes, after a header whose class table lists
// the current layouts, are read as a keyed position value, a keyed normal value, a constant
// vector, a constant rotation and a compressed vertex track, as an animation would read them.
// The keyed values are then evaluated at times around each key. What was read (but the rotation,
// whose code need not survive a second packing) is written, read back into fresh values and
// written again: the two writes must be equal, and the second read must not fail.
#include "animation/CompressedVertexNormalKeys.h"
#include "animation/ComputedValue.h"
#include "animation/KeyframedValue.h"
#include "animation/SingleQuaternionValue.h"
#include "animation/SingleVector3Value.h"
#include "animation/Z4VertexBufferSample.h"
#include "keyed_value_probe.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "meta/MetaHooks.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "record_stream_support.h"
#include "testsupport/StreamTestFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using PositionSample = Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>;
using NormalSample = Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>;

struct Contents {
    KeyframedValue<PositionSample> mPositions;
    KeyframedValue<NormalSample> mNormals;
    SingleVector3Value mVector;
    CompressedVertexNormalKeys mTrack;
};

using RecordStream::Serialize;

void SerializeAll(Contents& contents, MetaStream& stream) {
    Serialize(contents.mPositions, stream);
    Serialize(contents.mNormals, stream);
    Serialize(contents.mVector, stream);
    Serialize(contents.mTrack, stream);
}

// The body a write produces, and the class table it lists.
RecordStream::Written Write(Contents& contents) {
    return RecordStream::WriteWith([&](MetaStream& stream) { SerializeAll(contents, stream); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HintedMemoryFileSystem* fileSystem = [] {
        RegisterMetaTypes();
        return new HintedMemoryFileSystem();
    }();
    // The class table of every layout the values walk, as a written file lists it.
    static const std::vector<StreamClass> classes = [] {
        Contents sample;
        sample.mPositions.mSamples.AddNewElement();
        sample.mNormals.mSamples.AddNewElement();
        return Write(sample).mClasses;
    }();

    Contents read;
    SingleQuaternionValue rotation;
    fileSystem->mFiles["in.bin"] = StreamFile(classes, std::string(reinterpret_cast<const char*>(data), size));
    {
        MetaStream stream;
        if (!stream.Open("in.bin", MetaStream::eModeRead))
            std::abort();
        SerializeAll(read, stream);
        Serialize(rotation, stream);
    }
    EvaluateKeyedValueAround(read.mPositions);
    EvaluateKeyedValueAround(read.mNormals);

    const RecordStream::Written written = Write(read);
    fileSystem->mFiles["in.bin"] = StreamFile(written.mClasses, written.mBody);
    Contents again;
    MetaStream back;
    if (!back.Open("in.bin", MetaStream::eModeRead))
        std::abort();
    SerializeAll(again, back);
    if (back.GetErrorFlags() != 0)
        std::abort();
    if (Write(again).mBody != written.mBody)
        std::abort();
    return 0;
}
