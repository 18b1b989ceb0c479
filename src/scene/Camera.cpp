#include "scene/Camera.h"

#include "core/GameEngineCore.h"
#include "core/math/Projection.h"
#include "core/memory/EngineHeap.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "render/RenderDevice.h"
#include "render/RenderHooks.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The f32 values the field of view is defined with: a 4:3 picture, degrees to radians.
constexpr double kFovAspect = static_cast<double>(1.3333333730697632f);
constexpr double kDegToRad = static_cast<double>(0.01745329238474369f);

// The eight corners of a box, each component multiplied by scale.
void BoxCorners(const BoundingBox& box, const Vector3& scale, Vector3 corners[8]) {
    for (int i = 0; i < 8; ++i) {
        corners[i] = Vector3((i & 1) != 0 ? box.mMax.x : box.mMin.x, (i & 2) != 0 ? box.mMax.y : box.mMin.y,
                             (i & 4) != 0 ? box.mMax.z : box.mMin.z);
        corners[i] = Vector3(corners[i].x * scale.x, corners[i].y * scale.y, corners[i].z * scale.z);
    }
}

// A plane moved by a rigid transform: a point of it and its normal go through the transform.
CameraPlane MovePlane(const CameraPlane& plane, const Quaternion& rot, const Vector3& trans) {
    const Vector3 point = plane.mNormal * -plane.mD;
    CameraPlane moved;
    moved.mNormal = plane.mNormal * rot;
    moved.mD = -Dot(moved.mNormal, point * rot + trans);
    return moved;
}

// The same plane in the frame of a transform (the inverse of MovePlane).
CameraPlane PlaneIntoFrame(const CameraPlane& plane, const Quaternion& rot, const Vector3& trans) {
    const Quaternion inverse = rot.Conjugate();
    const Vector3 point = plane.mNormal * -plane.mD;
    CameraPlane local;
    local.mNormal = plane.mNormal * inverse;
    local.mD = -Dot(local.mNormal, (point - trans) * inverse);
    return local;
}

// The world planes that take part in world-space culling: near and the four sides.
constexpr Camera::PlaneIndex kWorldPlaneSources[Camera::kWorldPlaneCount] = {
    Camera::ePlaneNear, Camera::ePlanePosX, Camera::ePlaneNegX, Camera::ePlanePosY, Camera::ePlaneNegY};

Vector3 Rotated(const Vector3& v, float halfAngle, const Vector3& axis) {
    Quaternion q(axis.x * std::sin(halfAngle), axis.y * std::sin(halfAngle), axis.z * std::sin(halfAngle),
                 std::cos(halfAngle));
    q.Normalize();
    return v * q;
}

float PixelScaleDepth(float z, float maxDepth, float minDepth) {
    const float sign = z < 0.0f ? -1.0f : 1.0f;
    const float depth = std::fabs(z);
    float result = z;
    if (maxDepth != 0.0f && depth > maxDepth)
        result = sign * maxDepth;
    if (minDepth != 0.0f && depth < minDepth)
        result = sign * minDepth;
    return result;
}

bool SameFloat(float a, float b) {
    return a == b; // a NaN is never equal, so it always counts as a change
}

} // namespace

bool CameraGetClientRect(Rect* rect) {
    if (auto windowRect = GetRenderHooks().mpGetGameWindowRect; windowRect != nullptr)
        return windowRect(rect);
    if (!RenderDevice::IsCreated())
        return false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    *rect = Rect{0, width, 0, height};
    return true;
}

Rect CameraGetViewportRect() {
    Rect rect;
    if (RenderDevice::IsLetterboxed())
        RenderDevice::GetViewport(&rect);
    else
        CameraGetClientRect(&rect);
    return rect;
}

void* Camera::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void Camera::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        EngineHeap::Free(memory);
}

void Camera::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Camera> b(description);
    b.Member<&Camera::mHFOV>("mHFOV");
    b.Member<&Camera::mNearClip>("mNearClip");
    b.Member<&Camera::mFarClip>("mFarClip");
    b.Member<&Camera::mDOFNear>("mDOFNear");
    b.Member<&Camera::mDOFFar>("mDOFFar");
    b.Member<&Camera::mDOFNearRamp>("mDOFNearRamp");
    b.Member<&Camera::mDOFFarRamp>("mDOFFarRamp");
    b.Member<&Camera::mbDOFEnabled>("mbDOFEnabled");
    b.Member<&Camera::mFXColorActive>("mFXColorActive");
    b.Member<&Camera::mFXColor>("mFXColor");
    b.Member<&Camera::mFXColorOpacity>("mFXColorOpacity");
    b.Member<&Camera::mFXLevelsActive>("mFXLevelsActive");
    b.Member<&Camera::mFXLevelsBlack>("mFXLevelsBlack");
    b.Member<&Camera::mFXLevelsWhite>("mFXLevelsWhite");
    b.Member<&Camera::mFXLevelsIntensity>("mFXLevelsIntensity");
}

LinkedList<Camera, 0>& Camera::AllCameras() {
    static LinkedList<Camera, 0> sList;
    return sList;
}

LinkedList<Camera, 1>& Camera::ProjectionCameras() {
    static LinkedList<Camera, 1> sList;
    return sList;
}

Camera::Camera() {
    AllCameras().AddTail(this);
}

Camera::Camera(const Camera& other)
    : WeakPointerID(), NodeListener(), ListNode<Camera, 0>(), ListNode<Camera, 1>(), mViewMatrix(other.mViewMatrix),
      mProjectionMatrix(other.mProjectionMatrix), mProjectionFrame(other.mProjectionFrame),
      mbProjectionBuilt(other.mbProjectionBuilt), mpAgent(other.mpAgent), mHFOV(other.mHFOV),
      mNearClip(other.mNearClip), mFarClip(other.mFarClip), mbCullObjects(other.mbCullObjects),
      mbOrthographic(other.mbOrthographic), mbProjectionLocked(other.mbProjectionLocked), mOrthoLeft(other.mOrthoLeft),
      mOrthoRight(other.mOrthoRight), mOrthoBottom(other.mOrthoBottom), mOrthoTop(other.mOrthoTop),
      mOrthoNear(other.mOrthoNear), mOrthoFar(other.mOrthoFar), mFXColorActive(other.mFXColorActive),
      mFXColor(other.mFXColor), mFXColorOpacity(other.mFXColorOpacity), mFXLevelsActive(other.mFXLevelsActive),
      mFXLevelsBlack(other.mFXLevelsBlack), mFXLevelsWhite(other.mFXLevelsWhite),
      mFXLevelsIntensity(other.mFXLevelsIntensity), mFXLevelsSaturationR(other.mFXLevelsSaturationR),
      mFXLevelsSaturationG(other.mFXLevelsSaturationG), mFXLevelsSaturationB(other.mFXLevelsSaturationB),
      mFXLevelsSaturationRGB(other.mFXLevelsSaturationRGB), mbViewDirty(true), mDOFNear(other.mDOFNear),
      mDOFFar(other.mDOFFar), mDOFNearRamp(other.mDOFNearRamp), mDOFFarRamp(other.mDOFFarRamp),
      mbDOFEnabled(other.mbDOFEnabled) {
    std::copy(std::begin(other.mLocalPlanes), std::end(other.mLocalPlanes), std::begin(mLocalPlanes));
    AllCameras().AddTail(this);
}

Camera::~Camera() {
    SetPushed(false);
    if (Agent* agent = mpAgent.Get()) {
        if (PropertySet* props = agent->GetRuntimeProperties())
            props->RemoveCallbacksForOwner(this);
    }
    AllCameras().Remove(this);
    ProjectionCameras().Remove(this);
    mpAgent = Ptr<Agent>();
    DetachFromNode();
}

void Camera::AddModuleKeys(PropertySet& file) {
    const auto set = [&file](const char* key, auto value) { file.SetKeyValue(Symbol(key), value, true); };
    set("Field of View", 60.0f);
    set("Clip Plane - Near", 0.01f);
    set("Clip Plane - Far", 200.0f);
    set("Camera Push", false);
    set("Cull Objects", true);
    set("Depth Of Field Enabled", false);
    set("Depth Of Field - Near", 2.0f);
    set("Depth Of Field - Far", 4.0f);
    set("Depth Of Field Fall Off - Near", 1.0f);
    set("Depth Of Field Fall Off - Far", 4.0f);
    set("Exclude from Auto Director", false);
    set("FX Color Enabled", false);
    set("FX Color Tint", Color(1.0f, 0.0f, 0.0f, 1.0f));
    set("FX Color Opacity", 0.5f);
    set("FX Levels Enabled", false);
    set("FX Levels Black Point", 0.0f);
    set("FX Levels White Point", 1.0f);
    set("FX Levels Intensity", 1.0f);
    set("FX Levels Saturation R", 1.0f);
    set("FX Levels Saturation G", 1.0f);
    set("FX Levels Saturation B", 1.0f);
    set("FX Levels Saturation RGB", 1.0f);
}

void Camera::AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!AgentHasModule(agent.Get(), moduleFile))
        return;
    auto* camera = new Camera();
    camera->SetAgent(agent);
    if (agent->GetNode()->AddObjData(camera, Symbol()) == nullptr)
        delete camera;
}

void Camera::SetAgent(const Ptr<Agent>& agent) {
    DetachFromNode();
    if (Agent* old = mpAgent.Get()) {
        if (PropertySet* props = old->GetRuntimeProperties())
            props->RemoveCallbacksForOwner(this);
    }
    mpAgent = agent;
    mbViewDirty = true;
    if (!agent)
        return;
    if (Node* node = agent->GetNode())
        node->AddListener(this);
    PropertySet* props = agent->GetRuntimeProperties();
    if (props == nullptr)
        return;
    const auto bindFloat = [&](const char* key, void (Camera::*setter)(float)) {
        props->AddKeyCallback(Symbol(key), new Method1<Camera, float>(this, setter));
    };
    const auto bindBool = [&](const char* key, void (Camera::*setter)(bool)) {
        props->AddKeyCallback(Symbol(key), new Method1<Camera, bool>(this, setter));
    };
    bindFloat("Field of View", &Camera::SetHFOV);
    bindFloat("Clip Plane - Near", &Camera::SetNearClip);
    bindFloat("Clip Plane - Far", &Camera::SetFarClip);
    bindBool("Camera Push", &Camera::SetPushed);
    bindBool("Cull Objects", &Camera::SetCullObjects);
    bindBool("Depth Of Field Enabled", &Camera::SetDOFEnabled);
    bindFloat("Depth Of Field - Near", &Camera::SetDOFNear);
    bindFloat("Depth Of Field - Far", &Camera::SetDOFFar);
    bindFloat("Depth Of Field Fall Off - Near", &Camera::SetDOFNearRamp);
    bindFloat("Depth Of Field Fall Off - Far", &Camera::SetDOFFarRamp);
    bindBool("FX Color Enabled", &Camera::SetFXColorActive);
    props->AddKeyCallback(Symbol("FX Color Tint"), new Method1<Camera, Color>(this, &Camera::SetFXColor));
    bindFloat("FX Color Opacity", &Camera::SetFXColorOpacity);
    bindBool("FX Levels Enabled", &Camera::SetFXLevelsActive);
    bindFloat("FX Levels Black Point", &Camera::SetFXLevelsBlack);
    bindFloat("FX Levels White Point", &Camera::SetFXLevelsWhite);
    bindFloat("FX Levels Intensity", &Camera::SetFXLevelsIntensity);
    bindFloat("FX Levels Saturation R", &Camera::SetFXLevelsSaturationR);
    bindFloat("FX Levels Saturation G", &Camera::SetFXLevelsSaturationG);
    bindFloat("FX Levels Saturation B", &Camera::SetFXLevelsSaturationB);
    bindFloat("FX Levels Saturation RGB", &Camera::SetFXLevelsSaturationRGB);
    props->CallCallbacksForOwner(this);
}

void Camera::SetHFOV(float degrees) {
    if (SameFloat(degrees, mHFOV))
        return;
    mHFOV = degrees;
    float h = 0.0f;
    float v = 0.0f;
    if (!mbOrthographic)
        GetFieldOfView(&h, &v);
    SetFrustumPlanes(mbOrthographic, h, v);
}

void Camera::SetNearClip(float nearClip) {
    if (SameFloat(nearClip, mNearClip))
        return;
    mNearClip = nearClip;
    mLocalPlanes[ePlaneNear] = CameraPlane{Vector3(0.0f, 0.0f, 1.0f), -nearClip};
    mbViewDirty = true;
}

void Camera::SetFarClip(float farClip) {
    if (SameFloat(farClip, mFarClip))
        return;
    mFarClip = farClip;
    mLocalPlanes[ePlaneFar] = CameraPlane{Vector3(0.0f, 0.0f, -1.0f), farClip};
    mbViewDirty = true;
}

void Camera::SetOrthographic(bool orthographic) {
    if (mbProjectionLocked)
        return;
    mbOrthographic = orthographic;
    ApplyOrthographic();
}

void Camera::SetOrthoParameters(float left, float right, float top, float bottom, float nearClip, float farClip) {
    if (mbProjectionLocked)
        return;
    mOrthoLeft = left;
    mOrthoRight = right;
    mOrthoTop = top;
    mOrthoBottom = bottom;
    mOrthoNear = nearClip;
    mOrthoFar = farClip;
    ApplyOrthographic();
    UpdateOrthoPlaneDistances();
}

void Camera::SetPushed(bool pushed) {
    if (pushed == mbPushed)
        return;
    mbPushed = pushed;
    Agent* agent = mpAgent.Get();
    Scene* scene = agent != nullptr ? agent->GetScene() : nullptr;
    if (scene == nullptr)
        return;
    if (pushed)
        scene->PushCamera(agent);
    else
        scene->PopCamera(agent);
}

void Camera::GetDepthOfField(float* farDepth, float* nearDepth, float* farRamp, float* nearRamp) const {
    *farDepth = mDOFFar;
    *nearDepth = mDOFNear;
    *farRamp = mDOFFarRamp;
    *nearRamp = mDOFNearRamp;
}

void Camera::GetFieldOfView(float* h, float* v) const {
    Rect client;
    if (!CameraGetClientRect(&client))
        return;
    const double vertical = static_cast<double>(mHFOV) / kFovAspect * kDegToRad;
    double aspect = 0.0;
    if (RenderDevice::IsLetterboxed())
        aspect = RenderDevice::GetRenderAspectRatio();
    else
        aspect = static_cast<double>(client.right - client.left) / static_cast<double>(client.bottom - client.top);
    *v = static_cast<float>(vertical);
    *h = static_cast<float>(vertical * aspect);
}

Matrix4& Camera::GetViewMatrix() {
    if (mbOrthographic && !mpAgent) {
        mViewMatrix.SetIdentity();
        return mViewMatrix;
    }
    UpdateView();
    return mViewMatrix;
}

Matrix4& Camera::GetProjectionMatrix() {
    if (!mbOrthographic)
        UpdateProjection();
    return mProjectionMatrix;
}

void Camera::UpdateProjection() {
    const std::int32_t frame = GameEngineCore::GetFrameNumber();
    if (mbProjectionBuilt && mProjectionFrame == frame)
        return;
    Rect client;
    if (!CameraGetClientRect(&client))
        return;
    float h = 0.0f;
    float v = 0.0f;
    GetFieldOfView(&h, &v);
    if (RenderDevice::IsLetterboxed()) {
        MatrixPerspectiveFovRH(mProjectionMatrix, v, RenderDevice::GetRenderAspectRatio(), mNearClip, mFarClip);
    } else {
        const float height = 2.0f * mNearClip * std::tan(v / 2.0f);
        const float width =
            height * (static_cast<float>(client.right - client.left) / static_cast<float>(client.bottom - client.top));
        MatrixPerspectiveRH(mProjectionMatrix, width, height, mNearClip, mFarClip);
    }
    mProjectionFrame = frame;
    mbProjectionBuilt = true;
}

void Camera::ApplyOrthographic() {
    if (!mbOrthographic)
        return;
    if (mpAgent)
        MatrixOrthoOffCenterRH(mProjectionMatrix, mOrthoLeft, mOrthoRight, mOrthoBottom, mOrthoTop, mOrthoNear,
                               mOrthoFar);
    else
        MatrixOrthoOffCenter(mProjectionMatrix, mOrthoLeft, mOrthoRight, mOrthoBottom, mOrthoTop, mOrthoNear,
                             mOrthoFar);
    mViewMatrix.SetIdentity();
}

void Camera::SetFrustumPlanes(bool orthographic, float h, float v) {
    if (orthographic) {
        mLocalPlanes[ePlanePosX].mNormal = Vector3(-1.0f, 0.0f, 0.0f);
        mLocalPlanes[ePlaneNegX].mNormal = Vector3(1.0f, 0.0f, 0.0f);
        mLocalPlanes[ePlanePosY].mNormal = Vector3(0.0f, -1.0f, 0.0f);
        mLocalPlanes[ePlaneNegY].mNormal = Vector3(0.0f, 1.0f, 0.0f);
    } else {
        const Vector3 up(0.0f, 1.0f, 0.0f);
        const Vector3 left(-1.0f, 0.0f, 0.0f);
        mLocalPlanes[ePlanePosX].mNormal = Rotated(Vector3(-1.0f, 0.0f, 0.0f), h / 4.0f, up);
        mLocalPlanes[ePlaneNegX].mNormal = Rotated(Vector3(1.0f, 0.0f, 0.0f), -h / 4.0f, up);
        mLocalPlanes[ePlanePosY].mNormal = Rotated(Vector3(0.0f, -1.0f, 0.0f), v / 4.0f, left);
        mLocalPlanes[ePlaneNegY].mNormal = Rotated(Vector3(0.0f, 1.0f, 0.0f), -v / 4.0f, left);
    }
    for (int side = ePlanePosX; side <= ePlaneNegY; ++side)
        mLocalPlanes[side].mD = 0.0f;
    mbViewDirty = true;
}

void Camera::UpdateOrthoPlaneDistances() {
    mLocalPlanes[ePlaneNear].mD = mOrthoNear;
    mLocalPlanes[ePlaneFar].mD = mOrthoFar;
    mLocalPlanes[ePlanePosX].mD = std::fabs(mOrthoLeft);
    mLocalPlanes[ePlaneNegX].mD = std::fabs(mOrthoRight);
    mLocalPlanes[ePlanePosY].mD = std::fabs(mOrthoTop);
    mLocalPlanes[ePlaneNegY].mD = std::fabs(mOrthoBottom);
}

Transform Camera::GetCameraTransform() const {
    if (Agent* agent = mpAgent.Get()) {
        if (Node* node = agent->GetNode())
            return node->GetGlobalTransform();
    }
    return Transform();
}

void Camera::UpdateView() {
    if (!mbViewDirty)
        return;
    const Transform xf = GetCameraTransform();
    for (int i = 0; i < kWorldPlaneCount; ++i)
        mWorldPlanes[i] = MovePlane(mLocalPlanes[kWorldPlaneSources[i]], xf.mRot, xf.mTrans);
    const Vector3 at = xf.mTrans + Vector3(0.0f, 0.0f, 1.0f) * xf.mRot;
    MatrixLookAtRH(mViewMatrix, xf.mTrans, at, Vector3(0.0f, 1.0f, 0.0f) * xf.mRot);
    mbViewDirty = false;
}

void Camera::UpdateAllProjections() {
    for (Camera* camera = AllCameras().GetHead(); camera != nullptr; camera = LinkedList<Camera, 0>::Next(camera)) {
        float h = 0.0f;
        float v = 0.0f;
        if (!camera->mbOrthographic)
            camera->GetFieldOfView(&h, &v);
        camera->SetFrustumPlanes(camera->mbOrthographic, h, v);
    }
}

Camera* Camera::GetProjectionCamera(const Matrix4& projection) {
    for (Camera* camera = ProjectionCameras().GetHead(); camera != nullptr;
         camera = LinkedList<Camera, 1>::Next(camera)) {
        if (std::memcmp(camera->mProjectionMatrix.m, projection.m, sizeof(projection.m)) == 0)
            return camera;
    }
    auto* camera = new Camera();
    camera->mbOrthographic = true;
    camera->mbProjectionLocked = true;
    camera->mProjectionMatrix = projection;
    camera->mViewMatrix.SetIdentity();
    ProjectionCameras().AddTail(camera);
    return camera;
}

void Camera::DeleteProjectionCameras() {
    while (Camera* camera = ProjectionCameras().GetHead()) {
        ProjectionCameras().Remove(camera);
        delete camera;
    }
}

bool Camera::FitOrthoToSphere(const Sphere& sphere, const Vector3& direction) {
    Agent* agent = mpAgent.Get();
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    if (node == nullptr || !mbOrthographic)
        return false;
    float a = sphere.mRadius * 0.9f;
    if (!(a > 0.005f))
        a = 0.005f;
    const Vector3 eye = sphere.mCenter - direction * (a * 1.1f);
    const float farClip = std::max(a * 6.0f, 50.0f);
    SetOrthoParameters(-a, a, a, -a, 0.1f, farClip);
    SetNearClip(0.1f);
    SetFarClip(farClip);
    if (Node* parent = node->mpParent) {
        const Transform& parentWorld = parent->GetGlobalTransform();
        node->mLocalPosition = (eye - parentWorld.mTrans) * parentWorld.mRot.Conjugate();
    } else {
        node->mLocalPosition = eye;
    }
    node->Invalidate();
    return true;
}

bool Camera::BoxInFrustum(const BoundingBox& box, const Transform& xf, const Vector3& scale) {
    if (!mbCullObjects)
        return true;
    UpdateView();
    Matrix4 placement;
    MatrixScaleRotationTranslation(placement, scale, xf.mRot, xf.mTrans);
    Vector3 corners[8];
    BoxCorners(box, Vector3(1.0f, 1.0f, 1.0f), corners);
    for (Vector3& corner : corners)
        corner = TransformPoint(corner, placement);
    for (const CameraPlane& plane : mWorldPlanes) {
        bool anyInside = false;
        for (const Vector3& corner : corners) {
            if (plane.Distance(corner) > 0.0f) {
                anyInside = true;
                break;
            }
        }
        if (!anyInside)
            return false;
    }
    return true;
}

bool Camera::BoxInsideFrustum(const BoundingBox& box, const Transform& xf, const Vector3& scale) {
    const Transform camera = GetCameraTransform();
    Vector3 corners[8];
    BoxCorners(box, scale, corners);
    for (PlaneIndex source : kWorldPlaneSources) {
        const CameraPlane world = MovePlane(mLocalPlanes[source], camera.mRot, camera.mTrans);
        const CameraPlane local = PlaneIntoFrame(world, xf.mRot, xf.mTrans);
        for (const Vector3& corner : corners) {
            if (local.Distance(corner) < 0.0f)
                return false;
        }
    }
    return true;
}

bool Camera::SphereInFrustum(const Sphere& sphere, const Transform& xf, const Vector3& scale) {
    UpdateView();
    const Vector3 centre = sphere.mCenter * xf.mRot + xf.mTrans;
    const float radius = sphere.mRadius * std::max({scale.x, scale.y, scale.z});
    for (const CameraPlane& plane : mWorldPlanes) {
        const float distance = plane.Distance(centre);
        if (distance < 0.0f && -distance > radius)
            return false;
    }
    return true;
}

void Camera::SetObjectFrustum(const Transform& xf) {
    UpdateView();
    for (int i = 0; i < kWorldPlaneCount; ++i)
        mObjectPlanes[i] = PlaneIntoFrame(mWorldPlanes[i], xf.mRot, xf.mTrans);
}

bool Camera::BoxInObjectFrustum(const BoundingBox& box) const {
    return BoxInObjectFrustum(box, Vector3(1.0f, 1.0f, 1.0f));
}

bool Camera::BoxInObjectFrustum(const BoundingBox& box, const Vector3& scale) const {
    if (!mbCullObjects)
        return true;
    Vector3 corners[8];
    BoxCorners(box, scale, corners);
    for (const CameraPlane& plane : mObjectPlanes) {
        if (std::none_of(std::begin(corners), std::end(corners),
                         [&](const Vector3& corner) { return plane.Distance(corner) > 0.0f; }))
            return false;
    }
    return true;
}

bool Camera::BoxInsideObjectFrustum(const BoundingBox& box) const {
    return BoxInsideObjectFrustum(box, Vector3(1.0f, 1.0f, 1.0f));
}

bool Camera::BoxInsideObjectFrustum(const BoundingBox& box, const Vector3& scale) const {
    if (!mbCullObjects)
        return true;
    Vector3 corners[8];
    BoxCorners(box, scale, corners);
    for (const CameraPlane& plane : mObjectPlanes) {
        for (const Vector3& corner : corners) {
            if (plane.Distance(corner) < 0.0f)
                return false;
        }
    }
    return true;
}

bool Camera::PointInFrustum(const Vector3& p) const {
    if (p.z < mNearClip || p.z > mFarClip)
        return false;
    for (int side = ePlanePosX; side <= ePlaneNegY; ++side) {
        if (mLocalPlanes[side].Distance(p) < 0.0f)
            return false;
    }
    return true;
}

Vector3 Camera::WorldPosToScreenPos(const Vector3& world) {
    Rect client;
    if (!CameraGetClientRect(&client))
        return Vector3();
    const Transform xf = GetCameraTransform();
    Vector3 e = (world - xf.mTrans) * xf.mRot.Conjugate();
    if (e.z == 0.0f)
        e.z = -0.000001f;
    const Rect viewport = CameraGetViewportRect();
    const float width = static_cast<float>(viewport.right - viewport.left);
    const float height = static_cast<float>(viewport.bottom - viewport.top);
    float h = 0.0f;
    float v = 0.0f;
    GetFieldOfView(&h, &v);
    const float k = (height / 2.0f) / std::tan(v / 2.0f);
    return Vector3((width / 2.0f - e.x * k / e.z) / width, (height / 2.0f - e.y * k / e.z) / height, e.z);
}

Vector3 Camera::ViewportPixelToWorldDir(int x, int y) {
    Rect client;
    if (!CameraGetClientRect(&client))
        return Vector3(0.0f, 0.0f, 1.0f);
    const Rect viewport = CameraGetViewportRect();
    const int width = viewport.right - viewport.left;
    const int height = viewport.bottom - viewport.top;
    if (RenderDevice::IsLetterboxed()) {
        x = std::clamp(x, 0, std::max(width, 0));
        y = std::clamp(y, 0, std::max(height, 0));
    }
    if (width == 0 || height == 0)
        return Vector3(0.0f, 0.0f, 1.0f);
    float h = 0.0f;
    float v = 0.0f;
    GetFieldOfView(&h, &v);
    const float w = static_cast<float>(width);
    const float hgt = static_cast<float>(height);
    const float k = (hgt / 2.0f) / std::tan(v / 2.0f);
    const Vector3 local(w / 2.0f - static_cast<float>(x), hgt / 2.0f - static_cast<float>(y), k);
    const Vector3 world = local * GetCameraTransform().mRot;
    return world * (1.0f / Length(world));
}

Vector3 Camera::ScreenPixelToWorldDir(int x, int y) {
    Rect client;
    if (!CameraGetClientRect(&client))
        return ViewportPixelToWorldDir(0, 0);
    Rect viewport;
    RenderDevice::GetViewport(&viewport);
    const float vx = static_cast<float>(x) - static_cast<float>(viewport.left);
    const float vy = static_cast<float>(y) - static_cast<float>(viewport.top);
    return ViewportPixelToWorldDir(static_cast<int>(vx), static_cast<int>(vy));
}

Vector3 Camera::ScreenPixelToWorldPos(int x, int y, float depth, bool clampToViewport) {
    Rect client;
    if (!CameraGetClientRect(&client))
        return Vector3();
    const Rect viewport = CameraGetViewportRect();
    const int width = viewport.right - viewport.left;
    const int height = viewport.bottom - viewport.top;
    if (clampToViewport) {
        x = std::clamp(x - viewport.left, 0, std::max(width, 0));
        y = std::clamp(y - viewport.top, 0, std::max(height, 0));
    }
    if (width == 0 || height == 0)
        return Vector3(0.0f, 0.0f, 1.0f);
    const Transform xf = GetCameraTransform();
    const float z = ((Vector3(0.0f, 0.0f, depth) - xf.mTrans) * xf.mRot.Conjugate()).z;
    float h = 0.0f;
    float v = 0.0f;
    GetFieldOfView(&h, &v);
    const float hgt = static_cast<float>(height);
    const float k = (hgt / 2.0f) / std::tan(v / 2.0f);
    const float s = z / k;
    const Vector3 local((static_cast<float>(width) / 2.0f - static_cast<float>(x)) * s,
                        (hgt / 2.0f - static_cast<float>(y)) * s, z);
    return local * xf.mRot + xf.mTrans;
}

Vector2 Camera::WindowToViewportPos(const Vector2& pos) {
    Rect client;
    if (!CameraGetClientRect(&client))
        return Vector2(0.0f, 0.0f);
    Rect viewport;
    RenderDevice::GetViewport(&viewport);
    return Vector2(pos.x - static_cast<float>(viewport.left), pos.y - static_cast<float>(viewport.top));
}

Vector2 Camera::NormalisedToViewportPos(const Vector2& pos) {
    Rect viewport;
    RenderDevice::GetViewport(&viewport);
    const auto unit = [](float value) { return value <= 0.0f ? 0.0f : (value >= 1.0f ? 1.0f : value); };
    return Vector2(static_cast<float>(viewport.right - viewport.left) * unit(pos.x),
                   static_cast<float>(viewport.bottom - viewport.top) * unit(pos.y));
}

float Camera::GetPixelScale(const Vector3& world) {
    return GetClampedPixelScale(world, 0.0f, 0.0f);
}

float Camera::GetClampedPixelScale(const Vector3& world, float maxDepth, float minDepth) {
    const Transform xf = GetCameraTransform();
    const float z = PixelScaleDepth(((world - xf.mTrans) * xf.mRot.Conjugate()).z, maxDepth, minDepth);
    float h = 0.0f;
    float v = 0.0f;
    GetFieldOfView(&h, &v);
    return std::tan(h / 2.0f) * z * 0.2f;
}
