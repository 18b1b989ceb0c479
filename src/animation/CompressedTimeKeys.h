#pragma once

#include "animation/PackedBits.h"
#include "core/String.h"
#include "core/math/Quantize.h"
#include "meta/MetaOperation.h"

#include <cstdint>

struct AnimationLoadContext;

// The key-time track of a compressed key class: the packed times of its keys, apart from their
// values, decoded one key after the other as the evaluation time moves on. A copy holds its own
// copy of owned bits (PackedBits).
//
// Stream: a 13-bit header (width size, count size - 1, scale size, scale index), then blocks of
// keys, each block headed by its delta flag, code width, key count (0 standing for 256) and, for
// a width above 0, its scale. A key's code is a time step (or, in a delta block, a change of the
// step); key times are the running sums of the steps from -1/30 with a first step of 1/30.
//
// Every read is bounded by the stream's end: loading counts the keys the stream holds whole, and
// a track never decodes past them (see SetKeyCount). Main thread only, like its owner.
class CompressedTimeKeys {
public:
    static constexpr std::uint32_t kHeaderBits = 13;
    static constexpr float kFirstStep = 1.0f / 30.0f;

    // Reads the stored form (an 8-bit byte count, 0xFF meaning a 16-bit count follows, then the
    // bytes) into a block of the context's data buffer, or into bits of the track's own when the
    // context has no buffer, then rewinds and decodes key 0. Fails, with one console line and the
    // stream failed, when the bytes are not there or the buffer cannot hold them.
    MetaOpResult Serialize(AnimationLoadContext& context);

    // The owner's key count, bounded by the keys the stream holds whole (reported on the console,
    // naming what, once): answers the count the owner may use. Leaves the track at key 0.
    std::int32_t SetKeyCount(std::int32_t keyCount, const char* what);

    // Rewinds to the first key without decoding it.
    void Reset();
    // Decodes the next key time into mNextKeyTime; past keyCount nothing is read.
    void NextKey(std::int32_t keyCount);
    // Moves to the segment that holds time and answers its index with its two key times: i with
    // (t(i), t(i+1)) for t(i) <= time <= t(i+1), 0 with (t(0), t(0)) at or before the first key
    // (rewinding when the track had moved on), keyCount - 1 with (t(last), t(last)) after the last.
    std::int32_t FindKey(float time, std::int32_t keyCount, float& segmentStart, float& segmentEnd);

    PackedBits mBits;
    float mCurrentKeyTime = -kFirstStep;
    float mNextKeyTime = -kFirstStep;
    float mStep = kFirstStep;
    std::int32_t mKeyIndex = -1;
    float mBlockScale = 0.0f;
    std::uint8_t mBlockWidth = 0;
    std::uint8_t mBlockKeysLeft = 1;
    std::uint8_t mbBlockDelta = 0;

private:
    // False when the stream ends inside the header or a width is out of range.
    bool ReadBlockHeader();
};

// Scales of the time blocks' scale index 0 to 6.
inline constexpr float kTimeKeyScales[7] = {0.1f, 1.0f / 6.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 1.0f, 2.0f};

// A key's time step: 0 below width 1; else with f = code / (2^width - 1), a change
// -scale + 2 * scale * f in a delta block, a step scale * f in any other.
float DequantizeTimeStep(std::uint32_t code, std::int32_t width, float scale, bool delta);

// Reads a packed stream of count bytes from the context's stream into a block of its data buffer
// (borrowed by bits), or into bits of their own when there is no buffer. False, with one console
// line naming what and the stream failed, when the bytes or the buffer space are missing.
bool ReadPackedStream(AnimationLoadContext& context, PackedBits& bits, std::uint32_t count, const char* what);
// The stored byte count of a packed stream: 8 bits, 0xFF meaning a 16-bit count follows.
bool ReadPackedStreamSize(AnimationLoadContext& context, std::uint32_t& count);
// ("file") className: how console lines name a track being loaded.
String DescribePackedTrack(AnimationLoadContext& context, const char* className);
