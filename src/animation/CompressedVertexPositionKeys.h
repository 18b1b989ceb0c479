#pragma once

#include "animation/AnimationValueInterfaceBase.h"
#include "animation/CompressedTimeKeys.h"
#include "animation/PackedBits.h"
#include "animation/Z4VertexSampleDataBase.h"
#include "containers/Ptr.h"
#include "meta/MetaName.h"

#include <cstdint>

// A vertex animation of vertex positions: one packed stream of whole frames (the first absolute, each
// later one relative to the frame before) with the key times in a time-key track, of which two
// decoded frames are kept. Derives from the base directly; its value type is
// Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>.
//
// A copy copies the name, flags, both packed streams (owned bits are duplicated), a new reference
// to each frame block and the counts; destruction drops the next frame's reference, then the
// current one's.
class CompressedVertexPositionKeys : public AnimationValueInterfaceBase {
public:
    MetaClassDescription* GetValueType() override;
    // Reads the frame stream (a 16-bit byte count, then the bytes), the key and vertex counts and
    // the time track, and bounds the key count by the frames and times the streams hold whole
    // (frame 0 is checked before anything is allocated for it). Frames 0 and 1 are decoded when
    // the track is first evaluated: a loaded track holds no frame.
    MetaOpResult Serialize(AnimationLoadContext& context, std::uint16_t typeWord) override;
    // result is a ComputedValue of the sample type; the weight and the additive flag are not
    // used. mValue receives a block of its own holding the frames around time blended, with
    // contribution 1 (an empty track, or no memory for its frames: no block, contribution 0).
    void ComputeValue(void* result, float time, float weight) override;
    MetaClassDescription* GetMetaClassDescription() override;

    static void RegisterMetaClass(MetaClassDescription* description);

    CompressedTimeKeys mTimeKeys;
    PackedBits mFrameStream;
    Ptr<Z4VertexSampleDataBase> mpCurrentFrame; // frame mDecodedFrame
    Ptr<Z4VertexSampleDataBase> mpNextFrame;    // frame mDecodedFrame + 1
    std::uint16_t mKeyCount = 0;                // the stored count, bounded by the frames the stream holds whole
    std::uint16_t mVertexCount = 0;
    std::uint16_t mDecodedFrame = 0;
};
META_TYPE_NAME(CompressedVertexPositionKeys, "class CompressedVertexPositionKeys");
