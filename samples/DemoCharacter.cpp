// The walking character, "Hero": a skeleton of eleven joints, a mesh of boxes skinned to them,
// a walk cycle whose feet plant once per step (so the footsteps module hears two steps a
// cycle) and whose root speed matches the stride, an idle, and the class that gives the agent
// its modules.
#include "DemoAnimation.h"
#include "DemoFiles.h"
#include "DemoGeometry.h"

#include "animation/Animation.h"
#include "animation/Skeleton.h"
#include "chore/AnimOrChore.h"
#include "containers/DCArray.h"
#include "core/Symbol.h"
#include "media/SoundData.h"
#include "mesh/RenderObject_Mesh.h"
#include "motion/WalkBoxes.h"
#include "propertyset/PropertySet.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ObjectStreams.h"

#include <cmath>

namespace {

struct Joint {
    const char* mpName;
    int mParent;
    Vector3 mLocal; // rest place below the parent
};

// Hips at 0.82 over the feet, so a leg swung 20 degrees lifts its foot by less than 0.05.
constexpr float kLegLength = 0.82f;
constexpr float kSwingDegrees = 20.0f;
constexpr float kStepLift = 0.1f;
constexpr float kCycleSeconds = 1.0f;

const Joint kJoints[] = {
    {"root", -1, Vector3()},
    {"pelvis", 0, Vector3(0.0f, kLegLength, 0.0f)},
    {"spine", 1, Vector3(0.0f, 0.08f, 0.0f)},
    {"head", 2, Vector3(0.0f, 0.62f, 0.0f)},
    {"jaw", 3, Vector3(0.0f, 0.05f, 0.1f)},
    {"leg_l", 1, Vector3(0.1f, 0.0f, 0.0f)},
    {"foot_l", 5, Vector3(0.0f, -kLegLength, 0.0f)},
    {"leg_r", 1, Vector3(-0.1f, 0.0f, 0.0f)},
    {"foot_r", 7, Vector3(0.0f, -kLegLength, 0.0f)},
    {"arm_l", 2, Vector3(0.27f, 0.52f, 0.0f)},
    {"arm_r", 2, Vector3(-0.27f, 0.52f, 0.0f)},
};
constexpr int kJointCount = static_cast<int>(sizeof(kJoints) / sizeof(kJoints[0]));

enum JointIndex { eRoot, ePelvis, eSpine, eHead, eJaw, eLegL, eFootL, eLegR, eFootR, eArmL, eArmR };

std::vector<std::string> JointNames() {
    std::vector<std::string> names;
    for (const Joint& joint : kJoints)
        names.emplace_back(joint.mpName);
    return names;
}

std::string SkeletonFile() {
    const std::string bytes = StoredFileBytes<Skeleton>([](Skeleton& skeleton) {
        for (const Joint& joint : kJoints) {
            Skeleton::Entry& entry = *skeleton.mEntries.AddNewElement();
            entry.mJointName = Symbol(joint.mpName);
            entry.mParentName = joint.mParent >= 0 ? Symbol(kJoints[joint.mParent].mpName) : Symbol();
            entry.mParentIndex = joint.mParent;
            entry.mLocalPos = joint.mLocal;
            entry.mLocalQuat = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
            entry.mFlags.Set(Skeleton::Entry::eEssential);
        }
    });
    return CheckedReadBack<Skeleton>(bytes, [](Skeleton& back) { return back.mEntries.GetSize() == kJointCount; });
}

// Boxes of the body, each on its joint, in the character's rest frame (facing +z).
std::string HeroMesh() {
    ObjCacheMgr cache; // the textures are named through a cache
    MeshMaker maker;
    maker.UseTextureScale(4.0f);
    const auto box = [&](int joint, const char* texture, const Vector3& min, const Vector3& max) {
        maker.UseBone(joint);
        maker.UseTexture(texture);
        maker.AddBox(min, max);
    };
    const float hip = kLegLength;
    box(eLegL, "demo_trousers.d3dtx", Vector3(0.03f, 0.06f, -0.07f), Vector3(0.17f, hip, 0.07f));
    box(eLegR, "demo_trousers.d3dtx", Vector3(-0.17f, 0.06f, -0.07f), Vector3(-0.03f, hip, 0.07f));
    box(eFootL, "demo_shoes.d3dtx", Vector3(0.03f, 0.0f, -0.08f), Vector3(0.17f, 0.07f, 0.13f));
    box(eFootR, "demo_shoes.d3dtx", Vector3(-0.17f, 0.0f, -0.08f), Vector3(-0.03f, 0.07f, 0.13f));
    box(eSpine, "demo_shirt.d3dtx", Vector3(-0.22f, hip, -0.12f), Vector3(0.22f, hip + 0.62f, 0.12f));
    box(eArmL, "demo_shirt.d3dtx", Vector3(0.22f, hip + 0.12f, -0.06f), Vector3(0.32f, hip + 0.6f, 0.06f));
    box(eArmR, "demo_shirt.d3dtx", Vector3(-0.32f, hip + 0.12f, -0.06f), Vector3(-0.22f, hip + 0.6f, 0.06f));
    box(eArmL, "demo_skin.d3dtx", Vector3(0.23f, hip + 0.02f, -0.05f), Vector3(0.31f, hip + 0.12f, 0.05f));
    box(eArmR, "demo_skin.d3dtx", Vector3(-0.31f, hip + 0.02f, -0.05f), Vector3(-0.23f, hip + 0.12f, 0.05f));
    const float neck = hip + 0.7f;
    box(eHead, "demo_skin.d3dtx", Vector3(-0.13f, neck + 0.08f, -0.12f), Vector3(0.13f, neck + 0.36f, 0.12f));
    box(eHead, "demo_hair.d3dtx", Vector3(-0.14f, neck + 0.33f, -0.13f), Vector3(0.14f, neck + 0.4f, 0.13f));
    box(eSpine, "demo_skin.d3dtx", Vector3(-0.05f, neck - 0.1f, -0.05f), Vector3(0.05f, neck + 0.08f, 0.05f));
    // The jaw: the lower face, which the lines' lip sync opens and closes.
    box(eJaw, "demo_skin.d3dtx", Vector3(-0.11f, neck, -0.1f), Vector3(0.11f, neck + 0.1f, 0.125f));
    box(eHead, "demo_mouth.d3dtx", Vector3(-0.06f, neck + 0.09f, 0.118f), Vector3(0.06f, neck + 0.12f, 0.122f));
    const std::string bytes =
        StoredFileBytes<D3DMesh>([&](D3DMesh& mesh) { mesh = maker.Build("demo_hero", JointNames()); });
    return CheckedReadBack<D3DMesh>(bytes, [](D3DMesh& back) {
        return back.mbDeformable && back.mBonePalettes.GetSize() == 1 && back.mpBlendIndexBuffer;
    });
}

constexpr float kDegreesPerRadian = 57.2957795f;
const Vector3 kAxisX(1.0f, 0.0f, 0.0f);
const Vector3 kAxisY(0.0f, 1.0f, 0.0f);
const Quaternion kNoTurn(0.0f, 0.0f, 0.0f, 1.0f);

// A leg's swing at phase (0 to 1 of the cycle): the foot in front at 0, under the hip at 0.25,
// behind at 0.5 (the stance, foot on the ground), swung forward lifted in the second half.
float LegDegrees(float phase) {
    return -kSwingDegrees * std::cos(2.0f * 3.14159265f * phase);
}
float FootLift(float phase) {
    return phase <= 0.5f ? 0.0f : kStepLift * std::sin(2.0f * 3.14159265f * (phase - 0.5f));
}

// The walk: nine keys a cycle on the legs, feet, arms and pelvis, and the root speed: a planted
// foot moves back by twice the leg's reach each half cycle.
std::string WalkAnimation() {
    const float stride = 2.0f * kLegLength * std::sin(kSwingDegrees / kDegreesPerRadian);
    const float speed = 2.0f * stride / kCycleSeconds;
    std::vector<DemoTrack> tracks;
    for (int joint : {eLegL, eLegR, eFootL, eFootR, eArmL, eArmR, ePelvis})
        tracks.push_back({kJoints[joint].mpName, kDemoSkeletonTrack, {}});
    for (int k = 0; k <= 8; ++k) {
        const float t = static_cast<float>(k) * kCycleSeconds / 8.0f;
        const float left = t / kCycleSeconds;
        const float right = left + 0.5f > 1.0f ? left - 0.5f : left + 0.5f;
        tracks[0].mKeys.push_back({t, DemoTurn(kAxisX, LegDegrees(left)), kJoints[eLegL].mLocal});
        tracks[1].mKeys.push_back({t, DemoTurn(kAxisX, LegDegrees(right)), kJoints[eLegR].mLocal});
        tracks[2].mKeys.push_back({t, kNoTurn, kJoints[eFootL].mLocal + Vector3(0.0f, FootLift(left), 0.0f)});
        tracks[3].mKeys.push_back({t, kNoTurn, kJoints[eFootR].mLocal + Vector3(0.0f, FootLift(right), 0.0f)});
        tracks[4].mKeys.push_back({t, DemoTurn(kAxisX, -0.75f * LegDegrees(left)), kJoints[eArmL].mLocal});
        tracks[5].mKeys.push_back({t, DemoTurn(kAxisX, -0.75f * LegDegrees(right)), kJoints[eArmR].mLocal});
        const float bob = 0.02f * std::fabs(std::sin(2.0f * 3.14159265f * left));
        tracks[6].mKeys.push_back({t, kNoTurn, kJoints[ePelvis].mLocal - Vector3(0.0f, bob, 0.0f)});
    }
    tracks.push_back(
        {"relativeNode",
         kDemoNamedTrack,
         {{0.0f, kNoTurn, Vector3(0.0f, 0.0f, speed)}, {kCycleSeconds, kNoTurn, Vector3(0.0f, 0.0f, speed)}}});
    return DemoAnimationBytes("demo_hero_walk.anm", kCycleSeconds, tracks);
}

// Standing: a slow breath in the spine and a glance left and right.
std::string IdleAnimation() {
    std::vector<DemoTrack> tracks = {{"spine", kDemoSkeletonTrack, {}}, {"head", kDemoSkeletonTrack, {}}};
    for (int k = 0; k <= 4; ++k) {
        const float t = static_cast<float>(k);
        const float wave = std::sin(3.14159265f * t / 2.0f);
        tracks[0].mKeys.push_back({t, DemoTurn(kAxisX, 2.0f * wave), kJoints[eSpine].mLocal});
        tracks[1].mKeys.push_back({t, DemoTurn(kAxisY, 8.0f * wave), kJoints[eHead].mLocal});
    }
    return DemoAnimationBytes("demo_hero_idle.anm", 4.0f, tracks);
}

std::string HeroClass() {
    const char* const parents[] = {RenderObject_Mesh::kModuleFile, "module_skeleton.prop", "module_path_to.prop",
                                   "module_walk_animator.prop", "module_footsteps.prop"};
    ObjCacheMgr cache;
    for (const char* parent : parents)
        cache.AddCachedObject<PropertySet>(String(parent), new PropertySet());
    return StoredFileBytes<PropertySet>([&](PropertySet& set) {
        for (const char* parent : parents)
            set.AddParent(Handle<PropertySet>(String(parent)), false);
        set.SetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), Handle<D3DMesh>(String("demo_hero.d3dmesh")), true);
        set.SetKeyValue<Handle<Skeleton>>(Symbol("Skeleton File"), Handle<Skeleton>(String("demo_hero.skl")), true);
        AnimOrChore walk;
        walk.SetAnimation(Handle<Animation>(String("demo_hero_walk.anm")));
        set.SetKeyValue<AnimOrChore>(Symbol("Walk Animation - Forward"), walk, true);
        AnimOrChore idle;
        idle.SetAnimation(Handle<Animation>(String("demo_hero_idle.anm")));
        set.SetKeyValue<AnimOrChore>(Symbol("Walk Animation - Idle"), idle, true);
        set.SetKeyValue<Handle<WalkBoxes>>(Symbol("Walk Animator - Walk Boxes"),
                                           Handle<WalkBoxes>(String("demo_room.wbox")), true);
        DCArray<String> feet;
        feet.AppendElement(String("foot_l"));
        feet.AppendElement(String("foot_r"));
        set.SetKeyValue<DCArray<String>>(Symbol("Footsteps - Foot Nodes"), feet, true);
        DCArray<Handle<SoundData>> steps;
        steps.AppendElement(Handle<SoundData>(String("demo_step_a.wav")));
        steps.AppendElement(Handle<SoundData>(String("demo_step_b.wav")));
        set.SetKeyValue<DCArray<Handle<SoundData>>>(Symbol("Footsteps - Sound files"), steps, true);
        set.SetKeyValue<float>(Symbol("Walk Radius"), 0.25f, true);
        // The lamp's shadow light throws the character's shadow; the character takes none.
        set.SetKeyValue<bool>(Symbol("Cast Shadow"), true, true);
        set.SetKeyValue<bool>(Symbol("Receive Shadows"), false, true);
    });
}

} // namespace

void AddCharacterFiles(DemoFiles& files) {
    files.emplace_back("demo_skin.d3dtx", DemoSolidTextureBytes("demo_skin.d3dtx", 0xFFE0B08Au));
    files.emplace_back("demo_hair.d3dtx", DemoSolidTextureBytes("demo_hair.d3dtx", 0xFF4A2F1Cu));
    files.emplace_back("demo_shirt.d3dtx", DemoSolidTextureBytes("demo_shirt.d3dtx", 0xFF3C6EB4u));
    files.emplace_back("demo_trousers.d3dtx", DemoSolidTextureBytes("demo_trousers.d3dtx", 0xFF3A3A44u));
    files.emplace_back("demo_shoes.d3dtx", DemoSolidTextureBytes("demo_shoes.d3dtx", 0xFF1E1A18u));
    files.emplace_back("demo_mouth.d3dtx", DemoSolidTextureBytes("demo_mouth.d3dtx", 0xFF7A2E2Au));
    files.emplace_back("demo_hero.skl", SkeletonFile());
    files.emplace_back("demo_hero.d3dmesh", HeroMesh());
    files.emplace_back("demo_hero_walk.anm", WalkAnimation());
    files.emplace_back("demo_hero_idle.anm", IdleAnimation());
    files.emplace_back("demo_hero.prop", HeroClass());
}

// The jaw's track of a line's lip sync: open on every spoken syllable (start, end in seconds).
std::string DemoLipSyncBytes(const char* name, float length, const std::vector<std::pair<float, float>>& syllables) {
    DemoTrack jaw{"jaw", kDemoSkeletonTrack, {}};
    const Vector3 rest = kJoints[eJaw].mLocal;
    jaw.mKeys.push_back({0.0f, kNoTurn, rest});
    for (const auto& [start, end] : syllables) {
        jaw.mKeys.push_back({start, kNoTurn, rest});
        jaw.mKeys.push_back({(start + end) * 0.5f, DemoTurn(kAxisX, 14.0f), rest - Vector3(0.0f, 0.03f, 0.0f)});
        jaw.mKeys.push_back({end, kNoTurn, rest});
    }
    jaw.mKeys.push_back({length, kNoTurn, rest});
    return DemoAnimationBytes(name, length, {jaw});
}
