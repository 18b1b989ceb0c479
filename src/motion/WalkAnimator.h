#pragma once

#include "chore/AnimOrChore.h"
#include "containers/Ptr.h"
#include "containers/Set.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/math/Quaternion.h"
#include "core/math/TRange.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "playback/PlaybackController.h"
#include "resources/Handle.h"

#include <cstdint>

class Agent;
class Animation;
class AnimationValueInterfaceBase;
class PropertySet;
class WalkBoxes;

// The walk animator of one agent (module "walk_animator"), object data of the agent's node under
// the empty name. It keeps up to five looping layers on the agent (idle, face idle, eyes,
// talking idle, forward walk), each under a controller of its own, builds them from the agent's
// keys, and each frame fades the forward layer in or out and times the walk cycle to the distance
// the agent really moved. It never moves the agent itself.
//
// All walk animators share one list (updated head first) and one priority mode. Main thread only.
class WalkAnimator : public ListNode<WalkAnimator, 0> {
public:
    // Bits of the shared priority mode. Bit 0: face-idle chores get -1001 instead of -1000.
    // Bit 1: the eye controller gets the eye priority instead of -1000.
    static constexpr std::uint32_t eModeUseCurrentPriorities = 1u << 0;
    static constexpr std::uint32_t eModeUseScriptPriorities = 1u << 1;
    // Forward (0) and eye (1) priorities before and after the second priority scheme.
    static constexpr std::int32_t kStartPriorities[2] = {-599, -598};
    static constexpr std::int32_t kPrioritiesVer2[2] = {-549, -548};
    static constexpr std::int32_t kIdlePriority = -1000;
    static constexpr std::int32_t kFaceIdlePriority = -1001;
    static constexpr std::int32_t kTalkingIdlePriority = 10000;
    // Below this speed (units a second) the agent stands.
    static constexpr float kMovingThreshold = 0.0001f;
    // Smaller playback rates (by size) play the walk cycle at normal speed.
    static constexpr float kSmallestRate = 0.001f;

    static constexpr const char* kModuleFileName = "module_walk_animator.prop";

    static std::uint32_t GetMode();
    static void SetModeBits(std::uint32_t bits);
    // The forward (0) and eye (1) priorities.
    static std::int32_t GetPriority(int index);
    static void SetPriorities(std::int32_t forward, std::int32_t eye);
    // Both mode bits; the priorities stay.
    static void UseCurrentPriorities();
    // Both mode bits and the second priorities. Neither can be undone.
    static void UsePrioritiesVer2();
    // Back to the process's start: no mode bit, the start priorities (tests).
    static void ResetShared();

    WalkAnimator();
    // Leaves the list, kills the five controllers (completion callbacks first), removes the key
    // callbacks and lets go of the walk boxes. The companion agents stay.
    ~WalkAnimator();
    // Member-wise: counted references shared, resources copied; joins the list.
    WalkAnimator(const WalkAnimator& other);
    WalkAnimator& operator=(const WalkAnimator&) = delete;

    static void RegisterMetaClass(MetaClassDescription* description);

    // Writes the module file with every key's default into the game-data folder.
    static bool WriteModuleProperties();
    // Makes the walk animator of an agent whose runtime set inherits the module file.
    static void AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);
    // The walk animator on the agent's node, never made here; null without one.
    static WalkAnimator* FromAgent(Agent* agent);
    // The hidden-state hook of agents.
    static void OnAgentHidden(Agent* agent, bool hidden);

    // Replaces the agent: the old agent's callbacks go, the new agent's keys are bound and all
    // fired once, and the reference point of the motion sample becomes the agent's place.
    void SetAgent(const Ptr<Agent>& agent);
    Agent* GetAgent() const { return mpAgent.Get(); }

    // Every walk animator's Update, head first.
    static void UpdateAll(float step);
    // The motion sample of one frame.
    void Update(float step);
    // The forward animation's own speed (its root motion), scaled by the walk speed scale;
    // zero without one. The forward controller is left as it was.
    Vector3 GetForwardAnimVelocity();
    // Brackets an evaluation in which the forward layer must count fully.
    void SetForwardEvaluation(bool begin);
    // The next sample counts as standing: a chore placed the agent.
    void SkipNextSample() { mbSkipNextSample = true; }

    // Hiding stops the idle layers; showing rebuilds what changed and plays them again.
    void SetHidden(bool hidden);

    // Key callbacks.
    void OnIdleAnimation(const AnimOrChore& value);
    void OnFaceIdleAnimation(const AnimOrChore& value);
    void OnEyeAnimation(const AnimOrChore& value);
    void OnForwardAnimation(const AnimOrChore& value);
    void OnTalkingIdle(const AnimOrChore& value);
    void OnTalking(bool talking);
    void OnAnimationSet(const Set<String>& names);
    void OnWalkBoxes(const Handle<WalkBoxes>& boxes);
    void OnLookAtTargetNodePosition(const Vector3& position);
    void OnEyeLookAtProperties(const Handle<PropertySet>& props);
    void OnShadowProperties(const Handle<PropertySet>& props);
    void SetBlendAnimations(bool value) { mbBlendAnimations = value; }
    void SetFadeInTime(float value) { mFadeInTime = value; }
    void SetFadeOutTime(float value) { mFadeOutTime = value; }
    void SetWalkSpeedScale(float value) { mWalkSpeedScale = value; }
    void SetTurnDampen(float value) { mTurnDampen = value; }
    void SetIdleScaleRange(const TRange<float>& value) { mIdleScaleRange = value; }
    void SetIdleForceStart(float value) { mIdleForceStart = value; }
    void SetUseForwardScaleMinClamp(bool value) { mbUseForwardScaleMinClamp = value; }
    void SetForwardScaleMinClamp(float value) { mForwardScaleMinClamp = value; }

    // Builds the talking idle (contribution 0, playing); releases the controller when the value
    // names nothing loadable.
    void StartTalkingIdle(const AnimOrChore& value);
    // The shadow agent (agent name + "_shadow"), or null.
    Ptr<Agent> FindShadowAgent() const;

    // The walk cycle it plays now; null when none.
    Animation* GetForwardAnimation() const { return mpForwardAnimation.Get(); }
    float GetTurnDampen() const { return mTurnDampen; }

    Ptr<Agent> mpAgent;
    Ptr<PlaybackController> mpIdleController;
    Ptr<PlaybackController> mpFaceIdleController;
    Ptr<PlaybackController> mpEyeController;
    Ptr<PlaybackController> mpTalkController;
    AnimOrChore mIdleAnim;
    AnimOrChore mFaceIdleAnim;
    AnimOrChore mForwardAnim;
    AnimOrChore mEyeAnim;
    AnimOrChore mTalkingIdleAnim;
    Ptr<Animation> mpForwardAnimation;
    AnimationValueInterfaceBase* mpForwardRelativeNode = nullptr;
    Ptr<PlaybackController> mpForwardController;
    Handle<WalkBoxes> mhWalkBoxes;
    bool mbSkipNextSample = false;
    Vector3 mPrevPos;
    Quaternion mPrevQuat;
    bool mbBlendAnimations = true;
    bool mbForwardWasActive = false;
    float mSavedForwardContribution = 0.0f;
    bool mbUseForwardScaleMinClamp = false;
    float mForwardScaleMinClamp = 1.0f;
    float mWalkSpeedScale = 1.0f;
    float mTurnDampen = 12.5f;
    TRange<float> mIdleScaleRange;
    float mFadeInTime = 0.1f;
    float mFadeOutTime = 0.1f;
    float mIdleForceStart = -1.0f;
    // Nothing reads it: the speed query asks GetForwardAnimVelocity, the walk cycle itself.
    Vector3 mForwardAnimVelocity;

private:
    enum Layer { eLayerIdle, eLayerFaceIdle, eLayerEyes, eLayerForward };
    void BuildLayer(Layer layer, const AnimOrChore& value);
    // Binds the resource to the agent under the controller; the forward layer gets its bound
    // animation back.
    Ptr<Animation> BindLayer(const AnimOrChore& value, Ptr<PlaybackController>& controller, int targets,
                             int chorePriority);
    void KillControllers();
    void ReleaseWalkBoxes();
    Vector3 EvaluateRelativeVelocity();
    bool mbHoldsWalkBoxLock = false;
};
META_TYPE_NAME(WalkAnimator, "class WalkAnimator");

// The layers' random draws: an engine draw over 32767, so uniform in [0, 1].
float WalkAnimatorRandomUnit();
// The length of the animation, else the chore, that the value names and can be had; else 0.
float AnimOrChoreLength(const AnimOrChore& value);
// Whether either handle names a resource in memory or one that can be loaded.
bool AnimOrChoreLoadable(const AnimOrChore& value);
