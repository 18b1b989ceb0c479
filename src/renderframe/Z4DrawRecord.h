#pragma once

#include "platform/RenderBackend.h"
#include "render/RenderDrawItem.h"
#include "render/Z4RenderStateBlock.h"

#include <array>
#include <cstdint>

class RenderObjectInterface;
class Z4EffectBinary;
class Z4EffectParameterInterface;
class Z4IndexBuffer;
class Z4VertexBuffer;

// One draw of a render object in one pass: the object, the effect and its pass, up to eight
// parameter blocks, the render state, the sort depth and the geometry (vertex streams and a
// primitive range of the bound buffers). Made by a collect step in the frame heap (with its
// blocks) and added to a pass list; a copy per pass when the state differs. Main thread only.
class Z4DrawRecord : public RenderDrawItem {
public:
    static constexpr int kInterfaceSlots = 8;
    // What each parameter-block slot holds.
    enum InterfaceSlot : int {
        eSlotMatrices,
        eSlotSkinning,
        eSlotMaterial,
        eSlotTextures,
        eSlotLights,
        eSlotShadows,
        eSlotScreenSpace,
        eSlotDebug,
    };
    // Vertex streams of indexed geometry, in binding order.
    static constexpr int kStreamSlots = 10;
    // The stream slot of each mesh attribute (RenderMeshAttribute), as meshes and texts bind
    // them; slots 5 and 6 hold a mesh's tangents and smooth normals.
    static constexpr int kStreamOfAttribute[eRenderMeshAttributeCount] = {0, 1, 2, 3, 4, 7, 8};

    // One primitive run of the index buffer.
    struct DrawRange {
        int mPrimitiveType = kRenderPrimitiveTriangleList;
        std::uint32_t mStartIndex = 0;
        std::uint32_t mPrimitiveCount = 0;
    };

    Z4DrawRecord();

    // The blend fields of a RenderDevice::kBlend* mode; with promote, the modes without blending
    // take their blending twin. Modes above 9 change nothing.
    void SetBlendMode(int mode, bool promote) { mRenderState.SetBlendMode(mode, promote); }

    // FNV-1 over the effect, its pass, the blocks' hashes, the state words and the geometry: equal
    // records draw alike. Also the sort key within a depth.
    std::uint64_t ComputeHash() const;
    // ComputeHash into mSortKey; call once the record is filled.
    void UpdateSortKey() { mSortKey = ComputeHash(); }

    // Applies the state and the blocks, hands the device the indexed geometry with the blocks'
    // values (RenderMeshDraw) and draws the range, then each indexed draw range.
    static void Draw(const RenderDrawItem* item);

    const RenderObjectInterface* mpObject = nullptr;
    Z4EffectBinary* mpEffect = nullptr;
    // The built-in effect the record draws with and the material's feature bits (the effect's
    // own type when -1 and an effect is loaded): what the device draws by when it cannot run
    // the compiled effect.
    std::int32_t mEffectIndex = -1;
    std::uint32_t mEffectFeatures = 0;
    std::int32_t mPass = 0;
    std::array<Z4EffectParameterInterface*, kInterfaceSlots> mpInterfaces{};
    Z4RenderStateBlock mRenderState;
    std::uint32_t mVertexFormat = 0;
    int mPrimitiveType = kRenderPrimitiveTriangleList;
    std::uint32_t mStartVertex = 0;
    std::uint32_t mPrimitiveCount = 0;

    // Indexed geometry (meshes): the streams (null where absent), the index buffer, the range of
    // vertices the indices name and the runs drawn, an array in the frame heap.
    std::array<const Z4VertexBuffer*, kStreamSlots> mpStreams{};
    const Z4IndexBuffer* mpIndexBuffer = nullptr;
    std::uint32_t mMinVertex = 0;
    std::uint32_t mMaxVertex = 0;
    const DrawRange* mpRanges = nullptr;
    int mRangeCount = 0;
    // Made while the camera's depth of field is on: its depth-of-field effect writes sharpness.
    bool mbDepthOfField = false;
};
