// The two rooms: textures, meshes, the agents' classes (property sets over the module files),
// lights, cameras, walk boxes and the scene files that place them.
#include "DemoAnimation.h"
#include "DemoFiles.h"
#include "DemoGeometry.h"

#include "containers/Set.h"
#include "core/Symbol.h"
#include "core/math/Quaternion.h"
#include "language/Font.h"
#include "media/MoviePlayer.h"
#include "media/SoundReverbPreset.h"
#include "mesh/RenderObject_Mesh.h"
#include "meta/MathTypes.h"
#include "motion/NavCam.h"
#include "motion/WalkBoxes.h"
#include "propertyset/PropertySet.h"
#include "resources/ObjCacheMgr.h"
#include "scene/LightInstance.h"
#include "scene/LightType.h"
#include "scene/Rollover.h"
#include "scene/Scene.h"
#include "scene/Selectable.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/WalkBoxShapes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>

namespace {

constexpr const char* kRenderable = RenderObject_Mesh::kModuleFile;
constexpr const char* kSelectable = "module_selectable.prop";
constexpr const char* kRollover = "module_rollover.prop";
constexpr const char* kLight = LightInstance::kModuleFile;
constexpr const char* kCamera = NavCam::kCameraModuleFile;
constexpr const char* kText = "module_text.prop";

// --- Textures -------------------------------------------------------------------------------

std::uint32_t Shade(std::uint32_t colour, int amount) {
    auto channel = [&](int shift) {
        const int value = static_cast<int>((colour >> shift) & 0xFF) + amount;
        return static_cast<std::uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value) << shift;
    };
    return (colour & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

// Planks along the texture's rows: four rows each, a dark seam between them, every other plank
// a little darker and its grain a little noisy.
std::string FloorTexture() {
    std::vector<std::uint32_t> texels;
    DemoNoise noise(7);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int plank = y / 4;
            std::uint32_t colour = plank % 2 == 0 ? 0xFF9A6B3Fu : 0xFF8A5D35u;
            if (y % 4 == 3 || (x == (plank * 5) % 16))
                colour = 0xFF5A3A1Eu;
            texels.push_back(Shade(colour, static_cast<int>(noise.Next() * 8.0f)));
        }
    }
    return DemoTextureBytes("demo_floor.d3dtx", 16, 16, texels);
}

// Wallpaper: soft vertical stripes.
std::string StripeTexture(const char* name, std::uint32_t base, std::uint32_t stripe) {
    std::vector<std::uint32_t> texels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            texels.push_back(x == 0 || x == 4 ? stripe : base);
    }
    return DemoTextureBytes(name, 8, 8, texels);
}

// Two colours in a checker of cells.
std::string CheckerTexture(const char* name, std::uint32_t a, std::uint32_t b, int cells) {
    std::vector<std::uint32_t> texels;
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x)
            texels.push_back((x + y) % 2 == 0 ? a : b);
    }
    return DemoTextureBytes(name, cells, cells, texels);
}

// Floor tiles: two by two squares, light and dark, with a thin grout line.
std::string TilesTexture() {
    std::vector<std::uint32_t> texels;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool light = (x / 8 + y / 8) % 2 == 0;
            const bool grout = x % 8 == 0 || y % 8 == 0;
            texels.push_back(grout ? 0xFF8A8580u : light ? 0xFFD9D4CCu : 0xFF5A5A64u);
        }
    }
    return DemoTextureBytes("demo_tiles.d3dtx", 16, 16, texels);
}

// A picture for the hall: a hill under a sky in a frame.
std::string PaintingTexture() {
    std::vector<std::uint32_t> texels;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            std::uint32_t colour = 0xFF7FB2E5u; // sky
            const int hill = 10 - (x < 8 ? x / 2 : (15 - x) / 2);
            if (y >= hill)
                colour = 0xFF4E8A3Cu;
            if (x >= 11 && x <= 12 && y >= 2 && y <= 3)
                colour = 0xFFF2D95Cu; // sun
            if (x == 0 || y == 0 || x == 15 || y == 15)
                colour = 0xFF6B4A1Fu; // frame
            texels.push_back(colour);
        }
    }
    return DemoTextureBytes("demo_painting.d3dtx", 16, 16, texels);
}

// --- Meshes ---------------------------------------------------------------------------------

std::string MeshFile(const MeshMaker& maker, const char* name, std::size_t sets) {
    ObjCacheMgr cache; // the textures are named through a cache
    const std::string bytes = StoredFileBytes<D3DMesh>([&](D3DMesh& mesh) { mesh = maker.Build(name); });
    return CheckedReadBack<D3DMesh>(bytes, [&](D3DMesh& back) {
        return static_cast<std::size_t>(back.mTriangleSets.GetSize()) == sets && back.mpUV0Buffer;
    });
}

// The reading room's floor: the walk boxes' area, x from -2 to 3 and z from -2.5 to 2.5.
std::string RoomFloorMesh() {
    MeshMaker maker;
    maker.UseTexture("demo_floor.d3dtx");
    maker.AddQuad(Vector3(-2.0f, 0.0f, -2.5f), Vector3(0.0f, 0.0f, 5.0f), Vector3(5.0f, 0.0f, 0.0f));
    return MeshFile(maker, "demo_floor", 1);
}

// Back wall (z = 2.5, facing the camera) and the two side walls, 3.4 high, with skirting, and
// the ceiling over them, which the camera sees when it looks up at the back of the room.
std::string RoomWallsMesh() {
    MeshMaker maker;
    maker.UseTexture("demo_wall.d3dtx");
    maker.UseTextureScale(2.0f);
    maker.AddQuad(Vector3(-2.0f, 0.12f, 2.5f), Vector3(0.0f, 3.28f, 0.0f), Vector3(5.0f, 0.0f, 0.0f));
    maker.AddQuad(Vector3(3.0f, 0.12f, -6.0f), Vector3(0.0f, 0.0f, 8.5f), Vector3(0.0f, 3.28f, 0.0f));
    maker.AddQuad(Vector3(-2.0f, 0.12f, -6.0f), Vector3(0.0f, 3.28f, 0.0f), Vector3(0.0f, 0.0f, 8.5f));
    maker.UseTexture("demo_wood_dark.d3dtx");
    maker.AddQuad(Vector3(-2.0f, 0.0f, 2.49f), Vector3(0.0f, 0.12f, 0.0f), Vector3(5.0f, 0.0f, 0.0f));
    maker.AddQuad(Vector3(2.99f, 0.0f, -6.0f), Vector3(0.0f, 0.0f, 8.5f), Vector3(0.0f, 0.12f, 0.0f));
    maker.AddQuad(Vector3(-1.99f, 0.0f, -6.0f), Vector3(0.0f, 0.12f, 0.0f), Vector3(0.0f, 0.0f, 8.5f));
    maker.UseTexture("demo_ceiling.d3dtx");
    maker.AddQuad(Vector3(-2.0f, 3.4f, -6.0f), Vector3(5.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 8.5f));
    return MeshFile(maker, "demo_walls", 3);
}

// A floor lamp: foot, pole and shade, standing on its origin.
std::string LampMesh() {
    MeshMaker maker;
    maker.UseTexture("demo_metal.d3dtx");
    maker.AddBox(Vector3(-0.2f, 0.0f, -0.2f), Vector3(0.2f, 0.05f, 0.2f));
    maker.AddBox(Vector3(-0.03f, 0.05f, -0.03f), Vector3(0.03f, 1.35f, 0.03f), 0x33);
    maker.UseTexture("demo_shade.d3dtx");
    maker.AddBox(Vector3(-0.25f, 1.3f, -0.25f), Vector3(0.25f, 1.7f, 0.25f), 0x33);
    return MeshFile(maker, "demo_lamp", 2);
}

// A chair facing -z (the camera): seat, back and four legs.
std::string ChairMesh() {
    MeshMaker maker;
    maker.UseTexture("demo_wood_dark.d3dtx");
    for (float x : {-0.27f, 0.22f}) {
        for (float z : {-0.27f, 0.22f})
            maker.AddBox(Vector3(x, 0.0f, z), Vector3(x + 0.05f, 0.45f, z + 0.05f), 0x33);
    }
    maker.UseTexture("demo_chair.d3dtx");
    maker.UseTextureScale(4.0f);
    maker.AddBox(Vector3(-0.3f, 0.45f, -0.3f), Vector3(0.3f, 0.55f, 0.3f));
    maker.AddBox(Vector3(-0.3f, 0.55f, 0.2f), Vector3(0.3f, 1.2f, 0.3f));
    return MeshFile(maker, "demo_chair", 2);
}

// The crate: a box of half size 0.25 around its origin, its faces textured by demo_crate.d3dtx.
std::string CrateMesh() {
    MeshMaker maker;
    maker.UseTexture("demo_crate.d3dtx");
    maker.UseTextureScale(2.0f);
    maker.AddBox(Vector3(-0.25f, -0.25f, -0.25f), Vector3(0.25f, 0.25f, 0.25f));
    return MeshFile(maker, "demo_crate", 1);
}

// A television hanging on the back wall: its case and, in front, the picture the movie plays on
// (demo_screen.d3dtx, stretched over the quad as the picture's rows run).
// The case is glossy: highlights of exponent 1 / 0.5^2 = 4, at 0.6 of white.
std::string ScreenMesh() {
    MeshMaker maker;
    maker.UseTexture("demo_case.d3dtx");
    maker.AddBox(Vector3(-0.65f, -0.4f, 0.0f), Vector3(0.65f, 0.4f, 0.08f), 0x2F);
    maker.UseTexture("demo_screen.d3dtx");
    // Seen from the room, world +x is the screen's left: the picture runs towards -x.
    maker.AddQuad(Vector3(0.6f, -0.35f, -0.005f), Vector3(-1.2f, 0.0f, 0.0f), Vector3(0.0f, 0.7f, 0.0f), true);
    ObjCacheMgr cache; // the textures are named through a cache
    const std::string bytes = StoredFileBytes<D3DMesh>([&](D3DMesh& mesh) {
        mesh = maker.Build("demo_screen");
        D3DMesh::TriangleSet& glossy = mesh.mTriangleSets[0];
        glossy.mfReflectivity = 0.6f;
        glossy.mfEccentricity = 0.5f;
        glossy.mSpecularColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    });
    return CheckedReadBack<D3DMesh>(bytes, [](D3DMesh& back) {
        return back.mTriangleSets.GetSize() == 2 &&
               (back.mTriangleSets[0].mEffectFeatures & D3DMesh::eFeatureSpecular) != 0;
    });
}

// A door facing +z from its origin (the agent turns it to face the room), with a knob.
std::string DoorMesh() {
    MeshMaker maker;
    maker.UseTexture("demo_door.d3dtx");
    maker.AddQuad(Vector3(-0.5f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 2.1f, 0.0f), true);
    maker.UseTexture("demo_metal.d3dtx");
    maker.AddBox(Vector3(-0.42f, 0.95f, 0.0f), Vector3(-0.32f, 1.05f, 0.06f), 0x1F);
    return MeshFile(maker, "demo_door", 2);
}

// The hall: x from -1.5 to 1.5 and z up to 3; floor and walls run on past the camera (its walk
// boxes end at z = -2). The floor is a room's big static surface: half-unit tiles of one set
// with a triangle octree, so that only the part of it in view is drawn.
std::string HallFloorMesh() {
    MeshMaker maker;
    maker.UseTexture("demo_tiles.d3dtx");
    maker.UseTextureScale(1.0f);
    maker.AddGrid(Vector3(-1.5f, 0.0f, -6.0f), Vector3(0.0f, 0.0f, 9.0f), Vector3(3.0f, 0.0f, 0.0f), 18, 6);
    ObjCacheMgr cache; // the textures are named through a cache
    bool built = false;
    const std::string bytes = StoredFileBytes<D3DMesh>([&](D3DMesh& mesh) {
        mesh = maker.Build("demo_hall_floor");
        built = MeshMaker::AddOctrees(mesh);
    });
    return CheckedReadBack<D3DMesh>(built ? bytes : std::string(), [](D3DMesh& back) {
        return back.mTriangleSets.GetSize() == 1 && back.mTriangleSets[0].mpOctree &&
               back.mTriangleSets[0].mpOctree->KeepsEveryTriangle(back.mTriangleSets[0].mNumPrimitives);
    });
}

std::string HallWallsMesh() {
    MeshMaker maker;
    maker.UseTexture("demo_hall_wall.d3dtx");
    maker.UseTextureScale(2.0f);
    maker.AddQuad(Vector3(-1.5f, 0.0f, 3.0f), Vector3(0.0f, 3.4f, 0.0f), Vector3(3.0f, 0.0f, 0.0f));
    maker.AddQuad(Vector3(1.5f, 0.0f, -6.0f), Vector3(0.0f, 0.0f, 9.0f), Vector3(0.0f, 3.4f, 0.0f));
    maker.AddQuad(Vector3(-1.5f, 0.0f, -6.0f), Vector3(0.0f, 3.4f, 0.0f), Vector3(0.0f, 0.0f, 9.0f));
    maker.UseTexture("demo_ceiling.d3dtx");
    maker.AddQuad(Vector3(-1.5f, 3.4f, -6.0f), Vector3(3.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 9.0f));
    return MeshFile(maker, "demo_hall_walls", 2);
}

// A painting on the hall's back wall, facing -z, the picture upright as seen from the hall.
std::string PaintingMesh() {
    MeshMaker maker;
    maker.UseTexture("demo_painting.d3dtx");
    maker.AddQuad(Vector3(0.5f, -0.35f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.7f, 0.0f), true);
    return MeshFile(maker, "demo_painting", 1);
}

// --- Agent classes --------------------------------------------------------------------------

// An agent class: the module files (and other classes) as its parents, then its own keys.
std::string ClassFile(std::initializer_list<const char*> parents, const std::function<void(PropertySet&)>& fill) {
    ObjCacheMgr cache; // parents are named through a cache
    for (const char* parent : parents)
        cache.AddCachedObject<PropertySet>(String(parent), new PropertySet());
    return StoredFileBytes<PropertySet>([&](PropertySet& set) {
        for (const char* parent : parents)
            set.AddParent(Handle<PropertySet>(String(parent)), false);
        if (fill)
            fill(set);
    });
}

void SetMesh(PropertySet& set, const char* mesh) {
    set.SetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), Handle<D3DMesh>(String(mesh)), true);
}

// What the cursor shows over the agent and the rollover text the game prints.
void SetRollover(PropertySet& set, const char* text, const Vector3& min, const Vector3& max) {
    set.SetKeyValue(Symbol(Rollover::kTextKey), String(text), true);
    set.SetKeyValue(Symbol(Rollover::kCursorPropsKey), Handle<PropertySet>(String("demo_cursor_use.prop")), true);
    set.SetKeyValue(Symbol(Selectable::kExtentsMinKey), min, true);
    set.SetKeyValue(Symbol(Selectable::kExtentsMaxKey), max, true);
}

std::string LightClass(int type, const Color& colour, float intensity, float range, bool on) {
    return ClassFile({kLight}, [&](PropertySet& set) {
        LightType kind;
        kind.mLightType = type;
        set.SetKeyValue(Symbol(LightInstance::kTypeKey), kind, true);
        set.SetKeyValue(Symbol(LightInstance::kColorKey), colour, true);
        set.SetKeyValue(Symbol(LightInstance::kIntensityKey), intensity, true);
        set.SetKeyValue(Symbol(LightInstance::kMaxDistanceKey), range, true);
        set.SetKeyValue(Symbol(LightInstance::kTurnedOnKey), on, true);
    });
}

// A camera that looks at the walking character as it goes.
std::string FollowCameraClass() {
    return ClassFile({kCamera, NavCam::kModuleFile}, [](PropertySet& set) {
        set.SetKeyValue(Symbol(NavCam::kKeyTargetAgent), String("Hero"), true);
        set.SetKeyValue(Symbol(NavCam::kKeyTargetOffset), Vector3(0.0f, 0.0f, 0.0f), true);
        set.SetKeyValue(Symbol(NavCam::kKeyDampen), 3.0f, true);
    });
}

// --- The window's sky ---------------------------------------------------------------------------

// A sky with clouds, 32 x 16: deeper blue at the top, paler toward the horizon, the clouds' white
// a sum of waves that repeat across it, so the picture joins itself where it wraps.
std::string SkyTexture() {
    constexpr int kWide = 32;
    constexpr int kHigh = 16;
    constexpr float kTurn = 6.28318531f;
    std::vector<std::uint32_t> texels;
    for (int y = 0; y < kHigh; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / kHigh;
        for (int x = 0; x < kWide; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kWide;
            const float wave = 0.55f * std::sin(kTurn * (u + 0.12f * std::sin(kTurn * v))) +
                               0.35f * std::sin(kTurn * (3.0f * u + 0.3f + 0.5f * v)) +
                               0.25f * std::sin(kTurn * (5.0f * u + 0.7f));
            const float cloud = std::clamp((wave + 0.1f) * 1.4f * (1.0f - std::fabs(v - 0.45f)), 0.0f, 1.0f);
            const auto channel = [&](float top, float horizon) {
                const float sky = top + (horizon - top) * v;
                return static_cast<std::uint32_t>(std::lround(255.0f * (sky + (1.0f - sky) * cloud)));
            };
            texels.push_back(0xFF000000u | channel(0.30f, 0.62f) << 16 | channel(0.55f, 0.78f) << 8 |
                             channel(0.86f, 0.93f));
        }
    }
    return DemoTextureBytes("demo_sky.d3dtx", kWide, kHigh, texels);
}

// A window on the back wall, facing the room: the sky over a pane of 1.2 x 0.9 around its origin
// (its texture once across, running toward -x, the screen's right as the room sees it) in a dark
// wooden frame.
std::string WindowMesh() {
    MeshMaker maker;
    maker.UseTexture("demo_sky.d3dtx");
    maker.AddQuad(Vector3(0.6f, -0.45f, 0.0f), Vector3(-1.2f, 0.0f, 0.0f), Vector3(0.0f, 0.9f, 0.0f), true);
    maker.UseTexture("demo_wood_dark.d3dtx");
    maker.UseTextureScale(4.0f);
    maker.AddBox(Vector3(-0.66f, 0.45f, -0.04f), Vector3(0.66f, 0.51f, 0.0f), 0x24);
    maker.AddBox(Vector3(-0.66f, -0.51f, -0.04f), Vector3(0.66f, -0.45f, 0.0f), 0x24);
    maker.AddBox(Vector3(-0.66f, -0.45f, -0.04f), Vector3(-0.6f, 0.45f, 0.0f), 0x21);
    maker.AddBox(Vector3(0.6f, -0.45f, -0.04f), Vector3(0.66f, 0.45f, 0.0f), 0x21);
    return MeshFile(maker, "demo_window", 2);
}

// How long the clouds take to drift once across the window.
constexpr float kSkyDriftSeconds = 12.0f;

// The clouds drift: the sky's move U from 0 to 1 over the drift, straight on, played looping by
// the game (a move of 1 shows the sky as a move of 0 does).
std::string SkyDriftAnimation() {
    const DemoFloatTrack drift{"demo_sky.d3dtx", kDemoTextureMoveUTrack, {{0.0f, 0.0f}, {kSkyDriftSeconds, 1.0f}}};
    return DemoFloatAnimationBytes("demo_sky_drift.anm", kSkyDriftSeconds, {drift});
}

// The window's files: its sky, its mesh and class, and the drift of its clouds.
void AddWindowFiles(DemoFiles& files) {
    files.emplace_back("demo_sky.d3dtx", SkyTexture());
    files.emplace_back("demo_window.d3dmesh", WindowMesh());
    files.emplace_back("demo_window.prop",
                       ClassFile({kRenderable}, [](PropertySet& set) { SetMesh(set, "demo_window.d3dmesh"); }));
    files.emplace_back("demo_sky_drift.anm", SkyDriftAnimation());
}

// --- Scenes ---------------------------------------------------------------------------------

Quaternion Facing(const Vector3& direction) {
    Quaternion q(0.0f, 0.0f, 0.0f, 1.0f);
    q.SetDirection(direction);
    return q;
}

struct Placement {
    const char* mpName;
    const char* mpClass; // null: none
    Vector3 mPos;
    Quaternion mRot{0.0f, 0.0f, 0.0f, 1.0f};
};

// The scene's own agent is of the scene module, which hands the scene its keys.
constexpr const char* kSceneModule = "module_scene.prop";

// A scene file of the agents at their places; its own agent carries the scene keys. Empty when
// the write fails or the scene does not read back with every agent.
std::string SceneFile(const char* name, const std::vector<Placement>& agents,
                      const std::function<void(PropertySet&)>& sceneKeys) {
    ObjCacheMgr cache; // classes are named through a cache
    cache.AddCachedObject<PropertySet>(String(kSceneModule), new PropertySet());
    for (const Placement& agent : agents) {
        if (agent.mpClass != nullptr && !cache.ExistObject(String(agent.mpClass)))
            cache.AddCachedObject<PropertySet>(String(agent.mpClass), new PropertySet());
    }
    const std::string bytes = StoredFileBytes<Scene>([&](Scene& scene) {
        scene.mName = name;
        PropertySet& own = scene.AddAgent(name, Handle<PropertySet>(String(kSceneModule)))->mAgentSceneProps;
        own.SetKeyValue<float>(Symbol("Scene Time Scale"), 1.0f, true);
        if (sceneKeys)
            sceneKeys(own);
        for (const Placement& agent : agents) {
            const Handle<PropertySet> props =
                agent.mpClass != nullptr ? Handle<PropertySet>(String(agent.mpClass)) : Handle<PropertySet>();
            scene.FindOrCreateAgentInfo(agent.mpName, props, agent.mPos, agent.mRot, false);
        }
    });
    return CheckedReadBack<Scene>(
        bytes, [&](Scene& back) { return back.mAgentList.GetCount() == static_cast<int>(agents.size()) + 1; });
}

// The sound system's reverb presets by number: "Living Room" and "Hallway".
constexpr int kLivingRoomReverb = 5;
constexpr int kHallwayReverb = 13;

void SetReverb(PropertySet& set, int preset) {
    SoundReverbPreset reverb;
    reverb.mPreset = preset;
    set.SetKeyValue(Symbol("Scene Audio Reverb"), reverb, true);
}

// The television's film brings back old times: while the character remarks on it the game
// turns the room's after effects and its sepia tint on (the keys are there, off, for the game
// to set).
void SetMemoryTint(PropertySet& set) {
    set.SetKeyValue<bool>(Symbol("After Effects Enabled"), false, true);
    set.SetKeyValue<bool>(Symbol("FX Color Enabled"), false, true);
    set.SetKeyValue(Symbol("FX Color Tint"), Color(0.62f, 0.48f, 0.30f, 1.0f), true);
    set.SetKeyValue(Symbol("FX Color Opacity"), 0.45f, true);
}

// The hall's haze: fog from 3 to 14 units from the eye, toward a pale grey-blue.
void SetHallHaze(PropertySet& set) {
    set.SetKeyValue<bool>(Symbol("Fog Enabled"), true, true);
    set.SetKeyValue(Symbol("Fog Color"), Color(0.72f, 0.76f, 0.82f, 1.0f), true);
    set.SetKeyValue(Symbol("Fog Near Plane"), 3.0f, true);
    set.SetKeyValue(Symbol("Fog Far Plane"), 14.0f, true);
}

// The reading room: lamp (its light off until the player switches it on), chair, crate, the
// television, the door to the hall, three lights, the following camera and the character.
std::string ReadingRoomScene() {
    return SceneFile(
        "demo_room",
        {
            {"Camera", "demo_camera.prop", Vector3(0.5f, 2.8f, -5.2f), Facing(Vector3(0.0f, -2.3f, 6.0f))},
            {"Ambient", "demo_light_room_ambient.prop", Vector3(0.5f, 2.0f, 0.0f)},
            {"Sun", "demo_light_room_sun.prop", Vector3(0.5f, 3.0f, -2.0f), Facing(Vector3(-0.4f, -1.0f, 0.6f))},
            {"LampLight", "demo_light_lamp.prop", Vector3(2.2f, 1.5f, 1.8f)},
            {"LampShadow", "demo_light_lamp_shadow.prop", Vector3(2.2f, 1.5f, 1.8f)},
            {"Floor", "demo_floor.prop", Vector3()},
            {"Walls", "demo_walls.prop", Vector3()},
            {"Lamp", "demo_lamp.prop", Vector3(2.2f, 0.0f, 1.8f)},
            {"Chair", "demo_chair.prop", Vector3(-1.2f, 0.0f, 1.7f)},
            {"Crate", "demo_crate.prop", Vector3(0.3f, 0.25f, 2.0f)},
            {"Screen", "demo_screen.prop", Vector3(0.5f, 1.45f, 2.42f)},
            {"Window", "demo_window.prop", Vector3(-1.25f, 1.9f, 2.48f)},
            {"Door", "demo_door.prop", Vector3(-1.98f, 0.0f, 0.0f), Facing(Vector3(1.0f, 0.0f, 0.0f))},
            {"Hero", "demo_hero.prop", Vector3(0.5f, 0.0f, -1.0f), Facing(Vector3(0.0f, 0.0f, -1.0f))},
        },
        [](PropertySet& set) {
            SetReverb(set, kLivingRoomReverb);
            SetMemoryTint(set);
            set.SetKeyValue(Symbol("Shadow Color"), Color(0.1f, 0.08f, 0.06f, 1.0f), true);
        });
}

// The hall behind the door: a painting, a crate, the door back, its lights and camera.
std::string HallScene() {
    return SceneFile(
        "demo_hall",
        {
            {"HallCamera", "demo_hall_camera.prop", Vector3(0.0f, 2.7f, -4.6f), Facing(Vector3(0.0f, -2.2f, 6.0f))},
            {"HallAmbient", "demo_light_hall_ambient.prop", Vector3(0.0f, 2.0f, 0.0f)},
            {"HallLight", "demo_light_hall.prop", Vector3(0.0f, 2.5f, 1.0f)},
            {"HallFloor", "demo_hall_floor.prop", Vector3()},
            {"HallWalls", "demo_hall_walls.prop", Vector3()},
            {"Painting", "demo_painting.prop", Vector3(0.0f, 1.5f, 2.98f)},
            {"HallDoor", "demo_door.prop", Vector3(1.48f, 0.0f, 0.0f), Facing(Vector3(-1.0f, 0.0f, 0.0f))},
            {"HallCrate", "demo_crate.prop", Vector3(-1.0f, 0.25f, 2.4f)},
            {"Hero", "demo_hero.prop", Vector3(1.0f, 0.0f, 0.0f), Facing(Vector3(-1.0f, 0.0f, 0.0f))},
        },
        [](PropertySet& set) {
            SetReverb(set, kHallwayReverb);
            SetHallHaze(set);
        });
}

// The screen's overlay: its own camera at the origin looking along +z and the text agents the
// game writes into (their places are set by the boot script), drawn over the rooms.
std::string InterfaceScene() {
    return SceneFile("demo_ui",
                     {
                         {"UICamera", "demo_ui_camera.prop", Vector3()},
                         {"RolloverText", "demo_text.prop", Vector3(0.0f, 0.24f, 1.0f)},
                         {"SubtitleText", "demo_subtitle.prop", Vector3(0.0f, -0.29f, 1.0f)},
                         {"ChoiceText", "demo_choices.prop", Vector3(0.0f, -0.17f, 1.0f)},
                         {"HintText", "demo_hint.prop", Vector3(0.0f, 0.31f, 1.0f)},
                     },
                     [](PropertySet& set) { set.SetKeyValue<int>(Symbol("Scene Render Priority"), 100, true); });
}

std::string WalkBoxesFile(int columns, int rows, const Vector3& origin) {
    const std::string bytes =
        StoredFileBytes<WalkBoxes>([&](WalkBoxes& boxes) { boxes = WalkBoxShapes::Grid(columns, rows, 1.0f, origin); });
    return CheckedReadBack<WalkBoxes>(bytes,
                                      [&](WalkBoxes& back) { return back.mTris.GetSize() == 2 * columns * rows; });
}

// A text agent of the demo's font.
std::string TextClass(const Color& colour, float scale, bool background, float width = 6.5f) {
    return ClassFile({kText}, [&](PropertySet& set) {
        set.SetKeyValue(Symbol("Text Font"), Handle<Font>(String("demo_font.font")), true);
        set.SetKeyValue(Symbol("Text Color"), colour, true);
        set.SetKeyValue(Symbol("Text Scale"), scale, true);
        set.SetKeyValue(Symbol("Text Background"), background, true);
        set.SetKeyValue(Symbol("Text Background Color"), Color(0.0f, 0.0f, 0.0f, 0.6f), true);
        set.SetKeyValue(Symbol("Text Width"), width, true);
        set.SetKeyValue(Symbol("Text Max Lines To Display"), 4, true);
        set.SetKeyValue(Symbol("Text Render Layer"), 10, true);
    });
}

} // namespace

void AddWorldFiles(DemoFiles& files) {
    // Textures of the rooms.
    files.emplace_back("demo_floor.d3dtx", FloorTexture());
    files.emplace_back("demo_wall.d3dtx", StripeTexture("demo_wall.d3dtx", 0xFFE8DDC4u, 0xFFDCCFB2u));
    files.emplace_back("demo_hall_wall.d3dtx", StripeTexture("demo_hall_wall.d3dtx", 0xFF9FB3C8u, 0xFF91A5BAu));
    files.emplace_back("demo_tiles.d3dtx", TilesTexture());
    files.emplace_back("demo_chair.d3dtx", CheckerTexture("demo_chair.d3dtx", 0xFFA8322Du, 0xFF93271Fu, 4));
    files.emplace_back("demo_wood_dark.d3dtx", DemoSolidTextureBytes("demo_wood_dark.d3dtx", 0xFF4B2E17u));
    files.emplace_back("demo_ceiling.d3dtx", DemoSolidTextureBytes("demo_ceiling.d3dtx", 0xFFEFEBE2u));
    files.emplace_back("demo_door.d3dtx", CheckerTexture("demo_door.d3dtx", 0xFF6B4423u, 0xFF5E3B1Eu, 4));
    files.emplace_back("demo_metal.d3dtx", DemoSolidTextureBytes("demo_metal.d3dtx", 0xFF707478u));
    files.emplace_back("demo_shade.d3dtx", DemoSolidTextureBytes("demo_shade.d3dtx", 0xFFF2E2A0u));
    files.emplace_back("demo_case.d3dtx", DemoSolidTextureBytes("demo_case.d3dtx", 0xFF26262Au));
    files.emplace_back("demo_screen.d3dtx", DemoSolidTextureBytes("demo_screen.d3dtx", 0xFF101418u));
    files.emplace_back("demo_painting.d3dtx", PaintingTexture());
    // The crate's: 2 x 2 texels of wood and its grain.
    files.emplace_back("demo_crate.d3dtx", DemoTextureBytes("demo_crate.d3dtx", 2, 2,
                                                            {0xFF8B5A2Bu, 0xFF6B4423u, 0xFF6B4423u, 0xFF8B5A2Bu}));

    // Meshes.
    files.emplace_back("demo_floor.d3dmesh", RoomFloorMesh());
    files.emplace_back("demo_walls.d3dmesh", RoomWallsMesh());
    files.emplace_back("demo_lamp.d3dmesh", LampMesh());
    files.emplace_back("demo_chair.d3dmesh", ChairMesh());
    files.emplace_back("demo_crate.d3dmesh", CrateMesh());
    files.emplace_back("demo_screen.d3dmesh", ScreenMesh());
    files.emplace_back("demo_door.d3dmesh", DoorMesh());
    files.emplace_back("demo_hall_floor.d3dmesh", HallFloorMesh());
    files.emplace_back("demo_hall_walls.d3dmesh", HallWallsMesh());
    files.emplace_back("demo_painting.d3dmesh", PaintingMesh());

    // Classes of what stands in the rooms. The Lamp's class comes from the zip file (AddGameFiles).
    files.emplace_back("demo_floor.prop", ClassFile({kRenderable}, [](PropertySet& set) {
                           SetMesh(set, "demo_floor.d3dmesh");
                           set.SetKeyValue(Symbol("Receive Shadow Intensity"), 0.6f, true);
                       }));
    files.emplace_back("demo_walls.prop",
                       ClassFile({kRenderable}, [](PropertySet& set) { SetMesh(set, "demo_walls.d3dmesh"); }));
    files.emplace_back("demo_chair.prop", ClassFile({kRenderable, kSelectable, kRollover}, [](PropertySet& set) {
                           SetMesh(set, "demo_chair.d3dmesh");
                           SetRollover(set, "An old armchair", Vector3(-0.3f, 0.0f, -0.3f), Vector3(0.3f, 1.2f, 0.3f));
                       }));
    files.emplace_back("demo_crate.prop", ClassFile({kRenderable, kSelectable, kRollover}, [](PropertySet& set) {
                           SetMesh(set, "demo_crate.d3dmesh");
                           SetRollover(set, "A crate of old books", Vector3(-0.25f, -0.25f, -0.25f),
                                       Vector3(0.25f, 0.25f, 0.25f));
                       }));
    files.emplace_back("demo_screen.prop",
                       ClassFile({kRenderable, MoviePlayer::kModuleFile, kSelectable, kRollover}, [](PropertySet& set) {
                           SetMesh(set, "demo_screen.d3dmesh");
                           set.SetKeyValue(Symbol(MoviePlayer::kMovieNameKey), String("demo_intro.mkv"), true);
                           set.SetKeyValue(Symbol(MoviePlayer::kTextureNameKey), String("demo_screen.d3dtx"), true);
                           set.SetKeyValue(Symbol(MoviePlayer::kLoopingKey), true, true);
                           set.SetKeyValue(Symbol(MoviePlayer::kPlayingKey), false, true);
                           SetRollover(set, "The television", Vector3(-0.65f, -0.4f, -0.1f),
                                       Vector3(0.65f, 0.4f, 0.1f));
                       }));
    files.emplace_back("demo_door.prop", ClassFile({kRenderable, kSelectable, kRollover}, [](PropertySet& set) {
                           SetMesh(set, "demo_door.d3dmesh");
                           SetRollover(set, "The door", Vector3(-0.5f, 0.0f, 0.0f), Vector3(0.5f, 2.1f, 0.1f));
                       }));
    files.emplace_back("demo_hall_floor.prop",
                       ClassFile({kRenderable}, [](PropertySet& set) { SetMesh(set, "demo_hall_floor.d3dmesh"); }));
    files.emplace_back("demo_hall_walls.prop",
                       ClassFile({kRenderable}, [](PropertySet& set) { SetMesh(set, "demo_hall_walls.d3dmesh"); }));
    files.emplace_back("demo_painting.prop", ClassFile({kRenderable, kSelectable, kRollover}, [](PropertySet& set) {
                           SetMesh(set, "demo_painting.d3dmesh");
                           SetRollover(set, "A painting of a sunny hill", Vector3(-0.5f, -0.35f, -0.05f),
                                       Vector3(0.5f, 0.35f, 0.05f));
                       }));

    // Lights: the room's ambient and sun, the lamp's bulb (off at the start), the hall's two.
    files.emplace_back("demo_light_room_ambient.prop",
                       LightClass(LightType::eLocalAmbient, Color(0.45f, 0.42f, 0.38f, 1.0f), 1.0f, 20.0f, true));
    files.emplace_back("demo_light_room_sun.prop",
                       LightClass(LightType::eDirectional, Color(0.45f, 0.45f, 0.5f, 1.0f), 1.0f, 50.0f, true));
    files.emplace_back("demo_light_lamp.prop",
                       LightClass(LightType::ePoint, Color(1.0f, 0.85f, 0.55f, 1.0f), 1.5f, 4.5f, false));
    // The bulb's shadows come from a light of their own: shadow-casting lights light nothing. Its
    // light is the bulb's, which its shadows take away.
    files.emplace_back("demo_light_lamp_shadow.prop",
                       LightClass(LightType::ePointShadows, Color(1.0f, 0.85f, 0.55f, 1.0f), 1.5f, 4.5f, false));
    files.emplace_back("demo_light_hall_ambient.prop",
                       LightClass(LightType::eLocalAmbient, Color(0.35f, 0.4f, 0.5f, 1.0f), 1.0f, 20.0f, true));
    files.emplace_back("demo_light_hall.prop",
                       LightClass(LightType::ePoint, Color(0.9f, 0.9f, 1.0f, 1.0f), 1.2f, 6.0f, true));

    // Cameras: the rooms' cameras follow the character; the overlay's stands still.
    files.emplace_back("demo_camera.prop", FollowCameraClass());
    files.emplace_back("demo_hall_camera.prop", FollowCameraClass());
    files.emplace_back("demo_ui_camera.prop", ClassFile({kCamera}, nullptr));

    // Text agents of the overlay.
    files.emplace_back("demo_text.prop", TextClass(Color(1.0f, 0.95f, 0.7f, 1.0f), 1.0f, false));
    files.emplace_back("demo_subtitle.prop", TextClass(Color(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, true));
    files.emplace_back("demo_choices.prop", TextClass(Color(0.7f, 0.9f, 1.0f, 1.0f), 1.0f, true));
    files.emplace_back("demo_hint.prop", TextClass(Color(0.8f, 0.8f, 0.8f, 1.0f), 0.75f, false, 9.0f));

    AddWindowFiles(files);

    // Scenes and their floors.
    files.emplace_back("demo_room.scene", ReadingRoomScene());
    files.emplace_back("demo_room.wbox", WalkBoxesFile(5, 5, Vector3(-2.0f, 0.0f, -2.5f)));
    files.emplace_back("demo_ui.scene", InterfaceScene());
    // The hall comes from the archive (AddGameFiles) with its floor.
}

std::string DemoHallSceneBytes() {
    return HallScene();
}

std::string DemoHallWalkBoxesBytes() {
    return WalkBoxesFile(3, 5, Vector3(-1.5f, 0.0f, -2.0f));
}
