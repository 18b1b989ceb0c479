#pragma once

#include "core/math/Color.h"
#include "core/math/Matrix4.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "renderframe/Z4EffectParameterInterface.h"

#include <cstdint>

class Agent;
class Camera;
class LightGroup;
class LightInstance;
class Scene;
class Z4RenderTarget;
class Z4Texture;

// The parameter blocks of a mesh draw besides the material: transforms, skinning, lights,
// textures and shadows. Each is filled by its Set or Compute step, hashed over the values it
// applies (FNV-1, 32 bits) and applied as effect values (Z4EffectValues). Main thread only.

// The world, view and projection transforms last applied (the device's current ones); the
// identity at start.
const Matrix4& GetCurrentWorldMatrix();
const Matrix4& GetCurrentViewMatrix();
const Matrix4& GetCurrentProjectionMatrix();

// The transforms of one draw. Apply makes them current and sets "sWorld", "sView",
// "sProjection" and "sWorldViewProjection" (world x view x projection).
class Z4EffectMatrixInterface : public Z4EffectParameterInterface {
public:
    // Facing types of camera-facing objects.
    static constexpr int kFacingCameraOrientation = 0; // the camera's world rotation
    static constexpr int kFacingCameraPosition = 1;    // z towards the camera's position

    // World: scale, then the agent's world rotation (or, camera facing, the facing rotation),
    // then its world position; view and projection: the camera's (identity without one). False
    // (nothing changed) without an agent node.
    bool Set(Agent* agent, Camera* camera, const Vector3& scale, bool cameraFacing, int facingType);
    // A world matrix given whole; view and projection as above.
    void Set(const Matrix4& world, Camera* camera);

    std::uint64_t ComputeHash() override;
    void Apply(const Z4EffectBinary* effect) override;

    Matrix4 mWorld;
    Matrix4 mView;
    Matrix4 mProjection;
};

// The bone matrices of one skinned draw: a palette of the mesh's bones posed by a skeleton
// instance, each scaled. Apply sets "sBoneCount" and "sBoneMatrix0" .. "sBoneMatrix<n-1>".
class Z4EffectSkinningInterface : public Z4EffectParameterInterface {
public:
    static constexpr int kMaxBones = 64;

    // The palette's matrices (each scaled uniformly by scale first); false, nothing stored, for
    // a count below 0 or above kMaxBones (the palette is the mesh file's).
    bool SetBones(const Matrix4* bones, int count, float scale);

    std::uint64_t ComputeHash() override;
    void Apply(const Z4EffectBinary* effect) override;

    Matrix4 mBones[kMaxBones];
    int mBoneCount = 0;
};

// The skinning block of a skeleton instance, mesh, palette and scale for this frame: a draw of
// the same four takes the block made first; otherwise a new empty block (*made set) for the
// caller to fill, owned by the cache. Null when no block can be made. A block lives until the
// cache is reset.
Z4EffectSkinningInterface* FindOrAddSkinningParameters(const void* skeletonInstance, const void* mesh,
                                                       std::int32_t palette, float scale, bool* made);
// Empties the cache (the end of every rendered frame, before the frame heap is reset, and at
// shut-down).
void ResetSkinningParameterCache();
int GetSkinningParameterCacheSize();

// The lights of one draw chosen from its lighting group: the nearest directional light, the
// three nearest point lights (within their range plus the object's radius) and the nearest
// local ambient light, plus the scene's ambient colour. A light's colour is its colour times
// intensity times dimmer; a point light shines fully up to its min distance and fades linearly
// to nothing at its max distance. Apply sets "sAmbientColor", "sLightDirection" and
// "sLightDirectionColor", "sPointLightPosition0..2" (w: max distance) and
// "sPointLightColor0..2", "sLocalAmbientColor" and "sLightAlpha"; missing lights apply as black.
class Z4EffectLightsInterface : public Z4EffectParameterInterface {
public:
    static constexpr int kPointLights = 3;

    // The choice for an object at pos with the radius; a null group chooses no light.
    void Compute(LightGroup* group, const Vector3& pos, float radius, const Color& ambient, float alpha);
    // Whether Compute must run again: another group, another position, or the group's change
    // count moved since.
    bool NeedsCompute(const LightGroup* group, const Vector3& pos) const;
    // The group the lights were chosen from; null without one.
    const LightGroup* GetGroup() const { return mpGroup; }

    std::uint64_t ComputeHash() override;
    void Apply(const Z4EffectBinary* effect) override;

    Color mAmbient{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 mDirection;
    Color mDirectionColor{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 mPointPositions[kPointLights];
    float mPointRanges[kPointLights] = {};       // max distances
    float mPointMinDistances[kPointLights] = {}; // full light up to these
    Color mPointColors[kPointLights] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    Color mLocalAmbient{0.0f, 0.0f, 0.0f, 1.0f};
    float mAlpha = 1.0f;
    const LightInstance* mpLights[kPointLights + 2] = {}; // directional, points, local ambient

private:
    const LightGroup* mpGroup = nullptr;
    Vector3 mPosition;
    std::int32_t mGroupChangeCount = 0;
    bool mbComputed = false;
};

// The textures of one draw: the diffuse texture (or a movie's frame) on stage 0, the light map
// on stage 1 (and its pair on stage 2), the detail, bump, specular colour, environment and
// ambient maps on stages 3 to 7 (kRenderStage*), and the texture-coordinate transform. Apply
// binds the stages and sets "sTextureTransform" and "sScreenSpaceUV" (1 or 0).
class Z4EffectTexturesInterface : public Z4EffectParameterInterface {
public:
    // The transform of (u, v): about the texture's centre, scaled, then turned by the degrees
    // (counter-clockwise), then moved.
    void SetTransform(const Vector2& move, const Vector2& scale, float degrees);

    std::uint64_t ComputeHash() override;
    void Apply(const Z4EffectBinary* effect) override;

    Z4Texture* mpDiffuse = nullptr;
    Z4Texture* mpLightMap = nullptr;
    Z4Texture* mpLightMapPair = nullptr;
    Z4Texture* mpDetailMap = nullptr;
    Z4Texture* mpBumpMap = nullptr;
    Z4Texture* mpSpecularColorMap = nullptr;
    Z4Texture* mpEnvMap = nullptr;
    Z4Texture* mpAmbientMap = nullptr;
    Z4Texture* mpToonRamp = nullptr; // the toon sets' light ramp (kRenderStageToonRamp)
    bool mbBumpAsNormalMap = false;  // the bump map holds normals, not heights
    Matrix4 mTransform;
    bool mbScreenSpace = false;
};

// The shadows received by one draw. Apply sets "sShadowMap" and "sShadowMatrix" (the first
// texture and its shadow camera's view x projection), "sShadowMapCount", "sShadowColor" (the
// scene's) and "sShadowDeformable".
class Z4EffectShadowInterface : public Z4EffectParameterInterface {
public:
    static constexpr int kMaxShadowMaps = 8;

    // A light that casts the maps' shadows: the light its shadow takes away from what it falls
    // on (shadow-casting lights light nothing themselves).
    struct ShadowLight {
        bool mbPoint = false;                 // else directional
        Vector3 mPosition;                    // a point light's
        Vector3 mDirection;                   // a directional light's: where it shines to
        Color mColor{0.0f, 0.0f, 0.0f, 1.0f}; // colour x intensity x dimmer
        float mMinDistance = 0.0f;            // a point light's: full up to here, none past the max
        float mMaxDistance = 0.0f;
    };

    // From the shadow-light map of the agent's scene: its shadow textures this frame in gathered
    // order (every light's, lights in map order; at most kMaxShadowMaps), each with its shadow
    // camera's view x projection and its light. A receiver outside a map's view is not shadowed by it, so every
    // light reaches what its camera sees. False (the block unchanged) when the agent's scene
    // has no shadow texture this frame; the camera is the viewer's and is not needed.
    bool Set(Agent* agent, Camera* camera, bool deformable);

    std::uint64_t ComputeHash() override;
    void Apply(const Z4EffectBinary* effect) override;

    const Z4RenderTarget* mpShadowMaps[kMaxShadowMaps] = {};
    Matrix4 mShadowMatrices[kMaxShadowMaps];
    int mShadowMapCount = 0;
    // The lights of the maps, in map order, and which of them casts each map's shadow.
    ShadowLight mShadowLights[kMaxShadowMaps];
    int mShadowLightCount = 0;
    int mLightOfMap[kMaxShadowMaps] = {};
    Color mShadowColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool mbDeformable = false;
};
