#pragma once

#include "platform/RenderBackend.h"

#include <cstdint>
#include <map>
#include <string>

// The GLSL programs that stand in for the compiled effects: one source, compiled per set of
// feature bits into a program, kept until the context goes. Main thread only, with the
// context current.
namespace GlProgram {

// Feature bits of a program.
inline constexpr std::uint32_t kTextured = 0x1;          // times the diffuse texture (stage 0)
inline constexpr std::uint32_t kLit = 0x2;               // ambient, a directional and the point lights
inline constexpr std::uint32_t kSkinned = 0x4;           // positions and normals posed by the bone palette
inline constexpr std::uint32_t kLightMapped = 0x8;       // times the light map (stage 1) on coordinates 1
inline constexpr std::uint32_t kFlat = 0x10;             // the material colour only
inline constexpr std::uint32_t kFog = 0x20;              // linear fog by the distance from the eye
inline constexpr std::uint32_t kSpecular = 0x40;         // highlights of the lights (with kLit)
inline constexpr std::uint32_t kShadowCaster = 0x100;    // the light's depth (0 near .. 1 far) in red
inline constexpr std::uint32_t kShadowReceiver = 0x200;  // with kLit: the shadows take their lights away
inline constexpr std::uint32_t kDetailMapped = 0x400;    // times twice the detail map (stage 3)
inline constexpr std::uint32_t kBumped = 0x800;          // the normal bent by the bump map (stage 4)
inline constexpr std::uint32_t kSpecularMapped = 0x1000; // highlights times the specular colour map (stage 5)
inline constexpr std::uint32_t kEnvironment = 0x2000;    // mixed toward the environment map (stage 6)
inline constexpr std::uint32_t kAmbientMapped = 0x4000;  // the ambient light times the ambient map (stage 7)
inline constexpr std::uint32_t kDepthOfField = 0x8000;   // the sharpness by the view depth, alpha only
// With kLit: each light quantised through the toon ramp (stage 8), times the toon colour.
inline constexpr std::uint32_t kToon = 0x10000;
inline constexpr std::uint32_t kEnvironmentCube = 0x20000; // with kEnvironment: the map is a cube map
// With kShadowReceiver: the number of maps read less one, so each program samples only the
// maps it has (a software rasteriser runs every branch of a uniform test).
inline constexpr int kShadowMapsShift = 18;
inline constexpr std::uint32_t kShadowMapsMask = 0x7u << kShadowMapsShift;
// With kLit: the number of point lights lit (0 to 3), from the first of the draw's slots, so each
// program evaluates only the lights it has.
inline constexpr int kPointLightsShift = 21;
inline constexpr std::uint32_t kPointLightsMask = 0x3u << kPointLightsShift;
// Not a mesh program: the colour grade of a picture copy over a screen rectangle.
inline constexpr std::uint32_t kGrade = 0x80000000u;

// The texture units of the maps (the device's stages of them).
inline constexpr int kDetailStage = kRenderStageDetail;
inline constexpr int kBumpStage = kRenderStageBump;
inline constexpr int kSpecularColorStage = kRenderStageSpecularColor;
inline constexpr int kEnvironmentStage = kRenderStageEnvironment;
inline constexpr int kAmbientStage = kRenderStageAmbient;
inline constexpr int kToonRampStage = kRenderStageToonRamp;
// The receivers' shadow maps take units kFirstShadowStage .. + 7, past every device stage and
// the toon ramp: 17 units, which every GL 3.3 driver we draw with offers (Mesa's has 32).
inline constexpr int kFirstShadowStage = kRenderStageToonRamp + 1;

// The shadow effects by index: casters draw their depth into the light's map, receivers darken
// the picture where it hides the light (each with its soft form).
inline constexpr std::int32_t kShadowReceiveEffect = 10;
inline constexpr std::int32_t kSoftShadowReceiveEffect = 11;
inline constexpr std::int32_t kShadowCastEffect = 13;
inline constexpr std::int32_t kSoftShadowCastEffect = 14;

// What an effect draws as: its kind by effect index and the material features (0x1 skinning,
// 0x2 bump, 0x4 specular colour map, 0x8 light map, 0x10 environment, 0x20 ambient map, 0x40
// specular), refined by what the draw has (a texture for each map, bones, fog, a highlight
// exponent). *known is false for an effect this set has no program for: it draws flat.
struct DrawTraits {
    bool mbDiffuse = false;
    bool mbLightMap = false;
    bool mbBones = false;
    bool mbFog = false;
    bool mbHighlights = false;
    int mShadowMapCount = 0;  // the receiver's maps, 0 to 8
    int mPointLightCount = 0; // the point light slots up to the last one that shines
    bool mbDetailMap = false;
    bool mbBumpMap = false;
    bool mbSpecularColorMap = false;
    bool mbEnvironmentMap = false;
    bool mbEnvironmentCube = false; // the environment map is a cube map
    bool mbAmbientMap = false;
    bool mbDepthOfField = false; // the frame's depth of field is on (RenderMeshDraw::mbDepthOfField)
    bool mbToonRamp = false;
};
// The toon effects (1 to 3, the cartoon body's 46) with a ramp draw toon-lit: the diffuse
// texture, bones and fog as the lit ones, no other map and no highlights.
std::uint32_t ChooseFeatures(std::int32_t effectIndex, std::uint32_t materialFeatures, const DrawTraits& traits,
                             bool* known);

// Whether draws of the effect with the features reach the colour target: the pre-depth
// effects (17, 18) write depth only; the depth-of-field one (19) writes its sharpness only while
// the frame's depth of field is on (kDepthOfField), else depth only; the shadow-casting ones
// (13, 14) draw only with their caster program.
bool DrawsColor(std::int32_t effectIndex, std::uint32_t features);
// Whether draws of the effect are left out altogether: the shadow-receiving ones (10, 11), whose
// shadows the receiver's own lit passes draw (kShadowReceiver).
bool DrawsNothing(std::int32_t effectIndex);

// The identity, as the coordinates' transform of a draw that does not move its texture.
inline constexpr float kIdentityTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Compiles the two sources (each with its own #version line) and links them: the program's
// name, or 0 with the compiler's or linker's words in *log.
unsigned Build(const std::string& vertexSource, const std::string& fragmentSource, std::string* log);

// The full-screen quad's vertex stage: corners in clip space, coordinates 0 passed on.
extern const char* const kScreenQuadVertexSource;

// State for a pass that covers its target: no scissor, depth, blend, culling or stencil; all
// colour channels written.
void SetWholeTargetPassState();

// The uniform locations of a program.
struct Locations {
    int mWorld = -1;
    int mViewProjection = -1;
    int mMaterialColor = -1;
    int mTextureTransform = -1;
    int mAmbient = -1;
    int mLightDirection = -1;
    int mLightColor = -1;
    int mPointPositions = -1;
    int mPointNear = -1;
    int mPointColors = -1;
    int mBones = -1;
    int mDiffuse = -1;
    int mLightMap = -1;
    int mAlphaFunction = -1;
    int mAlphaReference = -1;
    int mEye = -1;
    int mFogColor = -1;
    int mFogRange = -1;
    int mSpecularColor = -1;
    int mSpecularExponent = -1;
    // The colour grade's.
    int mLevels = -1;
    int mSaturation = -1;
    int mTint = -1;
    int mShadowMatrix = -1;
    int mShadowMaps = -1;
    int mShadowColor = -1;
    int mShadowMapSpans = -1;
    int mShadowLightPlaces = -1;
    int mShadowLightColors = -1;
    int mShadowLightNear = -1;
    int mDetailMap = -1;
    int mBumpMap = -1;
    int mBumpDepth = -1;
    int mBumpAsNormalMap = -1;
    int mSpecularColorMap = -1;
    int mEnvironmentMap = -1;
    int mReflectivity = -1;
    int mAmbientMap = -1;
    int mViewDepth = -1;
    int mDepthOfField = -1;
    int mToonRamp = -1;
    int mToonColor = -1;
    int mToonPivot = -1;
};

// The name in the sources of the uniform whose location the member holds; "" for none.
const char* GetUniformName(int Locations::*member);

struct Program {
    unsigned mName = 0; // 0: it did not compile
    Locations mLocations;
};

class Set {
public:
    ~Set();
    // The program of the features, compiled on first use; a program that fails to compile
    // answers name 0 (and writes one debug line).
    const Program& Get(std::uint32_t features);
    // Deletes every program (the context is still current).
    void Release();
    // Forgets the programs of a context that is gone.
    void Forget() { mPrograms.clear(); }
    int GetCompiledCount() const { return static_cast<int>(mPrograms.size()); }

private:
    std::map<std::uint32_t, Program> mPrograms;
};

} // namespace GlProgram
