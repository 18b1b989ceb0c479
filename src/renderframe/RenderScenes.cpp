#include "renderframe/RenderScenes.h"

#include "render/RenderDevice.h"
#include "render/RenderPassLists.h"
#include "render/RenderPostEffects.h"
#include "render/Z4Texture.h"
#include "renderframe/FrameAfterEffects.h"
#include "renderframe/RenderFrameLog.h"
#include "renderframe/ScreenDrawing.h"
#include "renderframe/ShadowMaps.h"
#include "renderframe/Z4AfterEffect.h"
#include "renderframe/Z4RenderTarget.h"
#include "resources/Handle.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/RenderObjectInterface.h"
#include "scene/RenderObject_Viewport.h"
#include "scene/Scene.h"

#include <algorithm>

namespace {

constexpr std::uint32_t Bit(int pass) {
    return RenderPassBit(pass);
}

constexpr std::uint32_t kPassKindMasks[ePassKindCount] = {
    Bit(eRenderPassPreZ),
    Bit(eRenderPassOpaque) | Bit(eRenderPassCartoonBody) | Bit(eRenderPassShadowReceive),
    Bit(eRenderPassCartoonNormals) | Bit(eRenderPassOutline) | Bit(eRenderPassOutlineDepth),
    Bit(eRenderPassAlpha),
    Bit(eRenderPassOpaqueGlow) | Bit(eRenderPassAlphaGlow) | Bit(eRenderPassGlow),
    Bit(eRenderPassDepthOfField) | Bit(eRenderPassAlphaDepthOfField),
    Bit(eRenderPass2DShadow),
};

// The order passes draw in, within their kinds: the cartoon bodies before the received
// shadows, which lie over them.
constexpr int kPassOrder[] = {
    eRenderPassPreZ,        eRenderPassOpaque,        eRenderPassOpaqueGlow,        eRenderPassDepthOfField,
    eRenderPassAlpha,       eRenderPassAlphaGlow,     eRenderPassAlphaDepthOfField, eRenderPassGlow,
    eRenderPassCartoonBody, eRenderPassShadowReceive, eRenderPass2DShadow,          eRenderPassCartoonNormals,
    eRenderPassOutline,     eRenderPassOutlineDepth,
};

// The render-target slots the scene passes write besides the frame image (slot 0).
constexpr std::int32_t kFrameImageSlot = 0;
constexpr std::int32_t kGlowSlot = 6;
constexpr std::int32_t k2DShadowSlot = 7;
constexpr std::int32_t kNormalsSlot = 19;
constexpr std::int32_t kOutlineSlot = 20;
constexpr std::int32_t kOutlineDepthSlot = 21;

bool gbOverlayTint = false;

bool IsShown(const Agent* agent) {
    return agent == nullptr || !agent->IsHidden();
}

// The slot a pass draws into; -1 for the frame (target 0 while after effects run, else the
// back buffer).
int GetPassSlot(int pass) {
    switch (pass) {
    case eRenderPassOpaqueGlow:
    case eRenderPassAlphaGlow:
    case eRenderPassGlow:
        return kGlowSlot;
    case eRenderPass2DShadow:
        return k2DShadowSlot;
    case eRenderPassCartoonNormals:
        return kNormalsSlot;
    case eRenderPassOutline:
        return kOutlineSlot;
    case eRenderPassOutlineDepth:
        return kOutlineDepthSlot;
    default:
        return -1;
    }
}

constexpr std::int32_t kPassSlots[] = {kGlowSlot, k2DShadowSlot, kNormalsSlot, kOutlineSlot, kOutlineDepthSlot};

Z4RenderTarget* GetPassTarget(int pass, bool frameImage) {
    const int slot = GetPassSlot(pass);
    if (slot < 0)
        return frameImage ? GetRenderTargetSlot(kFrameImageSlot)->mpPrimary : nullptr;
    return GetSlotWriteTexture(slot);
}

// Draws the finalised passes of the kind from the lists into their targets, inside the
// rectangle. A pass without items takes no target; one whose target cannot be bound is skipped.
// Answers the items drawn and, in *drawnTarget, the target of the first pass drawn.
int DrawPassKindIntoTargets(RenderPassLists& lists, int kind, const RenderViewport& rect, bool frameImage,
                            const Z4RenderTarget** drawnTarget) {
    const std::uint32_t mask = GetPassKindMask(kind);
    int drawn = 0;
    for (const int pass : kPassOrder) {
        const int count = lists.GetDrawCount(pass);
        if ((mask & Bit(pass)) == 0 || count == 0)
            continue;
        Z4RenderTarget* target = GetPassTarget(pass, frameImage);
        if (!SetCurrentRenderTarget(target))
            continue;
        if (drawn == 0)
            *drawnTarget = target;
        RenderDevice::SetDeviceViewport(rect);
        RenderDrawItem* const* items = lists.GetDrawArray(pass);
        for (int i = 0; i < count; ++i) {
            if (items[i]->mpDraw != nullptr)
                items[i]->mpDraw(items[i]);
        }
        drawn += count;
    }
    return drawn;
}

void DrawKindForScene(Scene* scene, int kind, bool frameImage) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    RenderViewport area;
    GetRenderViewport(width, height, &area);
    RenderFrameRecord record;
    record.mKind = eRecordScenePass;
    record.mPassKind = kind;
    record.mpScene = scene;
    record.mViewport = area;
    record.mItemCount = DrawPassKindIntoTargets(scene->mPassLists, kind, area, frameImage, &record.mpTarget);
    RenderFrameLog::Add(record);

    std::int32_t index = 0;
    for (RenderObject_Viewport* viewport = scene->mViewports.GetHead(); viewport != nullptr;
         viewport = scene->mViewports.Next(viewport)) {
        if (!IsShown(viewport->GetAgent()))
            continue;
        RenderViewport rect;
        viewport->GetViewportRect(&rect);
        RenderFrameRecord viewportRecord;
        viewportRecord.mKind = eRecordViewportPass;
        viewportRecord.mPassKind = kind;
        viewportRecord.mpScene = scene;
        viewportRecord.mViewportIndex = index++;
        viewportRecord.mViewport = rect;
        viewportRecord.mItemCount =
            DrawPassKindIntoTargets(viewport->GetPassLists(), kind, rect, frameImage, &viewportRecord.mpTarget);
        RenderFrameLog::Add(viewportRecord);
    }
    SetCurrentRenderTarget(nullptr);
}

// The tint of the lower render qualities, one blended quad, under the same switches as the
// colour grade's: the scene whose after effects decide, and its or its camera's "FX Color
// Enabled". The opacity a scene handed over stays when the switches go off; it shows nothing then.
void DrawOverlayTint() {
    Scene* chosen = FindAfterEffectScene();
    if (chosen == nullptr || !IsSceneTintOn(*chosen))
        return;
    const RenderPostEffects& effects = RenderPostEffects::Get();
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    SetFullViewport();
    Color tint = effects.mTintColor;
    tint.a = effects.mTintOpacity;
    Z4Texture* white = RenderDevice::GetWhiteTexture();
    RenderDevice::SetBlendMode(RenderDevice::kBlendAlpha);
    RenderDevice::SetRenderStateField(eRenderStateDepthTest, 0);
    RenderDevice::SetRenderStateField(eRenderStateDepthWrite, 0);
    RenderDevice::SetCullMode(1);
    RenderDevice::SetTexture(0, white);
    RenderDevice::SetVertexFormat(kScreenQuadVertexFormat);
    RenderDevice::DrawPrimitive(kRenderPrimitiveTriangleList, 0, 2);
    RenderBackend::Get().DrawTexturedRect(white != nullptr ? white->GetDeviceTexture() : 0, 0, 0, width, height,
                                          RenderDevice::PackColor(tint.r, tint.g, tint.b, tint.a));
    RenderFrameRecord record;
    record.mKind = eRecordOverlayTint;
    record.mpTexture = white;
    record.mBlendMode = RenderDevice::kBlendAlpha;
    record.mColor = tint;
    record.mScale = Vector3(static_cast<float>(width), static_cast<float>(height), 1.0f);
    RenderDevice::GetDeviceViewport(&record.mViewport);
    RenderFrameLog::Add(record);
}

// Gives back the textures the scene passes took for their slots (after effects give back
// every slot themselves).
void GiveBackPassSlots() {
    for (std::int32_t number : kPassSlots) {
        Z4RenderTargetSlot* slot = GetRenderTargetSlot(number);
        if (slot->mpPrimary != nullptr && slot->mpSecondary == nullptr) {
            Z4RenderTarget::TakeDirtyFlag(slot->mpPrimary);
            slot->mpPrimary = nullptr;
            slot->mbRendered = false;
        }
    }
}

// While the select-dim amount is above 0 the picture is darkened by it, but for the screen
// rectangle a selectable agent's object reports (the last one that does): four bands of
// "DimSelection.d3dtx" when the game has it, else of black, blended at the amount.
void DrawSelectionDimOverlay(LinkedList<Scene, 0>& scenes) {
    const float amount = std::min(GetSelectDimAmount(), 1.0f);
    if (!(amount > 0.0f))
        return;
    ClearSelectDimRect();
    for (Scene* scene = scenes.GetHead(); scene != nullptr; scene = scenes.Next(scene)) {
        if (scene->IsHidden())
            continue;
        LinkedList<RenderObjectInterface, 0>& objects = scene->GetRenderObjects();
        for (RenderObjectInterface* object = objects.GetHead(); object != nullptr; object = objects.Next(object)) {
            if (IsShown(object->GetAgent()))
                object->DrawSelectionDim();
        }
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    RenderViewport area;
    GetRenderViewport(width, height, &area);
    RenderDevice::SetDeviceViewport(area);
    // Named anew each frame it dims: no handle outlives the object cache.
    const Handle<Z4Texture> overlay(String("DimSelection.d3dtx"));
    Z4Texture* texture = overlay.IsLoaded() || overlay.ObjectExists() ? overlay.GetObject() : nullptr;
    if (texture == nullptr)
        texture = RenderDevice::GetBlackTexture();
    const std::int32_t w = area.mWidth;
    const std::int32_t h = area.mHeight;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t rectWidth = 0;
    std::int32_t rectHeight = 0;
    if (!GetSelectDimRect(&x, &y, &rectWidth, &rectHeight))
        rectWidth = rectHeight = 0;
    // The rectangle is from the area's top; quads are placed from its bottom.
    const std::int32_t left = std::clamp(x, 0, w);
    const std::int32_t right = std::clamp(x + rectWidth, left, w);
    const std::int32_t top = std::clamp(y, 0, h);
    const std::int32_t bottom = std::clamp(y + rectHeight, top, h);
    const Color tint(1.0f, 1.0f, 1.0f, amount);
    const auto band = [&](std::int32_t bx, std::int32_t by, std::int32_t bw, std::int32_t bh) {
        if (bw > 0 && bh > 0)
            DrawScreenQuad(texture, w, h, Vector3(static_cast<float>(bx), static_cast<float>(h - by - bh), 0.0f),
                           Vector3(static_cast<float>(bw), static_cast<float>(bh), 1.0f), tint,
                           RenderDevice::kBlendAlpha);
    };
    if (rectWidth <= 0 || rectHeight <= 0) {
        band(0, 0, w, h);
        return;
    }
    band(0, 0, w, top);
    band(0, bottom, w, h - bottom);
    band(0, top, left, bottom - top);
    band(right, top, w - right, bottom - top);
}

const Camera* CameraOf(Scene* scene) {
    Ptr<Agent> agent = scene->GetCamera();
    Node* node = agent ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
}

// The tint and levels of the last shown scene with after effects on, switched on by its own
// flags or its camera's, over the whole picture (the values are what that scene's Render handed
// over). Nothing is drawn when neither is on.
void DrawColorGrade() {
    Scene* chosen = FindAfterEffectScene();
    // The levels and the tint are after effects where the table has them.
    if (chosen == nullptr || IsColorGradeInChain())
        return;
    const Camera* camera = CameraOf(chosen);
    const RenderPostEffects& effects = RenderPostEffects::Get();
    const bool tint = IsSceneTintOn(*chosen);
    const bool levels = chosen->mFXLevelsActive || (camera != nullptr && camera->mFXLevelsActive);
    if (!tint && !levels)
        return;
    const RenderColorGrade grade = effects.Grade(levels, tint);
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    SetCurrentRenderTarget(nullptr);
    SetFullViewport();
    RenderBackend::Get().GradeColors(grade, 0, 0, width, height);
    RenderFrameRecord record;
    record.mKind = eRecordColorGrade;
    record.mpScene = chosen;
    record.mColor = effects.mTintColor;
    record.mColor.a = grade.mbTint ? effects.mTintOpacity : 0.0f;
    record.mItemCount = (grade.mbTint ? 1 : 0) + (grade.mbLevels ? 2 : 0);
    RenderDevice::GetDeviceViewport(&record.mViewport);
    RenderFrameLog::Add(record);
}

// The frame image as it is, into the back buffer: the after effects drew no pass there, and
// the picture must not be lost with target 0.
void ShowFrameImage() {
    const Z4RenderTarget* image = GetSlotReadTexture(kFrameImageSlot);
    if (image == nullptr)
        return;
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    SetCurrentRenderTarget(nullptr);
    SetFullViewport();
    RenderDevice::SetBlendMode(RenderDevice::kBlendNormal);
    RenderBackend::Get().DrawTexturedRect(image->mTexture, 0, 0, width, height, 0xFFFFFFFFu);
}

void RenderScenePasses(const int* kinds, int kindCount, bool overlayTint) {
    if (!RenderDevice::IsCreated() || !RenderDevice::BeginScene())
        return;
    LinkedList<Scene, 0>& scenes = Scene::ActiveScenes();
    // The shadow maps first: they collect and reset the scenes' own lists.
    for (Scene* scene = scenes.GetHead(); scene != nullptr; scene = scenes.Next(scene)) {
        if (!scene->IsHidden())
            RenderSceneShadowMaps(scene);
    }
    for (Scene* scene = scenes.GetHead(); scene != nullptr; scene = scenes.Next(scene)) {
        if (!scene->IsHidden())
            scene->Render(scene->GetCamera().Get(), kDefaultCullingMode, GetFramePassMask());
    }
    // Chosen once the scenes have handed over their values and collected their items. The
    // overlay-tint form runs no after effect.
    if (!overlayTint)
        QueueFrameAfterEffects();
    const bool afterEffects = !overlayTint && BeginAfterEffects();
    if (afterEffects)
        ClearFrameAfterEffectTargets();
    for (Scene* scene = scenes.GetHead(); scene != nullptr; scene = scenes.Next(scene)) {
        if (scene->IsHidden())
            continue;
        for (int i = 0; i < kindCount; ++i)
            DrawKindForScene(scene, kinds[i], afterEffects);
    }
    for (Scene* scene = scenes.GetHead(); scene != nullptr; scene = scenes.Next(scene))
        UpdateShadowLightAgents(scene);
    if (afterEffects) {
        // After effects cover the whole back buffer.
        RenderDevice::SetLetterboxEnabled(false);
        if (!RenderAfterEffects())
            ShowFrameImage();
        RenderDevice::SetLetterboxEnabled(true);
    }
    if (!overlayTint)
        DrawColorGrade();
    DrawSelectionDimOverlay(scenes);
    if (overlayTint)
        DrawOverlayTint();
    // A frame's queue is its own: the overlay-tint form drops it.
    if (afterEffects || overlayTint)
        EndAfterEffects();
    EndFrameAfterEffects();
    GiveBackPassSlots();
    // The shadow textures were read by the after effects; none outlives the frame.
    for (Scene* scene = scenes.GetHead(); scene != nullptr; scene = scenes.Next(scene))
        ReleaseShadowMaps(scene);
    RenderDevice::EndScene();
}

} // namespace

std::uint32_t GetPassKindMask(int kind) {
    if (kind < 0 || kind >= ePassKindCount)
        return 0;
    return kPassKindMasks[kind];
}

std::uint32_t GetFramePassMask() {
    std::uint32_t mask = 0;
    for (std::uint32_t kindMask : kPassKindMasks)
        mask |= kindMask;
    return mask;
}

int DrawPassKind(RenderPassLists& lists, int kind) {
    const std::uint32_t mask = GetPassKindMask(kind);
    int drawn = 0;
    for (const int pass : kPassOrder) {
        if ((mask & Bit(pass)) == 0)
            continue;
        RenderDrawItem* const* items = lists.GetDrawArray(pass);
        const int count = lists.GetDrawCount(pass);
        for (int i = 0; i < count; ++i) {
            if (items[i]->mpDraw != nullptr)
                items[i]->mpDraw(items[i]);
        }
        drawn += count;
    }
    return drawn;
}

void RenderScenes() {
    static constexpr int kAll[] = {ePassKindPreZ, ePassKindOpaque,       ePassKindOutline, ePassKindAlpha,
                                   ePassKindGlow, ePassKindDepthOfField, ePassKind2DShadow};
    RenderScenePasses(kAll, ePassKindCount, false);
}

void RenderScenesWithOverlayTint(std::int32_t) {
    static constexpr int kMain[] = {ePassKindPreZ, ePassKindOpaque, ePassKindAlpha};
    RenderScenePasses(kMain, 3, true);
}

void RenderFrameScenes() {
    if (RenderDevice::GetState().mCurrentQualityLevel >= 3 && !gbOverlayTint)
        RenderScenes();
    else
        RenderScenesWithOverlayTint(0);
}

void SetOverlayTintActive(bool active) {
    gbOverlayTint = active;
}

bool IsOverlayTintActive() {
    return gbOverlayTint;
}
