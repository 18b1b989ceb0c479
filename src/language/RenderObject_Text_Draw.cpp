// The text object's draw: the anchor, its projection to the screen and the records of the panel,
// the shadow and the text in the alpha pass.
#include "core/math/Matrix4.h"
#include "core/math/Projection.h"
#include "core/math/Rect.h"
#include "language/RenderObject_Text.h"
#include "render/LinearHeap.h"
#include "render/RenderDevice.h"
#include "render/RenderPassLists.h"
#include "renderframe/Z4DrawRecord.h"
#include "renderframe/Z4EffectInterfaces.h"
#include "renderframe/Z4EffectManager.h"
#include "renderframe/Z4EffectParameterBlocks.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Selectable.h"

#include <algorithm>

namespace {

constexpr float kColorEpsilon = 0.000001f;
constexpr float kScreenMargin = 0.025f;
// Screen fractions per font unit when the text is kept inside the margins.
constexpr float kConfineScale = 0.001f;
// Stream slots of the draw record, as meshes bind them.
constexpr int kPositionStream = 0;
constexpr int kTexCoordStream = 3;
// The range of depths the text's orthographic view keeps.
constexpr float kNearDepth = -2.0f;
constexpr float kFarDepth = 2.0f;

// Keeps value in [low, high]; when the text is wider than the room, the lower bound wins.
float KeepWithin(float value, float low, float high) {
    return std::max(std::min(value, high), low);
}

Z4EffectBinary* TextEffect() {
    const Handle<Z4EffectBinary> effect = Z4EffectManager::GetEffectHandle(RenderObject_Text::kTextEffect, 0, 0);
    if (effect.IsEmpty() || (!effect.IsLoaded() && !effect.ObjectExists()))
        return nullptr;
    return effect.GetObject();
}

// Depth of the world point after the camera's view and projection, divided by w.
float ProjectedDepth(Camera& camera, const Vector3& world) {
    const Matrix4 viewProjection = camera.GetViewMatrix() * camera.GetProjectionMatrix();
    const Vector3 clip = TransformPoint(world, viewProjection);
    const float w = world.x * viewProjection.m[0][3] + world.y * viewProjection.m[1][3] +
                    world.z * viewProjection.m[2][3] + viewProjection.m[3][3];
    return w != 0.0f ? clip.z / w : clip.z;
}

// What every record of one draw of the object shares.
struct TextDrawFrame {
    Matrix4 mView;
    Matrix4 mProjection;
    Vector3 mOrigin;
    float mSortDepth = 0.0f;
    std::uint64_t mSortBase = 0;
    Z4EffectBinary* mpEffect = nullptr;
    bool mbDepthTest = false;
};

} // namespace

void RenderObject_Text::Collect(const RenderContext& context) {
    if (!mbDraw || context.mpPassLists == nullptr)
        return;
    Font* font = GetFont();
    if (font == nullptr)
        return;
    if (mColor.a < kColorEpsilon && !mFlags.Test(kFlagBackground))
        return;
    if ((context.mPassMask & (1u << kTextPass)) == 0)
        return;
    Node* cameraNode = context.mpCamera != nullptr ? context.mpCamera->GetNode() : nullptr;
    Camera* camera = cameraNode != nullptr ? cameraNode->GetObjData<Camera>(Symbol(), false) : nullptr;
    if (camera == nullptr)
        return;

    Update();
    const bool background = mFlags.Test(kFlagBackground);
    if (mText.empty() && !(background && (mMinWidth >= kColorEpsilon || mMinHeight >= kColorEpsilon)))
        return;

    // The anchor: "Text Offset", moved onto the agent's selectable box when aligned or confined.
    Agent* agent = GetAgent();
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    Selectable* selectable = node != nullptr ? node->GetObjData<Selectable>(Symbol(), false) : nullptr;
    const std::uint32_t flags = mFlags.mFlags;
    Vector3 anchor = mOffset;
    if (selectable != nullptr) {
        const BoundingBox& box = selectable->mBoundingBox;
        const Vector3 centre = box.GetCenter();
        const float halfHeight = (box.mMax.y - box.mMin.y) * 0.5f;
        const float halfWidth = (box.mMax.x - box.mMin.x) * 0.5f;
        if ((flags & kVerticalMask) != 0) {
            anchor.y = centre.y;
            if ((flags & TextAlignmentType::eTop) != 0)
                anchor.y += halfHeight;
            else if ((flags & TextAlignmentType::eBottom) != 0)
                anchor.y = centre.y - halfHeight;
        }
        if ((flags & kFlagConfine) != 0) {
            anchor.x = centre.x;
            anchor.z = centre.z;
            if ((flags & TextAlignmentType::eLeftJustified) != 0)
                anchor.x -= halfWidth;
            else if ((flags & TextAlignmentType::eRightJustified) != 0)
                anchor.x += halfWidth;
        }
    }
    const Vector3 world = node != nullptr ? node->GetGlobalTransform().TransformPoint(anchor) : anchor;
    const Vector3 screen = camera->WorldPosToScreenPos(world);
    float sx = screen.x;
    float sy = 1.0f - screen.y;

    if ((flags & kFlagConfine) != 0) {
        const float w = GetWidth() * kConfineScale;
        if ((flags & TextAlignmentType::eLeftJustified) != 0)
            sx = KeepWithin(sx, kScreenMargin, 1.0f - kScreenMargin - w);
        else if ((flags & TextAlignmentType::eCentered) != 0)
            sx = KeepWithin(sx, kScreenMargin + w / 2.0f, 1.0f - kScreenMargin - w / 2.0f);
        else
            sx = KeepWithin(sx, kScreenMargin + w, 1.0f - kScreenMargin);
        const float v = GetHeight() * kConfineScale * 0.5f;
        sy = KeepWithin(sy, kScreenMargin + v, 1.0f - kScreenMargin - v);
    }

    // Text units are reference pixels of a view as high as the reference screen and as wide as
    // the drawing area's aspect asks.
    const float referenceWidth = mReferenceScreenSize.x;
    const float referenceHeight = mReferenceScreenSize.y;
    Rect viewport;
    RenderDevice::GetViewport(&viewport);
    const float viewportWidth = static_cast<float>(viewport.right - viewport.left);
    const float viewportHeight = static_cast<float>(viewport.bottom - viewport.top);
    float viewWidth = referenceWidth;
    if (viewportWidth > 0.0f && viewportHeight > 0.0f && referenceWidth > 0.0f && referenceHeight > 0.0f)
        viewWidth = referenceWidth * ((viewportWidth / viewportHeight) / (referenceWidth / referenceHeight));

    TextDrawFrame frame;
    MatrixOrthoOffCenter(frame.mProjection, 0.0f, viewWidth, 0.0f, referenceHeight, kNearDepth, kFarDepth);
    const float depth = mbWorldSpaceZ ? ProjectedDepth(*camera, world) - 1.0f : 0.0f;
    frame.mOrigin = Vector3(sx * viewWidth, sy * referenceHeight, depth);
    frame.mSortDepth = mbWorldSpaceZ ? screen.z : 0.0f;
    // Records of one object keep their order (panel, shadow, text) within its depth.
    frame.mSortBase = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this)) << 5;
    frame.mpEffect = TextEffect();
    frame.mbDepthTest = mbWorldSpaceZ;

    LinearHeap& heap = LinearHeap::GetRenderHeap();
    RenderPassLists& lists = *context.mpPassLists;
    int sequence = 0;
    const auto submit = [&](const Vector3& scale, const Vector3& shift, const Color& color, Z4Texture* texture,
                            const Z4VertexBuffer& positions, const Z4VertexBuffer& texCoords,
                            const Z4IndexBuffer& indices, int vertexCount, std::uint32_t startIndex,
                            std::uint32_t triangles) {
        auto* record = heap.New<Z4DrawRecord>();
        auto* matrices = heap.New<Z4EffectMatrixInterface>();
        auto* material = heap.New<Z4EffectMaterialInterface>();
        auto* textures = heap.New<Z4EffectTexturesInterface>();
        auto* range = heap.New<Z4DrawRecord::DrawRange>();
        if (record == nullptr || matrices == nullptr || material == nullptr || textures == nullptr || range == nullptr)
            return;
        Matrix4 scaling;
        Matrix4 translation;
        MatrixScaling(scaling, scale.x, scale.y, scale.z);
        MatrixTranslation(translation, frame.mOrigin + shift);
        matrices->mWorld = scaling * translation;
        matrices->mView = frame.mView;
        matrices->mProjection = frame.mProjection;
        matrices->ComputeHash();
        material->mDiffuseColor = color;
        material->ComputeHash();
        textures->mpDiffuse = texture;
        textures->ComputeHash();
        record->mpObject = this;
        record->mpEffect = frame.mpEffect;
        record->mEffectIndex = kTextEffect;
        record->mPass = kTextEffect;
        record->mpInterfaces[Z4DrawRecord::eSlotMatrices] = matrices;
        record->mpInterfaces[Z4DrawRecord::eSlotMaterial] = material;
        record->mpInterfaces[Z4DrawRecord::eSlotTextures] = textures;
        Z4RenderStateBlock& state = record->mRenderState;
        state.SetValue(eRenderStateDepthTest, frame.mbDepthTest ? 1u : 0u);
        state.SetValue(eRenderStateDepthWrite, 0u);
        state.SetValue(eRenderStateCullMode, 1u);
        state.SetBlendMode(RenderDevice::kBlendAlpha, false);
        record->mpStreams[kPositionStream] = &positions;
        record->mpStreams[kTexCoordStream] = &texCoords;
        record->mpIndexBuffer = &indices;
        record->mMinVertex = 0;
        record->mMaxVertex = static_cast<std::uint32_t>(std::max(vertexCount - 1, 0));
        *range = {kRenderPrimitiveTriangleList, startIndex, triangles};
        record->mpRanges = range;
        record->mRangeCount = 1;
        record->mSortDepth = frame.mSortDepth;
        record->mSortKey = frame.mSortBase | static_cast<std::uint64_t>(sequence++);
        lists.Add(kTextPass, record);
    };

    const float zScale = mbWorldSpaceZ ? 1.0f : mScale * mScaleNonProportional.z;
    if (background && mPanelIndices.mNumIndicies == 42) {
        const Vector3 panelScale(mScale * mScaleNonProportional.x, mScale * mScaleNonProportional.y, zScale);
        submit(panelScale, Vector3(), mBackgroundColor, RenderDevice::GetWhiteTexture(), mPanelPositions,
               mPanelTexCoords, mPanelIndices, 12, 0, 14);
    }

    const float glyphScale = font->mFontScale * mScale;
    const Vector3 textScale(glyphScale * mScaleNonProportional.x, glyphScale * mScaleNonProportional.y,
                            mbWorldSpaceZ ? 1.0f : glyphScale * mScaleNonProportional.z);
    const auto drawGlyphs = [&](const Color& color, const Vector3& shift) {
        for (int t = 0; t < kMaxTexturePages && t < font->mTexturePages.GetSize(); ++t) {
            const int visible = GetVisibleGlyphCount(t);
            if (visible <= 0)
                continue;
            const int start = t > 0 ? mIndexCounts[static_cast<std::size_t>(t - 1)] : 0;
            const int stop = mIndexCounts[static_cast<std::size_t>(t)];
            // Never past the glyphs this page built: characters left out of the layout (a
            // page's limit, empty glyphs) are not in its range.
            const int triangles = std::min(visible * 2, (stop - start) / 3);
            if (triangles <= 0)
                continue;
            submit(textScale, shift, color, &font->mTexturePages[t], mGlyphPositions, mGlyphTexCoords, mGlyphIndices,
                   mGlyphVertexCount, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(triangles));
        }
    };
    if (mFlags.Test(kFlagShadow)) {
        const Color shadow(mShadowColor.r, mShadowColor.g, mShadowColor.b, mColor.a * mShadowColor.a);
        drawGlyphs(shadow, Vector3(mShadowHeight, -mShadowHeight, 0.0f));
    }
    drawGlyphs(mColor, Vector3());
}
