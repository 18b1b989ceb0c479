#pragma once

#include <cstdint>
#include <vector>

// What the render device asks of the graphics library below it: display modes and device
// capabilities of the one adapter, a device with a back buffer, its render and sampler states,
// textures, vertex declarations, draws and presents. The numbering of formats, states and their
// values is the old graphics library's, because the engine's data stores it (texture formats,
// blend factors, comparison functions); the names are ours.
//
// One backend is installed at a time (Get / Set); without one a headless backend that lives as
// long as the process answers. Main thread only.

// Surface formats, as texture files store them.
enum RenderFormat : std::int32_t {
    eRenderFormatUnknown = 0,
    eRenderFormatR8G8B8 = 20,
    eRenderFormatA8R8G8B8 = 21,
    eRenderFormatX8R8G8B8 = 22,
    eRenderFormatR5G6B5 = 23,
    eRenderFormatX1R5G5B5 = 24,
    eRenderFormatA1R5G5B5 = 25,
    eRenderFormatA4R4G4B4 = 26,
    eRenderFormatA8 = 28,
    eRenderFormatX4R4G4B4 = 30,
    eRenderFormatL8 = 50,
    eRenderFormatA8L8 = 51,
    eRenderFormatR32F = 114,
    eRenderFormatA16B16G16R16F = 113,
    // Block-compressed formats are their four letters read as a little-endian word.
    eRenderFormatDXT1 = 0x31545844,
    eRenderFormatDXT3 = 0x33545844,
    eRenderFormatDXT5 = 0x35545844,
};

// The device's render states. Values: comparisons 1 never .. 8 always (2 less, 4 less or equal,
// 5 greater); cull 1 none, 2 clockwise, 3 counter-clockwise; blend operation 1 add,
// 3 reverse subtract; blend factors 1 zero, 2 one, 4 inverse source colour, 5 source alpha,
// 6 inverse source alpha, 9 destination colour; colour write mask red 1, green 2, blue 4,
// alpha 8; the blend factor is a packed ARGB colour.
enum RenderBackendState : int {
    eRenderBackendDepthTest,
    eRenderBackendDepthWrite,
    eRenderBackendDepthFunction,
    eRenderBackendCullMode,
    eRenderBackendAlphaTest,
    eRenderBackendAlphaFunction,
    eRenderBackendAlphaReference,
    eRenderBackendBlend,
    eRenderBackendBlendOperation,
    eRenderBackendSourceBlend,
    eRenderBackendDestinationBlend,
    eRenderBackendColorWriteMask,
    eRenderBackendBlendFactor,
    eRenderBackendStateCount
};

// The sampler states of one texture stage. Address 1 wrap, 3 clamp, 4 border (the device's
// numbering, not the sampler block's); filters 1 point, 2 linear.
enum RenderBackendSamplerState : int {
    eRenderBackendAddressU,
    eRenderBackendAddressV,
    eRenderBackendMagFilter,
    eRenderBackendMinFilter,
    eRenderBackendMipFilter,
    eRenderBackendSamplerStateCount
};

enum RenderResult : int {
    eRenderOk,
    eRenderDeviceLost,     // lost; it cannot be reset yet
    eRenderDeviceNotReset, // lost; a reset may bring it back
    eRenderFailed,
};

// Where a texture lives: managed textures survive a device reset, default-pool ones do not.
enum RenderPool : int { eRenderPoolManaged, eRenderPoolDefault };

// Clear flags.
inline constexpr std::uint32_t kRenderClearTarget = 0x1;
inline constexpr std::uint32_t kRenderClearDepth = 0x2;
inline constexpr std::uint32_t kRenderClearStencil = 0x4;

// Primitive types of draws: 1 points, 2 lines, 3 line strip, 4 triangles, 5 triangle strip,
// 6 triangle fan.
inline constexpr int kRenderPrimitiveTriangleList = 4;
inline constexpr int kRenderPrimitiveTriangleStrip = 5;

inline constexpr int kRenderTextureStageCount = 16;

using RenderTextureId = std::uint32_t;           // 0: none
using RenderVertexDeclarationId = std::uint32_t; // 0: none
using RenderBufferId = std::uint32_t;            // 0: none

// The vertex attributes of a mesh draw, each read from a buffer of its own: positions and
// normals 3 floats, vertex alpha 1 float, texture coordinates 2 floats, blend weights 3 floats,
// blend indices 4 unsigned bytes (the first three weigh bones 0..2 of the palette, the fourth
// bone takes what is left).
enum RenderMeshAttribute : int {
    eRenderMeshPosition,
    eRenderMeshNormal,
    eRenderMeshAlpha,
    eRenderMeshTexCoord0,
    eRenderMeshTexCoord1,
    eRenderMeshBlendWeights,
    eRenderMeshBlendIndices,
    eRenderMeshAttributeCount
};

struct RenderMeshStream {
    RenderBufferId mBuffer = 0;     // 0: the attribute is absent
    std::uint32_t mStride = 0;      // bytes from one vertex to the next
    std::uint32_t mVertexCount = 0; // vertices the buffer holds
};

// The texture stages of a mesh draw's maps.
inline constexpr int kRenderStageDiffuse = 0;
inline constexpr int kRenderStageLightMap = 1;
inline constexpr int kRenderStageLightMapPair = 2;
inline constexpr int kRenderStageDetail = 3;
inline constexpr int kRenderStageBump = 4;
inline constexpr int kRenderStageSpecularColor = 5;
inline constexpr int kRenderStageEnvironment = 6;
inline constexpr int kRenderStageAmbient = 7;
inline constexpr int kRenderStageToonRamp = 8; // quantises the toon effects' light

// What an indexed mesh draw needs besides the render state and the textures bound on the
// kRenderStage* stages: the geometry, the effect it was made for and the values its effect
// reads. Matrices are the engine's (rows, vectors multiplied on the left).
struct RenderMeshDraw {
    static constexpr int kPointLights = 3;
    static constexpr int kMaxBones = 64;

    // The effect: its index among the built-in effects (-1: none), its name (for messages) and
    // its material feature bits (0x1 skinning, 0x2 bump, 0x4 specular colour map, 0x8 light map,
    // 0x10 environment, 0x20 ambient map, 0x40 specular).
    std::int32_t mEffectIndex = -1;
    const char* mpEffectName = "";
    std::uint32_t mFeatures = 0;

    RenderMeshStream mStreams[eRenderMeshAttributeCount] = {};
    RenderBufferId mIndexBuffer = 0;
    int mIndexSize = 2; // bytes: 2 or 4
    std::uint32_t mIndexCount = 0;

    float mWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float mViewProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float mMaterialColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The first texture coordinates' transform, (u, v, 0, 1) times it (rows as mWorld's): the
    // texture's move, scale and turn, which the diffuse texture and every map on those
    // coordinates take in every pass.
    float mTextureTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Lights (colours already scaled by intensity); unlit effects ignore them.
    float mAmbient[3] = {0.0f, 0.0f, 0.0f};
    float mLightDirection[3] = {0.0f, 0.0f, 0.0f}; // where the directional light shines to
    float mLightColor[3] = {0.0f, 0.0f, 0.0f};
    float mPointPositions[kPointLights][4] = {}; // w: the light's range (its max distance)
    float mPointNear[kPointLights] = {};         // its min distance: full light up to it
    float mPointColors[kPointLights][3] = {};

    // The bone palette of a skinned draw, 16 floats a bone; null without skinning.
    const float* mpBones = nullptr;
    int mBoneCount = 0;

    // The camera's position in the world: fog and highlights are measured from it.
    float mEye[3] = {0.0f, 0.0f, 0.0f};
    // Linear fog by the distance from the eye: none up to mFogNear, wholly mFogColor from
    // mFogFar on. Lit and unlit effects take it; flat ones and depth-only ones do not.
    bool mbFog = false;
    float mFogColor[3] = {0.0f, 0.0f, 0.0f};
    float mFogNear = 0.0f;
    float mFogFar = 0.0f;
    // Highlights of the lit effects (material feature 0x40): per light, its colour times
    // mSpecularColor (already times the intensity) times (n . h) to mSpecularExponent, added
    // after the texture; none while the exponent is not above 0.
    float mSpecularColor[3] = {0.0f, 0.0f, 0.0f};
    float mSpecularExponent = 0.0f;
    // The maps of the lit effects: the bump map (a height map, or a normal map when
    // mbBumpAsNormalMap) bends the normal by mBumpDepth; the environment map is mixed in by
    // mReflectivity.
    float mBumpDepth = 0.0f;
    bool mbBumpAsNormalMap = false;
    float mReflectivity = 0.0f;

    // Shadows. The shadow-casting effect (13) writes the depth it draws at (0 near .. 1 far
    // in the view-projection given) into red. A receiver's lit effects read each of the first
    // mShadowMapCount maps (such pictures) through its own matrix: s k is 1 where a caster of map
    // k is nearer its light. The shadow takes away the light of the map's shadow light
    // (mShadowLights[mShadowLightOfMap[k]]; the maps of one light follow one another, its shade
    // combined over them as 1 - (1 - s)(1 - s')...) but what passes through mShadowColor: the
    // light E it would bring there (its colour x falloff x max(n . l, 0)) times
    // (1 - mShadowColor) x mShadowIntensity x shade is taken from the receiver's direct lights,
    // never more than they give; the ambient light, the texture and the other lights stay. The
    // shadow-receiving effects (10, 11) themselves draw nothing.
    static constexpr int kMaxShadowMaps = 8;
    struct ShadowLight {
        bool mbPoint = false;            // else directional
        float mPosition[3] = {0, 0, 0};  // a point light's
        float mDirection[3] = {0, 0, 0}; // a directional light's: where it shines to
        float mColor[3] = {0, 0, 0};     // colour x intensity
        float mNear = 0.0f;              // a point light's full light up to here,
        float mRange = 0.0f;             // none past here
    };
    RenderTextureId mShadowMaps[kMaxShadowMaps] = {};
    float mShadowMatrices[kMaxShadowMaps][16] = {};
    int mShadowMapCount = 0;
    int mShadowLightOfMap[kMaxShadowMaps] = {};
    ShadowLight mShadowLights[kMaxShadowMaps] = {};
    int mShadowLightCount = 0;
    float mShadowColor[3] = {0.0f, 0.0f, 0.0f};
    float mShadowIntensity = 0.0f;

    // The depth of field. While mbDepthOfField is set the depth-of-field effect (19) writes the
    // pixel's sharpness 1 - b into alpha only (the after effect of type 32 blurs by it), where b
    // is the blur amount at the view depth z = mViewDepth . (world position, 1): 0 from near to
    // far, rising linearly to 1 over the near ramp before near and the far ramp past far (at
    // once where a ramp is not above 0). mDepthOfField holds near, far, near ramp, far ramp.
    // Unset, that effect draws depth only.
    bool mbDepthOfField = false;
    float mViewDepth[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float mDepthOfField[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Toon shading (the toon effects with a ramp bound on kRenderStageToonRamp): each light's
    // colour x falloff x the ramp's texel at u = max(n . l, 0), plus the ambient, held to white,
    // times mToonColor and the diffuse texture. With mbToonSphericalNormals the normal is the
    // direction from mToonPivot (world) to the surface.
    float mToonColor[3] = {1.0f, 1.0f, 1.0f};
    bool mbToonSphericalNormals = false;
    float mToonPivot[3] = {0.0f, 0.0f, 0.0f};
};

// A colour grade of the picture inside a rectangle, levels first, then the tint, each channel
// c in 0..1: levels l = clamp((c - black) / (white - black), 0, 1) * intensity, then each
// channel moved from the grey y = 0.299 r + 0.587 g + 0.114 b by its own saturation times the
// common one (y + (l - y) * s * sRGB), held to 0..1; the tint mixes toward its colour by the
// opacity (c + (tint - c) * opacity).
struct RenderColorGrade {
    bool mbLevels = false;
    float mBlack = 0.0f;
    float mWhite = 1.0f;
    float mIntensity = 1.0f;
    float mSaturation[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // red, green, blue, all
    bool mbTint = false;
    float mTint[3] = {0.0f, 0.0f, 0.0f};
    float mTintOpacity = 0.0f;
};

// The maps an after-effect pass reads, by the names its effect binds them under.
enum RenderScreenMap : int {
    eScreenMapFrame,  // "sRenderTargetMap": the frame image (or what a redirect gives)
    eScreenMapGauss1, // "sGaussX1Map" .. "sGaussX4Map": the four blur steps
    eScreenMapGauss2,
    eScreenMapGauss3,
    eScreenMapGauss4,
    eScreenMapGlow,         // "sGlowMap"
    eScreenMap2DShadow,     // "s2DShadowTexture"
    eScreenMap2DShadowMask, // "s2DShadowMaskTexture"
    eScreenMapTemp,         // "sTempTextureMap": what the pass's own target held before it
    eScreenMapNormal,       // "sNormalTargetMap"
    eScreenMapOutline,      // "sOutlineTargetMap"
    eScreenMapDepth,        // "sDepthtTargetMap"
    eScreenMapCount
};

// One full-screen pass of an after effect, drawn over the whole current target: the effect's
// type and pass, the textures it reads (0: none) and the frame's values of its kind. What each
// type draws is the backend's (GetScreenEffectPassCount).
struct RenderScreenEffect {
    std::int32_t mEffectType = -1;
    std::int32_t mPass = 0;
    RenderTextureId mMaps[eScreenMapCount] = {};
    // The levels (mbLevels) or the tint (mbTint) of the pass.
    RenderColorGrade mGrade;
    // The 2-D shadow: its size, contour and background intensities.
    float m2DShadowSize = 0.0f;
    float m2DShadowContour = 0.0f;
    float m2DShadowBackground = 0.0f;
    // The cartoon outline's width in pixels of the frame image.
    float mOutlineSize = 0.0f;
};

struct RenderDisplayMode {
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::int32_t mRefreshRate = 0;
    std::int32_t mFormat = eRenderFormatX8R8G8B8;
};

struct RenderDeviceCaps {
    // Shader versions as major * 0x100 + minor (0x300 is 3.0, 0x104 is 1.4).
    std::uint32_t mPixelShaderVersion = 0x300;
    std::uint32_t mVertexShaderVersion = 0x300;
    bool mbHardwareVertexProcessing = true;
};

struct RenderPresentParams {
    std::uint32_t mWindow = 0; // the window system's handle of the window presented into
    bool mbWindowed = true;
    std::int32_t mBackBufferWidth = 0;
    std::int32_t mBackBufferHeight = 0;
    int mMultisampleType = 0; // 0 none, 1 the non-maskable type, 2..16 samples
    std::uint32_t mMultisampleQuality = 0;
};

struct RenderBackendViewport {
    std::int32_t mX = 0;
    std::int32_t mY = 0;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    float mMinZ = 0.0f;
    float mMaxZ = 1.0f;
    bool operator==(const RenderBackendViewport&) const = default;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    // The installed backend, or a headless one that lives as long as the process.
    static RenderBackend& Get();
    // Installs a backend; null restores the headless one. The caller keeps ownership.
    static void Set(RenderBackend* backend);

    // The adapter. Modes are listed per format in the adapter's order; several refresh rates of
    // one size are several modes.
    virtual int GetDisplayModeCount(std::int32_t format) = 0;
    virtual bool GetDisplayMode(std::int32_t format, int index, RenderDisplayMode* mode) = 0;
    virtual RenderDeviceCaps GetDeviceCaps() = 0;
    // Whether the device can draw with the multisample type; *qualityLevels gets the number of
    // quality levels it offers (at least 1 when it can).
    virtual bool CheckMultisampleType(int type, bool windowed, std::uint32_t* qualityLevels) = 0;

    // The device. Creating replaces a device that exists. A reset keeps managed textures and
    // vertex declarations and drops default-pool textures.
    virtual RenderResult CreateDevice(const RenderPresentParams& params) = 0;
    virtual RenderResult ResetDevice(const RenderPresentParams& params) = 0;
    // Drops the device with every texture and declaration.
    virtual void ReleaseDevice() = 0;
    virtual bool HasDevice() const = 0;
    virtual RenderResult TestCooperativeLevel() = 0;
    // 0 x 0 without a device.
    virtual void GetBackBufferSize(std::int32_t* width, std::int32_t* height) = 0;

    // A frame. Clear works inside the current viewport.
    virtual bool BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual RenderResult Present() = 0;
    virtual void Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) = 0;
    virtual void SetViewport(const RenderBackendViewport& viewport) = 0;
    virtual RenderBackendViewport GetViewport() = 0;

    virtual void SetRenderState(RenderBackendState state, std::uint32_t value) = 0;
    virtual void SetSamplerState(int stage, RenderBackendSamplerState state, std::uint32_t value) = 0;
    virtual void SetTexture(int stage, RenderTextureId texture) = 0;

    // Textures: 0 when it cannot be made (no device, a size of 0, an unknown format). Locking
    // gives the level's bytes and row pitch until the unlock.
    virtual RenderTextureId CreateTexture(std::int32_t width, std::int32_t height, int levels, std::int32_t format,
                                          RenderPool pool) = 0;
    virtual bool LockTexture(RenderTextureId texture, int level, void** bits, std::int32_t* pitch) = 0;
    // A cube texture of six square faces of side x side 32-bit ARGB pixels, top row first, one
    // after another in the order +x, -x, +y, -y, +z, -z; read by a direction (the major axis
    // picks the face). 0 when it cannot be made. By default a one-level texture of side x
    // 6 side holding the faces top to bottom, for backends that draw none.
    virtual RenderTextureId CreateCubeTexture(std::int32_t side, const std::uint32_t* faces);
    virtual void UnlockTexture(RenderTextureId texture, int level) = 0;
    virtual void ReleaseTexture(RenderTextureId texture) = 0;
    // Drops the managed textures' device copies; they come back when next used.
    virtual void EvictManagedResources() = 0;

    // A vertex layout by its attribute mask.
    virtual RenderVertexDeclarationId CreateVertexDeclaration(std::uint32_t attributeMask) = 0;
    virtual void ReleaseVertexDeclaration(RenderVertexDeclarationId declaration) = 0;
    virtual void SetVertexDeclaration(RenderVertexDeclarationId declaration) = 0;

    // Where draws and clears go from now on: level 0 of a texture, or 0 for the back buffer.
    // False (the target unchanged) for a texture that does not exist; a backend without render
    // targets answers false for every texture and keeps drawing into the back buffer.
    virtual bool SetRenderTarget(RenderTextureId texture) { return texture == 0; }
    virtual RenderTextureId GetRenderTarget() { return 0; }

    virtual void DrawPrimitive(int primitiveType, std::uint32_t startVertex, std::uint32_t primitiveCount) = 0;

    // Geometry on the device: vertex or index bytes copied into a buffer. 0 when it cannot be
    // made (no device, no bytes); an update replaces the whole content. Buffers go with the
    // device: after a release every id is stale and answers false.
    virtual RenderBufferId CreateBuffer(const void* data, std::uint32_t bytes) {
        (void)data, (void)bytes;
        return 0;
    }
    virtual bool UpdateBuffer(RenderBufferId buffer, const void* data, std::uint32_t bytes) {
        (void)buffer, (void)data, (void)bytes;
        return false;
    }
    virtual void ReleaseBuffer(RenderBufferId buffer) { (void)buffer; }
    // Counts device lives: a buffer id is valid only in the life that made it.
    virtual std::uint32_t GetDeviceLife() const { return 0; }
    // The mesh the following DrawPrimitive calls draw from (their start is the first index of
    // an indexed run), until null is set. The caller keeps the record alive meanwhile. A
    // backend without a rasteriser counts the draws as plain ones.
    virtual void SetMeshDraw(const RenderMeshDraw* draw) { (void)draw; }
    // A screen quad: the texture (0: white) stretched over the rectangle of the back buffer
    // (pixels, top-left origin, clipped to the viewport), each texel multiplied by the tint
    // (packed ARGB), with the current alpha-test and blend states. A backend without a
    // rasteriser may ignore it.
    virtual void DrawTexturedRect(RenderTextureId texture, std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height, std::uint32_t tint) {
        (void)texture, (void)x, (void)y, (void)width, (void)height, (void)tint;
    }

    // Grades the picture drawn so far inside the rectangle (pixels, top-left origin) by the
    // grade's formula. A backend without a rasteriser may ignore it.
    virtual void GradeColors(const RenderColorGrade& grade, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height) {
        (void)grade, (void)x, (void)y, (void)width, (void)height;
    }

    // The passes the backend draws an after effect of the type with (0: it draws nothing);
    // -1 when it draws no after effects at all, so none stands in for a game's effect.
    virtual int GetScreenEffectPassCount(std::int32_t type) {
        (void)type;
        return -1;
    }
    // Draws one pass of an after effect into the current target, over all of it.
    virtual void DrawScreenEffect(const RenderScreenEffect& effect) { (void)effect; }

    // A copy of the picture last presented, as 32-bit ARGB pixels in rows, top row first (the
    // window's client area when windowed). False when there is none.
    virtual bool GetFrontBufferData(std::vector<std::uint32_t>* pixels, std::int32_t* width, std::int32_t* height) = 0;
    // The back buffer as it is now (a screenshot), in the same form. False without a device.
    virtual bool ReadBackBuffer(std::vector<std::uint32_t>* pixels, std::int32_t* width, std::int32_t* height) = 0;
};
