#include "scene/LightGroup.h"

#include "LightTestSupport.h"
#include "core/Periodic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Groups of their own (not the scene's), filled by hand with lights of agents of the scene.
class LightGroupTest : public LightTest {
protected:
    LightInstance* Light(const char* name, const Vector3& pos, int type = LightType::ePoint) {
        LightInstance* light = MakeLight(mRoom, name, pos);
        light->mLightType.mLightType = type;
        return light;
    }

    static void MoveTo(LightInstance* light, const Vector3& pos) {
        Node* node = light->GetAgent()->GetNode();
        node->mLocalPosition = pos;
        node->Invalidate();
    }

    // A value no query writes, to see which outputs stay untouched.
    LightInstance* Untouched() { return reinterpret_cast<LightInstance*>(&mSentinel); }

    int mSentinel = 0;
};

} // namespace

// The periodic caches ----------------------------------------------------------------------------------

TEST_F(LightGroupTest, TheCounterMovesOncePerRebuiltCacheAndOncePerChangedMember) {
    LightInstance* a = Light("A", Vector3(1.0f, 2.0f, 3.0f));
    LightInstance* b = Light("B", Vector3(-4.0f, 0.0f, 0.0f));
    LightInstance* c = Light("C", Vector3(0.0f, 0.0f, 9.0f));
    LightGroup group;

    // Empty: nothing to rebuild, however often it is called.
    group.PeriodicCall();
    group.PeriodicCall();
    EXPECT_EQ(group.mChangeCount, 0);

    const struct {
        const char* mStep;
        void (*mChange)(LightGroup&, LightInstance*, LightInstance*, LightInstance*); // on a, b, c
        int mRaise;
    } steps[] = {
        {"adding a member rebuilds both caches",
         [](LightGroup& g, LightInstance* x, LightInstance*, LightInstance*) { g.AddLight(x); }, 2},
        {"a call without change", [](LightGroup&, LightInstance*, LightInstance*, LightInstance*) {}, 0},
        {"a move of 0.00005 is no move",
         [](LightGroup&, LightInstance* x, LightInstance*, LightInstance*) {
             MoveTo(x, Vector3(1.00005f, 2.0f, 3.0f));
         },
         0},
        {"a move of 0.001 is one",
         [](LightGroup&, LightInstance* x, LightInstance*, LightInstance*) { MoveTo(x, Vector3(1.001f, 2.0f, 3.0f)); },
         1},
        {"two more members",
         [](LightGroup& g, LightInstance*, LightInstance* y, LightInstance* z) { g.AddLight(y), g.AddLight(z); }, 2},
        {"two members turned off in one frame",
         [](LightGroup&, LightInstance* x, LightInstance* y, LightInstance*) { x->SetOn(false), y->SetOn(false); }, 2},
        {"two members moved in one frame",
         [](LightGroup&, LightInstance* x, LightInstance*, LightInstance* z) {
             MoveTo(x, Vector3()), MoveTo(z, Vector3());
         },
         2},
        {"a member leaving while another turns on",
         [](LightGroup& g, LightInstance* x, LightInstance* y, LightInstance*) { g.RemoveLight(x), y->SetOn(true); },
         2},
        {"removing a light that is not a member",
         [](LightGroup& g, LightInstance* x, LightInstance*, LightInstance*) { g.RemoveLight(x); }, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.mStep);
        const int before = group.mChangeCount;
        step.mChange(group, a, b, c);
        group.PeriodicCall();
        EXPECT_EQ(group.mChangeCount - before, step.mRaise);
        EXPECT_FALSE(group.mbMembershipChanged);
        // Both caches hold each member's place and state in list order.
        ASSERT_EQ(group.mLightPositions.GetSize(), static_cast<int>(group.GetLights().size()));
        ASSERT_EQ(group.mLightStates.GetSize(), static_cast<int>(group.GetLights().size()));
        for (int i = 0; i < group.mLightPositions.GetSize(); ++i) {
            LightInstance* member = group.GetLights()[static_cast<std::size_t>(i)];
            EXPECT_EQ(group.mLightStates[i], member->mbOn);
            EXPECT_NEAR(group.mLightPositions[i].x, member->GetWorldTransform().mTrans.x, 1e-4f);
        }
    }
    EXPECT_EQ(group.mChangeCount, 11);
}

TEST_F(LightGroupTest, TheScenesGroupsAreCalledByThePeriodicListAndTheCounterWraps) {
    LightInstance* lamp = Light("Lamp", Vector3());
    LightGroup* group = mRoom->GetLightGroup(Symbol("default"), false);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->mbMembershipChanged);
    Periodic::UpdateAll();
    EXPECT_EQ(group->mChangeCount, 2);
    EXPECT_FALSE(group->mbMembershipChanged);

    group->mChangeCount = 0x7FFFFFFF;
    lamp->SetOn(false);
    Periodic::UpdateAll();
    EXPECT_EQ(group->mChangeCount, static_cast<std::int32_t>(0x80000000u));
}

// Queries ----------------------------------------------------------------------------------------------

TEST_F(LightGroupTest, PointDistancesFollowTheRangeRulesOfEachQuery) {
    LightInstance light;
    light.mMaxDistance = 2.0f;
    light.mMinDistance = 0.5f;
    const struct {
        float mDistance;
        float mRadius;
        bool mbUseRange;
        float mTwo;
        bool mbThreeKept;
        float mThree;
    } cases[] = {
        {1.5f, 0.5f, true, 1.0f, true, 1.0f},        // past the min distance
        {0.25f, 0.5f, true, 0.0f, true, 0.0f},       // inside the min distance
        {3.0f, 0.5f, true, 9999999.0f, false, 0.0f}, // beyond the max by more than the radius
        {3.0f, 1.0f, true, 9999999.0f, true, 2.0f},  // beyond the max, within the radius
        {2.0f, 0.0f, true, 1.5f, true, 2.0f},        // at the max the two rules differ
        {3.0f, 0.0f, false, 3.0f, true, 3.0f},       // without the range: the distance
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mDistance << " radius " << c.mRadius << " range " << c.mbUseRange);
        EXPECT_EQ(LightGroup::TwoNearestPointDistance(light, c.mDistance, c.mbUseRange), c.mTwo);
        float three = -1.0f;
        EXPECT_EQ(LightGroup::ThreeNearestPointDistance(light, c.mDistance, c.mRadius, c.mbUseRange, &three),
                  c.mbThreeKept);
        if (c.mbThreeKept) {
            EXPECT_EQ(three, c.mThree);
        }
    }
}

TEST_F(LightGroupTest, NearestPointLightsAreRankedWithTiesInListOrder) {
    LightInstance* far = Light("Far", Vector3(0.0f, 0.0f, 5.0f));
    LightInstance* left = Light("Left", Vector3(-1.0f, 0.0f, 0.0f));
    LightInstance* right = Light("Right", Vector3(1.0f, 0.0f, 0.0f));
    LightInstance* off = Light("Off", Vector3(0.0f, 0.0f, 0.1f));
    LightInstance* ambient = Light("Ambient", Vector3(0.0f, 0.2f, 0.0f), LightType::eLocalAmbient);
    LightInstance* near = Light("Near", Vector3(0.0f, 0.5f, 0.0f));
    off->SetOn(false);
    LightGroup group;
    for (LightInstance* light : {far, left, right, off, ambient, near})
        group.AddLight(light);

    LightInstance* first = nullptr;
    LightInstance* second = nullptr;
    LightInstance* third = nullptr;
    group.FindTwoNearestPoint(Vector3(), &first, &second, false);
    EXPECT_EQ(first, near);
    EXPECT_EQ(second, left);
    group.FindThreeNearestPoint(Vector3(), 0.0f, &first, &second, &third, false);
    EXPECT_EQ(first, near);
    EXPECT_EQ(second, left);
    EXPECT_EQ(third, right);

    // Range on: the far light is out of its range and ranks last; the right one is inside its
    // min distance and counts 0.
    for (LightInstance* light : {left, right, near})
        light->mMaxDistance = 10.0f;
    right->mMinDistance = 1.0f;
    group.FindTwoNearestPoint(Vector3(), &first, &second, true);
    EXPECT_EQ(first, right);
    EXPECT_EQ(second, near);
}

TEST_F(LightGroupTest, DarkPointLightsAreSkippedOnlyByTheThreeLightQuery) {
    const struct {
        const char* mWhat;
        float mIntensity;
        float mDimmer;
    } cases[] = {{"intensity 0", 0.0f, 1.0f}, {"dimmer 0", 1.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        LightInstance* dark = Light(c.mWhat, Vector3(0.0f, 0.0f, 1.0f));
        dark->mIntensity = c.mIntensity;
        dark->mDimmer = c.mDimmer;
        LightGroup group;
        group.AddLight(dark);
        LightInstance* first = nullptr;
        LightInstance* second = nullptr;
        LightInstance* third = Untouched();
        group.FindTwoNearestPoint(Vector3(), &first, &second, true);
        EXPECT_EQ(first, dark);
        EXPECT_EQ(second, nullptr);
        group.FindThreeNearestPoint(Vector3(), 1.0f, &first, &second, &third, true);
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(third, nullptr);
    }
}

TEST_F(LightGroupTest, TheOneLightQueriesPickTheirKindAndLeaveOrClearTheirOutput) {
    LightInstance* sunFar = Light("SunFar", Vector3(0.0f, 0.0f, 50.0f), LightType::eDirectional);
    LightInstance* sunNear = Light("SunNear", Vector3(0.0f, 0.0f, 20.0f), LightType::eDirectional);
    LightInstance* sunOff = Light("SunOff", Vector3(0.0f, 0.0f, 1.0f), LightType::eDirectional);
    LightInstance* sunBeyond = Light("SunBeyond", Vector3(0.0f, 0.0f, 2000000.0f), LightType::eDirectional);
    LightInstance* casterOff = Light("CasterOff", Vector3(), LightType::eDirectionalShadows);
    LightInstance* caster = Light("Caster", Vector3(), LightType::ePointShadows);
    LightInstance* ambient = Light("Ambient", Vector3(0.0f, 3.0f, 0.0f), LightType::eLocalAmbient);
    sunOff->SetOn(false);
    casterOff->SetOn(false);
    LightGroup group;
    for (LightInstance* light : {sunFar, sunNear, sunOff, sunBeyond, casterOff, caster, ambient})
        group.AddLight(light);

    LightInstance* out = Untouched();
    group.FindShadowCaster(&out);
    EXPECT_EQ(out, caster);
    group.FindNearestDirectional(Vector3(), &out);
    EXPECT_EQ(out, sunNear);
    group.FindNearestLocalAmbient(Vector3(), &out);
    EXPECT_EQ(out, ambient);

    // Without a light of the kind: the directional and shadow-caster outputs stay, the local
    // ambient one is cleared, the two-point outputs stay (their caller clears them).
    LightGroup others;
    others.AddLight(sunBeyond);
    others.AddLight(casterOff);
    LightInstance* second = Untouched();
    group.RemoveLight(ambient);
    out = Untouched();
    group.FindNearestLocalAmbient(Vector3(), &out);
    EXPECT_EQ(out, nullptr);
    out = Untouched();
    others.FindShadowCaster(&out);
    EXPECT_EQ(out, Untouched());
    others.FindNearestDirectional(Vector3(), &out);
    EXPECT_EQ(out, Untouched());
    others.FindTwoNearestPoint(Vector3(), &out, &second, true);
    EXPECT_EQ(out, Untouched());
    EXPECT_EQ(second, Untouched());
}
