#pragma once

#include "animation/AnimationLoadContext.h"
#include "animation/CompressedTimeKeys.h"
#include "animation/ComputedValue.h"
#include "animation/Z4VertexBufferSample.h"
#include "animation/Z4VertexSampleDataBase.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "files/BitBuffer.h"
#include "meta/MetaStream.h"

#include <cstdint>
#include <cstring>
#include <utility>

// What the position and normal vertex keys share: loading, the two decoded frames and their
// blend. Owner has mTimeKeys, mFrameStream, mpCurrentFrame, mpNextFrame, mKeyCount, mVertexCount
// and mDecodedFrame; Codec supplies Decode (frame 0) and DecodeDelta (a frame from the one
// before), both with vertex strides of 12 bytes.
namespace VertexKeyFrames {

inline constexpr std::int32_t kStride = Z4VertexSampleDataBase::kDefaultVertSize;

// The block of reference made private, of vertexCount Vector3 elements; null without memory.
inline Z4VertexSampleDataBase* PrepareFrame(Ptr<Z4VertexSampleDataBase>& reference, std::int32_t vertexCount) {
    Z4VertexSampleDataBase* block = Z4VertexSampleDataBase::MakeUnique(reference);
    if (block != nullptr && block->mVertSize != kStride) {
        reference = Z4VertexSampleDataBase::Create(Z4VertexSampleDataBase::GetHeapAllocator());
        block = reference.Get();
    }
    if (block == nullptr || !block->Resize(vertexCount))
        return nullptr;
    return block;
}

// Frames 0 and 1 decoded (a track of one frame holds frame 0 twice); false without memory.
template <class Codec, class Owner> bool ResetDecoder(Owner& owner) {
    owner.mDecodedFrame = 0;
    const std::int32_t vertices = owner.mVertexCount;
    Z4VertexSampleDataBase* current = PrepareFrame(owner.mpCurrentFrame, vertices);
    Z4VertexSampleDataBase* next = PrepareFrame(owner.mpNextFrame, vertices);
    if (current == nullptr || next == nullptr)
        return false;
    owner.mFrameStream.SetPosition(0);
    owner.mFrameStream.ClearFailure();
    if (owner.mKeyCount == 0)
        return true;
    // The loaded key count holds whole frames only, so these decodes do not fail.
    Codec::Decode(current->mpData, vertices, kStride, owner.mFrameStream);
    if (owner.mKeyCount > 1)
        Codec::DecodeDelta(next->mpData, current->mpData, vertices, kStride, kStride, owner.mFrameStream);
    else if (vertices > 0)
        std::memcpy(next->mpData, current->mpData, static_cast<std::size_t>(vertices) * kStride);
    return true;
}

// The frames the stream holds whole, up to keyCount. Frame 0 is first read without being stored,
// so a vertex count its bytes cannot back allocates nothing (a position frame takes at least a
// bit per vertex, a normal frame at least its runs' headers); the later frames are decoded into
// two scratch blocks. -1 when those blocks cannot be had.
template <class Codec, class Owner> std::int32_t CountWholeFrames(Owner& owner, std::int32_t keyCount) {
    if (keyCount == 0)
        return 0;
    BitBuffer& bits = owner.mFrameStream;
    bits.SetPosition(0);
    bits.ClearFailure();
    if (!Codec::Decode(nullptr, owner.mVertexCount, kStride, bits))
        return 0;
    if (keyCount == 1)
        return 1;
    Ptr<Z4VertexSampleDataBase> a;
    Ptr<Z4VertexSampleDataBase> b;
    Z4VertexSampleDataBase* previous = PrepareFrame(a, owner.mVertexCount);
    Z4VertexSampleDataBase* frame = PrepareFrame(b, owner.mVertexCount);
    if (previous == nullptr || frame == nullptr)
        return -1;
    bits.SetPosition(0);
    Codec::Decode(previous->mpData, owner.mVertexCount, kStride, bits);
    std::int32_t whole = 1;
    while (whole < keyCount &&
           Codec::DecodeDelta(frame->mpData, previous->mpData, owner.mVertexCount, kStride, kStride, bits)) {
        std::swap(previous, frame);
        ++whole;
    }
    return whole;
}

// Reads the stored form and bounds the key count by the frames and key times held whole. The two
// frames are decoded on first evaluation (ResetDecoder), so a loaded track holds none.
template <class Codec, class Owner>
MetaOpResult Serialize(Owner& owner, AnimationLoadContext& context, const char* className) {
    owner.mKeyCount = 0;
    owner.mDecodedFrame = 0;
    owner.mpCurrentFrame = nullptr;
    owner.mpNextFrame = nullptr;
    MetaStream& stream = *context.mpStream;
    std::uint16_t byteCount = 0;
    if (!stream.Serialize(byteCount) || !ReadPackedStream(context, owner.mFrameStream, byteCount, "a frame stream"))
        return eMetaOp_Fail;
    std::uint16_t keyCount = 0;
    std::uint16_t vertexCount = 0;
    if (!stream.Serialize(keyCount) || !stream.Serialize(vertexCount) ||
        owner.mTimeKeys.Serialize(context) == eMetaOp_Fail)
        return eMetaOp_Fail;
    owner.mVertexCount = vertexCount;
    const String what = DescribePackedTrack(context, className);
    std::int32_t whole = CountWholeFrames<Codec>(owner, keyCount);
    // Left at the start and not failed, whatever counting met.
    owner.mFrameStream.SetPosition(0);
    owner.mFrameStream.ClearFailure();
    if (whole < 0) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kMemory, "%s: no memory for two frames of %d vertices.\n",
                   what.c_str(), owner.mVertexCount);
        whole = 0;
    } else if (whole < keyCount) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kAnimation, "%s: the frames end after %d of its %d keys.\n",
                   what.c_str(), whole, keyCount);
    }
    owner.mKeyCount = static_cast<std::uint16_t>(owner.mTimeKeys.SetKeyCount(whole, what.c_str()));
    return eMetaOp_Succeed;
}

// result's block becomes a private copy of frame.
inline void CopyFrame(Ptr<Z4VertexSampleDataBase>& result, const Z4VertexSampleDataBase& frame) {
    Z4VertexSampleDataBase* block = result.Get();
    if (block != nullptr && block->mRefCount == 1 && block->mVertSize == frame.mVertSize &&
        block->Resize(frame.mNumVerts)) {
        if (frame.mNumVerts > 0)
            std::memcpy(block->mpData, frame.mpData, static_cast<std::size_t>(frame.mNumVerts) * frame.mVertSize);
        return;
    }
    result = Z4VertexSampleDataBase::CreateCopy(frame, Z4VertexSampleDataBase::GetHeapAllocator());
}

// Without keys, or without memory for the two frames, no block and no contribution.
template <class Codec, class Owner, class Sample>
void ComputeValue(Owner& owner, ComputedValue<Sample>& record, float time) {
    const bool decoding = owner.mpCurrentFrame.Get() != nullptr && owner.mpNextFrame.Get() != nullptr;
    if (owner.mKeyCount == 0 || (!decoding && !ResetDecoder<Codec>(owner))) {
        record.mValue.mpData.Reset();
        record.mContribution = 0.0f;
        return;
    }
    float t0 = 0.0f;
    float t1 = 0.0f;
    const std::int32_t i = owner.mTimeKeys.FindKey(time, owner.mKeyCount, t0, t1);
    if (i < owner.mDecodedFrame && !ResetDecoder<Codec>(owner)) {
        record.mValue.mpData.Reset();
        record.mContribution = 0.0f;
        return;
    }
    while (owner.mDecodedFrame < i && owner.mDecodedFrame + 2 < owner.mKeyCount) {
        // The block of the older frame receives the new next frame.
        std::swap(owner.mpCurrentFrame, owner.mpNextFrame);
        Z4VertexSampleDataBase* next = PrepareFrame(owner.mpNextFrame, owner.mVertexCount);
        if (next == nullptr) {
            std::swap(owner.mpCurrentFrame, owner.mpNextFrame);
            break;
        }
        Codec::DecodeDelta(next->mpData, owner.mpCurrentFrame->mpData, owner.mVertexCount, kStride, kStride,
                           owner.mFrameStream);
        ++owner.mDecodedFrame;
    }
    Ptr<Z4VertexSampleDataBase>& result = record.mValue.mpData;
    if (i + 1 < owner.mKeyCount) {
        float u = time - t0;
        if (!(u >= 0.0f))
            u = 0.0f;
        if (t0 != t1)
            u = u / (t1 - t0);
        else if (u > 1.0f)
            u = 1.0f;
        CopyFrame(result, *owner.mpCurrentFrame);
        if (result.Get() != nullptr)
            result->Lerp(*owner.mpNextFrame, u);
    } else {
        CopyFrame(result, *owner.mpNextFrame);
    }
    record.mContribution = 1.0f;
}

} // namespace VertexKeyFrames
