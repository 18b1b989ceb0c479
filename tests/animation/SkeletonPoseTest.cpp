// Posing a skeleton instance: binding values to joints, the pose rules, the frame update with
// its solvers, skinning matrices, and the containers of joints and joint records.
#include "SkeletonTestSupport.h"

#include "animation/KeyframedValue.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kHomogenized = AnimationValueInterfaceBase::kValueHomogenized;

// A value of another type than Transform.
class FloatValue : public AnimatedValueInterface<float> {
public:
    explicit FloatValue(const char* joint) { mName = Symbol(joint); }
};

// Counts how often the joint's mixer asks it.
class CountingTransformValue : public FixedTransformValue {
public:
    using FixedTransformValue::FixedTransformValue;
    void ComputeValue(void* result, float time, float weight) override {
        ++mCalls;
        FixedTransformValue::ComputeValue(result, time, weight);
    }
    int mCalls = 0;
};

// A keyed track whose own evaluation moves the keys' place along x.
class ShiftedKeyedValue : public KeyframedValue<Transform> {
public:
    void ComputeValue(void* result, float time, float weight) override {
        ++mCalls;
        KeyframedValue<Transform>::ComputeValue(result, time, weight);
        static_cast<ComputedValue<Transform>*>(result)->mValue.mTrans.x += 1.0f;
    }
    int mCalls = 0;
};

ComputedValue<Transform> MixResult(const Transform& value, float transContribution, float rotContribution) {
    ComputedValue<Transform> record;
    record.mValue = value;
    record.mAdditiveValue = Transform();
    record.mTransContribution = transContribution;
    record.mRotContribution = rotContribution;
    return record;
}

// Poses together through the pass and alone joint by joint; every joint's node must have the
// same bits in both.
void ExpectThePassPosesAsJointByJoint(SkeletonInstance* together, SkeletonInstance* alone, int joints) {
    together->UpdatePose(false, false);
    for (SklNodeData& record : alone->mNodes)
        record.UpdateNode(false, false, Vector3(1.0f, 1.0f, 1.0f));
    for (int j = 0; j < joints; ++j) {
        SCOPED_TRACE(j);
        const Node* mixed = together->mNodes[j].mpNode.Get();
        const Node* single = alone->mNodes[j].mpNode.Get();
        const Quaternion& q = mixed->mLocalRotation;
        const Quaternion& r = single->mLocalRotation;
        EXPECT_EQ(0, std::memcmp(&q, &r, sizeof(Quaternion)))
            << q.x << " " << q.y << " " << q.z << " " << q.w << " against " << r.x << " " << r.y << " " << r.z << " "
            << r.w;
        EXPECT_EQ(0, std::memcmp(&mixed->mLocalPosition, &single->mLocalPosition, sizeof(Vector3)));
    }
}

} // namespace

class SkeletonPoseTest : public SkeletonTest {
protected:
    template <class V, class... A> V* Value(A&&... arguments) {
        auto* value = new V(std::forward<A>(arguments)...);
        mValues.emplace_back(value);
        return value;
    }
    ~SkeletonPoseTest() override {
        mInstances.clear();
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        mValues.clear();
    }

    std::vector<std::unique_ptr<AnimationValueInterfaceBase>> mValues;
};

// Full weight, nothing additive: the node's place follows from the value by the rules of its
// convention (bone length and homogenous turn, or the per-axis translation scale).
TEST_F(SkeletonPoseTest, AValueAtFullWeightPlacesTheNodeByItsConvention) {
    struct Case {
        const char* name;
        Vector3 localPos;
        Vector3 scale;
        std::uint32_t flags;
        Vector3 animated;
    };
    const Case cases[] = {
        {"homogenised, bone 2", Vector3(0.0f, 2.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), kHomogenized,
         Vector3(0.0f, 0.5f, 0.0f)},
        {"not homogenised, scale x 2", Vector3(1.0f, 0.0f, 0.0f), Vector3(2.0f, 1.0f, 1.0f), 0,
         Vector3(1.0f, 0.0f, 0.0f)},
        {"homogenised, turned", Vector3(3.0f, 0.0f, 4.0f), Vector3(2.0f, 1.0f, 1.0f), kHomogenized,
         Vector3(0.2f, 0.1f, -0.3f)},
        {"not homogenised, scale y z", Vector3(0.0f, 1.0f, 1.0f), Vector3(1.0f, 0.5f, 3.0f), 0,
         Vector3(0.4f, -2.0f, 1.0f)},
        {"homogenised, bone 0", Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), kHomogenized,
         Vector3(0.5f, 0.0f, 0.0f)},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Skeleton::Entry joint = Joint("bone", -1, c.localPos);
        joint.mAnimTranslationScale = c.scale;
        SkeletonInstance* instance = Instance(CacheSkeleton("pose" + std::to_string(index++) + ".skl", {joint}));
        const Skeleton::Entry& entry = instance->GetSkeleton()->mEntries[0];

        const Quaternion rotation = AxisAngle(Vector3(1.0f, 2.0f, 0.5f), 0.7f);
        Ptr<PlaybackController> controller = Controller();
        ASSERT_TRUE(instance->AddAnimatedValue(
            controller, Value<FixedTransformValue>("bone", Transform(rotation, c.animated), c.flags)));
        instance->Update();

        Vector3 expected;
        if (c.flags & kHomogenized) {
            expected = entry.mBoneLength > 1e-6f ? (c.animated * entry.mBoneLength) * entry.mHomogenousRot : c.animated;
        } else {
            expected = Vector3(c.animated.x * c.scale.x, c.animated.y * c.scale.y, c.animated.z * c.scale.z);
        }
        Node* node = instance->mNodes[0].mpNode.Get();
        ExpectNear(node->mLocalPosition, expected);
        ExpectSameRotation(node->mLocalRotation, rotation);
    }
}

// The blend result as the mixer hands it over: how translation and rotation contributions
// turn into the node's pose from the blend start (the base, eBlendFromBase being set).
TEST_F(SkeletonPoseTest, ContributionsBlendFromTheBaseAndAFullRotationIsTakenAsItIs) {
    const Quaternion baseRot = AxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.4f);
    const Transform base(baseRot, Vector3(0.5f, 0.0f, 0.0f));
    // Deliberately not of unit length: taken as it is, it stays so.
    const Quaternion unnormalised(0.0f, 0.0f, 0.6f, 0.7f);
    const Quaternion quarter = baseRot * AxisAngle(Vector3(0.0f, 0.0f, 1.0f), 1.2f);
    struct Case {
        const char* name;
        ComputedValue<Transform> mix;
        Vector3 expectedTrans; // before the bone length (2) is applied
        Quaternion expectedRot;
        bool exactRot;
    };
    const Case cases[] = {
        {"all zero", MixResult(Transform(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3()), 0.0f, 0.0f), base.mTrans,
         baseRot, true},
        {"rotation exactly 1", MixResult(Transform(unnormalised, Vector3(1.0f, 1.0f, 0.0f)), 1.0f, 1.0f),
         Vector3(1.0f, 1.0f, 0.0f), unnormalised, true},
        {"half way", MixResult(Transform(quarter, Vector3(1.5f, 2.0f, 0.0f)), 0.5f, 0.5f), Vector3(1.0f, 1.0f, 0.0f),
         baseRot * AxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.6f), false},
        {"translation only", MixResult(Transform(quarter, Vector3(0.0f, 4.0f, 0.0f)), 0.25f, 0.0f),
         Vector3(0.375f, 1.0f, 0.0f), baseRot, false},
    };
    SkeletonInstance* instance = Instance(CacheSkeleton("blend.skl", {Joint("bone", -1, Vector3(0.0f, 2.0f, 0.0f))}));
    SklNodeData& record = instance->mNodes[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete record.mpMixer;
        record.mpMixer = new FixedMixResult(c.mix);
        record.mBaseXform = base;
        record.UpdateNode(false, false, Vector3(1.0f, 1.0f, 1.0f));
        const Node* node = record.mpNode.Get();
        ExpectNear(node->mLocalPosition, c.expectedTrans * 2.0f);
        if (c.exactRot)
            EXPECT_EQ(node->mLocalRotation, c.expectedRot);
        else
            ExpectSameRotation(node->mLocalRotation, c.expectedRot);
    }

    // Just below 1 the rotation is slerped from the start: close to the target, not the target.
    delete record.mpMixer;
    record.mpMixer = new FixedMixResult(MixResult(Transform(unnormalised, Vector3()), 1.0f, 0.999999f));
    record.mBaseXform = Transform();
    record.UpdateNode(false, false, Vector3(1.0f, 1.0f, 1.0f));
    const Quaternion slerped = record.mpNode->mLocalRotation;
    EXPECT_NE(slerped, unnormalised);
    EXPECT_NEAR(slerped.z, unnormalised.z, 1e-4f);
    EXPECT_NEAR(slerped.w, unnormalised.w, 1e-4f);
}

TEST_F(SkeletonPoseTest, AnAdditiveLayerTurnsAndShiftsThePoseInItsOwnFrame) {
    SkeletonInstance* instance = Instance(CacheSkeleton("add.skl", {Joint("bone", -1, Vector3(1.0f, 0.0f, 0.0f))}));
    SklNodeData& record = instance->mNodes[0];
    const Quaternion turn = AxisAngle(Vector3(0.0f, 0.0f, 1.0f), 1.5707964f);
    ComputedValue<Transform> mix = MixResult(Transform(turn, Vector3(2.0f, 0.0f, 0.0f)), 1.0f, 1.0f);
    mix.mAdditiveValue = Transform(turn, Vector3(1.0f, 0.0f, 0.0f));
    record.mpMixer = new FixedMixResult(mix);
    record.UpdateNode(false, false, Vector3(1.0f, 1.0f, 1.0f));
    // The additive shift is turned by the blended rotation: (1, 0, 0) becomes (0, 1, 0).
    ExpectNear(record.mpNode->mLocalPosition, Vector3(2.0f, 1.0f, 0.0f));
    ExpectSameRotation(record.mpNode->mLocalRotation, turn * turn);
    // The base is the blend before the additive layer.
    ExpectNear(record.mBaseXform.mTrans, Vector3(2.0f, 0.0f, 0.0f));
}

// The pose is the rules' arithmetic to the bit, also where rotations or translations hold a -0,
// a NaN, an infinity or huge components, and whether or not an additive layer adds anything: the
// blend from the base, the additive shift turned by the blended rotation and added, the additive
// rotation multiplied on, then the joint's convention.
TEST_F(SkeletonPoseTest, PosesKeepTheBitsOfThePoseRulesForEveryKindOfComponent) {
    // The processor's own NaN: where an infinity times 0 makes one beside it, the sum of the two
    // has the same bits whichever operand it takes.
    const float nan = -std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Quaternion turn = AxisAngle(Vector3(1.0f, 2.0f, 0.5f), 0.7f);
    struct Rotation {
        const char* name;
        Quaternion target;
        float contribution;
    };
    const Rotation rotations[] = {
        {"unit", turn, 1.0f},
        {"slerped", turn, 0.35f},
        {"-0 in x and z", Quaternion(-0.0f, 0.6f, -0.0f, 0.8f), 1.0f},
        {"-0 in w", Quaternion(0.6f, 0.0f, 0.8f, -0.0f), 1.0f},
        {"all +0", Quaternion(0.0f, 0.0f, 0.0f, 0.0f), 1.0f},
        {"NaN", Quaternion(nan, 0.0f, 0.0f, 1.0f), 1.0f},
        {"infinite", Quaternion(0.0f, inf, 0.0f, 1.0f), 1.0f},
        {"huge", Quaternion(0.0f, 0.0f, 3e18f, 1.0f), 1.0f},
        {"just below huge", Quaternion(0.0f, 0.0f, 9e17f, 1.0f), 1.0f},
        {"subnormal", Quaternion(1e-40f, 0.0f, 0.0f, 1.0f), 1.0f},
    };
    // The base's translation is the blended one where nothing translates.
    struct Translation {
        const char* name;
        Vector3 base;
        Vector3 target;
        float contribution;
    };
    const Translation translations[] = {
        {"blended", Vector3(0.5f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 3.0f), 0.4f},
        {"-0 kept", Vector3(-0.0f, 1.0f, 2.0f), Vector3(), 0.0f},
        {"NaN kept", Vector3(1.0f, nan, 2.0f), Vector3(), 0.0f},
        {"+0", Vector3(0.0f, 0.0f, 0.0f), Vector3(), 0.0f},
    };
    struct Additive {
        const char* name;
        Transform value;
    };
    const Additive additives[] = {
        {"none", Transform()},
        {"-0 shift", Transform(Quaternion(), Vector3(-0.0f, 0.0f, 0.0f))},
        {"-0 in the turn", Transform(Quaternion(-0.0f, 0.0f, 0.0f, 1.0f), Vector3())},
        {"turned and shifted", Transform(AxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.3f), Vector3(0.0f, 1.0f, 0.0f))},
    };
    struct Convention {
        const char* name;
        std::uint32_t flag;
        Quaternion homogenousRot;
        float boneLength;
    };
    const Convention conventions[] = {
        {"scaled", SklNodeData::eNonHomogenous, Quaternion(), 2.0f},
        {"homogenous", SklNodeData::eHomogenous, AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.9f), 2.0f},
        {"homogenous, -0 in the turn", SklNodeData::eHomogenous, Quaternion(-0.0f, 0.6f, -0.0f, 0.8f), 1.5f},
        {"homogenous, turn not of unit length", SklNodeData::eHomogenous, Quaternion(0.3f, -1.7f, 2.5f, 0.2f), 0.75f},
        {"homogenous, NaN in the turn", SklNodeData::eHomogenous, Quaternion(0.0f, nan, 0.0f, 1.0f), 2.0f},
        {"homogenous, infinite turn", SklNodeData::eHomogenous, Quaternion(inf, 0.0f, 0.0f, 1.0f), 2.0f},
        {"homogenous, no bone", SklNodeData::eHomogenous, AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.9f), 1e-7f},
    };
    const Vector3 scale(2.0f, -0.5f, 1.0f);
    const Quaternion baseRot = AxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.4f);

    SkeletonInstance* instance = Instance(CacheSkeleton("bits.skl", {Joint("bone", -1, Vector3(0.0f, 2.0f, 0.0f))}));
    SklNodeData& record = instance->mNodes[0];
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    for (const Convention& c : conventions) {
        for (const Rotation& r : rotations) {
            for (const Translation& t : translations) {
                for (const Additive& a : additives) {
                    SCOPED_TRACE(testing::Message() << c.name << ", rotation " << r.name << ", translation " << t.name
                                                    << ", additive " << a.name);
                    ComputedValue<Transform> mix =
                        MixResult(Transform(r.target, t.target), t.contribution, r.contribution);
                    mix.mAdditiveValue = a.value;
                    delete record.mpMixer;
                    record.mpMixer = new FixedMixResult(mix);
                    record.mFlags = SklNodeData::eBlendFromBase | c.flag;
                    record.mBaseXform = Transform(baseRot, t.base);
                    record.mBoneLength = c.boneLength;
                    record.mHomogenousRot = c.homogenousRot;
                    record.UpdateNode(false, false, scale);

                    Quaternion rotation = r.target;
                    if (r.contribution <= 0.999999f)
                        baseRot.Slerp(r.target, r.contribution, rotation);
                    Vector3 translation = t.base;
                    if (t.contribution > 0.0f)
                        translation = t.base + (t.target - t.base) * t.contribution;
                    const Transform base(rotation, translation);
                    translation = translation + a.value.mTrans * rotation;
                    rotation = rotation * a.value.mRot;
                    if (c.flag == SklNodeData::eNonHomogenous)
                        translation =
                            Vector3(translation.x * scale.x, translation.y * scale.y, translation.z * scale.z);
                    else if (c.boneLength > 1e-6f)
                        translation = (translation * c.boneLength) * c.homogenousRot;

                    const Node* node = record.mpNode.Get();
                    const Quaternion& q = node->mLocalRotation;
                    const Vector3& p = node->mLocalPosition;
                    EXPECT_TRUE(same(q, rotation))
                        << q.x << " " << q.y << " " << q.z << " " << q.w << " against " << rotation.x << " "
                        << rotation.y << " " << rotation.z << " " << rotation.w;
                    EXPECT_TRUE(same(p, translation)) << p.x << " " << p.y << " " << p.z << " against " << translation.x
                                                      << " " << translation.y << " " << translation.z;
                    EXPECT_TRUE(same(record.mBaseXform, base));
                }
            }
        }
    }
}

// Binding captures the node's pose in the value's convention, so a pose in which nothing
// contributes puts the node back where it was.
TEST_F(SkeletonPoseTest, BindingCapturesTheNodesPoseAsTheBase) {
    const Quaternion rest = AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.3f);
    for (std::uint32_t flags : {kHomogenized, 0u}) {
        SCOPED_TRACE(flags != 0 ? "homogenised" : "not homogenised");
        Skeleton::Entry joint = Joint("bone", -1, Vector3(3.0f, 0.0f, 4.0f), rest);
        joint.mAnimTranslationScale = Vector3(2.0f, 1.0f, 1.0f);
        SkeletonInstance* instance = Instance(CacheSkeleton(flags != 0 ? "capture_h.skl" : "capture_n.skl", {joint}));
        SklNodeData& record = instance->mNodes[0];
        const Vector3 p(3.0f, 0.0f, 4.0f);

        Ptr<PlaybackController> idle = Controller(0.0f);
        ASSERT_TRUE(instance->AddAnimatedValue(
            idle, Value<FixedTransformValue>("bone", Transform(Quaternion(), Vector3(9.0f, 9.0f, 9.0f)), flags)));
        const Vector3 captured =
            flags != 0 ? (p / 5.0f) * record.mHomogenousRot.Conjugate() : Vector3(1.5f, 0.0f, 4.0f);
        ExpectNear(record.mBaseXform.mTrans, captured);
        EXPECT_EQ(record.mBaseXform.mRot, rest);
        EXPECT_EQ(record.mFlags & (SklNodeData::eHomogenous | SklNodeData::eNonHomogenous),
                  flags != 0 ? SklNodeData::eHomogenous : SklNodeData::eNonHomogenous);

        record.mpNode->mLocalPosition = Vector3();
        record.mpNode->mLocalRotation = Quaternion();
        instance->Update();
        ExpectNear(record.mpNode->mLocalPosition, p);
        ExpectSameRotation(record.mpNode->mLocalRotation, rest);
    }
}

// The scale comes from the file: an axis scaled by 0 must not turn the base infinite.
TEST_F(SkeletonPoseTest, AZeroTranslationScaleLeavesThatAxisOfTheBaseAsItIs) {
    Skeleton::Entry joint = Joint("bone", -1, Vector3(3.0f, 2.0f, 4.0f));
    joint.mAnimTranslationScale = Vector3(0.0f, 2.0f, 1.0f);
    SkeletonInstance* instance = Instance(CacheSkeleton("flat.skl", {joint}));
    Ptr<PlaybackController> idle = Controller(0.0f);
    ASSERT_TRUE(instance->AddAnimatedValue(idle, Value<FixedTransformValue>("bone", Transform())));
    EXPECT_EQ(instance->mNodes[0].mBaseXform.mTrans, Vector3(3.0f, 1.0f, 4.0f));
    instance->Update();
    // The pose multiplies back: the zero axis collapses, the others return.
    EXPECT_EQ(instance->mNodes[0].mpNode->mLocalPosition, Vector3(0.0f, 2.0f, 4.0f));
}

TEST_F(SkeletonPoseTest, AValueOfTheOtherConventionIsRefusedAndTheJointKeepsItsOwn) {
    struct Case {
        const char* name;
        std::uint32_t first;
        std::uint32_t second;
    };
    const Case cases[] = {{"homogenised, then not", kHomogenized, 0}, {"not, then homogenised", 0, kHomogenized}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonInstance* instance =
            Instance(CacheSkeleton("mix" + std::to_string(index++) + ".skl", {Joint("arm", -1, Vector3(0, 1, 0))}));
        Ptr<PlaybackController> controller = Controller();
        ASSERT_TRUE(instance->AddAnimatedValue(
            controller, Value<FixedTransformValue>("arm", Transform(Quaternion(), Vector3(0, 1, 0)), c.first)));
        const SklNodeData before = instance->mNodes[0];
        const Transform base = instance->mNodes[0].mBaseXform;
        mConsole.Clear();
        EXPECT_FALSE(instance->AddAnimatedValue(
            controller, Value<FixedTransformValue>("arm", Transform(Quaternion(), Vector3(0, 7, 0)), c.second)));
        EXPECT_EQ(mConsole.Lines(),
                  (std::vector<ConsoleLine>{{2, "", "Can't mix homogenized and non-homogonized animation data! ()"}}));
        EXPECT_EQ(instance->mNodes[0].mFlags, before.mFlags);
        EXPECT_EQ(instance->mNodes[0].mBaseXform, base);
        auto* mixer = static_cast<AnimationMixerBase*>(instance->mNodes[0].mpMixer);
        EXPECT_EQ(mixer->GetActiveValues().GetCount() + mixer->GetInactiveValues().GetCount(), 1);

        // A second value of the joint's own convention joins.
        EXPECT_TRUE(instance->AddAnimatedValue(
            controller, Value<FixedTransformValue>("arm", Transform(Quaternion(), Vector3(0, 2, 0)), c.first)));
    }
}

TEST_F(SkeletonPoseTest, OnlyTransformValuesOfAKnownNodeAreTaken) {
    SkeletonInstance* instance = Instance(CacheSkeleton("names.skl", {Joint("leg", -1)}));
    instance->FindOrAddNode(Symbol("aim"), true);
    Ptr<PlaybackController> controller = Controller();
    struct Case {
        const char* name;
        AnimationValueInterfaceBase* value;
        bool taken;
    };
    const Case cases[] = {
        {"joint", Value<FixedTransformValue>("leg", Transform()), true},
        {"extra node", Value<FixedTransformValue>("aim", Transform()), true},
        {"unknown name", Value<FixedTransformValue>("tail", Transform()), false},
        {"not a transform", Value<FloatValue>("leg"), false},
    };
    mConsole.Clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(instance->AddAnimatedValue(controller, c.value), c.taken);
    }
    EXPECT_TRUE(mConsole.Lines().empty());
    ASSERT_NE(instance->mNodes[0].mpMixer, nullptr);
    EXPECT_EQ(instance->mNodes[0].mpMixer->mName, Symbol("leg"));
    EXPECT_NE(instance->FindNode(Symbol("aim"))->mpMixer, nullptr);

    // Removing the controller's values empties the mixers but keeps them and the binding.
    instance->RemoveValues(controller.Get());
    auto* mixer = static_cast<AnimationMixerBase*>(instance->mNodes[0].mpMixer);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->GetActiveValues().GetCount() + mixer->GetInactiveValues().GetCount(), 0);
    EXPECT_NE(instance->mNodes[0].mFlags & SklNodeData::eNonHomogenous, 0u);

    // A reset clears the binding mode, so the other convention may bind and capture anew.
    instance->ResetHomogenousInfo(instance->mhSkeleton.GetHandle());
    EXPECT_EQ(instance->mNodes[0].mFlags, 0u);
    EXPECT_TRUE(instance->AddAnimatedValue(controller, Value<FixedTransformValue>("leg", Transform(), kHomogenized)));
}

TEST_F(SkeletonPoseTest, ASecondUpdateInAFrameChangesNothing) {
    SkeletonInstance* instance = Instance(CacheSkeleton("frame.skl", {Joint("head", -1)}));
    Ptr<PlaybackController> controller = Controller();
    auto* value = Value<FixedTransformValue>("head", Transform(Quaternion(), Vector3(1.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(instance->AddAnimatedValue(controller, value));
    Node* node = instance->mNodes[0].mpNode.Get();

    instance->Update();
    ExpectNear(node->mLocalPosition, Vector3(1.0f, 0.0f, 0.0f));
    value->mRecord.mValue.mTrans = Vector3(5.0f, 0.0f, 0.0f);
    instance->Update();
    ExpectNear(node->mLocalPosition, Vector3(1.0f, 0.0f, 0.0f));

    NextFrame();
    instance->Update();
    ExpectNear(node->mLocalPosition, Vector3(5.0f, 0.0f, 0.0f));
}

TEST_F(SkeletonPoseTest, ASkeletonHangingFromAnothersJointIsPosedAfterIt) {
    std::vector<std::string> log;
    Ptr<Agent> horse = AgentWithSkeleton("Horse", CacheSkeleton("horse.skl", {Joint("saddle", -1)}));
    Ptr<Agent> rider = AgentWithSkeleton("Rider", CacheSkeleton("rider.skl", {Joint("hips", -1)}));
    SkeletonInstance* horseSkeleton = SkeletonInstance::FindOnAgent(horse.Get());
    SkeletonInstance* riderSkeleton = SkeletonInstance::FindOnAgent(rider.Get());
    ASSERT_TRUE(rider->GetNode()->AttachTo(horseSkeleton->mNodes[0].mpNode.Get(), false));

    LoggingSolver horseSolver("horse", &log, {});
    horseSolver.mpController = Controller();
    horseSkeleton->AddSolver(&horseSolver);
    LoggingSolver riderSolver("rider", &log, {});
    riderSolver.mpController = Controller();
    riderSkeleton->AddSolver(&riderSolver);

    riderSkeleton->Update();
    EXPECT_EQ(log, (std::vector<std::string>{"horse.Solve", "horse.EndSolve", "rider.Solve", "rider.EndSolve"}));
    horseSkeleton->Update();
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(SkeletonPoseTest, StopMotionPosesOnlyEssentialJointsUntilGameTimeAdvances) {
    Scene* scene = MakeScene();
    scene->GetSceneFlags() |= Scene::kFlagStopMotion;
    Skeleton::Entry spine = Joint("spine", -1);
    spine.mFlags = Flags(Skeleton::Entry::eEssential);
    Ptr<Agent> puppet = AgentWithSkeleton("Puppet", CacheSkeleton("puppet.skl", {spine, Joint("hand", 0)}), scene);
    SkeletonInstance* instance = SkeletonInstance::FindOnAgent(puppet.Get());
    Ptr<PlaybackController> controller = Controller();
    for (const char* joint : {"spine", "hand"})
        ASSERT_TRUE(instance->AddAnimatedValue(
            controller, Value<FixedTransformValue>(joint, Transform(Quaternion(), Vector3(0.0f, 0.0f, 1.0f)))));
    Node* spineNode = instance->mNodes[0].mpNode.Get();
    Node* handNode = instance->mNodes[1].mpNode.Get();

    GameEngineCore::GetFrameTimer().SetTimeScale(0.0f);
    NextFrame();
    ASSERT_TRUE(GameEngineCore::GetFrameTimer().IsNotYetAdvanced());
    instance->Update();
    ExpectNear(spineNode->mLocalPosition, Vector3(0.0f, 0.0f, 1.0f));
    ExpectNear(handNode->mLocalPosition, Vector3());

    // Without stop motion every joint is posed even before game time moves.
    scene->GetSceneFlags() &= ~Scene::kFlagStopMotion;
    NextFrame();
    instance->Update();
    ExpectNear(handNode->mLocalPosition, Vector3(0.0f, 0.0f, 1.0f));

    handNode->mLocalPosition = Vector3();
    scene->GetSceneFlags() |= Scene::kFlagStopMotion;
    GameEngineCore::GetFrameTimer().SetTimeScale(1.0f);
    GameEngineCore::GetFrameTimer().SetFixedStep(0.1f);
    NextFrame();
    ASSERT_FALSE(GameEngineCore::GetFrameTimer().IsNotYetAdvanced());
    instance->Update();
    ExpectNear(handNode->mLocalPosition, Vector3(0.0f, 0.0f, 1.0f));
}

// Solvers run between two passes: the second evaluates only the joints they drive, again from
// the same base, and only then commits that base.
TEST_F(SkeletonPoseTest, SolverDrivenJointsArePosedAgainAfterTheSolvers) {
    SkeletonInstance* instance = Instance(CacheSkeleton("ik.skl", {Joint("hand", -1), Joint("foot", -1)}));
    Ptr<PlaybackController> controller = Controller();
    auto* hand = Value<CountingTransformValue>("hand", Transform(Quaternion(), Vector3(1.0f, 0.0f, 0.0f)));
    auto* foot = Value<CountingTransformValue>("foot", Transform(Quaternion(), Vector3(0.0f, 1.0f, 0.0f)));
    ASSERT_TRUE(instance->AddAnimatedValue(controller, hand));
    ASSERT_TRUE(instance->AddAnimatedValue(controller, foot));

    std::vector<std::string> log;
    LoggingSolver solver("ik", &log, {"hand"});
    solver.mpController = Controller();
    instance->AddSolver(&solver);
    SklNodeData& handRecord = instance->mNodes[0];
    EXPECT_NE(handRecord.mFlags & SklNodeData::eSolverDriven, 0u);
    EXPECT_EQ(instance->mNodes[1].mFlags & SklNodeData::eSolverDriven, 0u);

    Transform baseDuringSolve;
    Vector3 handDuringSolve;
    solver.mpOnSolve = [&] {
        baseDuringSolve = handRecord.mBaseXform;
        handDuringSolve = handRecord.mpNode->mLocalPosition;
        hand->mRecord.mValue.mTrans = Vector3(2.0f, 0.0f, 0.0f); // what the solver feeds in
    };
    instance->Update();

    EXPECT_EQ(log, (std::vector<std::string>{"ik.Solve", "ik.EndSolve"}));
    ExpectNear(handDuringSolve, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(baseDuringSolve, Transform()); // not committed by the first pass
    ExpectNear(handRecord.mpNode->mLocalPosition, Vector3(2.0f, 0.0f, 0.0f));
    ExpectNear(handRecord.mBaseXform.mTrans, Vector3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(hand->mCalls, 2);
    EXPECT_EQ(foot->mCalls, 1);
}

TEST_F(SkeletonPoseTest, SolversLeaveWithTheirControllerAndTheOthersMarkTheirJointsAgain) {
    SkeletonInstance* instance = Instance(CacheSkeleton("two.skl", {Joint("hand", -1), Joint("foot", -1)}));
    std::vector<std::string> log;
    LoggingSolver reach("reach", &log, {"hand"});
    LoggingSolver stand("stand", &log, {"hand", "foot"});
    Ptr<PlaybackController> reachController = Controller();
    Ptr<PlaybackController> standController = Controller();
    reach.mpController = reachController;
    stand.mpController = standController;
    instance->AddSolver(&reach);
    instance->AddSolver(&stand);
    EXPECT_EQ(reachController->mKillCallbacks.GetCount(), 1);

    auto driven = [&](int joint) { return (instance->mNodes[joint].mFlags & SklNodeData::eSolverDriven) != 0; };
    reachController->Kill();
    EXPECT_EQ(instance->mSolvers.GetCount(), 1);
    EXPECT_EQ(reach.mpSkeletonInstance.Get(), nullptr);
    EXPECT_FALSE(reach.mpController);
    EXPECT_EQ(reachController->mKillCallbacks.GetCount(), 0);
    EXPECT_TRUE(driven(0));
    EXPECT_TRUE(driven(1));

    instance->RemoveSolvers(standController.Get());
    EXPECT_TRUE(instance->mSolvers.IsEmpty());
    EXPECT_FALSE(driven(0));
    EXPECT_FALSE(driven(1));
    EXPECT_EQ(standController->mKillCallbacks.GetCount(), 0);
}

// Neither side may keep a pointer to the other once it is gone.
TEST_F(SkeletonPoseTest, AnInstanceOrSolverThatGoesTakesItsKillCallbackAlong) {
    std::vector<std::string> log;
    Ptr<PlaybackController> controller = Controller();
    {
        LoggingSolver solver("short", &log, {"hand"});
        solver.mpController = controller;
        Instance(CacheSkeleton("a.skl", {Joint("hand", -1)}))->AddSolver(&solver);
        EXPECT_EQ(controller->mKillCallbacks.GetCount(), 1);
    }
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 0);
    EXPECT_TRUE(mInstances.back()->mSolvers.IsEmpty());
    EXPECT_EQ(mInstances.back()->mNodes[0].mFlags & SklNodeData::eSolverDriven, 0u);

    LoggingSolver solver("long", &log, {"hand"});
    solver.mpController = controller;
    mInstances.back()->AddSolver(&solver);
    mInstances.pop_back();
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 0);
    EXPECT_EQ(solver.mpSkeletonInstance.Get(), nullptr);
    controller->Kill();
    EXPECT_TRUE(log.empty());
}

TEST_F(SkeletonPoseTest, SkinningMatricesAreTheJointsMovesFromRestRelativeToTheAgent) {
    const Quaternion bend = AxisAngle(Vector3(1.0f, 0.0f, 0.0f), 0.8f);
    Ptr<Agent> agent =
        AgentWithSkeleton("Skinned", CacheSkeleton("skin.skl", {Joint("root", -1, Vector3(0.0f, 1.0f, 0.0f), bend),
                                                                Joint("tip", 0, Vector3(0.0f, 2.0f, 0.5f), bend)}));
    agent->GetNode()->mLocalPosition = Vector3(10.0f, -3.0f, 2.0f);
    agent->GetNode()->mLocalRotation = AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 2.0f);
    agent->GetNode()->Invalidate();
    SkeletonInstance* instance = SkeletonInstance::FindOnAgent(agent.Get());
    instance->Update();

    Matrix4 matrices[3];
    ASSERT_EQ(instance->ComputeSkinningMatrices(matrices, 3), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(matrices[i].IsIdentity(1e-5f));
    }

    // Moving the root joint by t moves every skinned vertex of both joints by t.
    Node* root = instance->mNodes[0].mpNode.Get();
    root->mLocalPosition = root->mLocalPosition + Vector3(0.5f, 0.0f, -1.0f);
    root->Invalidate();
    ASSERT_EQ(instance->ComputeSkinningMatrices(matrices, 2), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(TransformPoint(Vector3(1.0f, 2.0f, 3.0f), matrices[i]), Vector3(1.5f, 2.0f, 2.0f));
    }
    EXPECT_EQ(instance->ComputeSkinningMatrices(matrices, 1), 1);
    EXPECT_EQ(instance->ComputeSkinningMatrices(matrices, -1), 0);
}

// The joint array: records shift and grow without losing or sharing their mixers; copies take
// the node and rest data only; nothing of a record is stored.
TEST(SklNodeDataArray, GrowthAndRemovalKeepEachJointsMixerAndNothingIsStored) {
    DCArray<SklNodeData> joints;
    std::vector<AnimationValueInterfaceBase*> mixers;
    Ptr<Node> node = Node::Create();
    for (int i = 0; i < 6; ++i) {
        SklNodeData* record = joints.AddNewElement();
        ASSERT_NE(record, nullptr);
        *record = SklNodeData(node.Get(), nullptr, nullptr);
        record->mpMixer = new FixedMixResult(ComputedValue<Transform>());
        mixers.push_back(record->mpMixer);
    }
    EXPECT_GT(joints.GetCapacity(), 4); // grew at least once
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(joints[i].mpMixer, mixers[static_cast<std::size_t>(i)]);
    EXPECT_EQ(node->GetRefCount(), 7);

    joints.RemoveElement(1);
    ASSERT_EQ(joints.GetSize(), 5);
    EXPECT_EQ(joints[1].mpMixer, mixers[2]);
    EXPECT_EQ(node->GetRefCount(), 6);

    const SklNodeData copy(joints[0]);
    EXPECT_EQ(copy.mpMixer, nullptr);
    EXPECT_EQ(copy.mpNode.Get(), node.Get());
    EXPECT_EQ(copy.mFlags, SklNodeData::eBlendFromBase);

    ObjectStreams streams;
    DCArray<SklNodeData> three;
    for (int i = 0; i < 3; ++i)
        three.AddNewElement()->mpNode = node;
    EXPECT_EQ(streams.StoredBody(three), std::string("\x03\x00\x00\x00", 4));
}

TEST(SkeletonEntryArray, CopiesOwnTheirResourceGroupsAndRemovalDestroysTheJoint) {
    DCArray<Skeleton::Entry> joints;
    Skeleton::Entry joint = Joint("arm", -1);
    joint.mResourceGroupMembership[String("upper")] = 0.5f;
    joints.AppendElement(joint);
    DCArray<Skeleton::Entry> copy(joints);
    copy[0].mResourceGroupMembership[String("upper")] = 1.0f;
    copy[0].mResourceGroupMembership[String("lower")] = 1.0f;
    EXPECT_EQ(joints[0].mResourceGroupMembership.size(), 1u);
    EXPECT_EQ(joints[0].mResourceGroupMembership[String("upper")], 0.5f);

    joints.RemoveElement(0);
    EXPECT_EQ(joints.GetSize(), 0);
    joints.RemoveElement(0);
    EXPECT_EQ(joints.GetSize(), 0);
}

// A pass samples every keyed track of every joint first, the splines' rotations side by side,
// then blends each joint: every node must come out with the bits the joint-by-joint pose gives.
// The tracks cover each tangent mode, times before, between and after the keys, additive
// layers, priorities, part and zero weights, paused controllers in a mixer that skips them,
// values of other kinds mixed in among keyed ones, and keys of zero rotation; the joints are more
// than a block.
TEST_F(SkeletonPoseTest, APassSamplingAllTracksTogetherPosesEveryJointAsJointByJoint) {
    constexpr int kJoints = 21;
    std::vector<Skeleton::Entry> joints;
    for (int i = 0; i < kJoints; ++i) {
        const std::string name = "j" + std::to_string(i);
        joints.push_back(Joint(name.c_str(), i == 0 ? -1 : (i - 1) / 2,
                               Vector3(0.1f * static_cast<float>(i % 3), 1.0f, 0.2f),
                               AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.05f * static_cast<float>(i))));
    }
    const Handle<Skeleton> skeleton = CacheSkeleton("sampled.skl", joints);
    SkeletonInstance* together = Instance(skeleton);
    SkeletonInstance* alone = Instance(skeleton);

    const float times[] = {-0.5f, 0.3f, 1.0f, 1.7f, 2.4f, 4.0f};
    std::vector<Ptr<PlaybackController>> controllers;
    for (int n = 0; n < 4; ++n) {
        Ptr<PlaybackController> controller = Controller(n == 3 ? 0.0f : 0.35f + 0.2f * static_cast<float>(n));
        controller->SetPriority(n % 2);
        controller->SetLength(5.0f);
        controllers.push_back(controller);
    }
    controllers[2]->Pause();
    auto keyed = [&](int joint, int track) {
        auto* value = Value<KeyframedValue<Transform>>();
        value->mName = Symbol(("j" + std::to_string(joint)).c_str());
        value->mFlags = kHomogenized | (joint % 5 == 4 && track == 1 ? AnimationValueInterfaceBase::kValueAdditive : 0);
        for (int key = 0; key < 4; ++key) {
            KeyframedValue<Transform>::Sample* sample = value->mSamples.AddNewElement();
            sample->mTime = static_cast<float>(key) * (key == 2 && joint % 7 == 3 ? 0.0f : 1.0f);
            sample->mTangentMode = (joint + track + key) % 5;
            const float angle = 0.3f * static_cast<float>(key + track) + 0.11f * static_cast<float>(joint);
            const Vector3 axis(std::sin(angle), 0.5f, std::cos(static_cast<float>(joint)));
            Quaternion rotation = joint % 6 == 1 && key == 2 ? -AxisAngle(axis, 2.5f * angle) : AxisAngle(axis, angle);
            // Zero rotations: a curve through them has no length, which normalises to the identity.
            if (joint % 8 == 5 && track != 0)
                rotation = Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
            sample->mValue =
                Transform(rotation, Vector3(0.1f * static_cast<float>(key), 0.2f * static_cast<float>(track), 0.3f));
        }
        value->ComputeRecipTimes();
        return value;
    };
    for (int j = 0; j < kJoints; ++j) {
        for (int n = 0; n < 4; ++n) {
            if (j % 4 == n)
                continue;
            AnimationValueInterfaceBase* value =
                j % 9 == 2 && n == 0
                    ? static_cast<AnimationValueInterfaceBase*>(Value<FixedTransformValue>(
                          ("j" + std::to_string(j)).c_str(),
                          Transform(AxisAngle(Vector3(1.0f, 0.0f, 0.0f), 0.7f), Vector3(0.0f, 1.0f, 0.0f)),
                          kHomogenized))
                    : keyed(j, n);
            for (SkeletonInstance* instance : {together, alone})
                ASSERT_TRUE(instance->AddAnimatedValue(controllers[static_cast<std::size_t>(n)], value));
        }
        if (j % 3 == 0) {
            together->mNodes[j].mpMixer->mFlags |= AnimationValueInterfaceBase::kMixerSkipPaused;
            alone->mNodes[j].mpMixer->mFlags |= AnimationValueInterfaceBase::kMixerSkipPaused;
        }
    }

    for (float time : times) {
        SCOPED_TRACE(testing::Message() << "time " << time);
        for (const Ptr<PlaybackController>& controller : controllers)
            controller->SetTime(time + 0.13f * static_cast<float>(controller->GetPriority()));
        ExpectThePassPosesAsJointByJoint(together, alone, kJoints);
    }
}

// Joints driven by the same controllers alike share one walk of their mixers; a joint that
// differs in one thing from the joints before it (a track additive, without keys or disabled, an
// entry of another weight, a mixer skipping a paused controller, a track fewer, a value of
// another kind, a track played by a controller no other joint has) must still get the bits of
// the joint-by-joint pose, as must the alike joints after it.
TEST_F(SkeletonPoseTest, JointsDrivenAlikePoseAsJointByJointAroundOnesThatDiffer) {
    constexpr int kJoints = 27;
    constexpr int kTracks = 4; // the last on a paused controller, for some joints only
    std::vector<Skeleton::Entry> joints;
    for (int i = 0; i < kJoints; ++i) {
        const std::string name = "a" + std::to_string(i);
        joints.push_back(
            Joint(name.c_str(), i == 0 ? -1 : i - 1, Vector3(0.1f, 1.0f, 0.2f * static_cast<float>(i % 3))));
    }
    const Handle<Skeleton> skeleton = CacheSkeleton("alike.skl", joints);
    SkeletonInstance* together = Instance(skeleton);
    SkeletonInstance* alone = Instance(skeleton);
    std::vector<Ptr<PlaybackController>> controllers;
    for (int n = 0; n < kTracks; ++n) {
        // The higher priority at part weight, so that the lower one shows.
        Ptr<PlaybackController> controller = Controller(n % 2 == 1 ? 0.4f : 0.8f);
        controller->SetPriority(n % 2);
        controller->SetLength(5.0f);
        controllers.push_back(controller);
    }
    controllers[3]->Pause();
    // Of the second track's priority and weight, at another time.
    Ptr<PlaybackController> spare = Controller(0.4f);
    spare->SetPriority(1);
    spare->SetLength(5.0f);

    enum Difference {
        kNone,
        kAdditive,
        kNoKeys,
        kDisabled,
        kHalfWeight,
        kSkipsPaused,
        kTrackFewer,
        kOtherKind,
        kSpareController
    };
    auto differenceOf = [](int joint) {
        switch (joint) {
        case 4:
        case 5:
        case 6:
            return kSkipsPaused;
        case 9:
            return kAdditive;
        case 12:
            return kNoKeys;
        case 15:
            return kDisabled;
        case 18:
            return kHalfWeight;
        case 21:
            return kTrackFewer;
        case 24:
            return kOtherKind;
        case 10:
            return kSpareController;
        default:
            return kNone;
        }
    };
    for (int j = 0; j < kJoints; ++j) {
        const Difference difference = differenceOf(j);
        const std::string name = "a" + std::to_string(j);
        // Joints 3 to 7 also play the paused controller's track.
        const int tracks = j >= 3 && j <= 7 ? kTracks : kTracks - 1;
        for (int n = 0; n < tracks; ++n) {
            if (difference == kTrackFewer && n == 1)
                continue;
            AnimationValueInterfaceBase* value = nullptr;
            if (difference == kOtherKind && n == 0) {
                value = Value<FixedTransformValue>(name.c_str(), Transform(Quaternion(), Vector3(0.0f, 1.0f, 0.0f)),
                                                   kHomogenized);
            } else {
                auto* keyed = Value<KeyframedValue<Transform>>();
                keyed->mName = Symbol(name.c_str());
                keyed->mFlags = kHomogenized |
                                (difference == kAdditive && n == 1 ? AnimationValueInterfaceBase::kValueAdditive : 0);
                for (int key = 0; key < 4 && !(difference == kNoKeys && n == 2); ++key) {
                    KeyframedValue<Transform>::Sample* sample = keyed->mSamples.AddNewElement();
                    sample->mTime = static_cast<float>(key);
                    sample->mTangentMode = KeyframedValueInterface::eTangentSmooth;
                    const float angle = 0.2f * static_cast<float>(key + n) + 0.07f * static_cast<float>(j);
                    sample->mValue =
                        Transform(AxisAngle(Vector3(std::sin(angle), 0.6f, 0.3f), angle),
                                  Vector3(0.1f * static_cast<float>(key), 0.2f * static_cast<float>(n), 0.3f));
                }
                keyed->ComputeRecipTimes();
                value = keyed;
            }
            for (SkeletonInstance* instance : {together, alone}) {
                if (difference == kHalfWeight && n == 2)
                    instance->mNodes[j].mpMixer->AddValue(controllers[2].Get(), value, 0.5f, -FLT_MAX, FLT_MAX);
                else if (difference == kSpareController && n == 1)
                    ASSERT_TRUE(instance->AddAnimatedValue(spare, value));
                else
                    ASSERT_TRUE(instance->AddAnimatedValue(controllers[static_cast<std::size_t>(n)], value));
            }
            if (difference == kDisabled && n == 0)
                value->mFlags |= AnimationValueInterfaceBase::kValueDisabled;
        }
        if (difference == kSkipsPaused) {
            together->mNodes[j].mpMixer->mFlags |= AnimationValueInterfaceBase::kMixerSkipPaused;
            alone->mNodes[j].mpMixer->mFlags |= AnimationValueInterfaceBase::kMixerSkipPaused;
        }
    }

    for (float time : {0.3f, 1.45f, 2.9f}) {
        SCOPED_TRACE(testing::Message() << "time " << time);
        for (int n = 0; n < kTracks; ++n)
            controllers[static_cast<std::size_t>(n)]->SetTime(time + 0.2f * static_cast<float>(n));
        spare->SetTime(time + 0.9f);
        ExpectThePassPosesAsJointByJoint(together, alone, kJoints);
    }
}

// The pose pass keeps each track's rotation set-up from one pass to the next: poses must keep the
// bits of the joint-by-joint pose (which keeps nothing) while the tracks stay between the same
// keys, cross keys, return, and after their keys are set in place, given another tangent mode,
// added, removed and replaced wholesale as a load does, none of which tells the track.
// Some tracks are sampled twice in a pass, at times in different segments.
TEST_F(SkeletonPoseTest, KeptRotationSetUpsNeverGiveAStalePose) {
    constexpr int kJoints = 10;
    std::vector<Skeleton::Entry> joints;
    for (int i = 0; i < kJoints; ++i) {
        const std::string name = "k" + std::to_string(i);
        joints.push_back(Joint(name.c_str(), i - 1, Vector3(0.0f, 1.0f, 0.1f * static_cast<float>(i % 2))));
    }
    const Handle<Skeleton> skeleton = CacheSkeleton("kept.skl", joints);
    SkeletonInstance* together = Instance(skeleton);
    SkeletonInstance* alone = Instance(skeleton);

    Ptr<PlaybackController> first = Controller(0.7f);
    Ptr<PlaybackController> second = Controller(0.4f);
    for (const Ptr<PlaybackController>& controller : {first, second})
        controller->SetLength(6.0f);
    auto rotation = [](int joint, int key, float turn) {
        const float angle = turn * static_cast<float>(key + 1) + 0.07f * static_cast<float>(joint);
        const Vector3 axis(std::sin(angle), 0.6f, std::cos(0.5f * static_cast<float>(joint)));
        return AxisAngle(axis, angle);
    };
    std::vector<KeyframedValue<Transform>*> tracks;
    for (int j = 0; j < kJoints; ++j) {
        auto* value = Value<KeyframedValue<Transform>>();
        value->mName = Symbol(("k" + std::to_string(j)).c_str());
        for (int key = 0; key < 5; ++key) {
            KeyframedValue<Transform>::Sample* sample = value->mSamples.AddNewElement();
            sample->mTime = static_cast<float>(key);
            sample->mTangentMode = j == 1 ? static_cast<int>(KeyframedValueInterface::eTangentSmooth) : (j + key) % 5;
            sample->mValue = Transform(key == 3 && j % 3 == 1 ? -rotation(j, key, 0.4f) : rotation(j, key, 0.4f),
                                       Vector3(0.1f * static_cast<float>(key), 0.0f, 0.2f));
        }
        value->ComputeRecipTimes();
        tracks.push_back(value);
        for (SkeletonInstance* instance : {together, alone}) {
            ASSERT_TRUE(instance->AddAnimatedValue(first, value));
            if (j % 2 == 0)
                ASSERT_TRUE(instance->AddAnimatedValue(second, value));
        }
    }

    auto insertKey = [](KeyframedValue<Transform>& value, int index, const KeyframedValue<Transform>::Sample& key) {
        value.mSamples.AddNewElement();
        for (int i = value.mSamples.GetSize() - 1; i > index; --i)
            value.mSamples[i] = value.mSamples[i - 1];
        value.mSamples[index] = key;
        value.ComputeRecipTimes();
    };
    struct Step {
        const char* mpWhat;
        float mFirstTime;
        float mSecondTime;
        std::function<void()> mEdit;
    };
    const std::vector<Step> steps = {
        {"first pose", 0.3f, 2.6f, nullptr},
        {"between the same keys", 0.7f, 2.2f, nullptr},
        {"across a key", 1.4f, 3.1f, nullptr},
        {"back between the first keys", 0.5f, 2.5f, nullptr},
        {"a key's rotation set in place", 0.5f, 2.5f,
         [&] {
             for (std::size_t j = 0; j < tracks.size(); ++j)
                 tracks[j]->mSamples[j % 2 == 0 ? 0 : 3].mValue.mRot = rotation(static_cast<int>(j), 7, 0.3f);
         }},
        {"a key's tangent mode changed", 0.5f, 2.5f,
         [&] {
             for (KeyframedValue<Transform>* track : tracks)
                 track->mSamples[1].mTangentMode = (track->mSamples[1].mTangentMode + 1) % 5;
         }},
        {"a key added", 0.6f, 2.5f,
         [&] {
             for (std::size_t j = 0; j < tracks.size(); ++j) {
                 KeyframedValue<Transform>::Sample key = tracks[j]->mSamples[1];
                 key.mTime = 0.5f;
                 key.mValue.mRot = rotation(static_cast<int>(j), 9, 0.2f);
                 insertKey(*tracks[j], 1, key);
             }
         }},
        {"a key removed", 0.6f, 2.5f,
         [&] {
             for (KeyframedValue<Transform>* track : tracks) {
                 track->mSamples.RemoveElement(2);
                 track->ComputeRecipTimes();
             }
         }},
        {"the keys replaced as a load replaces them", 0.6f, 2.5f,
         [&] {
             for (std::size_t j = 0; j < tracks.size(); ++j)
                 tracks[j]->mSamples = tracks[(j + 1) % tracks.size()]->mSamples;
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mpWhat);
        if (step.mEdit)
            step.mEdit();
        first->SetTime(step.mFirstTime);
        second->SetTime(step.mSecondTime);
        ExpectThePassPosesAsJointByJoint(together, alone, kJoints);
        if (step.mpWhat == steps[0].mpWhat) {
            // Joint 1's smooth track, sampled once between its first keys, kept that spline's
            // set-up.
            const auto& keys = tracks[1]->mSamples;
            EXPECT_NE(tracks[1]->mRotationSetup.Find(
                          {keys[0].mValue.mRot, keys[0].mValue.mRot, keys[1].mValue.mRot, keys[2].mValue.mRot}),
                      nullptr);
        }
    }
}

// The pass normalises its curves' rotations several at a time: a rotation of no length becomes
// the identity, as joint by joint, in whichever place among the curves it falls and however many
// curves there are.
TEST_F(SkeletonPoseTest, ARotationOfNoLengthBecomesTheIdentityWhereverItFallsAmongTheCurves) {
    constexpr int kJoints = 12;
    std::vector<Skeleton::Entry> joints;
    for (int i = 0; i < kJoints; ++i)
        joints.push_back(Joint(("z" + std::to_string(i)).c_str(), i - 1, Vector3(0.0f, 1.0f, 0.0f)));
    const Handle<Skeleton> skeleton = CacheSkeleton("lanes.skl", joints);
    Ptr<PlaybackController> controller = Controller(1.0f);
    controller->SetLength(4.0f);
    controller->SetTime(0.5f);
    for (int curves = 1; curves <= 9; ++curves) {
        for (int zero = 0; zero < curves; ++zero) {
            SCOPED_TRACE(testing::Message() << curves << " curves, no length at " << zero);
            SkeletonInstance* together = Instance(skeleton);
            SkeletonInstance* alone = Instance(skeleton);
            for (int j = 0; j < curves; ++j) {
                auto* value = Value<KeyframedValue<Transform>>();
                value->mName = Symbol(("z" + std::to_string(j)).c_str());
                for (int key = 0; key < 3; ++key) {
                    KeyframedValue<Transform>::Sample* sample = value->mSamples.AddNewElement();
                    sample->mTime = static_cast<float>(key);
                    sample->mTangentMode = KeyframedValueInterface::eTangentSmooth;
                    const float angle = 0.3f * static_cast<float>(key + 1) + 0.1f * static_cast<float>(j);
                    sample->mValue =
                        Transform(j == zero ? Quaternion(0.0f, 0.0f, 0.0f, 0.0f)
                                            : AxisAngle(Vector3(0.2f, 1.0f, 0.1f * static_cast<float>(j)), angle),
                                  Vector3(0.1f * static_cast<float>(key), 0.0f, 0.0f));
                }
                value->ComputeRecipTimes();
                for (SkeletonInstance* instance : {together, alone})
                    ASSERT_TRUE(instance->AddAnimatedValue(controller, value));
            }
            ExpectThePassPosesAsJointByJoint(together, alone, curves);
            EXPECT_EQ(0, std::memcmp(&together->mNodes[zero].mpNode->mLocalRotation, &Quaternion::Identity,
                                     sizeof(Quaternion)));
        }
    }
}

// The pass samples the keys of plain keyed tracks itself; a class made from one keeps its own
// evaluation, so its joint is posed as joint by joint.
TEST_F(SkeletonPoseTest, AClassMadeFromAKeyedTrackIsAskedForItsOwnValue) {
    constexpr int kJoints = 9;
    constexpr int kShifted = 4;
    std::vector<Skeleton::Entry> joints;
    for (int i = 0; i < kJoints; ++i)
        joints.push_back(Joint(("m" + std::to_string(i)).c_str(), i - 1, Vector3(0.0f, 1.0f, 0.0f)));
    const Handle<Skeleton> skeleton = CacheSkeleton("derived.skl", joints);
    SkeletonInstance* together = Instance(skeleton);
    SkeletonInstance* alone = Instance(skeleton);
    Ptr<PlaybackController> controller = Controller(0.8f);
    controller->SetLength(4.0f);
    controller->SetTime(1.5f);
    ShiftedKeyedValue* shifted = nullptr;
    for (int j = 0; j < kJoints; ++j) {
        KeyframedValue<Transform>* value = nullptr;
        if (j == kShifted)
            value = shifted = Value<ShiftedKeyedValue>();
        else
            value = Value<KeyframedValue<Transform>>();
        value->mName = Symbol(("m" + std::to_string(j)).c_str());
        for (int key = 0; key < 3; ++key) {
            KeyframedValue<Transform>::Sample* sample = value->mSamples.AddNewElement();
            sample->mTime = static_cast<float>(key);
            sample->mTangentMode = KeyframedValueInterface::eTangentSmooth;
            sample->mValue = Transform(AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.2f * static_cast<float>(key + j)),
                                       Vector3(0.0f, 0.5f * static_cast<float>(key), 0.0f));
        }
        value->ComputeRecipTimes();
        for (SkeletonInstance* instance : {together, alone})
            ASSERT_TRUE(instance->AddAnimatedValue(controller, value));
    }

    together->UpdatePose(false, false);
    EXPECT_EQ(shifted->mCalls, 1);
    for (SklNodeData& record : alone->mNodes)
        record.UpdateNode(false, false, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(shifted->mCalls, 2);
    for (int j = 0; j < kJoints; ++j) {
        SCOPED_TRACE(j);
        const Node* mixed = together->mNodes[j].mpNode.Get();
        const Node* single = alone->mNodes[j].mpNode.Get();
        EXPECT_EQ(0, std::memcmp(&mixed->mLocalRotation, &single->mLocalRotation, sizeof(Quaternion)));
        EXPECT_EQ(0, std::memcmp(&mixed->mLocalPosition, &single->mLocalPosition, sizeof(Vector3)));
    }
}

// Joints driven alike blend by one plan, straight into their poses, and a plan that holds a whole
// run of joints places their nodes as it poses them. Every joint must keep the bits of the
// joint-by-joint pose (and the nodes' world transforms go stale) whatever the plan's groups and
// weights, the joints' convention, joints the solvers drive, and runs of every length across the
// lanes of the slerps: cut by a joint of another kind, or holding a joint that walks its mixer
// alone.
TEST_F(SkeletonPoseTest, JointsOfOnePlanPoseAsJointByJointInRunsOfEveryLength) {
    constexpr int kJoints = 19;
    struct Track {
        int priority;
        float weight;
    };
    struct Case {
        const char* name;
        std::vector<Track> tracks;
    };
    const Case cases[] = {
        {"one group at part weight", {{0, 0.5f}, {0, 0.3f}}},
        {"two priorities at part weights", {{1, 0.6f}, {0, 0.6f}, {0, 0.6f}}},
        {"three priorities", {{2, 0.3f}, {1, 0.6f}, {0, 0.9f}, {1, 0.2f}}},
        {"full weights take the mixed rotation", {{1, 1.0f}, {0, 1.0f}}},
        {"no weight leaves every joint at its base", {{1, 0.0f}, {0, 0.0f}}},
    };
    // Where a joint of another kind cuts the joints into runs (none at -1), and where a joint
    // plays only the first track, so that it walks its mixer alone within its run.
    struct Layout {
        int cut;
        int alone;
    };
    const Layout layouts[] = {{-1, -1}, {1, -1}, {8, -1}, {9, 3}, {12, 14}, {-1, 17}};
    int made = 0;
    for (const Case& c : cases) {
        for (const bool homogenous : {false, true}) {
            for (const Layout& layout : layouts) {
                SCOPED_TRACE(testing::Message() << c.name << (homogenous ? ", homogenous" : ", scaled") << ", cut at "
                                                << layout.cut << ", alone at " << layout.alone);
                std::vector<Skeleton::Entry> joints;
                for (int i = 0; i < kJoints; ++i) {
                    // Some rest places hold a -0, which a pose without weight keeps.
                    const float side = i % 4 == 2 ? -0.0f : 0.1f * static_cast<float>(i % 3);
                    joints.push_back(Joint(("r" + std::to_string(i)).c_str(), i == 0 ? -1 : (i - 1) / 2,
                                           Vector3(side, 1.0f, 0.2f),
                                           AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.1f * static_cast<float>(i))));
                }
                const Handle<Skeleton> skeleton = CacheSkeleton("runs" + std::to_string(++made) + ".skl", joints);
                SkeletonInstance* together = Instance(skeleton);
                SkeletonInstance* alone = Instance(skeleton);
                std::vector<Ptr<PlaybackController>> controllers;
                for (std::size_t n = 0; n < c.tracks.size(); ++n) {
                    Ptr<PlaybackController> controller = Controller(c.tracks[n].weight);
                    controller->SetPriority(c.tracks[n].priority);
                    controller->SetLength(4.0f);
                    controller->SetTime(0.4f + 0.7f * static_cast<float>(n));
                    controllers.push_back(controller);
                }
                for (int j = 0; j < kJoints; ++j) {
                    const std::string name = "r" + std::to_string(j);
                    const std::size_t tracks = j == layout.alone ? 1 : c.tracks.size();
                    for (std::size_t n = 0; n < tracks; ++n) {
                        AnimationValueInterfaceBase* value = nullptr;
                        const std::uint32_t flags = homogenous ? kHomogenized : 0;
                        if (j == layout.cut && n == 0) {
                            value = Value<FixedTransformValue>(
                                name.c_str(), Transform(Quaternion(), Vector3(0.0f, 1.0f, 0.0f)), flags);
                        } else {
                            auto* keyed = Value<KeyframedValue<Transform>>();
                            keyed->mName = Symbol(name.c_str());
                            keyed->mFlags = flags;
                            for (int key = 0; key < 4; ++key) {
                                KeyframedValue<Transform>::Sample* sample = keyed->mSamples.AddNewElement();
                                sample->mTime = static_cast<float>(key);
                                sample->mTangentMode = KeyframedValueInterface::eTangentSmooth;
                                const float angle = 0.3f * static_cast<float>(key) + 0.9f * static_cast<float>(n) +
                                                    0.05f * static_cast<float>(j);
                                // Some tracks point away from the others of their group.
                                const Quaternion turn = AxisAngle(Vector3(std::sin(angle), 0.4f, 0.3f), angle);
                                sample->mValue =
                                    Transform((j + static_cast<int>(n)) % 3 == 1 ? -turn : turn,
                                              Vector3(0.1f * static_cast<float>(key), -0.2f * static_cast<float>(n),
                                                      0.05f * static_cast<float>(j)));
                            }
                            keyed->ComputeRecipTimes();
                            value = keyed;
                        }
                        for (SkeletonInstance* instance : {together, alone})
                            ASSERT_TRUE(instance->AddAnimatedValue(controllers[n], value));
                    }
                    if (j % 5 == 1) {
                        together->mNodes[j].mFlags |= SklNodeData::eSolverDriven;
                        alone->mNodes[j].mFlags |= SklNodeData::eSolverDriven;
                    }
                }

                for (const bool solverPass : {false, true}) {
                    SCOPED_TRACE(solverPass ? "solver pass" : "first pass");
                    // Every world transform up to date, so that posing must make each stale.
                    for (SkeletonInstance* instance : {together, alone}) {
                        for (SklNodeData& record : instance->mNodes)
                            record.mpNode->GetGlobalTransform();
                    }
                    together->UpdatePose(false, solverPass);
                    for (SklNodeData& record : alone->mNodes)
                        record.UpdateNode(false, solverPass, Vector3(1.0f, 1.0f, 1.0f));
                    for (int j = 0; j < kJoints; ++j) {
                        SCOPED_TRACE(j);
                        SklNodeData& mixed = together->mNodes[j];
                        SklNodeData& single = alone->mNodes[j];
                        EXPECT_EQ(0, std::memcmp(&mixed.mpNode->mLocalRotation, &single.mpNode->mLocalRotation,
                                                 sizeof(Quaternion)));
                        EXPECT_EQ(0, std::memcmp(&mixed.mpNode->mLocalPosition, &single.mpNode->mLocalPosition,
                                                 sizeof(Vector3)));
                        EXPECT_EQ(0, std::memcmp(&mixed.mBaseXform, &single.mBaseXform, sizeof(Transform)));
                        EXPECT_EQ(0, std::memcmp(&mixed.mpNode->GetGlobalTransform(),
                                                 &single.mpNode->GetGlobalTransform(), sizeof(Transform)));
                    }
                }
            }
        }
    }
}
