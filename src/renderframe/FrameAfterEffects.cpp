#include "renderframe/FrameAfterEffects.h"

#include "platform/RenderBackend.h"
#include "render/RenderDevice.h"
#include "render/RenderPassLists.h"
#include "render/RenderPostEffects.h"
#include "renderframe/DrawValues.h"
#include "renderframe/Z4AfterEffect.h"
#include "renderframe/Z4EffectManager.h"
#include "renderframe/Z4EffectValues.h"
#include "renderframe/Z4RenderTarget.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/RenderObject_Viewport.h"
#include "scene/Scene.h"

#include <string>

namespace {

constexpr std::int32_t kDepthOfField = 32;
constexpr std::int32_t kGlow = 31;
constexpr std::int32_t k2DShadow = 30;
constexpr std::int32_t kOutlineFind = 47;
constexpr std::int32_t kOutlineOver = 48;
constexpr std::int32_t kLevels = 40;
constexpr std::int32_t kTint = 41;

// What the frame's queued effects read besides the post-effect values.
struct FrameValues {
    bool mbDepthOfField = false;
    bool mbGlow = false;
    Color mGlowClearColor;
    bool mb2DShadow = false;
    float m2DShadowSize = 0.0f;
    bool mbOutline = false;
    float mOutlineSize = 0.0f;
};
// Chosen when the frame's effects are queued and read by its passes later in the same frame,
// on the main thread: one frame renders at a time.
FrameValues gFrame;

bool IsViewportAgentShown(const Agent* agent) {
    return agent == nullptr || !agent->IsHidden();
}

const Camera* SceneCameraOf(Scene* scene) {
    Ptr<Agent> agent = scene->GetCamera();
    Node* node = agent ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
}

int CountGlowItems(RenderPassLists& lists) {
    return lists.GetDrawCount(eRenderPassOpaqueGlow) + lists.GetDrawCount(eRenderPassAlphaGlow) +
           lists.GetDrawCount(eRenderPassGlow);
}

bool AnyShownSceneDrawsGlow(LinkedList<Scene, 0>& scenes) {
    for (Scene* scene = scenes.GetHead(); scene != nullptr; scene = scenes.Next(scene)) {
        if (scene->IsHidden())
            continue;
        if (CountGlowItems(scene->mPassLists) > 0)
            return true;
        for (RenderObject_Viewport* viewport = scene->mViewports.GetHead(); viewport != nullptr;
             viewport = scene->mViewports.Next(viewport)) {
            if (IsViewportAgentShown(viewport->GetAgent()) && CountGlowItems(viewport->GetPassLists()) > 0)
                return true;
        }
    }
    return false;
}

bool Queue(std::int32_t type) {
    Z4AfterEffect* afterEffect = FindAfterEffectOfType(type);
    if (afterEffect == nullptr)
        return false;
    QueueAfterEffect(afterEffect);
    return true;
}

void ClearSlot(Z4RenderTarget* target, std::uint32_t flags, const Color& color) {
    if (target != nullptr && SetCurrentRenderTarget(target))
        RenderBackend::Get().Clear(flags, RenderDevice::PackColor(color.r, color.g, color.b, color.a), 1.0f, 0);
}

} // namespace

Z4AfterEffect* FindAfterEffectOfType(std::int32_t type) {
    LinkedList<Z4AfterEffect, 0>& all = Z4AfterEffect::AllAfterEffects();
    for (Z4AfterEffect* afterEffect = all.GetHead(); afterEffect != nullptr; afterEffect = all.Next(afterEffect)) {
        if (afterEffect->GetEffectType() == type)
            return afterEffect;
    }
    return nullptr;
}

Handle<Z4EffectBinary> GetBuiltInAfterEffect(std::int32_t type) {
    const int passes = RenderBackend::Get().GetScreenEffectPassCount(type);
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    const String base = Z4EffectManager::GetEffectName(type);
    if (passes < 0 || cache == nullptr || base.empty())
        return Handle<Z4EffectBinary>();
    const String name((std::string(base.c_str()) + "_Builtin.z4fxb").c_str());
    // Looked up without a handle: a handle would cache the name with nothing to load.
    HandleObjectInfo* cached = cache->FindCachedObject(name);
    Handle<Z4EffectBinary> handle;
    Z4EffectBinary* effect = nullptr;
    if (cached != ObjCacheMgr::GetNullObjectInfo() && cached->GetObject() != nullptr) {
        handle = Handle<Z4EffectBinary>(name);
        effect = handle.GetObject();
    }
    if (effect == nullptr) {
        // The cache deletes what it holds through the registry.
        effect = static_cast<Z4EffectBinary*>(GetMetaClassDescription<Z4EffectBinary>()->New());
        handle = cache->AddCachedObject<Z4EffectBinary>(name, effect);
        if (handle.IsEmpty() || handle.GetObject() != effect) {
            GetMetaClassDescription<Z4EffectBinary>()->Delete(effect);
            return Handle<Z4EffectBinary>();
        }
        // Nothing could load it again.
        handle.GetObjectInfo()->SetFlags(HandleObjectInfo::kFlagPersistent);
    }
    // Another backend may draw the type with another number of passes.
    effect->mEffectType = type;
    effect->mEffectData.ClearElements();
    Z4EffectBinaryDataHlsl_D3D data;
    Z4EffectBinaryDataCg::Technique technique;
    for (int i = 0; i < passes; ++i)
        technique.mPasses.AppendElement(Z4EffectBinaryDataCg::Pass());
    data.mTechniques.AppendElement(technique);
    effect->mEffectData.AppendElement(data);
    return handle;
}

Scene* FindAfterEffectScene() {
    LinkedList<Scene, 0>& scenes = Scene::ActiveScenes();
    Scene* chosen = nullptr;
    for (Scene* scene = scenes.GetHead(); scene != nullptr; scene = scenes.Next(scene)) {
        if (!scene->IsHidden() && scene->mbAfterEffectEnabled)
            chosen = scene;
    }
    return chosen;
}

bool IsSceneTintOn(Scene& scene) {
    const Camera* camera = SceneCameraOf(&scene);
    return (scene.mFXColorActive || (camera != nullptr && camera->mFXColorActive)) &&
           RenderPostEffects::Get().mTintOpacity > 0.0f;
}

void QueueFrameAfterEffects() {
    gFrame = FrameValues();
    LinkedList<Scene, 0>& scenes = Scene::ActiveScenes();
    Scene* chosen = FindAfterEffectScene();
    if (chosen == nullptr)
        return;
    const Camera* camera = SceneCameraOf(chosen);
    // The outline's target is written by a root of its own before the one that reads it.
    if (chosen->mbFXCartoonActive && RenderDevice::GetState().mToonEffectMode != 2 &&
        FindAfterEffectOfType(kOutlineFind) != nullptr && FindAfterEffectOfType(kOutlineOver) != nullptr) {
        gFrame.mbOutline = Queue(kOutlineFind) && Queue(kOutlineOver);
        gFrame.mOutlineSize = chosen->mFXCartoonSize;
    }
    if (chosen->mb2DShadowEnabled) {
        gFrame.mb2DShadow = Queue(k2DShadow);
        gFrame.m2DShadowSize = chosen->m2DShadowSize;
    }
    // Blurs what the outline and the 2-D shadow drew; the glow's halo stays as it is.
    if (camera != nullptr && camera->mbDOFEnabled)
        gFrame.mbDepthOfField = Queue(kDepthOfField);
    const Color& clear = chosen->mGlowClearColor;
    if (AnyShownSceneDrawsGlow(scenes) || clear.r > 0.0f || clear.g > 0.0f || clear.b > 0.0f) {
        gFrame.mbGlow = Queue(kGlow);
        gFrame.mGlowClearColor = clear;
    }
    if (chosen->mFXLevelsActive || (camera != nullptr && camera->mFXLevelsActive))
        Queue(kLevels);
    if (IsSceneTintOn(*chosen))
        Queue(kTint);
}

void ClearFrameAfterEffectTargets() {
    Color background = RenderDevice::GetBackgroundColor();
    // The frame's alpha is the depth of field's sharpness: where nothing is drawn, sharp.
    if (gFrame.mbDepthOfField)
        background.a = 1.0f;
    const Color none(0.0f, 0.0f, 0.0f, 0.0f);
    ClearSlot(GetRenderTargetSlot(0)->mpPrimary, kRenderClearTarget | kRenderClearDepth, background);
    if (gFrame.mbGlow)
        ClearSlot(GetSlotWriteTexture(6), kRenderClearTarget | kRenderClearDepth, gFrame.mGlowClearColor);
    if (gFrame.mb2DShadow)
        ClearSlot(GetSlotWriteTexture(7), kRenderClearTarget | kRenderClearDepth, none);
    if (gFrame.mbOutline) {
        for (std::int32_t number : {19, 21})
            ClearSlot(GetSlotWriteTexture(number), kRenderClearTarget | kRenderClearDepth, none);
    }
    SetCurrentRenderTarget(nullptr);
}

bool IsFrameOutlineOn() {
    return gFrame.mbOutline;
}

bool IsFrameDepthOfFieldOn() {
    return gFrame.mbDepthOfField;
}

void EndFrameAfterEffects() {
    gFrame = FrameValues();
}

bool IsColorGradeInChain() {
    return FindAfterEffectOfType(kLevels) != nullptr && FindAfterEffectOfType(kTint) != nullptr;
}

void DrawAfterEffectPass(std::int32_t type, std::int32_t pass) {
    static constexpr const char* kMapNames[eScreenMapCount] = {
        EffectValueName::kRenderTargetMap, EffectValueName::kGaussX1Map,          EffectValueName::kGaussX2Map,
        EffectValueName::kGaussX3Map,      EffectValueName::kGaussX4Map,          EffectValueName::kGlowMap,
        EffectValueName::k2DShadowTexture, EffectValueName::k2DShadowMaskTexture, EffectValueName::kTempTextureMap,
        EffectValueName::kNormalTargetMap, EffectValueName::kOutlineTargetMap,    EffectValueName::kDepthtTargetMap};
    RenderScreenEffect effect;
    effect.mEffectType = type;
    effect.mPass = pass;
    for (int map = 0; map < eScreenMapCount; ++map) {
        // The outline's maps are bound only while it is on: older values may name targets gone.
        if (map >= eScreenMapNormal && !gFrame.mbOutline)
            break;
        const Z4EffectValues::Value* value = Z4EffectValues::Find(kMapNames[map]);
        if (value != nullptr && value->mbTarget && value->mpTarget != nullptr)
            effect.mMaps[map] = value->mpTarget->mTexture;
    }
    const RenderPostEffects& values = RenderPostEffects::Get();
    effect.mGrade = values.Grade(type == kLevels, type == kTint);
    effect.m2DShadowSize = gFrame.m2DShadowSize;
    effect.m2DShadowContour = values.m2DShadowCIntensity;
    effect.m2DShadowBackground = values.m2DShadowBIntensity;
    effect.mOutlineSize = gFrame.mOutlineSize;
    RenderBackend::Get().DrawScreenEffect(effect);
}
