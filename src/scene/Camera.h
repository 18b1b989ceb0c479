#pragma once

#include "containers/Ptr.h"
#include "containers/WeakPointerID.h"
#include "core/LinkedList.h"
#include "core/math/BoundingBox.h"
#include "core/math/Color.h"
#include "core/math/Matrix4.h"
#include "core/math/Rect.h"
#include "core/math/Sphere.h"
#include "core/math/Transform.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "scene/Node.h"

#include <cstddef>
#include <cstdint>

class Agent;

// A plane n.p + d; a point is inside when n.p + d > 0 (normals point into the frustum).
struct CameraPlane {
    Vector3 mNormal;
    float mD = 0.0f;

    float Distance(const Vector3& p) const { return Dot(mNormal, p) + mD; }
};

// The viewpoint of a scene: object data of a camera agent's node, or, without an agent, an
// orthographic camera for a fixed projection. Its own frame looks along +z with +y up and +x
// to the screen's left. It keeps a right-handed projection built at most once per engine frame,
// the view and the world planes rebuilt only after the node moved or a setting changed, and
// the full-screen effect values the renderer reads.
//
// Every camera is on AllCameras (oldest first); GetProjectionCamera's cameras also on their
// own list until DeleteProjectionCameras. Main thread only.
class Camera : public WeakPointerID, public NodeListener, public ListNode<Camera, 0>, public ListNode<Camera, 1> {
public:
    enum PlaneIndex { ePlaneNear, ePlaneFar, ePlanePosX, ePlaneNegX, ePlanePosY, ePlaneNegY, eLocalPlaneCount };
    // The world and object planes: near, +x, -x, +y, -y (the far plane has no world copy).
    static constexpr int kWorldPlaneCount = 5;

    static constexpr const char* kModuleFile = "module_camera.prop";

    Camera();
    // The settings and matrices of other, sharing its agent; the copy joins the camera list
    // (not the projection cameras'), listens to no node and registers no callbacks.
    Camera(const Camera& other);
    Camera& operator=(const Camera&) = delete;
    // Leaves its scene's camera layer when pushed, removes its key callbacks and leaves the
    // lists.
    ~Camera() override;

    // From the engine heap, as the registry's New makes them.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    static void RegisterMetaClass(MetaClassDescription* description);

    static LinkedList<Camera, 0>& AllCameras();
    static LinkedList<Camera, 1>& ProjectionCameras();

    // The camera module's attach step: a camera bound to the agent and added to its node under
    // the empty Symbol when the agent inherits the module file.
    static void AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);
    // The module file's keys at their defaults: the key table and "Exclude from Auto Director"
    // (false), which no camera reads.
    static void AddModuleKeys(PropertySet& file);
    // Listens to the agent's node and binds the key table to the agent's runtime set (every
    // setter gets the key's current value at once).
    void SetAgent(const Ptr<Agent>& agent);
    const Ptr<Agent>& GetAgent() const { return mpAgent; }

    void NodeInvalidated() override { mbViewDirty = true; }

    // Settings; an unchanged value does nothing (a NaN always counts as changed).
    void SetHFOV(float degrees);
    void SetNearClip(float nearClip);
    void SetFarClip(float farClip);
    // Refused on a locked (projection) camera.
    void SetOrthographic(bool orthographic);
    void SetOrthoParameters(float left, float right, float top, float bottom, float nearClip, float farClip);
    // Pushes the agent onto its scene's base camera layer, or takes it off.
    void SetPushed(bool pushed);
    void SetCullObjects(bool cull) { mbCullObjects = cull; }
    void SetDOFEnabled(bool enabled) { mbDOFEnabled = enabled; }
    void SetDOFNear(float value) { mDOFNear = value; }
    void SetDOFFar(float value) { mDOFFar = value; }
    void SetDOFNearRamp(float value) { mDOFNearRamp = value; }
    void SetDOFFarRamp(float value) { mDOFFarRamp = value; }
    void SetFXColorActive(bool active) { mFXColorActive = active; }
    void SetFXColor(Color color) { mFXColor = color; }
    void SetFXColorOpacity(float value) { mFXColorOpacity = value; }
    void SetFXLevelsActive(bool active) { mFXLevelsActive = active; }
    void SetFXLevelsBlack(float value) { mFXLevelsBlack = value; }
    void SetFXLevelsWhite(float value) { mFXLevelsWhite = value; }
    void SetFXLevelsIntensity(float value) { mFXLevelsIntensity = value; }
    void SetFXLevelsSaturationR(float value) { mFXLevelsSaturationR = value; }
    void SetFXLevelsSaturationG(float value) { mFXLevelsSaturationG = value; }
    void SetFXLevelsSaturationB(float value) { mFXLevelsSaturationB = value; }
    void SetFXLevelsSaturationRGB(float value) { mFXLevelsSaturationRGB = value; }
    void GetDepthOfField(float* farDepth, float* nearDepth, float* farRamp, float* nearRamp) const;

    // Horizontal and vertical field of view in radians: v from mHFOV (given for a 4:3 picture),
    // h = v x aspect. Writes nothing without a game window.
    void GetFieldOfView(float* h, float* v) const;
    Matrix4& GetViewMatrix();
    Matrix4& GetProjectionMatrix();
    // Once per engine frame; nothing without a game window.
    void UpdateProjection();
    void UpdateView();
    void ApplyOrthographic();
    void SetFrustumPlanes(bool orthographic, float h, float v);
    void UpdateOrthoPlaneDistances();
    // The side planes of every camera from its field of view and the current aspect ratio.
    static void UpdateAllProjections();
    // The projection camera of exactly this matrix (16 words compared bit for bit), made on
    // first request: orthographic and locked.
    static Camera* GetProjectionCamera(const Matrix4& projection);
    static void DeleteProjectionCameras();
    // Places an orthographic camera's agent in front of the sphere, looking along direction,
    // with extents to cover it. False (nothing changed) without an agent or when perspective.
    bool FitOrthoToSphere(const Sphere& sphere, const Vector3& direction);

    // Culling. The world-space tests ignore the far plane.
    bool BoxInFrustum(const BoundingBox& box, const Transform& xf, const Vector3& scale);
    bool BoxInsideFrustum(const BoundingBox& box, const Transform& xf, const Vector3& scale);
    bool SphereInFrustum(const Sphere& sphere, const Transform& xf, const Vector3& scale);
    void SetObjectFrustum(const Transform& xf);
    bool BoxInObjectFrustum(const BoundingBox& box) const;
    bool BoxInObjectFrustum(const BoundingBox& box, const Vector3& scale) const;
    bool BoxInsideObjectFrustum(const BoundingBox& box) const;
    bool BoxInsideObjectFrustum(const BoundingBox& box, const Vector3& scale) const;
    // p in the camera's own frame; tests near, far and the four sides.
    bool PointInFrustum(const Vector3& p) const;

    // Screen mapping. Fractions of the viewport (0 = left or top) and the depth along the view.
    Vector3 WorldPosToScreenPos(const Vector3& world);
    Vector3 ViewportPixelToWorldDir(int x, int y);
    Vector3 ScreenPixelToWorldDir(int x, int y);
    Vector3 ScreenPixelToWorldPos(int x, int y, float depth, bool clampToViewport);
    static Vector2 WindowToViewportPos(const Vector2& pos);
    static Vector2 NormalisedToViewportPos(const Vector2& pos);
    // World units per pixel-ish scale at the position's depth: 0.2 x depth x tan(h / 2).
    float GetPixelScale(const Vector3& world);
    float GetClampedPixelScale(const Vector3& world, float maxDepth, float minDepth);

    Matrix4 mViewMatrix;
    Matrix4 mProjectionMatrix;
    std::int32_t mProjectionFrame = 0;
    bool mbProjectionBuilt = false;
    Ptr<Agent> mpAgent;
    float mHFOV = -1.0f;
    float mNearClip = -1.0f;
    float mFarClip = -1.0f;
    bool mbCullObjects = true;
    bool mbOrthographic = false;
    bool mbProjectionLocked = false;
    float mOrthoLeft = 0.0f;
    float mOrthoRight = 1.0f;
    float mOrthoBottom = 0.0f;
    float mOrthoTop = 1.0f;
    float mOrthoNear = 0.0f;
    float mOrthoFar = 1.0f;
    bool mFXColorActive = false;
    Color mFXColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mFXColorOpacity = 0.5f;
    bool mFXLevelsActive = false;
    float mFXLevelsBlack = 0.0f;
    float mFXLevelsWhite = 1.0f;
    float mFXLevelsIntensity = 1.0f;
    float mFXLevelsSaturationR = 1.0f;
    float mFXLevelsSaturationG = 1.0f;
    float mFXLevelsSaturationB = 1.0f;
    float mFXLevelsSaturationRGB = 1.0f;
    CameraPlane mLocalPlanes[eLocalPlaneCount];
    bool mbPushed = false;
    bool mbViewDirty = true;
    CameraPlane mWorldPlanes[kWorldPlaneCount];
    CameraPlane mObjectPlanes[kWorldPlaneCount];
    float mDOFNear = 2.0f;
    float mDOFFar = 4.0f;
    float mDOFNearRamp = 1.0f;
    float mDOFFarRamp = 4.0f;
    bool mbDOFEnabled = false;

private:
    // The world transform of the agent's node; identity without one.
    Transform GetCameraTransform() const;
};

META_TYPE_NAME(Camera, "class Camera");

// What the camera reads of the display: the game window's client rectangle (false without a
// game window) and the viewport rectangle the screen mapping uses.
bool CameraGetClientRect(Rect* rect);
Rect CameraGetViewportRect();
