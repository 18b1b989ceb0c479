// The navigation camera: its mode names, how it comes onto camera agents and takes their keys,
// and what its per-frame update does in each mode (trigger box, easing, settling, the animation
// search).
#include "../animation/SkeletonTestSupport.h"
#include "../scene/AgentTestSupport.h"

#include "animation/AnimatedValueInterface.h"
#include "animation/AnimationHooks.h"
#include "animation/AnimationManager.h"
#include "animation/AnimationMixer.h"
#include "animation/ComputedValue.h"
#include "animation/ComputedValueDerived.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreHooks.h"
#include "core/FrameTimer.h"
#include "core/GameEngineCore.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "motion/MotionHooks.h"
#include "motion/Mover.h"
#include "motion/NavCam.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHooks.h"
#include "render/RenderHooks.h"
#include "rendercounters/RenderCounters.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Camera.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/EnumWrappers.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

TEST(NavCamMode, ListsItsModesAndConvertsByName) {
    ExpectEnumWrapper(GetMetaClassDescription<NavCam::EnumMode>(), "NavCam::EnumMode",
                      {{"eDynamicConversationCamera", 8},
                       {"eScenePosition", 7},
                       {"eAnimation_Pos_ProceduralLookAt", 6},
                       {"eAnimation_Time", 5},
                       {"eAnimation_Track", 4},
                       {"eOrbit", 3},
                       {"eLookAt", 2},
                       {"eNone", 1}});
    EXPECT_EQ(EnumToText<NavCam::EnumMode>(2), "eLookAt");
    EXPECT_EQ(EnumToText<NavCam::EnumMode>(8), "eDynamicConversationCamera");
    std::int32_t mode = NavCam::eNone;
    EXPECT_EQ(EnumFromText<NavCam::EnumMode>(String("eLookAt"), mode), eMetaOp_Succeed);
    EXPECT_EQ(mode, NavCam::eLookAt);

    std::int32_t value = 1;
    ConsoleRecorder console;
    EXPECT_EQ(EnumFromText<NavCam::EnumMode>(String(), value), eMetaOp_Fail);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(console.Lines(),
              (std::vector<ConsoleLine>{{0, "", "MetaOperation_FromString: EnumMode - Enum value \"\" not found!"}}));
}

namespace {

constexpr float kFrame = 1.0f / 60.0f;
const Rect kClient{0, 800, 0, 600};

bool GameWindowRect(Rect* rect) {
    *rect = kClient;
    return true;
}

// A camera path: the position moves along +x by mSpeed units a second from mStart, the rotation
// stays; every time it is asked for is recorded.
class PathValue : public AnimatedValueInterface<Transform> {
public:
    PathValue(const char* name, const Vector3& start, float speed, const Quaternion& rotation = Quaternion())
        : mStart(start), mSpeed(speed), mRotation(rotation) {
        mName = Symbol(name);
    }
    void ComputeValue(void* result, float time, float /*weight*/) override {
        mpTimes->push_back(time);
        auto* out = static_cast<ComputedValue<Transform>*>(result);
        out->mValue = Transform(mRotation, mStart + Vector3(mSpeed * time, 0.0f, 0.0f));
        out->mTransContribution = 1.0f;
        out->mRotContribution = 1.0f;
    }

    Vector3 mStart;
    float mSpeed;
    Quaternion mRotation;
    std::vector<float>* mpTimes = nullptr;
};

NavCam::EnumMode ModeValue(int mode) {
    NavCam::EnumMode value;
    value.mVal = mode;
    return value;
}

void ExpectPlace(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    ExpectNear(actual, expected, tolerance);
}

// The world rotation a root node at position gets when it faces point.
Quaternion Facing(const Vector3& position, const Vector3& point) {
    Ptr<Node> node = Node::Create();
    node->mLocalPosition = position;
    node->Invalidate();
    node->FacePosition(point);
    return node->GetGlobalTransform().mRot;
}

class NavCamTest : public AgentTest {
protected:
    NavCamTest()
        : mSavedRenderHooks(GetRenderHooks()), mSavedAnimationHooks(GetAnimationHooks()),
          mSavedChoreHooks(GetChoreHooks()) {
        RegisterPlaybackTypes();
        RegisterMixerCreator<Transform>();
        RegisterMixerCreator<float>();
        RegisterComputedValueCreators();
        RegisterMotionTypes();
        GetMetaClassDescription<Camera>();
        InstallMotionHooks();
        RenderHooks render = mSavedRenderHooks;
        render.mpGetGameWindowRect = &GameWindowRect;
        SetRenderHooks(render);

        mCameraFile = MakeSet(NavCam::kCameraModuleFile);
        Of(mCameraFile).SetKeyValue(Symbol("Field of View"), 60.0f, true);
        Of(mCameraFile).SetKeyValue(Symbol("Clip Plane - Near"), 0.5f, true);
        Of(mCameraFile).SetKeyValue(Symbol("Clip Plane - Far"), 200.0f, true);
        mNavFile = MakeSet(NavCam::kModuleFile);
        NavCam::SetModuleDefaults(Of(mNavFile));
        InitModulePropertyHandles();
        mRoom->AddCameraLayer(String("Room"), 0);

        // A steady 60 frames a second: the average frame time the easing reads.
        GameEngineCore::GetFrameTimer() = FrameTimer();
        GameEngineCore::GetFrameTimer().SetFixedStep(kFrame);
        for (int i = 0; i < 3; ++i)
            GameEngineCore::UpdateFrameTimer(0.0f);
    }
    ~NavCamTest() override {
        DeleteAllAgents();
        mAnimations.clear();
        PlaybackController::DeleteUnreferenced();
        GameEngineCore::GetFrameTimer() = FrameTimer();
        RenderCounters::SetRenderDelay(0);
        SetRenderHooks(mSavedRenderHooks);
        SetAnimationHooks(mSavedAnimationHooks);
        SetChoreHooks(mSavedChoreHooks);
    }

    // A set-up agent of the room at position, its class set having the given module files and
    // keys; the scene-level set can carry the start keys.
    Ptr<Agent> MakeAgent(const char* name, const Vector3& position, std::vector<Handle<PropertySet>> modules,
                         const std::function<void(PropertySet&)>& keys = nullptr) {
        Handle<PropertySet> classProps = MakeSet(std::string(name) + ".prop");
        for (const Handle<PropertySet>& module : modules)
            Of(classProps).AddParent(module, false);
        if (keys)
            keys(Of(classProps));
        Scene::AgentInfo* info = MakeRecord(mRoom, name, classProps);
        SceneProps(info).SetKeyValue(Symbol(Agent::kStartPositionKey), position, true);
        Ptr<Agent> agent = CreateAgentFor(mRoom, info);
        Agent::SetupPendingAgents();
        return agent;
    }

    // The room's current camera: a navigation camera at position looking along +z, whose
    // target is "Bob" unless the keys say otherwise.
    NavCam* MakeNavCamera(const Vector3& position, const std::function<void(PropertySet&)>& keys = nullptr,
                          const char* name = "Cam") {
        Ptr<Agent> agent = MakeAgent(name, position, {mCameraFile, mNavFile}, [&](PropertySet& set) {
            set.SetKeyValue(Symbol(NavCam::kKeyTargetAgent), String("Bob"), true);
            set.SetKeyValue(Symbol(NavCam::kKeyTargetOffset), Vector3(), true);
            if (keys)
                keys(set);
        });
        mRoom->PushCamera(agent.Get());
        return NavCamOf(agent.Get());
    }

    static NavCam* NavCamOf(Agent* agent) { return agent->GetNode()->GetObjData<NavCam>(Symbol(), false); }
    static Node* NodeOf(NavCam* navCam) { return navCam->mpAgent->GetNode(); }
    static Camera* CameraOf(NavCam* navCam) { return NodeOf(navCam)->GetObjData<Camera>(Symbol(), false); }

    Ptr<Agent> MakeTarget(const Vector3& position, const char* name = "Bob") { return MakeAgent(name, position, {}); }

    static void MoveTo(Agent* agent, const Vector3& position) {
        agent->GetNode()->mLocalPosition = position;
        agent->GetNode()->Invalidate();
    }

    template <class T> static void SetKey(NavCam* navCam, const char* key, const T& value) {
        navCam->mpAgent->GetRuntimeProperties()->SetKeyValue(Symbol(key), value, true);
        PropertySet::UpdateModifiedSets();
    }

    // One engine frame of the camera: its update, then the movers place the node.
    static void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            NavCam::PeriodicCall();
            Mover::UpdateAll(kFrame);
        }
    }

    static Transform Wanted(NavCam* navCam) { return navCam->GetAbsoluteNodeValue()->mValue; }
    static Transform Placed(NavCam* navCam) { return NodeOf(navCam)->GetGlobalTransform(); }

    // The world x at depth z in front of a camera at the origin looking along +z that shows at
    // the screen fraction screenX.
    float WorldXForScreen(NavCam* navCam, float screenX, float z) {
        float h = 0.0f;
        float v = 0.0f;
        CameraOf(navCam)->GetFieldOfView(&h, &v);
        const float width = static_cast<float>(kClient.right - kClient.left);
        const float height = static_cast<float>(kClient.bottom - kClient.top);
        const float k = (height / 2.0f) / std::tan(v / 2.0f);
        return (width / 2.0f - screenX * width) * z / k;
    }

    // A cached animation of the given length listing the values.
    Handle<Animation> CacheAnimation(const char* name, float length, std::vector<AnimationValueInterfaceBase*> values) {
        auto* animation = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
        animation->mLength = length;
        for (AnimationValueInterfaceBase* value : values)
            animation->AddValue(value);
        Handle<Animation> handle = mCache.AddCachedObject<Animation>(String(name), animation);
        mAnimations.push_back(handle);
        return handle;
    }

    // A path over one second from (0, 0, 0) to (10, 0, 0), looking along +z.
    PathValue* NewPath(std::vector<float>* times, float speed = 10.0f) {
        auto* path = new PathValue("absoluteNode", Vector3(), speed);
        path->mpTimes = times;
        return path;
    }

    static AnimOrChore AnimationRef(const Handle<Animation>& animation) {
        AnimOrChore value;
        value.SetAnimation(animation);
        return value;
    }

    RenderHooks mSavedRenderHooks;
    AnimationHooks mSavedAnimationHooks;
    ChoreHooks mSavedChoreHooks;
    Handle<PropertySet> mCameraFile;
    Handle<PropertySet> mNavFile;
    std::vector<Handle<Animation>> mAnimations;
};

} // namespace

// Module and keys ------------------------------------------------------------------------------

TEST_F(NavCamTest, OnlyAnAgentWithBothTheNavigationAndTheCameraModuleGetsANavigationCamera) {
    struct Case {
        const char* mpName;
        bool mbNav;
        bool mbCamera;
        bool mbExpected;
    };
    const Case cases[] = {
        {"Both", true, true, true},
        {"NavOnly", true, false, false},
        {"CameraOnly", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        std::vector<Handle<PropertySet>> modules;
        if (c.mbNav)
            modules.push_back(mNavFile);
        if (c.mbCamera)
            modules.push_back(mCameraFile);
        Ptr<Agent> agent = MakeAgent(c.mpName, Vector3(), modules);
        NavCam* navCam = NavCamOf(agent.Get());
        EXPECT_EQ(navCam != nullptr, c.mbExpected);
        if (navCam == nullptr)
            continue;
        // Bound: its controller, stopped until a mode plays it, applies it through the manager.
        PlaybackController* controller = navCam->GetController();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->GetName(), Symbol("Both - Internal NavCam controller"));
        EXPECT_EQ(controller->GetPriority(), NavCam::kControllerPriority);
        EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kLooping));
        EXPECT_FALSE(controller->IsActive());
        AnimationManager* manager = AnimationManager::FromAgent(agent.Get(), false);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->FindController(controller->GetName()).Get(), controller);
        EXPECT_NE(Mover::FromAgent(agent.Get(), false), nullptr);
        EXPECT_EQ(navCam->mpCamera, CameraOf(navCam));
    }
}

TEST_F(NavCamTest, TheModuleDefaultsReachTheFieldsAndKeyChangesGoThroughTheSetters) {
    NavCam* navCam = MakeNavCamera(Vector3());
    ASSERT_NE(navCam, nullptr);
    EXPECT_EQ(navCam->mMode.mVal, NavCam::eLookAt);
    EXPECT_EQ(navCam->mHorizontalTriggerPercentage, 0.4f);
    EXPECT_EQ(navCam->mVerticalTriggerPercentage, 0.4f);
    EXPECT_EQ(navCam->mTargetNodeName, "LookHere");
    EXPECT_EQ(navCam->mReferenceAgentName, "cam_nav");
    EXPECT_EQ(navCam->mConversationDistance, 2.0f);
    EXPECT_EQ(navCam->mDampenValue, 5.0f);
    EXPECT_TRUE(navCam->mbResetOnActivate);
    EXPECT_EQ(navCam->mOrbitFlags, NavCam::kOrbitMinSet | NavCam::kOrbitMaxSet | NavCam::kOrbitPosSet);
    EXPECT_EQ(navCam->mOrbitMin.mR, 0.0001f);
    EXPECT_EQ(navCam->mOrbitMax.mTheta, 99999.0f);

    Frame();
    ASSERT_TRUE(navCam->mbTargetResolved);
    EXPECT_FALSE(navCam->mbResetPending);
    // Each target setter asks for the target again; the next frame snaps.
    SetKey(navCam, NavCam::kKeyTargetAgentNode, String("Head"));
    EXPECT_FALSE(navCam->mbTargetResolved);
    SetKey(navCam, NavCam::kKeyResetOnActivate, false);
    EXPECT_FALSE(navCam->mbResetPending);
    SetKey(navCam, NavCam::kKeyResetOnActivate, true);
    EXPECT_TRUE(navCam->mbResetPending);
    SetKey(navCam, NavCam::kKeyMode, ModeValue(NavCam::eOrbit));
    EXPECT_EQ(navCam->mMode.mVal, NavCam::eOrbit);
    DCArray<String> names;
    names.AppendElement(String("Bob"));
    SetKey(navCam, NavCam::kKeyInterestingAgents, names);
    ASSERT_EQ(navCam->mInterestingAgents.GetSize(), 1);
    EXPECT_EQ(navCam->mInterestingAgents[0], "Bob");
}

TEST_F(NavCamTest, AnOrbitOffsetBeyondTheMaximumRadiusIsClampedWhetherItComesBeforeOrAfterTheBounds) {
    const Polar offset(50.0f, 0.0f, 0.0f);
    const Polar maximum(10.0f, 99999.0f, 99999.0f);
    MakeTarget(Vector3(0.0f, 0.0f, 10.0f));
    // The keys of the agent: the bounds are bound before the offset.
    NavCam* navCam = MakeNavCamera(Vector3(), [&](PropertySet& set) {
        set.SetKeyValue(Symbol(NavCam::kKeyOrbitOffset), offset, true);
        set.SetKeyValue(Symbol(NavCam::kKeyOrbitMax), maximum, true);
    });
    EXPECT_EQ(navCam->mOrbitPos.mR, 10.0f);

    // A later offset is clamped at once.
    SetKey(navCam, NavCam::kKeyOrbitOffset, Polar(40.0f, 0.0f, 0.0f));
    EXPECT_EQ(navCam->mOrbitPos.mR, 10.0f);

    // An offset that arrives first waits for both bounds, then the frame clamps it.
    navCam->mOrbitFlags = 0;
    navCam->mOrbitPos = Polar(1.0f, 0.0f, 0.0f);
    navCam->SetOrbitOffset(offset);
    EXPECT_EQ(navCam->mOrbitPos.mR, 1.0f);
    navCam->SetOrbitMax(maximum);
    navCam->SetOrbitMin(Polar(0.0001f, -99999.0f, -99999.0f));
    EXPECT_EQ(navCam->mOrbitPos.mR, 1.0f);
    Frame();
    EXPECT_EQ(navCam->mOrbitPos.mR, 10.0f);
    EXPECT_EQ(navCam->mOrbitFlags & NavCam::kOrbitPosSet, NavCam::kOrbitPosSet);
    // Later bounds do not clamp it again.
    navCam->SetOrbitMax(Polar(5.0f, 99999.0f, 99999.0f));
    Frame();
    EXPECT_EQ(navCam->mOrbitPos.mR, 10.0f);
}

// The game data folder on disk, as the module-file pass writes into it.
class NavCamModuleFileTest : public testing::Test {
protected:
    NavCamModuleFileTest() {
        RegisterMotionTypes();
        GetMetaClassDescription<PropertySet>();
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, &mData);
        mFileSystem.AddDirectory(&mData, true);
    }
    ~NavCamModuleFileTest() override {
        mpCache.reset();
        HandleObjectInfo::DeleteDeadRecords();
    }

    ConsoleRecorder mConsole;
    TestTempFolder mFolder;
    FileSysBase mFileSystem;
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    DirectoryWin32 mData{String((mFolder.Path() + "/").c_str()), true};
};

TEST_F(NavCamModuleFileTest, TheWriterStoresTheNineteenKeysAtTheirDefaults) {
    ASSERT_TRUE(NavCam::WriteModuleProperties()) << mConsole.Echo();

    PropertySet set;
    MetaStream stream;
    ASSERT_TRUE(stream.Open(String((mFolder.Path() + "/Properties/Modules/module_nav_cam.prop").c_str()),
                            MetaStream::eModeRead));
    ASSERT_NE(Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream), eMetaOp_Fail);
    Set<Symbol> keys;
    set.GetKeys(keys, false);
    EXPECT_EQ(keys.size(), 19u);
    String node;
    EXPECT_TRUE(set.GetKeyValue(Symbol("NavCam - Target Agent Node"), node, false));
    EXPECT_EQ(node, "LookHere");
    Vector3 offset;
    EXPECT_TRUE(set.GetKeyValue(Symbol("NavCam - Target Offset"), offset, false));
    EXPECT_EQ(offset, Vector3(0.0f, 0.0f, 0.5f));
    String reference;
    EXPECT_TRUE(set.GetKeyValue(Symbol("NavCam - Dynamic Conversation Reference Agent"), reference, false));
    EXPECT_EQ(reference, "cam_nav");
    NavCam::EnumMode mode;
    EXPECT_TRUE(set.GetKeyValue(Symbol("NavCam - Mode"), mode, false));
    EXPECT_EQ(mode.mVal, NavCam::eLookAt);
    Polar minimum;
    EXPECT_TRUE(set.GetKeyValue(Symbol("NavCam - Orbit Min"), minimum, false));
    EXPECT_EQ(minimum.mR, 0.0001f);
    EXPECT_EQ(minimum.mPhi, -99999.0f);
    float trigger = 0.0f;
    EXPECT_TRUE(set.GetKeyValue(Symbol("NavCam - Trigger Horizontal Percentage"), trigger, false));
    EXPECT_EQ(trigger, 0.4f);
    bool reset = false;
    EXPECT_TRUE(set.GetKeyValue(Symbol("NavCam - Reset on Activate"), reset, false));
    EXPECT_TRUE(reset);
}

// Activation and targets ---------------------------------------------------------------------------

TEST_F(NavCamTest, OnlyTheScenesCurrentCameraUpdatesUnlessItIsAlwaysActive) {
    Ptr<Agent> bob = MakeTarget(Vector3(3.0f, 0.0f, 10.0f));
    NavCam* navCam = MakeNavCamera(Vector3());
    NavCam* other = MakeNavCamera(Vector3(0.0f, 0.0f, -5.0f), nullptr, "Other");
    NavCam* always = MakeNavCamera(
        Vector3(0.0f, 0.0f, -5.0f),
        [](PropertySet& set) { set.SetKeyValue(Symbol(NavCam::kKeyAlwaysActive), true, true); }, "Always");
    mRoom->PushCamera(navCam->mpAgent.Get());
    other->mbResetPending = false;
    Frame();
    // The current camera snapped to face the target; the other one was stopped and armed.
    ExpectSameRotation(Wanted(navCam).mRot, Facing(Vector3(), bob->GetWorldPosition()));
    EXPECT_TRUE(navCam->GetController()->IsActive());
    EXPECT_FALSE(other->GetController()->IsActive());
    EXPECT_TRUE(other->mbResetPending);
    ExpectSameRotation(Wanted(always).mRot, Facing(Vector3(0.0f, 0.0f, -5.0f), bob->GetWorldPosition()));
}

TEST_F(NavCamTest, ATargetNameThatNamesNoAgentIsReportedOnceAndLeavesTheTargetPointAtTheOrigin) {
    NavCam* navCam = MakeNavCamera(Vector3(0.0f, 0.0f, -10.0f), [](PropertySet& set) {
        set.SetKeyValue(Symbol(NavCam::kKeyTargetAgent), String("Nobody"), true);
    });
    mConsole.Clear();
    Frame(2);
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{0, "", "NavCam::PeriodicCall: Unable to find \"Nobody\""}}));
    EXPECT_EQ(navCam->mpTarget.Get(), nullptr);
    ExpectSameRotation(Wanted(navCam).mRot, Facing(Vector3(0.0f, 0.0f, -10.0f), Vector3()));
}

// Easing and settling --------------------------------------------------------------------------------

TEST_F(NavCamTest, ATargetInsideTheTriggerBoxDoesNotMoveTheCameraAndOneOutsideMovesItUntilSettled) {
    Ptr<Agent> bob = MakeTarget(Vector3(0.0f, 0.0f, 10.0f));
    NavCam* navCam = MakeNavCamera(Vector3());
    Frame();
    ExpectSameRotation(Placed(navCam).mRot, Quaternion());
    EXPECT_FALSE(navCam->mbMoving);

    // 0.55 of the screen's width: inside the box (0.4 to 0.6).
    MoveTo(bob.Get(), Vector3(WorldXForScreen(navCam, 0.55f, 10.0f), 0.0f, 10.0f));
    Frame();
    ExpectSameRotation(Placed(navCam).mRot, Quaternion());
    EXPECT_FALSE(navCam->mbMoving);

    // 0.65: outside; the camera turns a step and keeps going after the target came back.
    MoveTo(bob.Get(), Vector3(WorldXForScreen(navCam, 0.65f, 10.0f), 0.0f, 10.0f));
    Frame();
    EXPECT_TRUE(navCam->mbMoving);
    const Quaternion afterFirst = Placed(navCam).mRot;
    EXPECT_LT(std::fabs(Dot(afterFirst, Quaternion())), 1.0f - 1e-7f);
    MoveTo(bob.Get(), Vector3(0.0f, 0.0f, 10.0f));
    Frame();
    EXPECT_LT(std::fabs(Dot(Placed(navCam).mRot, afterFirst)), 1.0f - 1e-9f);
    int frames = 0;
    while (navCam->mbMoving && frames < 600) {
        Frame();
        ++frames;
    }
    EXPECT_FALSE(navCam->mbMoving);
    ExpectSameRotation(Placed(navCam).mRot, Quaternion(), 1e-3f);
}

TEST_F(NavCamTest, AtSixtyFramesASecondEachUpdateCoversOneTwelfthOfTheRemainingDistance) {
    // The target stays far left, so every frame is triggered; the home position is the goal.
    Ptr<Agent> bob = MakeTarget(Vector3(-50.0f, 0.0f, 10.0f));
    NavCam* navCam = MakeNavCamera(Vector3(), [](PropertySet& set) {
        set.SetKeyValue(Symbol(NavCam::kKeyResetOnActivate), false, true);
        set.SetKeyValue(Symbol(NavCam::kKeyHomePosition), Vector3(0.0f, 0.0f, 12.0f), true);
    });
    Frame();
    ExpectPlace(Placed(navCam).mTrans, Vector3(0.0f, 0.0f, 1.0f));
    Frame();
    ExpectPlace(Placed(navCam).mTrans, Vector3(0.0f, 0.0f, 1.0f + 11.0f / 12.0f));
    EXPECT_TRUE(navCam->mbMoving);
}

TEST_F(NavCamTest, WithoutDampingTheCameraJumpsToItsGoalAndIsSettledAfterOneUpdate) {
    Ptr<Agent> bob = MakeTarget(Vector3(-50.0f, 5.0f, 10.0f));
    NavCam* navCam = MakeNavCamera(Vector3(1.0f, 2.0f, 3.0f), [](PropertySet& set) {
        set.SetKeyValue(Symbol(NavCam::kKeyResetOnActivate), false, true);
        set.SetKeyValue(Symbol(NavCam::kKeyDampen), 0.0f, true);
        set.SetKeyValue(Symbol(NavCam::kKeyHomePosition), Vector3(4.0f, 0.0f, 0.0f), true);
    });
    navCam->mbMoving = true;
    Frame();
    EXPECT_FALSE(navCam->mbMoving);
    ExpectPlace(Wanted(navCam).mTrans, Vector3(4.0f, 0.0f, 0.0f));
    ExpectSameRotation(Wanted(navCam).mRot, Facing(Vector3(4.0f, 0.0f, 0.0f), bob->GetWorldPosition()));
    ExpectPlace(Placed(navCam).mTrans, Vector3(4.0f, 0.0f, 0.0f));
}

TEST_F(NavCamTest, AHomePositionCountsOnlyBeyondASquaredLengthOfOneTenThousandth) {
    struct Case {
        const char* mpName;
        Vector3 mHome;
        Vector3 mExpected;
    };
    const Vector3 start(1.0f, 2.0f, 3.0f);
    const Case cases[] = {
        {"Zero", Vector3(), start},
        {"NearlyZero", Vector3(0.0f, 0.0f, 0.005f), start},
        {"Set", Vector3(0.0f, 0.0f, 0.02f), Vector3(0.0f, 0.0f, 0.02f)},
    };
    MakeTarget(Vector3(0.0f, 0.0f, 20.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        NavCam* navCam = MakeNavCamera(
            start, [&](PropertySet& set) { set.SetKeyValue(Symbol(NavCam::kKeyHomePosition), c.mHome, true); },
            c.mpName);
        // The first frame of a new camera snaps to its goal.
        Frame();
        ExpectPlace(Wanted(navCam).mTrans, c.mExpected);
    }
}

TEST_F(NavCamTest, ACameraThatAlreadyFacesItsGoalSettlesEvenWhenTheRotationsProductRoundsPastOne) {
    // Some facing rotations, eased onto themselves, give a product just above 1; acos of it has
    // no value, and such a camera would never count as settled.
    NavCam* navCam = MakeNavCamera(
        Vector3(), [](PropertySet& set) { set.SetKeyValue(Symbol(NavCam::kKeyResetOnActivate), false, true); });
    Ptr<Agent> bob = MakeTarget(Vector3(0.0f, 0.0f, 10.0f));
    const float k = 5.0f * kFrame;
    bool found = false;
    for (int i = 1; i < 400 && !found; ++i) {
        const Vector3 point(0.37f * static_cast<float>(i % 20) - 3.0f, 0.11f * static_cast<float>(i / 20) - 1.0f,
                            10.0f);
        const Quaternion facing = Facing(Vector3(), point);
        if (!(Dot(Slerp(facing, facing, k), facing) > 1.0f))
            continue;
        found = true;
        SCOPED_TRACE(i);
        MoveTo(bob.Get(), point);
        Node* node = NodeOf(navCam);
        node->mLocalRotation = facing;
        node->Invalidate();
        navCam->mbMoving = true;
        NavCam::PeriodicCall();
        EXPECT_FALSE(navCam->mbMoving);
    }
    EXPECT_TRUE(found) << "no rotation of the sample rounds past one";
}

TEST_F(NavCamTest, SettlingSnapsAtOnceAndResetAllArmsEveryCameraAndHoldsTheNextFrameBack) {
    Ptr<Agent> bob = MakeTarget(Vector3(0.0f, 0.0f, 10.0f));
    NavCam* navCam = MakeNavCamera(Vector3());
    Frame();
    MoveTo(bob.Get(), Vector3(-40.0f, 0.0f, 10.0f));
    navCam->Settle(true);
    ExpectSameRotation(Wanted(navCam).mRot, Facing(Vector3(), bob->GetWorldPosition()));
    EXPECT_FALSE(navCam->mbMoving);
    navCam->Settle(false);
    EXPECT_FALSE(navCam->mbResetPending);

    RenderCounters::SetRenderDelay(0);
    NavCam::ResetAll();
    EXPECT_TRUE(navCam->mbResetPending);
    EXPECT_GE(RenderCounters::GetRenderDelay(), 1);
}

TEST_F(NavCamTest, ACopyIsNeverUpdatedAndItsEndLeavesTheOriginalBound) {
    Ptr<Agent> bob = MakeTarget(Vector3(0.0f, 0.0f, 10.0f));
    NavCam* navCam = MakeNavCamera(Vector3());
    Frame();
    MetaClassDescription* type = GetMetaClassDescription<NavCam>();
    void* block = EngineHeap::Alloc(sizeof(NavCam));
    type->mpTypedEntries->mpCopyConstruct(block, navCam);
    auto* copied = static_cast<NavCam*>(block);
    EXPECT_EQ(copied->mTargetAgentName, "Bob");
    EXPECT_EQ(copied->GetController(), nullptr);
    EXPECT_NE(copied->GetAbsoluteNodeValue(), navCam->GetAbsoluteNodeValue());
    const Transform before = Wanted(copied);
    MoveTo(bob.Get(), Vector3(-40.0f, 0.0f, 10.0f));
    Frame();
    EXPECT_EQ(Wanted(copied), before);
    type->mpTypedEntries->mpDestroy(copied);
    EngineHeap::Free(block);
    EXPECT_FALSE(navCam->GetController()->TestFlags(PlaybackFlags::kKilled));
    Frame();
    EXPECT_TRUE(navCam->GetController()->IsActive());
}

// Modes ----------------------------------------------------------------------------------------------------

TEST_F(NavCamTest, AnOrbitCameraStandsExactlyAtTheOrbitPositionWhileItsRotationEases) {
    Ptr<Agent> bob = MakeTarget(Vector3(5.0f, 0.0f, 5.0f));
    NavCam* navCam = MakeNavCamera(Vector3(), [](PropertySet& set) {
        set.SetKeyValue(Symbol(NavCam::kKeyMode), ModeValue(NavCam::eOrbit), true);
        set.SetKeyValue(Symbol(NavCam::kKeyOrbitOffset), Polar(4.0f, 1.5707964f, 0.0f), true);
    });
    Frame();
    Vector3 orbit;
    Polar(4.0f, 1.5707964f, 0.0f).ToVector3(orbit);
    ExpectPlace(Placed(navCam).mTrans, Vector3(5.0f, 0.0f, 5.0f) + orbit);

    // Far to the camera's side: triggered.
    MoveTo(bob.Get(), Vector3(5.0f, 0.0f, -20.0f));
    Frame();
    ExpectPlace(Placed(navCam).mTrans, Vector3(5.0f, 0.0f, -20.0f) + orbit);

    // Relative: the offset turns with the target and adds the target offset; the new place is
    // taken at once, the new facing only a step at a time.
    SetKey(navCam, NavCam::kKeyOrbitRelative, true);
    SetKey(navCam, NavCam::kKeyTargetOffset, Vector3(0.0f, 1.0f, 0.0f));
    bob->GetNode()->mLocalRotation = AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 1.5707964f);
    bob->GetNode()->Invalidate();
    Frame();
    const Vector3 place = Vector3(5.0f, 0.0f, -20.0f) + (orbit + Vector3(0.0f, 1.0f, 0.0f)) * bob->GetWorldRotation();
    ExpectPlace(Placed(navCam).mTrans, place);
    EXPECT_TRUE(navCam->mbMoving);
    const Quaternion goal =
        Facing(place, Vector3(5.0f, 0.0f, -20.0f) + Vector3(0.0f, 1.0f, 0.0f) * bob->GetWorldRotation());
    EXPECT_LT(std::fabs(Dot(Placed(navCam).mRot, goal)), 1.0f - 1e-6f);
    Frame();
    ExpectPlace(Placed(navCam).mTrans, place);
}

TEST_F(NavCamTest, TheConversationCameraStandsAtItsDistanceFromTheTargetTowardsTheReferenceAgent) {
    struct Case {
        const char* mpName;
        Vector3 mReference;
        Vector3 mExpected;
    };
    const Case cases[] = {
        {"Along", Vector3(0.0f, 0.0f, 10.0f), Vector3(0.0f, 0.0f, 2.0f)},
        {"Diagonal", Vector3(6.0f, 0.0f, 8.0f), Vector3(1.2f, 0.0f, 1.6f)},
        {"OnTheTarget", Vector3(), Vector3()},
    };
    MakeTarget(Vector3());
    Ptr<Agent> reference = MakeTarget(Vector3(), "Ref");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        MoveTo(reference.Get(), c.mReference);
        NavCam* navCam = MakeNavCamera(
            Vector3(0.0f, 5.0f, -5.0f),
            [](PropertySet& set) {
                set.SetKeyValue(Symbol(NavCam::kKeyMode), ModeValue(NavCam::eDynamicConversationCamera), true);
                set.SetKeyValue(Symbol(NavCam::kKeyReferenceAgent), String("Ref"), true);
            },
            c.mpName);
        Frame();
        ExpectPlace(Wanted(navCam).mTrans, c.mExpected);
    }
}

TEST_F(NavCamTest, TheScenePositionModeStandsAtTheScenesStartPlacement) {
    MakeTarget(Vector3(0.0f, 0.0f, 10.0f));
    NavCam* navCam = MakeNavCamera(Vector3(3.0f, 1.0f, -2.0f), [](PropertySet& set) {
        set.SetKeyValue(Symbol(NavCam::kKeyMode), ModeValue(NavCam::eScenePosition), true);
    });
    const Quaternion turned = AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.5f);
    mRecords.back()->mAgentSceneProps.SetKeyValue(Symbol(Agent::kStartRotationKey), turned, true);
    MoveTo(navCam->mpAgent.Get(), Vector3(9.0f, 9.0f, 9.0f));
    Frame();
    ExpectPlace(Wanted(navCam).mTrans, Vector3(3.0f, 1.0f, -2.0f));
    ExpectSameRotation(Wanted(navCam).mRot, turned);
}

TEST_F(NavCamTest, TheNoneModeStopsTheControllerSoTheCameraIsLeftToOtherAnimations) {
    Ptr<Agent> bob = MakeTarget(Vector3(0.0f, 0.0f, 10.0f));
    NavCam* navCam = MakeNavCamera(Vector3());
    Frame();
    EXPECT_TRUE(navCam->GetController()->IsActive());
    SetKey(navCam, NavCam::kKeyMode, ModeValue(NavCam::eNone));
    MoveTo(navCam->mpAgent.Get(), Vector3(7.0f, 0.0f, 0.0f));
    Frame();
    EXPECT_FALSE(navCam->GetController()->IsActive());
    ExpectPlace(Placed(navCam).mTrans, Vector3(7.0f, 0.0f, 0.0f));
}

TEST_F(NavCamTest, TheAnimationTimeModeFollowsThePathAtTheClampedTimeEveryFrame) {
    std::vector<float> times;
    Handle<Animation> path = CacheAnimation("path.anm", 2.0f, {NewPath(&times)});
    MakeTarget(Vector3(0.0f, 0.0f, 10.0f));
    NavCam* navCam = MakeNavCamera(Vector3(), [&](PropertySet& set) {
        set.SetKeyValue(Symbol(NavCam::kKeyMode), ModeValue(NavCam::eAnimation_Time), true);
        set.SetKeyValue(Symbol(NavCam::kKeyAnimation), AnimationRef(path), true);
        set.SetKeyValue(Symbol(NavCam::kKeyAnimationTime), 1.5f, true);
    });
    ASSERT_EQ(navCam->GetAnimation(), path.GetObject());
    EXPECT_EQ(navCam->GetController()->GetLength(), 2.0f);
    Frame();
    ExpectPlace(Placed(navCam).mTrans, Vector3(15.0f, 0.0f, 0.0f));
    ExpectSameRotation(Placed(navCam).mRot, Quaternion());

    // A time past the end is the end, not the start the looping controller would wrap it to.
    SetKey(navCam, NavCam::kKeyAnimationTime, 5.0f);
    navCam->Settle(true);
    EXPECT_EQ(navCam->mAnimationTime, 2.0f);
    ExpectPlace(Wanted(navCam).mTrans, Vector3(20.0f, 0.0f, 0.0f), 1e-3f);
}

TEST_F(NavCamTest, AnAnimatedFieldOfViewReachesTheCameraThroughItsKey) {
    std::vector<float> times;
    auto* fov = new SingleValue<float>();
    fov->mName = Symbol("Field of View");
    fov->mValue = 30.0f;
    Handle<Animation> path = CacheAnimation("zoom.anm", 1.0f, {NewPath(&times), fov});
    MakeTarget(Vector3(0.0f, 0.0f, 10.0f));
    NavCam* navCam = MakeNavCamera(Vector3(), [&](PropertySet& set) {
        set.SetKeyValue(Symbol(NavCam::kKeyMode), ModeValue(NavCam::eAnimation_Time), true);
        set.SetKeyValue(Symbol(NavCam::kKeyAnimation), AnimationRef(path), true);
    });
    EXPECT_EQ(navCam->GetFieldOfViewValue()->mContribution, 1.0f);
    // The first frame snaps to the animation's field of view; the manager writes the key.
    Frame();
    EXPECT_EQ(navCam->GetFieldOfViewValue()->mValue, 30.0f);
    AnimationManager::UpdateAll(AnimationManager::kTargetProperties);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(CameraOf(navCam)->mHFOV, 30.0f);

    // Without a field of view in the animation the value has no weight.
    SetKey(navCam, NavCam::kKeyAnimation, AnimOrChore());
    EXPECT_EQ(navCam->GetFieldOfViewValue()->mContribution, 0.0f);
}

TEST_F(NavCamTest, TheAnimationSearchFindsTheTimeThePointIsNearestTheCentreOfView) {
    struct Case {
        const char* mpName;
        Vector3 mPoint;
        float mExpected;
        float mTolerance;
    };
    const Case cases[] = {
        // Refined to a ten-thousandth while the point is in view.
        {"Inside", Vector3(3.3333f, 0.0f, 5.0f), 0.33333f, 0.0002f},
        // Best at either end: the refinement stays inside the animation.
        {"BeforeTheStart", Vector3(-1.0f, 0.0f, 5.0f), 0.0f, 0.0f},
        {"PastTheEnd", Vector3(11.0f, 0.0f, 10.0f), 0.9499f, 0.0002f},
        // Beyond the far plane, never in view: the first pass's nearest sample, unrefined.
        {"NeverInView", Vector3(3.3333f, 0.0f, 500.0f), 0.3f, 1e-6f},
    };
    std::vector<float> times;
    // The path ends short of a whole step, so a search that looked past the end would show.
    Handle<Animation> path = CacheAnimation("path.anm", 0.95f, {NewPath(&times)});
    Ptr<Agent> bob = MakeTarget(Vector3(0.0f, 0.0f, 10.0f));
    NavCam* navCam = MakeNavCamera(
        Vector3(), [&](PropertySet& set) { set.SetKeyValue(Symbol(NavCam::kKeyAnimation), AnimationRef(path), true); });
    Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        times.clear();
        EXPECT_NEAR(navCam->FindBestAnimationTime(c.mPoint), c.mExpected, c.mTolerance);
        ASSERT_FALSE(times.empty());
        for (float time : times) {
            EXPECT_GE(time, 0.0f);
            EXPECT_LT(time, 0.95f);
        }
    }
}

TEST_F(NavCamTest, AnAnimationWithoutLengthIsSearchedToTimeZeroAndKeepsTheCameraControllerAlive) {
    std::vector<float> times;
    Handle<Animation> still = CacheAnimation("still.anm", 0.0f, {NewPath(&times)});
    Ptr<Agent> bob = MakeTarget(Vector3(0.0f, 0.0f, 10.0f));
    NavCam* navCam = MakeNavCamera(Vector3(), [&](PropertySet& set) {
        set.SetKeyValue(Symbol(NavCam::kKeyMode), ModeValue(NavCam::eAnimation_Track), true);
        set.SetKeyValue(Symbol(NavCam::kKeyAnimation), AnimationRef(still), true);
    });
    Frame();
    EXPECT_EQ(navCam->FindBestAnimationTime(bob->GetWorldPosition()), 0.0f);
    EXPECT_EQ(navCam->mAnimationTime, 0.0f);
    PlaybackController::UpdateAll(kFrame, kFrame);
    PlaybackController::UpdateAll(kFrame, kFrame);
    EXPECT_FALSE(navCam->GetController()->TestFlags(PlaybackFlags::kKilled));
    EXPECT_TRUE(navCam->GetController()->IsActive());
}

TEST_F(NavCamTest, TheTrackingModesTakeThePathPositionAtTheFoundTime) {
    struct Case {
        const char* mpName;
        int mMode;
        bool mbFacesTarget;
    };
    const Case cases[] = {
        {"Track", NavCam::eAnimation_Track, false},
        {"ProceduralLookAt", NavCam::eAnimation_Pos_ProceduralLookAt, true},
    };
    std::vector<float> times;
    const Quaternion turned = AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.2f);
    auto* value = new PathValue("absoluteNode", Vector3(), 10.0f, turned);
    value->mpTimes = &times;
    Handle<Animation> path = CacheAnimation("path.anm", 1.0f, {value});
    Ptr<Agent> bob = MakeTarget(Vector3(6.0f, 0.0f, 8.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        NavCam* navCam = MakeNavCamera(
            Vector3(),
            [&](PropertySet& set) {
                set.SetKeyValue(Symbol(NavCam::kKeyMode), ModeValue(c.mMode), true);
                set.SetKeyValue(Symbol(NavCam::kKeyAnimation), AnimationRef(path), true);
            },
            c.mpName);
        Frame();
        const float time = navCam->mAnimationTime;
        EXPECT_GT(time, 0.0f);
        EXPECT_LT(time, 1.0f);
        EXPECT_NEAR(navCam->GetController()->GetTime(), time, 1e-6f);
        ExpectPlace(Wanted(navCam).mTrans, Vector3(10.0f * time, 0.0f, 0.0f));
        ExpectSameRotation(Wanted(navCam).mRot, c.mbFacesTarget
                                                    ? Facing(Vector3(10.0f * time, 0.0f, 0.0f), bob->GetWorldPosition())
                                                    : turned);
    }
}

TEST_F(NavCamTest, AnAnimationWithoutCameraPathIsReportedAndAChoreWithoutTheCameraAgentSetsNothingQuietly) {
    MakeTarget(Vector3(0.0f, 0.0f, 10.0f));
    NavCam* navCam = MakeNavCamera(Vector3());
    Handle<Animation> empty = CacheAnimation("empty.anm", 1.0f, {});
    mConsole.Clear();
    SetKey(navCam, NavCam::kKeyAnimation, AnimationRef(empty));
    EXPECT_EQ(navCam->GetAnimation(), empty.GetObject());
    EXPECT_EQ(mConsole.Lines(),
              (std::vector<ConsoleLine>{
                  {0, "", "NavCam::SetAnimation:\"empty.anm\" does not have absoulte position and rotations data!"}}));

    auto* chore = static_cast<Chore*>(GetMetaClassDescription<Chore>()->New());
    chore->AddAgent()->mAgentName = "Somebody";
    chore->mLength = 2.0f;
    Handle<Chore> handle = mCache.AddCachedObject<Chore>(String("scene.chore"), chore);
    AnimOrChore value;
    value.SetChore(handle);
    mConsole.Clear();
    SetKey(navCam, NavCam::kKeyAnimation, value);
    Frame();
    EXPECT_EQ(navCam->GetAnimation(), nullptr);
    EXPECT_TRUE(mConsole.Lines().empty()) << mConsole.Echo();

    // A chore naming the camera agent gives the camera the chore's part for it.
    chore->AddAgent()->mAgentName = "Cam";
    SetKey(navCam, NavCam::kKeyAnimation, AnimOrChore());
    SetKey(navCam, NavCam::kKeyAnimation, value);
    ASSERT_NE(navCam->GetAnimation(), nullptr);
    EXPECT_EQ(navCam->GetAnimation()->mLength, 2.0f);
    EXPECT_EQ(navCam->GetController()->GetLength(), 2.0f);
}
