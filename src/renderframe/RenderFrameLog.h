#pragma once

#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "render/RenderViewport.h"

#include <cstdint>
#include <vector>

class Agent;
class LightInstance;
class Scene;
class Z4RenderTarget;
class Z4Texture;

// What the frame drew, one record per pass or quad, in drawing order: on the headless
// backend this is how tests (and --headless runs) see a frame. The log is emptied at the start of
// every rendered frame (NotifyEffectManagerFrame) and keeps at most kMaxRecords; later records
// are counted as dropped. Main thread only.
enum RenderFrameRecordKind : int {
    eRecordScenePass,         // a pass kind of a scene's main view
    eRecordViewportPass,      // the same pass kind of one of its viewports
    eRecordScreenQuad,        // DrawScreenQuad (the cursor among them)
    eRecordFullscreenTexture, // DrawFullscreenTexture
    eRecordOverlayTint,       // the tint quad of RenderScenesWithOverlayTint
    eRecordQuadPass,          // a full-screen pass of an effect (after effects, buckets)
    eRecordShadowMaps,        // one shadow map of a light (one per shadow camera drawn)
    eRecordShadowLightAgent,  // the per-agent step of a light's shadow
    eRecordSplashScreen,      // one splash screen presented
    eRecordColorGrade,        // tint and levels over the picture: mItemCount 1 tint, 2 levels, 3 both; mColor the tint
};

struct RenderFrameRecord {
    RenderFrameRecordKind mKind = eRecordScenePass;
    std::int32_t mPassKind = -1;      // scene and viewport passes
    const Scene* mpScene = nullptr;   // scene and viewport passes, shadow maps
    std::int32_t mViewportIndex = -1; // viewport passes: its place among the scene's visible ones
    std::int32_t mItemCount = 0;      // draw items drawn
    RenderViewport mViewport;         // the device viewport during the draw
    const Z4Texture* mpTexture = nullptr;
    std::int32_t mBlendMode = -1;
    bool mbAlphaTest = false; // the device's alpha test while the quad was drawn
    Vector3 mPosition;        // quads: lower-left corner in pixels from the lower left
    Vector3 mScale;           // quads: size in pixels
    Color mColor;
    std::int32_t mEffectType = -1;            // quad passes
    std::int32_t mPass = -1;                  // quad passes; shadow maps: the shadow camera
    const Z4RenderTarget* mpTarget = nullptr; // passes and shadow maps: null for the back buffer
    const LightInstance* mpLight = nullptr;   // shadow maps and shadow agent steps
    const Agent* mpAgent = nullptr;           // shadow agent steps
};

class RenderFrameLog {
public:
    static constexpr int kMaxRecords = 4096;

    static void Add(const RenderFrameRecord& record);
    static void Clear();
    static const std::vector<RenderFrameRecord>& GetRecords();
    static int Count(RenderFrameRecordKind kind);
    static int GetDroppedCount();
};
