#pragma once

#include "containers/DCArray.h"
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "platform/RenderBackend.h"
#include "render/RenderHooks.h"
#include "render/RenderStateLayout.h"
#include "render/RenderViewport.h"
#include "render/Z4RenderStateBlock.h"

#include <cstdint>

class Z4Texture;

// The render device: one per process, over the installed render backend
// (platform/RenderBackend.h). It makes the device for the game window from the display state
// (render/RenderHooks.h), keeps the current render state and sends the backend only what
// changes, clears, begins and ends scenes, presents (making the device anew after a display
// change, resetting it after a loss), and owns the static textures (white, black and the six
// toon ramps), the vertex-declaration cache and the draw statistics.
//
// A reset, a re-creation and the shut-down unload the cached textures and effects through the
// object cache and release the device objects of every render resource; what remains (pinned
// textures) makes its device texture again when next used.
//
// Every operation does nothing (or answers false, 0) without a device. Main thread only.
class RenderDevice {
public:
    // Blend modes; materials store these numbers.
    enum BlendMode : int {
        kBlendNormal = 0,
        kBlendAlpha = 1,
        kBlendAlphaAlphaTest = 2,
        kBlendAlphaTest = 3,
        kBlendInvAlphaTest = 4,
        kBlendAdd = 5,
        kBlendMultiply = 6,
        kBlendInvMultiply = 7,
        kBlendAlphaAdd = 8,
        kBlendAlphaSubtract = 9,
    };

    static constexpr int kToonShadesMin = 2;
    static constexpr int kToonShadesMax = 7;
    static constexpr int kToonTextureSize = 64;

    // What the octrees of static triangle sets gave their walks: the nodes in view (a set
    // wholly in view counts its root, drawn whole) with their triangles, the draw runs those
    // merged into, and the nodes and triangles culled (a culled node with children counts 1 + 8).
    struct OctreeStatistics {
        std::uint32_t mNodesDrawn = 0;
        std::uint32_t mTrianglesDrawn = 0;
        std::uint32_t mRuns = 0;
        std::uint32_t mNodesCulled = 0;
        std::uint32_t mTrianglesCulled = 0;

        bool operator==(const OctreeStatistics&) const = default;
    };

    // Draws since the last reset (the engine resets them as each frame's rendering begins).
    struct DrawStatistics {
        std::uint32_t mDrawCalls = 0;
        std::uint32_t mPrimitives = 0;
        std::uint32_t mIndexedVertices = 0;
        OctreeStatistics mOctrees;
    };

    // The renderer state scripts read and set.
    struct State {
        // Set at creation: 0 without multisampling, else the quality level used, from 1.
        int mAntiAliasingQuality = 0;
        // Set at creation from the shader versions: 3 (3.0), 2 (2.0), 1 (pixel 1.4), 0.
        int mShaderLevel = 0;
        // 1..9 as scripts give it (9 best); SetEffectQualityLevel sets it.
        int mCurrentQualityLevel = 9;
        // The effect quality tier in use, 0 (best) .. 6.
        int mEffectQualityTier = 0;
        // 2 leaves the cartoon screen passes out; 0 and 1 choose their variant.
        int mToonEffectMode = 0;
        bool mbLightsRadius = false;
        // Whether the first creation of the process has chosen the quality level yet.
        bool mbQualityLevelChosen = false;
    };

    // Device life.
    // Makes the device for the window (the window system's handle) from the display state:
    // windowed at the remembered window size, or full screen at the remembered full-screen size,
    // which, when no display mode has it, is replaced by the nearest mode with the lines
    // "Display does not support W x H in fullscreen." and "Switching to W x H". Registers the
    // preference callbacks "Windowed", "Background Color" and "Fullscreen Size", prepares the
    // game window, chooses multisampling from "Fullscreen anti-aliasing quality", makes the
    // static textures. A device that exists is released first. False when the backend cannot
    // make it.
    static bool Create(std::uint32_t window);
    static bool IsCreated();
    // Releases what depends on the device (static textures, cached textures and effects, every
    // resource's device objects) and keeps the device, for an engine restart.
    static void ReleaseForRestart();
    // Makes the static textures again on the kept device.
    static void RestoreAfterRestart();
    // Releases everything and the device; the preference callbacks go too.
    static void Shutdown();

    // A frame.
    // The whole back buffer and the depth buffer, to the background colour.
    static void ClearBackBuffer();
    // The colour target inside the current viewport (not depth), to the background colour when
    // useBackgroundColor is set, else to r, g, b, a; each channel trunc(value x 255) after
    // clamping to 0..1, packed ARGB.
    static void ClearTarget(bool useBackgroundColor, float r, float g, float b, float a);
    static std::uint32_t PackColor(float r, float g, float b, float a);
    // While the forced-aspect switch is on, first sets the letterboxed viewport. False without a
    // device, in a scene already or when the backend refuses.
    static bool BeginScene();
    static void EndScene();
    // Presents; after a display change makes the device anew for the display state instead
    // (and clears the change); a lost device is reset once the backend allows it.
    static void Present();
    // The display state the device follows (RenderHooks::mpGetDisplayState, else its own).
    static RenderDisplayState& GetDisplayState();
    static bool IsDeviceLost();
    // False when the frame is entered already.
    static bool EnterFrame();
    static void LeaveFrame();
    static bool IsInFrame();

    // Viewports and sizes.
    static void SetDeviceViewport(const RenderViewport& viewport);
    static void GetDeviceViewport(RenderViewport* viewport);
    // The drawing area: the device viewport (x, y, x + width, y + height) while the picture is
    // letterboxed, else the game window's client rectangle.
    static void GetViewport(Rect* rect);
    static void GetScreenSize(std::int32_t* width, std::int32_t* height);
    // Whether the forced-aspect switch of the display state is on.
    static bool IsLetterboxed();
    // The forced aspect ratio while the forced-aspect switch is on, else the back buffer's
    // width over height (0 / 0 without a device gives NaN, as the division gives it).
    static float GetRenderAspectRatio();
    // The renderer's letterbox-enable switch (on at start): off while passes must cover the
    // whole back buffer.
    static void SetLetterboxEnabled(bool enabled);
    static bool IsLetterboxEnabled();

    // Display modes of the adapter in X8R8G8B8.
    // Appends each distinct width and height, in the adapter's order.
    static void GetDisplayResolutions(DCArray<Vector2>& resolutions);
    static bool HasDisplayMode(std::int32_t width, std::int32_t height);
    // Replaces the truncated size by the mode with the smallest width difference, then the
    // smallest height difference; among ties the mode listed last. No modes: the truncated
    // size.
    static void FindNearestDisplayResolution(float& width, float& height);

    // Render state.
    // A copy of the current block with one field set, applied: only changed fields reach the
    // backend.
    static void SetRenderStateField(RenderStateField field, std::uint32_t value);
    static void ApplyRenderState(const Z4RenderStateBlock& block);
    static const Z4RenderStateBlock& GetRenderState();
    // A mode outside 0..9 changes nothing.
    static void SetBlendMode(int mode);
    static void SetDepthFunc(int function);
    static void SetDepthFunc(const int* function);
    // 1 none, 2 clockwise, 3 counter-clockwise (the two swap while the cull mirror is on);
    // other kinds change nothing.
    static void SetCullMode(int kind);
    static void SetCullMirror(bool mirror);
    // Primitives a draw of n vertices makes: points n, lines n / 2, line strip n - 1,
    // triangles n / 3, strip and fan n - 2; 0 for another type.
    static int GetPrimitiveCount(int primitiveType, int vertexCount);

    // Textures.
    // Binds the texture's device texture (made if need be) and its sampler state to the stage;
    // null unbinds.
    static void SetTexture(int stage, Z4Texture* texture);
    static Z4Texture* GetBoundTexture(int stage);
    static void UnbindTexture(int stage);
    static void UnbindAllTextures();
    // Unbinds the texture from every stage that holds it (a texture does so as it goes).
    static void ForgetTexture(const Z4Texture* texture);
    // The ramp of that many bands for 2..7; any other number the 4-band ramp. Null before they
    // are made.
    static Z4Texture* GetToonTexture(int shades);
    static Z4Texture* GetWhiteTexture();
    static Z4Texture* GetBlackTexture();
    // The built-in mouse arrow (16 x 16, white with a black outline, its tip at the top-left
    // texel, transparent around it): the cursor a game that names no cursor texture gets.
    static Z4Texture* GetCursorArrowTexture();
    // Drops the backend's managed copies of the textures.
    static void EvictManagedResources();

    // The vertex declaration of an attribute mask, made on first use and cached until the
    // device goes.
    static void SetVertexFormat(std::uint32_t attributeMask);
    static int GetVertexDeclarationCount();

    // Draws and their statistics.
    static void DrawPrimitive(int primitiveType, std::uint32_t startVertex, std::uint32_t primitiveCount);
    // The indexed mesh the following draws take their geometry and values from (null: none);
    // the caller keeps it alive until it sets null.
    static void SetMeshDraw(const RenderMeshDraw* draw);
    static void ResetDrawStatistics();
    static const DrawStatistics& GetDrawStatistics();
    // Adds one octree walk's figures.
    static void CountOctreeWalk(const OctreeStatistics& walk);

    // Settings.
    // The clear colour's r, g and b; its alpha stays (1 at start).
    static void SetBackgroundColor(const Color& color);
    static Color GetBackgroundColor();
    // Stores max(level, -1) as "Fullscreen anti-aliasing quality" (-1: automatic, the most
    // the device offers) in the main preferences and raises the display change, so the next
    // present makes the device anew.
    static void SetAntiAliasingQuality(int level);
    static State& GetState();
};

// Sets the device viewport to the whole back buffer, depth 0..1.
void SetFullViewport();
// The drawing area of a width x height target, depth 0..1: the letterboxed area while both the
// forced-aspect switch and the letterbox-enable switch are on, else the whole target at (0, 0).
void GetRenderViewport(std::int32_t width, std::int32_t height, RenderViewport* viewport);
// The effect quality tiers, 0 (best) to kLowestEffectQualityTier.
constexpr int kLowestEffectQualityTier = 6;
// The quality levels a shader level offers scripts, 1 to the answer: 0, 3, 6 or 9 for shader
// levels 0 to 3 (above 3 as 3, below 0 as 0).
int CountQualityLevels(int shaderLevel);
// The effect quality tier of a quality level: 4 -> 5, 5 -> 4, 6 -> 3, 7 -> 2, 8 -> 1, 9 -> 0,
// anything else -> kLowestEffectQualityTier.
int EffectQualityTier(int level);
// From the level's effect quality tier up to the lowest, the first the base effect accepts
// (RenderHooks::mpEffectAcceptsQualityTier) becomes the tier in use (none: it stays); then the
// current quality level is the level given.
void SetEffectQualityLevel(int level);
// The white and black textures, then the toon ramps.
void InitStaticResources();
// For 2..7 bands: a 64 x 64 ramp from (0.7, 0.7, 0.7) to white, clamped at its edges, named
// "ToonTexture_" and the number. A texture that cannot be had stops the rest.
void CreateToonTextures();
// The cursor's render state, the static textures, the toon ramps.
void ReleaseStaticResources();
