#include "scene/LightInstance.h"

#include "LightTestSupport.h"
#include "meta/ColorType.h"
#include "scene/Camera.h"
#include "scene/LightGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class LightInstanceTest : public LightTest {};

} // namespace

// Keys ---------------------------------------------------------------------------------------------------

TEST_F(LightInstanceTest, ALightWithTheModuleDefaultsIsAnOnBumpPointLightInTheDefaultGroup) {
    LightInstance* light = MakeLight(mRoom, "Lamp");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->mColor, Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(light->mIntensity, 1.0f);
    EXPECT_EQ(light->mDimmer, 1.0f);
    EXPECT_EQ(light->mBumpIntensity, 1.0f);
    EXPECT_EQ(light->GetType(), LightType::ePoint);
    EXPECT_EQ(light->mMaxDistance, 2.0f);
    EXPECT_EQ(light->mMinDistance, 0.01f);
    EXPECT_TRUE(light->mbOn);
    EXPECT_TRUE(light->mbBumpLight);
    EXPECT_FALSE(light->mbDynamicOnLightMap);
    EXPECT_FALSE(light->mbKeyLight);
    EXPECT_EQ(light->mGroups, Names({"default"}));
    EXPECT_EQ(CountIn(mRoom, "default", light), 1);
    EXPECT_EQ(mRoom->mLightInstances.GetHead(), light);
    EXPECT_EQ(light->GetAgent()->GetNode()->mpFirstListener, light);

    // Later key changes reach the light.
    SetKey(light, LightInstance::kColorKey, Color(0.5f, 0.25f, 0.0f, 1.0f));
    SetKey(light, LightInstance::kTurnedOnKey, false);
    LightType ambient;
    ambient.mLightType = LightType::eLocalAmbient;
    SetKey(light, LightInstance::kTypeKey, ambient);
    EXPECT_EQ(light->mColor, Color(0.5f, 0.25f, 0.0f, 1.0f));
    EXPECT_FALSE(light->mbOn);
    EXPECT_EQ(light->GetType(), LightType::eLocalAmbient);
}

TEST_F(LightInstanceTest, AgentNamesHoldingKeyInAnyCaseMakeKeyLights) {
    const struct {
        const char* mName;
        bool mbKey;
    } cases[] = {{"KeyLight_Left", true}, {"Fill", false}, {"monkey", true}, {"BACKKEY", true}, {"ke_y", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        LightInstance* light = MakeLight(mRoom, c.mName);
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->mbKeyLight, c.mbKey);
    }
}

TEST_F(LightInstanceTest, TheDistanceKeysClampEachOtherInTheirOrder) {
    // Made from max 2 and min 1, the keys apply max before min.
    const struct {
        float mMaxKey, mMinKey, mMax, mMin;
    } cases[] = {
        {2.0f, 0.01f, 2.0f, 0.01f}, {0.5f, 0.01f, 1.0f, 0.01f}, {0.5f, 3.0f, 1.0f, 1.0f}, {5.0f, 3.0f, 5.0f, 3.0f}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "max " << c.mMaxKey << " min " << c.mMinKey);
        const std::string name = "Lamp" + std::to_string(n++);
        Handle<PropertySet> classProps = LightClass(name);
        Of(classProps).SetKeyValue(Symbol(LightInstance::kMaxDistanceKey), c.mMaxKey, true);
        Of(classProps).SetKeyValue(Symbol(LightInstance::kMinDistanceKey), c.mMinKey, true);
        LightInstance* light = LightOf(MakeLightAgent(mRoom, name.c_str(), classProps));
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->mMaxDistance, c.mMax);
        EXPECT_EQ(light->mMinDistance, c.mMin);
    }

    // Later changes compare with the values already set.
    LightInstance* light = MakeLight(mRoom, "Later");
    SetKey(light, LightInstance::kMinDistanceKey, 5.0f);
    EXPECT_EQ(light->mMinDistance, 2.0f);
    SetKey(light, LightInstance::kMaxDistanceKey, 1.0f);
    EXPECT_EQ(light->mMaxDistance, 2.0f);
}

// Groups -------------------------------------------------------------------------------------------------

TEST_F(LightInstanceTest, ChangingTheGroupsLeavesTheOldOnesAndMakesOrJoinsTheNew) {
    LightInstance* light = MakeLight(mRoom, "Lamp");
    LightInstance* other = MakeLight(mRoom, "Other");
    SetKey(other, LightInstance::kGroupsKey, Names({"candles", "default"}));
    EXPECT_EQ(Groups(mRoom), Symbols({"default", "candles"}));

    SetKey(light, LightInstance::kGroupsKey, Names({"Candles", "torches"}));
    EXPECT_EQ(CountIn(mRoom, "default", light), 0);
    EXPECT_EQ(CountIn(mRoom, "default", other), 1);
    // Names compare ignoring case: "Candles" joins the group "candles".
    EXPECT_EQ(CountIn(mRoom, "candles", light), 1);
    EXPECT_EQ(CountIn(mRoom, "torches", light), 1);
    EXPECT_EQ(Groups(mRoom), Symbols({"default", "candles", "torches"}));
    EXPECT_EQ(mRoom->GetLightGroup(Symbol("candles"), false)->GetLights(),
              (std::vector<LightInstance*, StdAllocator<LightInstance*>>{other, light}));

    // The same names again: the light leaves each group and joins it again at its end.
    for (LightGroup* g = mRoom->mLightGroups.GetHead(); g != nullptr; g = mRoom->mLightGroups.Next(g))
        g->PeriodicCall();
    light->SetGroups(light->mGroups);
    EXPECT_TRUE(mRoom->GetLightGroup(Symbol("candles"), false)->mbMembershipChanged);
    EXPECT_TRUE(mRoom->GetLightGroup(Symbol("torches"), false)->mbMembershipChanged);
    EXPECT_FALSE(mRoom->GetLightGroup(Symbol("default"), false)->mbMembershipChanged);
    EXPECT_EQ(CountIn(mRoom, "candles", light), 1);
    EXPECT_EQ(CountIn(mRoom, "torches", light), 1);

    // A group that is gone is not made again by a light leaving it.
    LightGroup* torches = mRoom->GetLightGroup(Symbol("torches"), false);
    mRoom->mLightGroups.Remove(torches);
    delete torches;
    SetKey(light, LightInstance::kGroupsKey, Names({"default"}));
    EXPECT_EQ(Groups(mRoom), Symbols({"default", "candles"}));
    EXPECT_EQ(CountIn(mRoom, "candles", light), 0);
    EXPECT_EQ(CountIn(mRoom, "default", light), 1);

    // A deleted light leaves its groups and the scene's list.
    Ptr<Agent> agent = light->GetAgent();
    Agent::DeleteAgent(agent);
    EXPECT_EQ(CountIn(mRoom, "default", light), 0);
    EXPECT_EQ(mRoom->mLightInstances.GetCount(), 1);
}

TEST_F(LightInstanceTest, ClosingASceneDeletesItsGroupsAndItsLightsMakeNoneAgain) {
    Scene* hall = CacheScene("hall");
    hall->Open();
    ASSERT_TRUE(hall->CreateAgent("Lamp", LightClass("lamp"), Vector3(), Quaternion::Identity, false));
    Handle<PropertySet> candleClass = LightClass("candle");
    Of(candleClass).SetKeyValue(Symbol(LightInstance::kGroupsKey), Names({"candles", "default"}), true);
    Ptr<Agent> candle = hall->CreateAgent("Candle", candleClass, Vector3(), Quaternion::Identity, false);
    ASSERT_NE(LightOf(candle), nullptr);
    EXPECT_EQ(Groups(hall), Symbols({"default", "candles"}));
    EXPECT_EQ(hall->mLightInstances.GetCount(), 2);

    hall->Close();
    EXPECT_TRUE(hall->mLightGroups.IsEmpty());
    EXPECT_TRUE(hall->mLightInstances.IsEmpty());
}

// Placement ----------------------------------------------------------------------------------------------

TEST_F(LightInstanceTest, TheWorldTransformIsCachedUntilTheNodeOrAnAncestorMoves) {
    Ptr<Agent> base = CreateAndSetUp(mRoom, "Base");
    LightInstance* light = MakeLight(mRoom, "Lamp", Vector3(1.0f, 0.0f, 0.0f));
    Node* node = light->GetAgent()->GetNode();
    EXPECT_EQ(light->GetWorldTransform().mTrans, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(light->mbTransformDirty);

    // Written without Invalidate, the cache keeps the old place.
    node->mLocalPosition = Vector3(5.0f, 0.0f, 0.0f);
    EXPECT_EQ(light->GetWorldTransform().mTrans, Vector3(1.0f, 0.0f, 0.0f));
    node->Invalidate();
    EXPECT_EQ(light->GetWorldTransform().mTrans, Vector3(5.0f, 0.0f, 0.0f));

    ASSERT_TRUE(node->AttachTo(base->GetNode(), false));
    base->GetNode()->mLocalPosition = Vector3(0.0f, 2.0f, 0.0f);
    base->GetNode()->Invalidate();
    EXPECT_TRUE(light->mbTransformDirty);
    EXPECT_EQ(light->GetWorldTransform().mTrans, Vector3(5.0f, 2.0f, 0.0f));
}

TEST_F(LightInstanceTest, PositionsByKindPutADirectionalLightFarBackAlongItsDirection) {
    const Quaternion turn = AxisAngle(Vector3(1.0f, 1.0f, 0.0f), 1.0);
    LightInstance* light = MakeLight(mRoom, "Sun", Vector3(1.0f, 2.0f, 3.0f), turn);
    const VecD direction = Rotate(ToD(turn), VecD{0.0, 0.0, 1.0});
    ExpectNear(light->GetDirection(), direction, 1e-6);

    const struct {
        int mType;
        VecD mPosition;
    } cases[] = {
        {LightType::eDirectional, {1.0 - 1000.0 * direction.x, 2.0 - 1000.0 * direction.y, 3.0 - 1000.0 * direction.z}},
        {LightType::ePoint, {1.0, 2.0, 3.0}},
        {LightType::eLocalAmbient, {1.0, 2.0, 3.0}},
        {LightType::eDirectionalShadows, {0.0, 0.0, 0.0}},
        {LightType::ePointShadows, {0.0, 0.0, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mType);
        light->mLightType.mLightType = c.mType;
        ExpectNear(light->GetLightPosition(), c.mPosition, 1e-3);
    }
}

// Shadow cameras -----------------------------------------------------------------------------------------

TEST_F(LightInstanceTest, ShadowCamerasAreNamedAfterTheLightAndCountedUpToEight) {
    const struct {
        int mCount;
        std::vector<std::string> mNames;
        int mStoredCount;
    } cases[] = {
        {0, {"SunLIGHT_CAM_"}, 0},
        {3, {"SunLIGHT_CAM_0", "SunLIGHT_CAM_1", "SunLIGHT_CAM_2"}, 3},
        {12,
         {"SunLIGHT_CAM_0", "SunLIGHT_CAM_1", "SunLIGHT_CAM_2", "SunLIGHT_CAM_3", "SunLIGHT_CAM_4", "SunLIGHT_CAM_5",
          "SunLIGHT_CAM_6", "SunLIGHT_CAM_7"},
         8},
    };
    const Handle<PropertySet> sunClass = LightClass("Sun");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mCount);
        LightInstance* light = LightOf(MakeLightAgent(mRoom, "Sun", sunClass));
        const int agentsBefore = Agent::GetAgentCount();
        EXPECT_TRUE(light->UpdateShadowCameras(c.mCount));
        EXPECT_EQ(light->GetShadowCameraCount(), c.mStoredCount);
        EXPECT_EQ(Agent::GetAgentCount(), agentsBefore + static_cast<int>(c.mNames.size()));
        for (std::size_t i = 0; i < c.mNames.size(); ++i) {
            Camera* camera = c.mCount < 1 ? light->mpShadowCamera.Get() : light->GetShadowCamera(std::uint32_t(i));
            ASSERT_NE(camera, nullptr);
            EXPECT_EQ(camera->GetAgent()->GetName(), String(c.mNames[i].c_str()));
            EXPECT_EQ(camera->mHFOV, 180.0f);
            EXPECT_FALSE(camera->mbOrthographic);
        }
        EXPECT_EQ(light->GetShadowCamera(8), nullptr);
        // A second call finds the cameras it made.
        EXPECT_TRUE(light->UpdateShadowCameras(c.mCount));
        EXPECT_EQ(Agent::GetAgentCount(), agentsBefore + static_cast<int>(c.mNames.size()));
        DeleteAllAgents();
    }
}

TEST_F(LightInstanceTest, ShadowCamerasOfShadowCastingKindsAreOrthographicAndFollowTheLight) {
    const Quaternion turn = AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.5);
    LightInstance* light = MakeLight(mRoom, "Sun", Vector3(4.0f, 5.0f, 6.0f), turn);
    light->mLightType.mLightType = LightType::eDirectionalShadows;
    ASSERT_TRUE(light->UpdateShadowCameras(2));
    Camera* first = light->GetShadowCamera(0);
    Camera* second = light->GetShadowCamera(1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->mbOrthographic);
    EXPECT_TRUE(second->mbOrthographic);
    for (Camera* camera : {first, second}) {
        const Transform& world = camera->GetAgent()->GetNode()->GetGlobalTransform();
        ExpectNear(world.mTrans, VecD{4.0, 5.0, 6.0}, 1e-5);
        ExpectSameRotation(world.mRot, ToD(turn), 1e-6);
    }

    // A camera hanging from a moved parent still ends at the light's place and turn.
    Ptr<Agent> rig = CreateAndSetUp(mRoom, "Rig");
    Node* rigNode = rig->GetNode();
    rigNode->mLocalPosition = Vector3(-1.0f, 2.0f, 0.5f);
    rigNode->mLocalRotation = AxisAngle(Vector3(1.0f, 0.0f, 1.0f), 0.7);
    rigNode->Invalidate();
    ASSERT_TRUE(second->GetAgent()->GetNode()->AttachTo(rigNode, false));
    light->GetAgent()->GetNode()->mLocalPosition = Vector3(7.0f, 8.0f, 9.0f);
    light->GetAgent()->GetNode()->Invalidate();
    ASSERT_TRUE(light->UpdateShadowCameras(2));
    const Transform& world = second->GetAgent()->GetNode()->GetGlobalTransform();
    ExpectNear(world.mTrans, VecD{7.0, 8.0, 9.0}, 1e-5);
    ExpectSameRotation(world.mRot, ToD(turn), 1e-6);
}

TEST_F(LightInstanceTest, AShadowCameraWhoseAgentWasDeletedIsMadeAgain) {
    LightInstance* light = MakeLight(mRoom, "Sun");
    ASSERT_TRUE(light->UpdateShadowCameras(1));
    Ptr<Agent> cameraAgent = light->GetShadowCamera(0)->GetAgent();
    Agent::DeleteAgent(cameraAgent);
    EXPECT_EQ(light->GetShadowCamera(0), nullptr);

    ASSERT_TRUE(light->UpdateShadowCameras(1));
    ASSERT_NE(light->GetShadowCamera(0), nullptr);
    EXPECT_EQ(light->GetShadowCamera(0)->GetAgent()->GetName(), String("SunLIGHT_CAM_0"));
}

TEST_F(LightInstanceTest, WithoutACameraModuleFileNoShadowCameraCanBeHad) {
    // An agent of the name that carries no camera gives none.
    CreateAndSetUp(mRoom, "SunLIGHT_CAM_");
    LightInstance* light = MakeLight(mRoom, "Sun");
    EXPECT_FALSE(light->UpdateShadowCameras(0));
    EXPECT_EQ(light->mpShadowCamera.Get(), nullptr);

    // With a count, the slots that could not be filled make the update fail.
    CreateAndSetUp(mRoom, "SunLIGHT_CAM_1");
    EXPECT_FALSE(light->UpdateShadowCameras(2));
    EXPECT_NE(light->GetShadowCamera(0), nullptr);
    EXPECT_EQ(light->GetShadowCamera(1), nullptr);
}

TEST_F(LightInstanceTest, ShadowCameraFlagsIgnoreIndicesFromEightOn) {
    LightInstance light;
    light.SetShadowCameraActive(3, true);
    light.SetShadowCameraActive(8, true);
    EXPECT_TRUE(light.IsShadowCameraActive(3));
    EXPECT_FALSE(light.IsShadowCameraActive(2));
    EXPECT_FALSE(light.IsShadowCameraActive(8));
    EXPECT_EQ(light.GetShadowCamera(100), nullptr);
    light.ActivateAllShadowCameras();
    for (std::uint32_t i = 0; i < LightInstance::kMaxShadowCameras; ++i)
        EXPECT_TRUE(light.IsShadowCameraActive(i));
    EXPECT_FALSE(light.IsShadowCameraActive(8));
}

TEST_F(LightInstanceTest, TheDescriptionListsTheStoredMembersInOrder) {
    std::vector<std::string> names;
    for (MetaMemberDescription* m = GetMetaClassDescription<LightInstance>()->mpFirstMember; m != nullptr;
         m = m->mpNextMember)
        names.push_back(m->mpName);
    EXPECT_EQ(names, (std::vector<std::string>{"mpAgent", "mColor", "mIntensity", "mMaxDistance", "mDimmer",
                                               "mLightType", "mGroups", "mbDynamicOnLightMap"}));
}
