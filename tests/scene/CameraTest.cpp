#include "scene/Camera.h"

#include "AgentTestSupport.h"
#include "core/GameEngineCore.h"
#include "core/math/Projection.h"
#include "meta/ColorType.h"
#include "render/RenderHooks.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The game window the camera sees: its client rectangle, or none.
bool gHasWindow = true;
Rect gClient{0, 1600, 0, 900};
RenderDisplayState gDisplay;

bool GameWindowRect(Rect* rect) {
    if (!gHasWindow)
        return false;
    *rect = gClient;
    return true;
}

RenderDisplayState* DisplayState() {
    return &gDisplay;
}

// The vertical field of view in radians the camera derives from its "Field of View" (a 4:3
// angle in degrees), written out here on its own.
double VerticalFov(double degrees) {
    return degrees / static_cast<double>(4.0f / 3.0f) * static_cast<double>(3.14159265358979 / 180.0f);
}

void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE(::testing::Message() << "m" << row << column);
            EXPECT_NEAR(actual.m[row][column], expected.m[row][column],
                        tolerance * std::max(1.0f, std::fabs(expected.m[row][column])));
        }
    }
}

void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraTest : public AgentTest {
protected:
    CameraTest() : mSavedRenderHooks(GetRenderHooks()) {
        gHasWindow = true;
        gClient = Rect{0, 1600, 0, 900};
        gDisplay = RenderDisplayState();
        RenderHooks hooks = mSavedRenderHooks;
        hooks.mpGetGameWindowRect = &GameWindowRect;
        hooks.mpGetDisplayState = &DisplayState;
        SetRenderHooks(hooks);
        mCameraFile = MakeSet(Camera::kModuleFile);
        PropertySet& file = Of(mCameraFile);
        file.SetKeyValue(Symbol("Field of View"), 60.0f, true);
        file.SetKeyValue(Symbol("Clip Plane - Near"), 0.5f, true);
        file.SetKeyValue(Symbol("Clip Plane - Far"), 200.0f, true);
        file.SetKeyValue(Symbol("Cull Objects"), true, true);
        file.SetKeyValue(Symbol("FX Color Tint"), Color(1.0f, 0.0f, 0.0f, 1.0f), true);
        InitModulePropertyHandles();
    }
    ~CameraTest() override {
        Camera::DeleteProjectionCameras();
        SetRenderHooks(mSavedRenderHooks);
    }

    // A camera agent at pos, turned by rot.
    Camera* MakeCamera(const char* name, const Vector3& pos = Vector3(), const Quaternion& rot = Quaternion::Identity) {
        Handle<PropertySet> classProps = MakeSet(std::string(name) + ".prop");
        Of(classProps).AddParent(mCameraFile, false);
        Ptr<Agent> agent = CreateAndSetUp(mRoom, name, classProps);
        Node* node = agent->GetNode();
        node->mLocalPosition = pos;
        node->mLocalRotation = rot;
        node->Invalidate();
        return node->GetObjData<Camera>(Symbol(), false);
    }

    static void SetKey(Camera* camera, const char* key, float value) {
        camera->GetAgent()->GetRuntimeProperties()->SetKeyValue(Symbol(key), value, true);
        PropertySet::UpdateModifiedSets();
    }

    static void NextFrame() { GameEngineCore::UpdateFrameTimer(0.0f); }

    RenderHooks mSavedRenderHooks;
    Handle<PropertySet> mCameraFile;
};

Quaternion Turned(float ax, float ay, float az) {
    Quaternion q;
    q.SetEuler(ax, ay, az);
    return q;
}

} // namespace

// Settings and keys ------------------------------------------------------------------------------------

TEST_F(CameraTest, ANewCameraHasTheDefaultsAndJoinsTheCameraListUntilDestroyed) {
    auto* camera = new Camera();
    EXPECT_EQ(Camera::AllCameras().GetTail(), camera);
    EXPECT_EQ(camera->mHFOV, -1.0f);
    EXPECT_EQ(camera->mNearClip, -1.0f);
    EXPECT_EQ(camera->mFarClip, -1.0f);
    EXPECT_TRUE(camera->mViewMatrix.IsIdentity(1e-9f));
    EXPECT_TRUE(camera->mProjectionMatrix.IsIdentity(1e-9f));
    float farDepth = 0.0f, nearDepth = 0.0f, farRamp = 0.0f, nearRamp = 0.0f;
    camera->GetDepthOfField(&farDepth, &nearDepth, &farRamp, &nearRamp);
    EXPECT_EQ((std::vector<float>{nearDepth, farDepth, nearRamp, farRamp}), (std::vector<float>{2, 4, 1, 4}));
    EXPECT_FALSE(camera->mbDOFEnabled);
    EXPECT_EQ((std::vector<float>{camera->mOrthoLeft, camera->mOrthoRight, camera->mOrthoBottom, camera->mOrthoTop,
                                  camera->mOrthoNear, camera->mOrthoFar}),
              (std::vector<float>{0, 1, 0, 1, 0, 1}));
    EXPECT_FALSE(camera->mbOrthographic);
    EXPECT_TRUE(camera->mbViewDirty);
    EXPECT_EQ(camera->mFXColor, Color(0.0f, 0.0f, 0.0f, 1.0f));
    delete camera;
    for (Camera* c = Camera::AllCameras().GetHead(); c != nullptr; c = LinkedList<Camera, 0>::Next(c))
        EXPECT_NE(c, camera);
}

TEST_F(CameraTest, AnAgentWithTheCameraModuleGetsACameraThatFollowsItsKeys) {
    Camera* camera = MakeCamera("Cam");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetAgent()->GetNode()->GetObjData<Camera>(Symbol(), false), camera);
    EXPECT_EQ(camera->mHFOV, 60.0f);
    EXPECT_EQ(camera->mNearClip, 0.5f);
    EXPECT_EQ(camera->mFarClip, 200.0f);
    EXPECT_TRUE(camera->mbCullObjects);
    EXPECT_EQ(camera->mFXColor, Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(camera->mLocalPlanes[Camera::ePlaneNear].mD, -0.5f);
    EXPECT_EQ(camera->mLocalPlanes[Camera::ePlaneFar].mD, 200.0f);

    SetKey(camera, "Depth Of Field - Far", 9.0f);
    EXPECT_EQ(camera->mDOFFar, 9.0f);
    camera->GetAgent()->GetRuntimeProperties()->SetKeyValue(Symbol("Cull Objects"), false, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_FALSE(camera->mbCullObjects);
}

TEST_F(CameraTest, AStoredCameraKeepsItsSettingsButNotItsAgent) {
    Camera* camera = MakeCamera("Cam");
    ASSERT_NE(camera, nullptr);
    camera->mHFOV = 45.0f;
    camera->mNearClip = 0.25f;
    camera->mFarClip = 90.0f;
    camera->mDOFNear = 1.0f;
    camera->mDOFFar = 2.0f;
    camera->mDOFNearRamp = 3.0f;
    camera->mDOFFarRamp = 4.0f;
    camera->mbDOFEnabled = true;
    camera->mFXColorActive = true;
    camera->mFXColor = Color(0.5f, 0.25f, 1.0f, 0.75f);
    camera->mFXColorOpacity = 0.5f;
    camera->mFXLevelsActive = true;
    camera->mFXLevelsBlack = 0.125f;
    camera->mFXLevelsWhite = 0.875f;
    camera->mFXLevelsIntensity = 1.5f;
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(*camera);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    // Fifteen bare values; nothing of the agent.
    EXPECT_EQ(written.mFile.mBody, F32s({45.0f, 0.25f, 90.0f, 1.0f, 2.0f, 3.0f, 4.0f}) + "11" +
                                       F32s({0.5f, 0.25f, 1.0f, 0.75f, 0.5f}) + "1" + F32s({0.125f, 0.875f, 1.5f}));

    Camera read;
    ASSERT_EQ(streams.ReadBack(read, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.GetAgent(), nullptr);
    EXPECT_EQ(streams.Write(read).mFile.mBody, written.mFile.mBody);
}

TEST_F(CameraTest, FieldOfViewIsGivenForFourByThreeAndWidenedLinearlyByTheAspect) {
    Camera* camera = MakeCamera("Cam");
    float h = 0.0f;
    float v = 0.0f;
    camera->GetFieldOfView(&h, &v);
    EXPECT_NEAR(v, 0.7853982f, 1e-6f);
    EXPECT_FLOAT_EQ(h, v * 16.0f / 9.0f);

    // A forced ratio wins over the window's.
    gDisplay.mbForcedAspect = true;
    gDisplay.mForcedAspectRatio = 2.0f;
    camera->GetFieldOfView(&h, &v);
    EXPECT_FLOAT_EQ(h, v * 2.0f);

    // Without a game window nothing is written.
    gHasWindow = false;
    h = v = 0.0f;
    camera->GetFieldOfView(&h, &v);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(v, 0.0f);
}

TEST_F(CameraTest, AnUnchangedClipPlaneLeavesTheViewFreshANewOneMarksItStale) {
    Camera* camera = MakeCamera("Cam");
    camera->UpdateView();
    ASSERT_FALSE(camera->mbViewDirty);
    SetKey(camera, "Clip Plane - Near", 0.5f);
    EXPECT_FALSE(camera->mbViewDirty);
    SetKey(camera, "Clip Plane - Near", 0.25f);
    EXPECT_TRUE(camera->mbViewDirty);
    camera->UpdateView();

    // Moving the node reaches the camera through its listener.
    Node* node = camera->GetAgent()->GetNode();
    node->mLocalPosition = Vector3(0.0f, 0.0f, 4.0f);
    node->Invalidate();
    EXPECT_TRUE(camera->mbViewDirty);
    camera->UpdateView();
    EXPECT_FLOAT_EQ(camera->mWorldPlanes[0].mD, -4.25f);
}

TEST_F(CameraTest, TwoProjectionRequestsInOneFrameBuildOnceAndAFovChangeShowsNextFrame) {
    Camera* camera = MakeCamera("Cam");
    NextFrame();
    const Matrix4 first = camera->GetProjectionMatrix();
    Matrix4 expected;
    MatrixPerspectiveFovRH(expected, static_cast<float>(VerticalFov(60.0)), 16.0f / 9.0f, 0.5f, 200.0f);
    ExpectMatrixNear(first, expected, 1e-5f);

    SetKey(camera, "Field of View", 90.0f);
    EXPECT_EQ(camera->GetProjectionMatrix(), first);

    NextFrame();
    MatrixPerspectiveFovRH(expected, static_cast<float>(VerticalFov(90.0)), 16.0f / 9.0f, 0.5f, 200.0f);
    ExpectMatrixNear(camera->GetProjectionMatrix(), expected, 1e-5f);
}

TEST_F(CameraTest, UpdateAllProjectionsRebuildsTheSidePlanesForTheNewWindow) {
    Camera* camera = MakeCamera("Cam");
    gClient = Rect{0, 900, 0, 900};
    Camera::UpdateAllProjections();
    const float v = static_cast<float>(VerticalFov(60.0));
    EXPECT_NEAR(camera->mLocalPlanes[Camera::ePlanePosX].mNormal.x, -std::cos(v / 2.0f), 1e-6f);
    EXPECT_NEAR(camera->mLocalPlanes[Camera::ePlanePosX].mNormal.z, std::sin(v / 2.0f), 1e-6f);
    EXPECT_TRUE(camera->mbViewDirty);
}

TEST_F(CameraTest, CameraPushPutsTheAgentOnTheBaseLayerOnceAndDestroyingTheCameraTakesItOff) {
    Scene::CameraLayer* base = mRoom->AddCameraLayer(String("Room"), 0);
    ASSERT_NE(base, nullptr);
    Camera* other = MakeCamera("Other");
    Camera* camera = MakeCamera("Cam");
    Ptr<Agent> agent = camera->GetAgent();
    other->SetPushed(true);
    PropertySet* props = agent->GetRuntimeProperties();
    props->SetKeyValue(Symbol("Camera Push"), true, true);
    PropertySet::UpdateModifiedSets();
    camera->SetPushed(true);
    EXPECT_TRUE(camera->mbPushed);
    EXPECT_EQ(base->GetCameraCount(), 2);
    EXPECT_EQ(mRoom->GetCamera().Get(), agent.Get());

    agent->GetNode()->RemoveObjData<Camera>(Symbol());
    EXPECT_EQ(base->GetCameraCount(), 1);
    EXPECT_EQ(mRoom->GetCamera().Get(), other->GetAgent().Get());

    other->SetPushed(false);
    EXPECT_EQ(base->GetCameraCount(), 0);
}

// Orthographic and projection cameras ------------------------------------------------------------------

TEST_F(CameraTest, ProjectionCamerasAreSharedPerExactMatrixLockedAndDeletedTogether) {
    Matrix4 projection;
    MatrixOrthoOffCenter(projection, 0.0f, 640.0f, 480.0f, 0.0f, 0.0f, 1.0f);
    Camera* a = Camera::GetProjectionCamera(projection);
    EXPECT_EQ(Camera::GetProjectionCamera(projection), a);
    EXPECT_TRUE(a->mbOrthographic);
    EXPECT_EQ(a->mProjectionMatrix, projection);
    EXPECT_TRUE(a->GetViewMatrix().IsIdentity(1e-9f));

    Matrix4 oneBit = projection;
    oneBit.m[0][0] = std::bit_cast<float>(std::bit_cast<std::uint32_t>(oneBit.m[0][0]) ^ 1u);
    Camera* b = Camera::GetProjectionCamera(oneBit);
    EXPECT_NE(b, a);
    EXPECT_EQ(Camera::ProjectionCameras().GetCount(), 2);

    for (Camera* camera : {a, b}) {
        camera->SetOrthographic(false);
        EXPECT_TRUE(camera->mbOrthographic);
        camera->SetOrthoParameters(-1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 5.0f);
        EXPECT_EQ(camera->mOrthoFar, 1.0f);
    }
    EXPECT_EQ(b->mProjectionMatrix, oneBit);

    const int cameras = Camera::AllCameras().GetCount();
    Camera::DeleteProjectionCameras();
    EXPECT_EQ(Camera::ProjectionCameras().GetCount(), 0);
    EXPECT_EQ(Camera::AllCameras().GetCount(), cameras - 2);
}

TEST_F(CameraTest, AnOrthographicAgentCameraUsesTheRightHandedOffCentreMatrix) {
    Camera* camera = MakeCamera("Cam", Vector3(1.0f, 2.0f, 3.0f));
    camera->UpdateView();
    camera->SetOrthographic(true);
    camera->SetOrthoParameters(-2.0f, 4.0f, 3.0f, -1.0f, 0.5f, 10.0f);
    Matrix4 expected;
    MatrixOrthoOffCenterRH(expected, -2.0f, 4.0f, -1.0f, 3.0f, 0.5f, 10.0f);
    EXPECT_EQ(camera->GetProjectionMatrix(), expected);
    // The view stays identity until the next invalidation.
    EXPECT_TRUE(camera->GetViewMatrix().IsIdentity(1e-9f));
    EXPECT_EQ(camera->mLocalPlanes[Camera::ePlanePosX].mD, 2.0f);
    EXPECT_EQ(camera->mLocalPlanes[Camera::ePlaneNegY].mD, 1.0f);
}

TEST_F(CameraTest, FitOrthoToSphereUsesTheMinimumExtentForRadiusZeroAndScalesWithTheRadius) {
    Camera* camera = MakeCamera("Shadow");
    const Vector3 direction(0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(camera->FitOrthoToSphere(Sphere{Vector3(), 1.0f}, direction));
    EXPECT_EQ(camera->GetAgent()->GetNode()->mLocalPosition, Vector3());

    camera->SetOrthographic(true);
    ASSERT_TRUE(camera->FitOrthoToSphere(Sphere{Vector3(5.0f, 0.0f, 0.0f), 0.0f}, direction));
    EXPECT_EQ(camera->mOrthoRight, 0.005f);
    EXPECT_EQ(camera->mOrthoLeft, -0.005f);
    EXPECT_EQ(camera->mOrthoFar, 50.0f);
    EXPECT_EQ(camera->mFarClip, 50.0f);
    EXPECT_EQ(camera->mNearClip, 0.1f);

    ASSERT_TRUE(camera->FitOrthoToSphere(Sphere{Vector3(5.0f, 0.0f, 0.0f), 100.0f}, direction));
    EXPECT_FLOAT_EQ(camera->mOrthoTop, 90.0f);
    EXPECT_FLOAT_EQ(camera->mOrthoFar, 540.0f);
    ExpectVectorNear(camera->GetAgent()->GetNode()->GetGlobalTransform().mTrans, Vector3(5.0f, 0.0f, -99.0f), 1e-4f);

    Camera free;
    free.SetOrthographic(true);
    EXPECT_FALSE(free.FitOrthoToSphere(Sphere{Vector3(), 1.0f}, direction));
}

TEST_F(CameraTest, FitOrthoToSpherePlacesAChildNodeAtTheEyeInTheWorld) {
    Camera* camera = MakeCamera("Shadow");
    Ptr<Node> parent = Node::Create();
    parent->mLocalPosition = Vector3(10.0f, 0.0f, 0.0f);
    parent->mLocalRotation = Turned(0.0f, 1.0f, 0.0f);
    parent->Invalidate();
    Node* node = camera->GetAgent()->GetNode();
    ASSERT_TRUE(node->AttachTo(parent.Get(), false));
    camera->SetOrthographic(true);
    ASSERT_TRUE(camera->FitOrthoToSphere(Sphere{Vector3(1.0f, 2.0f, 3.0f), 10.0f}, Vector3(1.0f, 0.0f, 0.0f)));
    ExpectVectorNear(node->GetGlobalTransform().mTrans, Vector3(1.0f - 9.9f, 2.0f, 3.0f), 1e-4f);
    node->Detach(true);
}

// Culling ---------------------------------------------------------------------------------------------

TEST_F(CameraTest, WithCullingOffOnlyTheSphereAndContainmentTestsCullABoxBehindTheCamera) {
    Camera* camera = MakeCamera("Cam");
    const BoundingBox behind{Vector3(-1.0f, -1.0f, -10.0f), Vector3(1.0f, 1.0f, -8.0f)};
    const Sphere sphere{Vector3(0.0f, 0.0f, -9.0f), 1.0f};
    const Vector3 one(1.0f, 1.0f, 1.0f);
    EXPECT_FALSE(camera->BoxInFrustum(behind, Transform(), one));
    camera->SetObjectFrustum(Transform());
    EXPECT_FALSE(camera->BoxInObjectFrustum(behind));

    camera->SetCullObjects(false);
    EXPECT_TRUE(camera->BoxInFrustum(behind, Transform(), one));
    EXPECT_TRUE(camera->BoxInObjectFrustum(behind));
    EXPECT_TRUE(camera->BoxInObjectFrustum(behind, one));
    EXPECT_TRUE(camera->BoxInsideObjectFrustum(behind));
    EXPECT_TRUE(camera->BoxInsideObjectFrustum(behind, one));
    EXPECT_FALSE(camera->SphereInFrustum(sphere, Transform(), one));
    EXPECT_FALSE(camera->BoxInsideFrustum(behind, Transform(), one));
}

TEST_F(CameraTest, ABoxFlatOnTheNearPlaneIsOutsideForTheTouchTestAndInsideForTheContainmentTest) {
    Camera* camera = MakeCamera("Cam");
    const BoundingBox flat{Vector3(-0.1f, -0.1f, 0.5f), Vector3(0.1f, 0.1f, 0.5f)};
    const Vector3 one(1.0f, 1.0f, 1.0f);
    EXPECT_FALSE(camera->BoxInFrustum(flat, Transform(), one));
    EXPECT_TRUE(camera->BoxInsideFrustum(flat, Transform(), one));
    camera->SetObjectFrustum(Transform());
    EXPECT_FALSE(camera->BoxInObjectFrustum(flat));
    EXPECT_TRUE(camera->BoxInsideObjectFrustum(flat));
}

TEST_F(CameraTest, ASphereOutsideByExactlyItsScaledRadiusStaysAndALittleMoreIsCulled) {
    Camera* camera = MakeCamera("Cam");
    // Centre 1 unit before the near plane (z = 0.5), radius 0.5 scaled by 2.
    const Sphere sphere{Vector3(0.0f, 0.0f, -0.5f), 0.5f};
    EXPECT_TRUE(camera->SphereInFrustum(sphere, Transform(), Vector3(1.0f, 2.0f, 1.0f)));
    EXPECT_FALSE(camera->SphereInFrustum(sphere, Transform(), Vector3(1.0f, 1.9f, 1.0f)));
    // Placed by the transform: moved forward it is inside.
    EXPECT_TRUE(camera->SphereInFrustum(sphere, Transform(Quaternion::Identity, Vector3(0.0f, 0.0f, 5.0f)),
                                        Vector3(1.0f, 1.0f, 1.0f)));
}

TEST_F(CameraTest, TheWorldTestsIgnoreTheFarPlaneWhilePointInFrustumTestsIt) {
    Camera* camera = MakeCamera("Cam");
    const BoundingBox far{Vector3(-1.0f, -1.0f, 500.0f), Vector3(1.0f, 1.0f, 502.0f)};
    EXPECT_TRUE(camera->BoxInFrustum(far, Transform(), Vector3(1.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(
        camera->SphereInFrustum(Sphere{Vector3(0.0f, 0.0f, 500.0f), 1.0f}, Transform(), Vector3(1.0f, 1.0f, 1.0f)));
    EXPECT_FALSE(camera->PointInFrustum(Vector3(0.0f, 0.0f, 500.0f)));
    EXPECT_TRUE(camera->PointInFrustum(Vector3(0.0f, 0.0f, 200.0f)));
    EXPECT_TRUE(camera->PointInFrustum(Vector3(0.0f, 0.0f, 0.5f)));
    EXPECT_FALSE(camera->PointInFrustum(Vector3(0.0f, 0.0f, 0.4f)));
    EXPECT_FALSE(camera->PointInFrustum(Vector3(0.0f, 50.0f, 10.0f)));
}

TEST_F(CameraTest, ObjectPlanesFollowTheObjectFrame) {
    Camera* camera = MakeCamera("Cam", Vector3(0.0f, 0.0f, -10.0f));
    const BoundingBox box{Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)};
    // The object turned half round and 20 units behind the camera: its box is culled.
    camera->SetObjectFrustum(Transform(Turned(0.0f, 3.14159265f, 0.0f), Vector3(0.0f, 0.0f, -30.0f)));
    EXPECT_FALSE(camera->BoxInObjectFrustum(box));
    camera->SetObjectFrustum(Transform(Turned(0.0f, 3.14159265f, 0.0f), Vector3(0.0f, 0.0f, 10.0f)));
    EXPECT_TRUE(camera->BoxInObjectFrustum(box));
    EXPECT_TRUE(camera->BoxInsideObjectFrustum(box));
    // Scaled to 100 it pokes out of the sides: touching, not inside.
    EXPECT_TRUE(camera->BoxInObjectFrustum(box, Vector3(100.0f, 100.0f, 1.0f)));
    EXPECT_FALSE(camera->BoxInsideObjectFrustum(box, Vector3(100.0f, 100.0f, 1.0f)));
}

// Screen mapping ---------------------------------------------------------------------------------------

TEST_F(CameraTest, ThePointStraightAheadMapsToTheScreenCentreAndTheCameraItselfToTheTinyNegativeDepth) {
    const Vector3 eye(1.0f, 2.0f, 3.0f);
    const Quaternion rot = Turned(0.3f, -0.7f, 0.0f);
    Camera* camera = MakeCamera("Cam", eye, rot);
    const Vector3 ahead = eye + Vector3(0.0f, 0.0f, 7.0f) * rot;
    const Vector3 screen = camera->WorldPosToScreenPos(ahead);
    EXPECT_NEAR(screen.x, 0.5f, 1e-5f);
    EXPECT_NEAR(screen.y, 0.5f, 1e-5f);
    EXPECT_NEAR(screen.z, 7.0f, 1e-4f);

    const Vector3 self = camera->WorldPosToScreenPos(eye);
    EXPECT_EQ(self.z, -0.000001f);
    EXPECT_EQ(self.x, 0.5f);
    EXPECT_EQ(self.y, 0.5f);

    ExpectVectorNear(camera->ViewportPixelToWorldDir(800, 450), Vector3(0.0f, 0.0f, 1.0f) * rot, 1e-5f);
}

TEST_F(CameraTest, PixelScaleUsesTheHalfHorizontalAngleAndTheClampedScaleTheDepthLimits) {
    Camera* camera = MakeCamera("Cam");
    float h = 0.0f;
    float v = 0.0f;
    camera->GetFieldOfView(&h, &v);
    const float t = std::tan(h / 2.0f);
    const Vector3 far(0.0f, 0.0f, 100.0f);
    EXPECT_FLOAT_EQ(camera->GetPixelScale(far), t * 100.0f * 0.2f);
    EXPECT_FLOAT_EQ(camera->GetClampedPixelScale(far, 10.0f, 0.0f), t * 10.0f * 0.2f);
    EXPECT_FLOAT_EQ(camera->GetClampedPixelScale(far, 0.0f, 0.0f), t * 100.0f * 0.2f);
    EXPECT_FLOAT_EQ(camera->GetClampedPixelScale(Vector3(0.0f, 0.0f, 0.5f), 10.0f, 2.0f), t * 2.0f * 0.2f);
    EXPECT_FLOAT_EQ(camera->GetClampedPixelScale(Vector3(0.0f, 0.0f, -50.0f), 10.0f, 2.0f), t * -10.0f * 0.2f);

    gHasWindow = false;
    EXPECT_EQ(camera->GetPixelScale(far), 0.0f);
}

TEST_F(CameraTest, WithoutAGameWindowTheScreenFunctionsGiveTheirFixedValues) {
    Camera* camera = MakeCamera("Cam", Vector3(1.0f, 2.0f, 3.0f), Turned(0.0f, 1.0f, 0.0f));
    gHasWindow = false;
    EXPECT_EQ(camera->WorldPosToScreenPos(Vector3(5.0f, 5.0f, 5.0f)), Vector3());
    EXPECT_EQ(camera->ViewportPixelToWorldDir(3, 4), Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(camera->ScreenPixelToWorldPos(3, 4, 5.0f, true), Vector3());
    EXPECT_EQ(Camera::WindowToViewportPos(Vector2(3.0f, 4.0f)), Vector2(0.0f, 0.0f));

    gHasWindow = true;
    gClient = Rect{0, 0, 0, 900};
    EXPECT_EQ(camera->ViewportPixelToWorldDir(3, 4), Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(camera->ScreenPixelToWorldPos(3, 4, 5.0f, false), Vector3(0.0f, 0.0f, 1.0f));
}

TEST_F(CameraTest, NormalisedPositionsAreClampedToTheViewport) {
    EXPECT_EQ(Camera::NormalisedToViewportPos(Vector2(0.25f, 0.5f)), Vector2(400.0f, 450.0f));
    EXPECT_EQ(Camera::NormalisedToViewportPos(Vector2(-1.0f, 2.0f)), Vector2(0.0f, 900.0f));
}

TEST_F(CameraTest, APixelAtADepthMapsBackOntoItsViewRay) {
    Camera* camera = MakeCamera("Cam");
    ExpectVectorNear(camera->ScreenPixelToWorldPos(800, 450, 5.0f, true), Vector3(0.0f, 0.0f, 5.0f), 1e-5f);
    const Vector3 corner = camera->ScreenPixelToWorldPos(0, 0, 5.0f, false);
    const Vector3 dir = camera->ViewportPixelToWorldDir(0, 0);
    ExpectVectorNear(corner * (1.0f / Length(corner)), dir, 1e-5f);
    EXPECT_FLOAT_EQ(corner.z, 5.0f);
    const Vector3 back = camera->WorldPosToScreenPos(corner);
    EXPECT_NEAR(back.x, 0.0f, 1e-5f);
    EXPECT_NEAR(back.y, 0.0f, 1e-5f);
}

// Against independently built matrices -----------------------------------------------------------------

struct LensCase {
    float fov;
    int width;
    int height;
    bool forced;
};

class CameraLensTest : public CameraTest, public ::testing::WithParamInterface<LensCase> {};

TEST_P(CameraLensTest, ProjectionScreenMappingAndFrustumAgreeWithTheCoreMatrices) {
    const LensCase lens = GetParam();
    gClient = Rect{0, lens.width, 0, lens.height};
    const float aspect = static_cast<float>(lens.width) / static_cast<float>(lens.height);
    if (lens.forced) {
        gDisplay.mbForcedAspect = true;
        gDisplay.mForcedAspectRatio = aspect;
    }
    const Vector3 eye(-3.0f, 1.5f, 2.0f);
    const Quaternion rot = Turned(-0.2f, 2.1f, 0.1f);
    Camera* camera = MakeCamera("Cam", eye, rot);
    SetKey(camera, "Field of View", lens.fov);
    NextFrame();

    const float v = static_cast<float>(VerticalFov(lens.fov));
    Matrix4 projection;
    MatrixPerspectiveFovRH(projection, v, aspect, 0.5f, 200.0f);
    ExpectMatrixNear(camera->GetProjectionMatrix(), projection, 1e-5f);
    Matrix4 view;
    MatrixLookAtRH(view, eye, eye + Vector3(0.0f, 0.0f, 1.0f) * rot, Vector3(0.0f, 1.0f, 0.0f) * rot);
    ExpectMatrixNear(camera->GetViewMatrix(), view, 1e-5f);

    // Points spread over the view volume and a little beyond, in the camera's frame.
    const Matrix4 viewProjection = view * projection;
    for (float fx : {-1.3f, -0.95f, -0.4f, 0.0f, 0.6f, 0.95f, 1.3f}) {
        for (float fy : {-1.2f, -0.9f, 0.0f, 0.5f, 0.98f, 1.2f}) {
            for (float depth : {1.0f, 7.5f, 40.0f}) {
                SCOPED_TRACE(::testing::Message() << "ndc " << fx << ", " << fy << " at " << depth);
                const float halfHeight = depth * std::tan(v / 2.0f);
                // +x of the camera is the screen's left.
                const Vector3 local(-fx * halfHeight * aspect, fy * halfHeight, depth);
                const Vector3 world = local * rot + eye;
                const Vector3 clip = TransformPoint(world, viewProjection);
                const float w = -TransformPoint(world, view).z;
                const float ndcX = clip.x / w;
                const float ndcY = clip.y / w;
                EXPECT_NEAR(ndcX, fx, 1e-3f);

                // A forced ratio maps onto the device's letterboxed viewport, which these
                // tests have no device for.
                if (!lens.forced) {
                    const Vector3 screen = camera->WorldPosToScreenPos(world);
                    EXPECT_NEAR(screen.x, (1.0f + ndcX) / 2.0f, 1e-4f);
                    EXPECT_NEAR(screen.y, (1.0f - ndcY) / 2.0f, 1e-4f);
                    EXPECT_NEAR(screen.z, w, 1e-3f * depth);
                }

                const bool insideClip = std::fabs(ndcX) < 1.0f && std::fabs(ndcY) < 1.0f;
                const Sphere point{world, 0.0f};
                const bool kept = camera->SphereInFrustum(point, Transform(), Vector3(1.0f, 1.0f, 1.0f));
                // The side planes are at least as wide as the picture (h is widened linearly),
                // and exactly as high.
                if (insideClip) {
                    EXPECT_TRUE(kept);
                }
                if (std::fabs(ndcY) > 1.01f) {
                    EXPECT_FALSE(kept);
                }
                EXPECT_EQ(camera->PointInFrustum(local), kept);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lenses, CameraLensTest,
                         ::testing::Values(LensCase{60.0f, 1600, 900, false}, LensCase{45.0f, 1024, 768, false},
                                           LensCase{90.0f, 1920, 800, false}, LensCase{30.0f, 1280, 720, true},
                                           LensCase{75.0f, 800, 600, true}));
