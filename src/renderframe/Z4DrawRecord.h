#pragma once

#include "platform/RenderBackend.h"
#include "render/RenderDrawItem.h"
#include "render/Z4RenderStateBlock.h"

#include <array>
#include <cstdint>

class RenderObjectInterface;
class Z4EffectBinary;
class Z4EffectParameterInterface;

// One draw of a render object in one pass: the object, the effect and its pass, up to eight
// parameter blocks, the render state, the sort depth and the geometry (vertex streams and a
// primitive range of the bound buffers). Made by a collect step in the frame heap (with its
// blocks) and added to a pass list; a copy per pass when the state differs. Main thread only.
class Z4DrawRecord : public RenderDrawItem {
public:
    static constexpr int kInterfaceSlots = 8;

    Z4DrawRecord();

    // The blend fields of a RenderDevice::kBlend* mode; with promote, the modes without blending
    // take their blending twin. Modes above 9 change nothing.
    void SetBlendMode(int mode, bool promote) { mRenderState.SetBlendMode(mode, promote); }

    // FNV-1 over the effect, its pass, the blocks' hashes, the state words and the geometry: equal
    // records draw alike. Also the sort key within a depth.
    std::uint64_t ComputeHash() const;
    // ComputeHash into mSortKey; call once the record is filled.
    void UpdateSortKey() { mSortKey = ComputeHash(); }

    // Applies the state and the blocks, binds the vertex streams and draws the range.
    static void Draw(const RenderDrawItem* item);

    const RenderObjectInterface* mpObject = nullptr;
    Z4EffectBinary* mpEffect = nullptr;
    std::int32_t mPass = 0;
    std::array<Z4EffectParameterInterface*, kInterfaceSlots> mpInterfaces{};
    Z4RenderStateBlock mRenderState;
    std::uint32_t mVertexFormat = 0;
    int mPrimitiveType = kRenderPrimitiveTriangleList;
    std::uint32_t mStartVertex = 0;
    std::uint32_t mPrimitiveCount = 0;
};
