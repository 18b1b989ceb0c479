#pragma once

#include "animation/AnimationLoadContext.h"
#include "animation/AnimationValueInterfaceBase.h"
#include "meta/MetaStream.h"
#include "testsupport/ObjectStreams.h"

#include <cstdint>
#include <string>
#include <vector>

// Loads animated values from stream bodies as an animation does: through their Serialize with a
// load context over a data buffer of the loader's own, which lives as long as the loader (the
// values borrow their bits from it).
class CompressedTrackLoader {
public:
    struct Result {
        MetaOpResult mResult = eMetaOp_Fail;
        std::uint32_t mErrorFlags = 0;
        std::uint32_t mBufferUsed = 0;
    };

    // bufferSize 0: a context without a data buffer.
    Result Load(AnimationValueInterfaceBase& value, const std::string& body, std::uint32_t bufferSize = 1u << 16,
                const std::vector<StreamClass>& classes = {}) {
        Result result;
        mStreams.mFiles.mFiles["track.bin"] = StreamFile(classes, body);
        MetaStream stream;
        if (!stream.Open("track.bin", MetaStream::eModeRead))
            return result;
        mBuffers.emplace_back(bufferSize);
        AnimationLoadContext context(stream, bufferSize != 0 ? mBuffers.back().data() : nullptr, bufferSize);
        result.mResult = value.Serialize(context, 0);
        result.mErrorFlags = stream.GetErrorFlags();
        result.mBufferUsed = context.mDataBufferPosition;
        return result;
    }

    // Writes objects as the stored forms of their types (see ObjectStreams).
    ObjectStreams& Streams() { return mStreams; }

private:
    ObjectStreams mStreams;
    std::vector<std::vector<std::uint8_t>> mBuffers;
};
