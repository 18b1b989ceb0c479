#include "renderframe/Z4DrawRecord.h"

#include "render/RenderDevice.h"
#include "renderframe/Z4EffectParameterInterface.h"

#include <cstring>

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

void Fnv1(std::uint64_t& hash, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        hash *= kFnvPrime;
        hash ^= (value >> (8 * i)) & 0xFFu;
    }
}

} // namespace

Z4DrawRecord::Z4DrawRecord() {
    mpDraw = &Z4DrawRecord::Draw;
}

std::uint64_t Z4DrawRecord::ComputeHash() const {
    std::uint64_t hash = kFnvOffset;
    Fnv1(hash, reinterpret_cast<std::uintptr_t>(mpEffect));
    Fnv1(hash, static_cast<std::uint32_t>(mPass));
    for (const Z4EffectParameterInterface* block : mpInterfaces)
        Fnv1(hash, block != nullptr ? block->mParameterHash : 0);
    for (int field = eRenderStateDepthTest; field < eRenderStateFieldCount; ++field)
        Fnv1(hash, mRenderState.GetValue(static_cast<RenderStateField>(field)));
    Fnv1(hash, mVertexFormat);
    Fnv1(hash, static_cast<std::uint32_t>(mPrimitiveType));
    for (const Z4VertexBuffer* stream : mpStreams)
        Fnv1(hash, reinterpret_cast<std::uintptr_t>(stream));
    Fnv1(hash, reinterpret_cast<std::uintptr_t>(mpIndexBuffer));
    return hash;
}

void Z4DrawRecord::Draw(const RenderDrawItem* item) {
    const auto* record = static_cast<const Z4DrawRecord*>(item);
    RenderDevice::ApplyRenderState(record->mRenderState);
    for (Z4EffectParameterInterface* block : record->mpInterfaces) {
        if (block != nullptr)
            block->Apply(record->mpEffect);
    }
    if (record->mVertexFormat != 0)
        RenderDevice::SetVertexFormat(record->mVertexFormat);
    if (record->mPrimitiveCount > 0)
        RenderDevice::DrawPrimitive(record->mPrimitiveType, record->mStartVertex, record->mPrimitiveCount);
    for (int i = 0; i < record->mRangeCount; ++i) {
        const DrawRange& range = record->mpRanges[i];
        if (range.mPrimitiveCount > 0)
            RenderDevice::DrawPrimitive(range.mPrimitiveType, range.mStartIndex, range.mPrimitiveCount);
    }
}
