#pragma once

#include "animation/Animation.h"
#include "animation/SingleValue.h"
#include "chore/AnimOrChore.h"
#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "containers/WeakPtr.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/math/Polar.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "meta/EnumBase.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassRegistration.h"
#include "meta/MetaEnumWrapper.h"
#include "meta/MetaName.h"
#include "resources/Handle.h"
#include "scene/Agent.h"

#include <cstddef>
#include <cstdint>

class Camera;
class ChoreAgentInst;
class PlaybackController;
class PropertySet;

// The navigation camera, the agent module "nav_cam": steers a camera agent without hand-made
// animation. It looks at a target agent, orbits it, follows the camera path of an animation or
// chore, stands at the scene's start position or keeps a conversation distance, and eases
// position, rotation and field of view towards what it wants.
//
// It is itself an animation of two constant values, "absoluteNode" (a transform the mover
// places the node by) and "Field of View" (the camera key), applied to the camera agent under
// its own looping controller of priority kControllerPriority; any animation of higher priority
// on the agent wins over it. The frame's update (PeriodicCall) writes the wanted values into
// those two and the agent's animation manager and mover carry them onto the camera.
//
// One per camera agent that inherits both "module_nav_cam.prop" and "module_camera.prop", object
// data of the agent's node under the empty Symbol; every one made is on AllNavCams (a copy is
// not, so it is never updated). Its settings come from the agent's 19 "NavCam - ..." keys.
// Main thread only.
class NavCam : public Animation, public ListNode<NavCam, 0> {
public:
    enum {
        eNone = 1,
        eLookAt = 2,
        eOrbit = 3,
        eAnimation_Track = 4,
        eAnimation_Time = 5,
        eAnimation_Pos_ProceduralLookAt = 6,
        eScenePosition = 7,
        eDynamicConversationCamera = 8,
    };

    // 0 has no name: the owner's constructor sets the value.
    struct EnumMode : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = 0;
    };

    // Bits of mOrbitFlags.
    static constexpr std::uint32_t kOrbitMinSet = 0x1;
    static constexpr std::uint32_t kOrbitMaxSet = 0x2;
    static constexpr std::uint32_t kOrbitPosSet = 0x4;

    static constexpr int kControllerPriority = -1000;
    static constexpr const char* kModuleFile = "module_nav_cam.prop";
    static constexpr const char* kCameraModuleFile = "module_camera.prop";

    // The keys.
    static constexpr const char* kKeyMode = "NavCam - Mode";
    static constexpr const char* kKeyHomePosition = "NavCam - Home Position";
    static constexpr const char* kKeyTriggerHorizontal = "NavCam - Trigger Horizontal Percentage";
    static constexpr const char* kKeyTriggerVertical = "NavCam - Trigger Vertical Percentage";
    static constexpr const char* kKeyTargetAgent = "NavCam - Target Agent";
    static constexpr const char* kKeyTargetAgentNode = "NavCam - Target Agent Node";
    static constexpr const char* kKeyTargetOffset = "NavCam - Target Offset";
    static constexpr const char* kKeyOrbitOffset = "NavCam - Orbit Offset";
    static constexpr const char* kKeyOrbitMin = "NavCam - Orbit Min";
    static constexpr const char* kKeyOrbitMax = "NavCam - Orbit Max";
    static constexpr const char* kKeyAnimation = "NavCam - Animation";
    static constexpr const char* kKeyAnimationTime = "NavCam - Animation Time";
    static constexpr const char* kKeyDampen = "NavCam - Dampen";
    static constexpr const char* kKeyInterestingAgents = "NavCam - Interesting Agents";
    static constexpr const char* kKeyResetOnActivate = "NavCam - Reset on Activate";
    static constexpr const char* kKeyOrbitRelative = "NavCam - Orbit Relative";
    static constexpr const char* kKeyReferenceAgent = "NavCam - Dynamic Conversation Reference Agent";
    static constexpr const char* kKeyConversationDistance = "NavCam - Dynamic Conversation Distance";
    static constexpr const char* kKeyAlwaysActive = "NavCam - Always Active";

    // The two values listed (absolute node first), on AllNavCams.
    NavCam();
    // The settings, the agent and the animation reference; the copy lists values of its own,
    // holds no controller and no key callbacks, and is on no list, so nothing updates it and
    // its end unbinds nothing of the original.
    NavCam(const NavCam& other);
    NavCam& operator=(const NavCam&) = delete;
    // Drops the animation, unbinds the agent (the controller gets its completion callbacks and
    // is killed, the key callbacks go) and leaves the list.
    ~NavCam() override;

    // From the pool "NavCam".
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    static LinkedList<NavCam, 0>& AllNavCams();

    // The module's attach step: a navigation camera bound to the agent when its set inherits
    // moduleFile and the camera module's file; its mover and animation manager are made first.
    static void AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);
    // Writes "Properties\\Modules\\module_nav_cam.prop" below the game data with the 19 keys at
    // their defaults; false, with a console line, when it cannot be written.
    static bool WriteModuleProperties();
    // Sets the 19 keys at their defaults (what the module file holds).
    static void SetModuleDefaults(PropertySet& set);
    // Every navigation camera snaps on its next update; the next frame is not presented.
    static void ResetAll();
    // The frame's step: updates each navigation camera whose agent is its scene's current
    // camera (or that is always active), resolving its target first.
    static void PeriodicCall();

    // Unbinds the agent it had, then binds agent: a new internal controller (stopped), the key
    // callbacks (each called once with the key's value) and the application of this animation
    // through the agent's animation manager. Null only unbinds.
    void SetAgent(const Ptr<Agent>& agent);
    // The "NavCam - Animation" setter: loads the animation, or builds the chore's part for the
    // camera agent (none, silently, when the chore has no agent of the camera's name).
    void SetAnimation(const AnimOrChore& animation);
    // One update; see NavCam.cpp.
    void Update();
    // The time in the animation at which point lies nearest the centre of the animated camera's
    // view, refined to 0.0001 s while the point is in view; 0 without target or animation, or
    // for an animation without length.
    float FindBestAnimationTime(const Vector3& point);
    // Arms or disarms the snap of the next update; settling also updates at once.
    void Settle(bool settle);

    // Key setters.
    void SetMode(const EnumMode& mode) { mMode = mode; }
    void SetHomePosition(const Vector3& position) { mHomePos = position; }
    void SetHorizontalTrigger(float fraction) { mHorizontalTriggerPercentage = fraction; }
    void SetVerticalTrigger(float fraction) { mVerticalTriggerPercentage = fraction; }
    void SetTargetAgent(const String& name);
    void SetTargetAgentNode(const String& name);
    void SetTargetOffset(const Vector3& offset) { mTargetOffset = offset; }
    void SetOrbitOffset(const Polar& offset);
    void SetOrbitMin(const Polar& bound);
    void SetOrbitMax(const Polar& bound);
    void SetAnimationTime(float time);
    void SetDampen(float dampen) { mDampenValue = dampen; }
    void SetInterestingAgents(const DCArray<String>& names) { mInterestingAgents = names; }
    void SetResetOnActivate(bool reset);
    void SetOrbitRelative(bool relative) { mbOrbitRelative = relative; }
    void SetReferenceAgent(const String& name) { mReferenceAgentName = name; }
    void SetConversationDistance(float distance) { mConversationDistance = distance; }
    void SetAlwaysActive(bool always) { mbAlwaysActive = always; }

    PlaybackController* GetController() const { return mpController.Get(); }
    Animation* GetAnimation() const { return mpAnimation; }
    SingleValue<Transform>* GetAbsoluteNodeValue() const { return mpAbsoluteNodeValue; }
    SingleContributionValue<float>* GetFieldOfViewValue() const { return mpFieldOfViewValue; }

    static void RegisterMetaClass(MetaClassDescription* description);

    Ptr<Agent> mpAgent;
    EnumMode mMode;
    Vector3 mHomePos;
    bool mbTargetResolved = false;
    String mTargetAgentName;
    String mTargetNodeName;
    WeakPtr<Agent> mpTarget;
    Vector3 mTargetOffset;
    Camera* mpCamera = nullptr; // the camera agent's Camera; it lives as long as the node
    Ptr<PlaybackController> mpController;
    DCArray<String> mInterestingAgents; // kept for its key; nothing reads it
    bool mbAlwaysActive = false;
    bool mbResetOnActivate = true;
    bool mbResetPending = true;
    bool mbMoving = false;
    AnimOrChore mhNavCamAnim;
    float mAnimationTime = 0.0f;
    float mHorizontalTriggerPercentage = 0.25f;
    float mVerticalTriggerPercentage = 0.25f;
    float mDampenValue = 5.0f;
    float mMinMoveAmount = 0.1f;
    float mMinRotateAmount = 1.5f;
    Polar mOrbitPos{1.0f, 0.0f, 0.0f};
    Polar mOrbitMax{1.0f, 0.0f, 0.0f};
    Polar mOrbitMin{1.0f, 0.0f, 0.0f};
    bool mbOrbitRelative = false;
    String mReferenceAgentName;
    float mConversationDistance = 0.0f;
    std::uint32_t mOrbitFlags = 0;
    Polar mPendingOrbitOffset{1.0f, 0.0f, 0.0f};

private:
    // PeriodicCall for this camera: skipped while inactive, the target resolved, then Update.
    void PeriodicUpdate();
    // The orbit offset clamped into the bounds, once both bounds are known.
    void ClampPendingOrbit();
    // Takes the animation and its values, and the chore's part, away.
    void DropAnimation();
    // The orbit position around the target agent's own node.
    Vector3 OrbitPosition(Agent& target) const;
    // The world rotation the camera node would have at position facing lookAt; the node is left
    // as it was.
    Quaternion FacingRotation(const Vector3& position, const Vector3& lookAt) const;
    // The animation's "absoluteNode" at the controller's time: v followed by its additive part.
    Transform SampleAnimationTransform() const;

    // Owned by the animation part (listed values).
    SingleValue<Transform>* mpAbsoluteNodeValue = nullptr;
    SingleContributionValue<float>* mpFieldOfViewValue = nullptr;
    // The loaded animation (a cache resource) or the chore's part held below; not owned.
    Animation* mpAnimation = nullptr;
    Ptr<ChoreAgentInst> mpChoreAgentInst;
    // Values of mpAnimation, not owned.
    AnimationValueInterfaceBase* mpAnimPositionValue = nullptr;
    AnimationValueInterfaceBase* mpAnimFieldOfViewValue = nullptr;
};
META_TYPE_NAME(NavCam, "class NavCam");
META_TYPE_NAME(NavCam::EnumMode, "struct NavCam::EnumMode");
META_TYPE_NAME(WeakPtr<Agent>, "class WeakPtr<class Agent>");

// A weak agent reference: copying adds to the shared slot's count, destroying releases it;
// nothing is stored.
template <> struct MetaClassRegistration<WeakPtr<Agent>> {
    static void RegisterMetaClass(MetaClassDescription*) {}
};

inline void NavCam::EnumMode::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumMode>::Register(description,
                                        {{"eNone", eNone},
                                         {"eLookAt", eLookAt},
                                         {"eOrbit", eOrbit},
                                         {"eAnimation_Track", eAnimation_Track},
                                         {"eAnimation_Time", eAnimation_Time},
                                         {"eAnimation_Pos_ProceduralLookAt", eAnimation_Pos_ProceduralLookAt},
                                         {"eScenePosition", eScenePosition},
                                         {"eDynamicConversationCamera", eDynamicConversationCamera}});
}
