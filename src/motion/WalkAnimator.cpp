#include "motion/WalkAnimator.h"

#include "animation/Animation.h"
#include "animation/AnimationManager.h"
#include "animation/ComputedValue.h"
#include "animation/SkeletonInstance.h"
#include "app/DefaultPropertyFile.h"
#include "app/GameEngine.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "containers/Map.h"
#include "core/Console.h"
#include "core/EngineRandom.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/Method1.h"
#include "motion/WalkBoxes.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "resources/HandleObjectInfo.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <cmath>

namespace {

std::uint32_t gWalkAnimatorMode = 0;
std::int32_t gWalkAnimatorPriorities[2] = {WalkAnimator::kStartPriorities[0], WalkAnimator::kStartPriorities[1]};

LinkedList<WalkAnimator, 0>& AllWalkAnimators() {
    static LinkedList<WalkAnimator, 0> list;
    return list;
}

const char* const kIdleKey = "Walk Animation - Idle";
const char* const kFaceIdleKey = "Walk Animation - Idle Face";
const char* const kForwardKey = "Walk Animation - Forward";
const char* const kEyesKey = "Walk Animation - Eyes";
const char* const kTalkingIdleKey = "Talking Idle";
const char* const kTalkingKey = "Talking";
const char* const kLookAtNodeNameKey = "Look-at Target Node Name";
const char* const kEyeLookAtPositionKey = "Eye Look-At Position";
const char* const kWalkDefaultLookAtNode = "LookHere";

// The talking idle's fade, from the game preferences.
float WalkTalkingIdleFadeTime() {
    float time = 0.1f;
    Handle<PropertySet>* prefs = GameEngine::GetPrefs();
    if (PropertySet* set = prefs != nullptr ? prefs->GetObject() : nullptr)
        set->GetKeyValue<float>(Symbol("Talking Idle Transition Time"), time, true);
    return time;
}

PropertySet* WalkRuntimeSet(Agent* agent) {
    return agent != nullptr ? agent->GetRuntimeProperties() : nullptr;
}

bool WalkLoadable(const HandleBase& handle) {
    return !handle.IsEmpty() && !handle.HasLoadFailed() && (handle.IsLoaded() || handle.ObjectExists());
}

// Completion callbacks, then the kill, then the reference goes.
void KillWalkController(Ptr<PlaybackController>& controller) {
    if (!controller)
        return;
    Ptr<PlaybackController> held = controller;
    controller = nullptr;
    // The agent's animation manager may have completed and killed it already, as the node's
    // object data went: its waiters must not hear of the end twice.
    if (held->TestFlags(PlaybackFlags::kKilled))
        return;
    held->CallCompletionCallbacks();
    held->Kill();
}

// A looping controller from the pool for a layer; empty when the pool gives none.
Ptr<PlaybackController> NewLayerController(int priority, float length) {
    Ptr<PlaybackController> controller(new PlaybackController());
    if (controller) {
        controller->SetPriority(priority);
        controller->SetFlags(PlaybackFlags::kLooping);
        controller->SetLength(length);
    }
    return controller;
}

void WalkRandomTimeAndScale(PlaybackController& controller, float length) {
    const float r1 = WalkAnimatorRandomUnit();
    const float r2 = WalkAnimatorRandomUnit();
    controller.SetTimeScale(0.85f + 0.3f * r1);
    controller.SetTime(r2 * length);
}

Vector3 WalkRootPosition(Agent* agent, Quaternion* rotation = nullptr) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    if (node == nullptr)
        return Vector3();
    const Transform& world = node->GetGlobalTransform();
    if (rotation != nullptr)
        *rotation = world.mRot;
    return world.mTrans;
}

template <class T, class Setter>
void WalkBind(PropertySet& props, WalkAnimator* walker, const char* key, Setter setter) {
    props.AddKeyCallback(Symbol(key), new Method1<WalkAnimator, T>(walker, setter));
}

// Makes a companion agent at a local place under the agent; null when the scene gives none.
Ptr<Agent> MakeWalkCompanion(Agent* agent, const String& name, const Handle<PropertySet>& props,
                             const Vector3& position) {
    Scene* scene = agent->GetScene();
    if (scene == nullptr)
        return Ptr<Agent>();
    Ptr<Agent> made = scene->CreateAgent(name, props, position, Quaternion(), false);
    if (made && made->GetNode() != nullptr && agent->GetNode() != nullptr)
        made->GetNode()->AttachTo(agent->GetNode(), false);
    return made;
}

} // namespace

float WalkAnimatorRandomUnit() {
    return static_cast<float>(EngineRand()) / static_cast<float>(kEngineRandMax);
}

bool AnimOrChoreLoadable(const AnimOrChore& value) {
    return WalkLoadable(value.mhAnim) || WalkLoadable(value.mhChore);
}

float AnimOrChoreLength(const AnimOrChore& value) {
    if (WalkLoadable(value.mhAnim)) {
        if (Animation* animation = value.mhAnim.GetObject())
            return animation->mLength;
    }
    if (WalkLoadable(value.mhChore)) {
        if (Chore* chore = value.mhChore.GetObject())
            return chore->mLength;
    }
    return 0.0f;
}

// Shared mode ---------------------------------------------------------------------------------------

std::uint32_t WalkAnimator::GetMode() {
    return gWalkAnimatorMode;
}

void WalkAnimator::SetModeBits(std::uint32_t bits) {
    gWalkAnimatorMode |= bits;
}

std::int32_t WalkAnimator::GetPriority(int index) {
    return index == 0 || index == 1 ? gWalkAnimatorPriorities[index] : 0;
}

void WalkAnimator::SetPriorities(std::int32_t forward, std::int32_t eye) {
    gWalkAnimatorPriorities[0] = forward;
    gWalkAnimatorPriorities[1] = eye;
}

void WalkAnimator::UseCurrentPriorities() {
    SetModeBits(eModeUseCurrentPriorities | eModeUseScriptPriorities);
}

void WalkAnimator::UsePrioritiesVer2() {
    UseCurrentPriorities();
    SetPriorities(kPrioritiesVer2[0], kPrioritiesVer2[1]);
}

void WalkAnimator::ResetShared() {
    gWalkAnimatorMode = 0;
    SetPriorities(kStartPriorities[0], kStartPriorities[1]);
}

// Life ------------------------------------------------------------------------------------------------

WalkAnimator::WalkAnimator() {
    mIdleScaleRange.min = 0.0f;
    mIdleScaleRange.max = 0.0f;
    AllWalkAnimators().AddTail(this);
}

WalkAnimator::WalkAnimator(const WalkAnimator& other)
    : ListNode<WalkAnimator, 0>(), mpAgent(other.mpAgent), mpIdleController(other.mpIdleController),
      mpFaceIdleController(other.mpFaceIdleController), mpEyeController(other.mpEyeController),
      mpTalkController(other.mpTalkController), mIdleAnim(other.mIdleAnim), mFaceIdleAnim(other.mFaceIdleAnim),
      mForwardAnim(other.mForwardAnim), mEyeAnim(other.mEyeAnim), mTalkingIdleAnim(other.mTalkingIdleAnim),
      mpForwardAnimation(other.mpForwardAnimation), mpForwardRelativeNode(other.mpForwardRelativeNode),
      mpForwardController(other.mpForwardController), mhWalkBoxes(other.mhWalkBoxes),
      mbSkipNextSample(other.mbSkipNextSample), mPrevPos(other.mPrevPos), mPrevQuat(other.mPrevQuat),
      mbBlendAnimations(other.mbBlendAnimations), mbUseForwardScaleMinClamp(other.mbUseForwardScaleMinClamp),
      mForwardScaleMinClamp(other.mForwardScaleMinClamp), mWalkSpeedScale(other.mWalkSpeedScale),
      mTurnDampen(other.mTurnDampen), mIdleScaleRange(other.mIdleScaleRange), mFadeInTime(other.mFadeInTime),
      mFadeOutTime(other.mFadeOutTime), mIdleForceStart(other.mIdleForceStart) {
    // A copy holds a walk-box lock of its own, so each destructor gives back exactly one.
    if (HandleObjectInfo* record = mhWalkBoxes.GetObjectInfo()) {
        record->ModifyLockCount(1);
        mbHoldsWalkBoxLock = true;
    }
    AllWalkAnimators().AddTail(this);
}

WalkAnimator::~WalkAnimator() {
    AllWalkAnimators().Remove(this);
    KillControllers();
    SetAgent(Ptr<Agent>());
    ReleaseWalkBoxes();
    mpForwardRelativeNode = nullptr;
    mpForwardAnimation = nullptr;
}

void WalkAnimator::KillControllers() {
    KillWalkController(mpEyeController);
    KillWalkController(mpIdleController);
    KillWalkController(mpFaceIdleController);
    KillWalkController(mpForwardController);
    KillWalkController(mpTalkController);
}

void WalkAnimator::ReleaseWalkBoxes() {
    if (mbHoldsWalkBoxLock) {
        if (HandleObjectInfo* record = mhWalkBoxes.GetObjectInfo())
            record->ModifyLockCount(-1);
    }
    mbHoldsWalkBoxLock = false;
    mhWalkBoxes = Handle<WalkBoxes>();
}

void WalkAnimator::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<WalkAnimator> b(description);
    b.Member<&WalkAnimator::mpAgent>("mpAgent");
    b.Member<&WalkAnimator::mpIdleController>("mpIdleController");
    b.Member<&WalkAnimator::mpFaceIdleController>("mpFaceIdleController");
    b.Member<&WalkAnimator::mpEyeController>("mpEyeController");
    b.Member<&WalkAnimator::mpTalkController>("mpTalkController");
    b.Member<&WalkAnimator::mpForwardController>("mpForwardController");
    b.Member<&WalkAnimator::mPrevPos>("mPrevPos");
    b.Member<&WalkAnimator::mPrevQuat>("mPrevQuat");
    b.Member<&WalkAnimator::mIdleScaleRange>("mIdleScaleRange");
    b.Member<&WalkAnimator::mIdleForceStart>("mIdleForceStart");
}

bool WalkAnimator::WriteModuleProperties() {
    return WriteDefaultPropertyFile(
        FileSysBase::kRootGameData, "game data folder", "Properties\\Modules\\", kModuleFileName, [](PropertySet& set) {
            const AnimOrChore none;
            set.SetKeyValue<AnimOrChore>(Symbol(kIdleKey), none, true);
            set.SetKeyValue<AnimOrChore>(Symbol(kFaceIdleKey), none, true);
            set.SetKeyValue<AnimOrChore>(Symbol(kForwardKey), none, true);
            set.SetKeyValue<AnimOrChore>(Symbol(kEyesKey), none, true);
            set.SetKeyValue<AnimOrChore>(Symbol(kTalkingIdleKey), none, true);
            set.SetKeyValue<bool>(Symbol(kTalkingKey), false, true);
            set.SetKeyValue<bool>(Symbol("Walk Animation - Blend Animations"), true, true);
            set.SetKeyValue<float>(Symbol("Walk Animation - Fade In Time"), 0.1f, true);
            set.SetKeyValue<float>(Symbol("Walk Animation - Fade Out Time"), 0.1f, true);
            set.SetKeyValue<Set<String>>(Symbol("Walk Animation - Animation Set"), Set<String>(), true);
            set.SetKeyValue<String>(Symbol(kLookAtNodeNameKey), String(kWalkDefaultLookAtNode), true);
            set.SetKeyValue<Vector3>(Symbol("Look-at Target Node Position"), Vector3(0.0f, 1.5f, 0.0f), true);
            set.SetKeyValue<Vector3>(Symbol("Look-at Target Node Offset"), Vector3(), true);
            set.SetKeyValue<Handle<WalkBoxes>>(Symbol("Walk Animator - Walk Boxes"), Handle<WalkBoxes>(), true);
            set.SetKeyValue<Handle<PropertySet>>(Symbol("Shadow Properties"), Handle<PropertySet>(), true);
            set.SetKeyValue<float>(Symbol("Turn Dampen"), 12.5f, true);
            TRange<float> range;
            range.min = 0.85f;
            range.max = 1.15f;
            set.SetKeyValue<TRange<float>>(Symbol("Idle Scale Range"), range, true);
            set.SetKeyValue<float>(Symbol("Idle Force Start"), -1.0f, true);
            set.SetKeyValue<Handle<PropertySet>>(Symbol("Eye Look-At Properties"), Handle<PropertySet>(), true);
            set.SetKeyValue<Vector3>(Symbol(kEyeLookAtPositionKey), Vector3(0.0f, 1.5f, 1.5f), true);
            set.SetKeyValue<bool>(Symbol("Use Forward Scale Min Clamp"), false, true);
            set.SetKeyValue<float>(Symbol("Forward Scale Min Clamp"), 1.0f, true);
            set.SetKeyValue<float>(Symbol("Walk Speed Scale"), 1.0f, true);
        });
}

void WalkAnimator::AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!agent || !AgentHasModule(agent.Get(), moduleFile))
        return;
    Node* node = agent->GetNode();
    if (node == nullptr || node->GetObjData<WalkAnimator>(Symbol(), false) != nullptr)
        return;
    // Made as the node's object data is deleted: through the type's typed entries.
    auto* walker = static_cast<WalkAnimator*>(MetaClassDescription_Typed<WalkAnimator>::New());
    if (walker == nullptr)
        return;
    if (node->AddObjData(walker, Symbol()) == nullptr) {
        MetaClassDescription_Typed<WalkAnimator>::Delete(walker);
        return;
    }
    walker->SetAgent(agent);
}

WalkAnimator* WalkAnimator::FromAgent(Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<WalkAnimator>(Symbol(), false) : nullptr;
}

void WalkAnimator::OnAgentHidden(Agent* agent, bool hidden) {
    if (WalkAnimator* walker = FromAgent(agent))
        walker->SetHidden(hidden);
}

void WalkAnimator::SetAgent(const Ptr<Agent>& agent) {
    if (PropertySet* old = WalkRuntimeSet(mpAgent.Get()))
        old->RemoveCallbacksForOwner(this);
    mpAgent = agent;
    PropertySet* props = WalkRuntimeSet(mpAgent.Get());
    if (props == nullptr)
        return;
    using W = WalkAnimator;
    WalkBind<AnimOrChore>(*props, this, kForwardKey, &W::OnForwardAnimation);
    WalkBind<TRange<float>>(*props, this, "Idle Scale Range", &W::SetIdleScaleRange);
    WalkBind<float>(*props, this, "Idle Force Start", &W::SetIdleForceStart);
    WalkBind<Handle<PropertySet>>(*props, this, "Eye Look-At Properties", &W::OnEyeLookAtProperties);
    WalkBind<Handle<PropertySet>>(*props, this, "Shadow Properties", &W::OnShadowProperties);
    WalkBind<Set<String>>(*props, this, "Walk Animation - Animation Set", &W::OnAnimationSet);
    WalkBind<AnimOrChore>(*props, this, kIdleKey, &W::OnIdleAnimation);
    WalkBind<AnimOrChore>(*props, this, kFaceIdleKey, &W::OnFaceIdleAnimation);
    WalkBind<AnimOrChore>(*props, this, kEyesKey, &W::OnEyeAnimation);
    WalkBind<AnimOrChore>(*props, this, kTalkingIdleKey, &W::OnTalkingIdle);
    WalkBind<bool>(*props, this, kTalkingKey, &W::OnTalking);
    WalkBind<bool>(*props, this, "Walk Animation - Blend Animations", &W::SetBlendAnimations);
    WalkBind<float>(*props, this, "Walk Animation - Fade In Time", &W::SetFadeInTime);
    WalkBind<float>(*props, this, "Walk Animation - Fade Out Time", &W::SetFadeOutTime);
    WalkBind<Handle<WalkBoxes>>(*props, this, "Walk Animator - Walk Boxes", &W::OnWalkBoxes);
    WalkBind<Vector3>(*props, this, "Look-at Target Node Position", &W::OnLookAtTargetNodePosition);
    WalkBind<float>(*props, this, "Turn Dampen", &W::SetTurnDampen);
    WalkBind<bool>(*props, this, "Use Forward Scale Min Clamp", &W::SetUseForwardScaleMinClamp);
    WalkBind<float>(*props, this, "Forward Scale Min Clamp", &W::SetForwardScaleMinClamp);
    WalkBind<float>(*props, this, "Walk Speed Scale", &W::SetWalkSpeedScale);
    props->CallCallbacksForOwner(this);
    mPrevPos = WalkRootPosition(mpAgent.Get(), &mPrevQuat);
}

void WalkAnimator::OnWalkBoxes(const Handle<WalkBoxes>& boxes) {
    ReleaseWalkBoxes();
    mhWalkBoxes = boxes;
    if (HandleObjectInfo* record = mhWalkBoxes.GetObjectInfo()) {
        record->ModifyLockCount(1);
        mbHoldsWalkBoxLock = true;
    }
}

void WalkAnimator::OnAnimationSet(const Set<String>& names) {
    AnimationManager* manager = AnimationManager::FromAgent(mpAgent.Get(), true);
    if (manager == nullptr || &manager->mAnimationSetPrefixes == &names)
        return;
    manager->mAnimationSetPrefixes = names;
}

// Layers ------------------------------------------------------------------------------------------------

Ptr<Animation> WalkAnimator::BindLayer(const AnimOrChore& value, Ptr<PlaybackController>& controller, int targets,
                                       int chorePriority) {
    Agent* agent = mpAgent.Get();
    if (WalkLoadable(value.mhAnim)) {
        Ptr<Animation> animation(value.mhAnim.GetObject());
        AnimationManager* manager = AnimationManager::FromAgent(agent, true);
        if (manager != nullptr && animation)
            manager->ApplyAnimation(controller, animation, targets);
        return animation;
    }
    if (WalkLoadable(value.mhChore)) {
        if (Chore* chore = value.mhChore.GetObject()) {
            Map<String, String> remap;
            remap[String("default")] = agent->GetName();
            if (ChoreInst* instance = chore->CreateInstance(chorePriority, &remap, controller.Get())) {
                Ptr<ChoreAgentInst> part = instance->FindAgentInstance(agent->GetName());
                return Ptr<Animation>(part.Get());
            }
        }
    }
    return Ptr<Animation>();
}

void WalkAnimator::BuildLayer(Layer layer, const AnimOrChore& value) {
    static const char* const kLayerNames[] = {"idle", "face idle", "eye", "forward"};
    Ptr<PlaybackController>* controllers[] = {&mpIdleController, &mpFaceIdleController, &mpEyeController,
                                              &mpForwardController};
    AnimOrChore* resources[] = {&mIdleAnim, &mFaceIdleAnim, &mEyeAnim, &mForwardAnim};
    Ptr<PlaybackController>& controller = *controllers[layer];
    AnimOrChore& resource = *resources[layer];

    if (controller) {
        if (value.GetName() == resource.GetName())
            return;
        KillWalkController(controller);
    }
    resource.Clear();
    if (layer == eLayerForward) {
        mpForwardAnimation = nullptr;
        mpForwardRelativeNode = nullptr;
    }
    if (mpAgent && mpAgent->IsHidden())
        return;
    if (!AnimOrChoreLoadable(value)) {
        if (!value.GetName().empty())
            ConsoleLog(0, nullptr, "WalkAnimation - Can't find %s animation '%s'\n", kLayerNames[layer],
                       value.GetName().c_str());
        return;
    }
    if (!mpAgent)
        return;
    resource = value;
    resource.Lock();

    const float length = AnimOrChoreLength(resource);
    int priority = kIdlePriority;
    int chorePriority = kIdlePriority;
    switch (layer) {
    case eLayerIdle:
        break;
    case eLayerFaceIdle:
        priority = kFaceIdlePriority;
        chorePriority = (GetMode() & eModeUseCurrentPriorities) != 0 ? kFaceIdlePriority : kIdlePriority;
        break;
    case eLayerEyes:
        priority = (GetMode() & eModeUseScriptPriorities) != 0 ? GetPriority(1) : kIdlePriority;
        chorePriority = GetPriority(1);
        break;
    case eLayerForward:
        priority = GetPriority(0);
        chorePriority = GetPriority(0);
        break;
    }
    controller = NewLayerController(priority, length);
    if (!controller)
        return;
    if (layer == eLayerIdle) {
        if (mIdleForceStart < 0.0f && mIdleScaleRange.min != mIdleScaleRange.max) {
            const float r1 = WalkAnimatorRandomUnit();
            const float r2 = WalkAnimatorRandomUnit();
            controller->SetTimeScale(mIdleScaleRange.min + (mIdleScaleRange.max - mIdleScaleRange.min) * r1);
            controller->SetTime(r2 * length);
        } else {
            controller->SetTimeScale(1.0f);
            controller->SetTime(mIdleForceStart >= 0.0f ? mIdleForceStart : 0.0f);
        }
    } else if (layer != eLayerForward) {
        WalkRandomTimeAndScale(*controller, length);
    }

    const int targets = layer == eLayerForward ? (AnimationManager::kTargetAll & ~AnimationManager::kTargetMover)
                                               : AnimationManager::kTargetAll;
    Ptr<Animation> bound = BindLayer(resource, controller, targets, chorePriority);
    if (layer != eLayerForward) {
        controller->SetName(Symbol(resource.GetName()));
        controller->Play();
        return;
    }
    mpForwardAnimation = bound;
    if (mpForwardAnimation) {
        mpForwardRelativeNode =
            mpForwardAnimation->FindValue(Symbol("relativeNode"), ::GetMetaClassDescription<Transform>(), 0);
        controller->SetContribution(0.0f);
        controller->SetName(Symbol(resource.GetName()));
    }
}

void WalkAnimator::OnIdleAnimation(const AnimOrChore& value) {
    BuildLayer(eLayerIdle, value);
}

void WalkAnimator::OnFaceIdleAnimation(const AnimOrChore& value) {
    BuildLayer(eLayerFaceIdle, value);
}

void WalkAnimator::OnEyeAnimation(const AnimOrChore& value) {
    BuildLayer(eLayerEyes, value);
}

void WalkAnimator::OnForwardAnimation(const AnimOrChore& value) {
    BuildLayer(eLayerForward, value);
}

void WalkAnimator::StartTalkingIdle(const AnimOrChore& value) {
    mTalkingIdleAnim.Clear();
    if (!AnimOrChoreLoadable(value) || !mpAgent) {
        mpTalkController = nullptr;
        return;
    }
    mTalkingIdleAnim = value;
    mTalkingIdleAnim.Lock();
    const float length = AnimOrChoreLength(mTalkingIdleAnim);
    mpTalkController = NewLayerController(kTalkingIdlePriority, length);
    if (!mpTalkController)
        return;
    mpTalkController->SetContribution(0.0f);
    WalkRandomTimeAndScale(*mpTalkController, length);
    BindLayer(mTalkingIdleAnim, mpTalkController, AnimationManager::kTargetAll, kTalkingIdlePriority);
    mpTalkController->SetName(Symbol(mTalkingIdleAnim.GetName()));
    mpTalkController->Play();
}

void WalkAnimator::OnTalkingIdle(const AnimOrChore& value) {
    Ptr<PlaybackController> old = mpTalkController;
    PropertySet* props = WalkRuntimeSet(mpAgent.Get());
    bool talking = false;
    if (props != nullptr)
        props->GetKeyValue<bool>(Symbol(kTalkingKey), talking, true);
    if (!talking)
        return;
    if (mpTalkController && value.GetName() == mTalkingIdleAnim.GetName())
        return;
    StartTalkingIdle(value);
    PlaybackController::CrossFade(old.Get(), mpTalkController.Get(), WalkTalkingIdleFadeTime(), 1.0f,
                                  ePlaybackFadeLinear);
}

void WalkAnimator::OnTalking(bool talking) {
    if (talking) {
        if (mpTalkController)
            return;
        AnimOrChore value;
        if (PropertySet* props = WalkRuntimeSet(mpAgent.Get()))
            props->GetKeyValue<AnimOrChore>(Symbol(kTalkingIdleKey), value, true);
        StartTalkingIdle(value);
        if (mpTalkController) {
            mpTalkController->SetContribution(1.0f);
            mpTalkController->FadeIn(WalkTalkingIdleFadeTime());
        }
        return;
    }
    if (mpTalkController) {
        Ptr<PlaybackController> fading = mpTalkController;
        mpTalkController = nullptr;
        fading->FadeOut(WalkTalkingIdleFadeTime());
    }
}

void WalkAnimator::SetHidden(bool hidden) {
    if (Ptr<Agent> shadow = FindShadowAgent())
        shadow->Hide(hidden);
    if (hidden) {
        for (Ptr<PlaybackController>* controller : {&mpEyeController, &mpIdleController, &mpFaceIdleController})
            if (*controller)
                (*controller)->Stop();
        return;
    }
    if (PropertySet* props = WalkRuntimeSet(mpAgent.Get()))
        props->CallCallbacksForOwner(this);
    for (Ptr<PlaybackController>* controller : {&mpEyeController, &mpIdleController, &mpFaceIdleController})
        if (*controller)
            (*controller)->Play();
}

// Companions --------------------------------------------------------------------------------------------

Ptr<Agent> WalkAnimator::FindShadowAgent() const {
    if (!mpAgent)
        return Ptr<Agent>();
    return Agent::FindAgent(Symbol(mpAgent->GetName() + "_shadow"));
}

void WalkAnimator::OnLookAtTargetNodePosition(const Vector3& position) {
    SkeletonInstance* skeleton = SkeletonInstance::FindOnAgent(mpAgent.Get());
    if (skeleton == nullptr)
        return;
    String name(kWalkDefaultLookAtNode);
    if (PropertySet* props = WalkRuntimeSet(mpAgent.Get()))
        props->GetKeyValue<String>(Symbol(kLookAtNodeNameKey), name, true);
    SklExtraNodeData* extra = skeleton->FindOrAddNode(Symbol(name), true);
    Node* node = extra != nullptr ? extra->mpNode.Get() : nullptr;
    if (node == nullptr)
        return;
    node->mLocalPosition = position;
    node->Invalidate();
    node->AttachTo(mpAgent->GetNode(), false);
}

void WalkAnimator::OnEyeLookAtProperties(const Handle<PropertySet>& props) {
    if (!mpAgent || !WalkLoadable(props))
        return;
    const String name = String("obj_lookAt") + mpAgent->GetName();
    if (Agent::FindAgent(Symbol(name)))
        return;
    Vector3 position;
    if (PropertySet* own = WalkRuntimeSet(mpAgent.Get()))
        own->GetKeyValue<Vector3>(Symbol(kEyeLookAtPositionKey), position, true);
    MakeWalkCompanion(mpAgent.Get(), name, props, position);
}

void WalkAnimator::OnShadowProperties(const Handle<PropertySet>& props) {
    if (!mpAgent || !WalkLoadable(props))
        return;
    const String name = mpAgent->GetName() + "_shadow";
    if (Agent::FindAgent(Symbol(name)))
        return;
    Vector3 offset(0.0f, 0.001f, 0.0f);
    if (PropertySet* set = props.GetObject())
        set->GetKeyValue<Vector3>(Symbol("Shadow Offset"), offset, true);
    Ptr<Agent> shadow = MakeWalkCompanion(mpAgent.Get(), name, props, offset);
    Scene* scene = mpAgent->GetScene();
    if (!shadow || scene == nullptr)
        return;
    PropertySet* shadowSet = shadow->GetSceneProperties().GetObject();
    PropertySet* agentSet = mpAgent->GetSceneProperties().GetObject();
    if (shadowSet == nullptr || agentSet == nullptr)
        return;
    bool visible = false;
    agentSet->GetKeyValue<bool>(Symbol("Runtime: Visible"), visible, true);
    shadowSet->SetKeyValue<bool>(Symbol("Runtime: Visible"), visible, true);
}

// Motion ------------------------------------------------------------------------------------------------

void WalkAnimator::UpdateAll(float step) {
    WalkAnimator* walker = AllWalkAnimators().GetHead();
    while (walker != nullptr) {
        WalkAnimator* next = LinkedList<WalkAnimator, 0>::Next(walker);
        walker->Update(step);
        walker = next;
    }
}

Vector3 WalkAnimator::EvaluateRelativeVelocity() {
    ComputedValue<Transform> record;
    record.mValue.mRot = Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
    record.mAdditiveValue.mRot = Quaternion();
    const float time = mpForwardController ? mpForwardController->GetCurrentTime() : 0.0f;
    mpForwardRelativeNode->ComputeValue(&record, time, 1.0f);
    return record.mValue.mTrans + record.mAdditiveValue.mTrans * record.mValue.mRot;
}

void WalkAnimator::Update(float dt) {
    Quaternion rotation;
    const Vector3 position = WalkRootPosition(mpAgent.Get(), &rotation);
    Vector3 local = (mPrevPos - position) * rotation.Conjugate();
    local = local * (-1.0f / dt);
    float speed = Length(local);
    if (mbSkipNextSample)
        speed = 0.0f;
    PlaybackController* controller = mpForwardController.Get();
    if (controller != nullptr && speed > kMovingThreshold) {
        controller->Pause();
        const float cur = controller->GetEffectiveContribution();
        float next = 1.0f;
        if (cur < 1.0f && mbBlendAnimations)
            next = mFadeInTime > 0.0f ? std::fmin(1.0f, cur + dt / mFadeInTime) : 1.0f;
        const float t = controller->GetTime();
        float newTime = t + dt;
        if (mpForwardRelativeNode != nullptr) {
            controller->SetContribution(1.0f);
            const Vector3 velocity = EvaluateRelativeVelocity();
            float rate = local.z / velocity.z;
            if (mbUseForwardScaleMinClamp && rate < mForwardScaleMinClamp)
                rate = mForwardScaleMinClamp;
            if (std::isfinite(rate) && std::fabs(rate) > kSmallestRate)
                newTime = t + rate * dt;
        }
        controller->SetTime(newTime);
        controller->SetContribution(next);
    } else if (controller != nullptr) {
        const float cur = controller->GetEffectiveContribution();
        if (cur <= 0.0f || mbSkipNextSample) {
            controller->SetTime(0.0f);
            controller->Stop();
        } else {
            float next = 0.0f;
            if (mbBlendAnimations)
                next = std::fmax(0.0f, cur - (mFadeOutTime > 0.0f ? std::fmin(1.0f, dt / mFadeOutTime) : 1.0f));
            controller->SetContribution(next);
        }
    }
    mbSkipNextSample = false;
    mPrevPos = WalkRootPosition(mpAgent.Get());
}

Vector3 WalkAnimator::GetForwardAnimVelocity() {
    if (mpForwardRelativeNode == nullptr || !mpForwardController)
        return Vector3();
    PlaybackController* controller = mpForwardController.Get();
    const float cur = controller->GetEffectiveContribution();
    const bool wasActive = controller->IsActive();
    controller->SetContribution(1.0f);
    if (!wasActive)
        controller->SetActive(true);
    const Vector3 velocity = EvaluateRelativeVelocity() * mWalkSpeedScale;
    if (!wasActive)
        controller->SetActive(false);
    controller->SetContribution(cur);
    return velocity;
}

void WalkAnimator::SetForwardEvaluation(bool begin) {
    PlaybackController* controller = mpForwardController.Get();
    if (controller == nullptr)
        return;
    const bool skip = mbSkipNextSample;
    if (begin) {
        mbForwardWasActive = controller->IsActive();
        mSavedForwardContribution = controller->GetEffectiveContribution();
        controller->SetActive(true);
        controller->SetContribution(1.0f);
    } else {
        controller->SetActive(mbForwardWasActive);
        controller->SetContribution(mSavedForwardContribution);
    }
    mbSkipNextSample = skip;
}
