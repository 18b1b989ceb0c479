#include "motion/NavCam.h"

#include "animation/AnimationManager.h"
#include "animation/ComputedValue.h"
#include "app/DefaultPropertyFile.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreInst.h"
#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "motion/Mover.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "rendercounters/RenderCounters.h"
#include "resources/FileSysBase.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr const char* kAbsoluteNodeName = "absoluteNode";
constexpr const char* kFieldOfViewName = "Field of View";
constexpr const char* kControllerSuffix = " - Internal NavCam controller";

// The target kind the animation manager routes to the mover, in the top byte of a value's flags.
constexpr std::uint32_t kMoverKindFlags = static_cast<std::uint32_t>(AnimationManager::kKindMover)
                                          << AnimationValueInterfaceBase::kTargetKindShift;

// A home position this close to the origin counts as unset.
constexpr float kHomeUnsetSquared = 0.0001f;
// Below this length the conversation direction is left as it is.
constexpr float kMinDirectionLength = 1e-20f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kFullTurn = 360.0f;
constexpr float kFieldOfViewSecondEase = 0.9f;
constexpr float kFieldOfViewSettled = 0.6f;
const Vector3 kForward(0.0f, 0.0f, 1.0f);

// The animation search: "none yet", the step of each pass, and the samples one pass may take,
// so that a length no camera path has (a damaged file) cannot stall the frame.
constexpr float kNoTime = 9999999.0f;
constexpr float kSearchSteps[] = {0.1f, 0.01f, 0.001f, 0.0001f};
constexpr int kMaxSearchSamples = 100000;
// Points behind the animated camera count as this far from its view axis.
constexpr float kBehindPenalty = -1000000.0f;

MemoryPool& NavCamPool() {
    return GetClassPool<NavCam, kNavCamPool>();
}

Camera* CameraOf(Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
}

// The current camera of the agent's scene.
Camera* SceneCameraOf(Agent* agent) {
    Scene* scene = agent != nullptr ? agent->GetScene() : nullptr;
    if (scene == nullptr)
        return nullptr;
    Ptr<Agent> current = scene->GetCamera();
    return CameraOf(current.Get());
}

float ClampComponent(float value, float low, float high) {
    return std::min(high, std::max(low, value));
}

Polar ClampPolar(const Polar& value, const Polar& low, const Polar& high) {
    return Polar(ClampComponent(value.mR, low.mR, high.mR), ClampComponent(value.mTheta, low.mTheta, high.mTheta),
                 ClampComponent(value.mPhi, low.mPhi, high.mPhi));
}

void* NewNavCam() {
    return new NavCam();
}

void DeleteNavCam(void* object) {
    delete static_cast<NavCam*>(object);
}

void ConstructNavCam(void* memory) {
    if (memory != nullptr)
        ::new (memory) NavCam();
}

void CopyConstructNavCam(void* memory, const void* source) {
    if (memory != nullptr && source != nullptr)
        ::new (memory) NavCam(*static_cast<const NavCam*>(source));
}

void DestroyNavCam(void* object) {
    if (object != nullptr)
        static_cast<NavCam*>(object)->~NavCam();
}

constexpr MetaTypedEntries kNavCamEntries = [] {
    MetaTypedEntries entries = MetaClassDescription_Typed<NavCam>::kTypedEntries;
    entries.mpNew = &NewNavCam;
    entries.mpDelete = &DeleteNavCam;
    entries.mpConstruct = &ConstructNavCam;
    entries.mpCopyConstruct = &CopyConstructNavCam;
    entries.mpDestroy = &DestroyNavCam;
    return entries;
}();

} // namespace

void NavCam::SetModuleDefaults(PropertySet& set) {
    NavCam::EnumMode mode;
    mode.mVal = NavCam::eLookAt;
    set.SetKeyValue<NavCam::EnumMode>(Symbol(NavCam::kKeyMode), mode, true);
    set.SetKeyValue<Vector3>(Symbol(NavCam::kKeyHomePosition), Vector3(), true);
    set.SetKeyValue<float>(Symbol(NavCam::kKeyTriggerHorizontal), 0.4f, true);
    set.SetKeyValue<float>(Symbol(NavCam::kKeyTriggerVertical), 0.4f, true);
    set.SetKeyValue<String>(Symbol(NavCam::kKeyTargetAgent), String(), true);
    set.SetKeyValue<String>(Symbol(NavCam::kKeyTargetAgentNode), String("LookHere"), true);
    set.SetKeyValue<Vector3>(Symbol(NavCam::kKeyTargetOffset), Vector3(0.0f, 0.0f, 0.5f), true);
    set.SetKeyValue<Polar>(Symbol(NavCam::kKeyOrbitOffset), Polar(1.0f, 0.0f, 0.0f), true);
    set.SetKeyValue<Polar>(Symbol(NavCam::kKeyOrbitMin), Polar(0.0001f, -99999.0f, -99999.0f), true);
    set.SetKeyValue<Polar>(Symbol(NavCam::kKeyOrbitMax), Polar(9999.0f, 99999.0f, 99999.0f), true);
    set.SetKeyValue<AnimOrChore>(Symbol(NavCam::kKeyAnimation), AnimOrChore(), true);
    set.SetKeyValue<float>(Symbol(NavCam::kKeyAnimationTime), 0.0f, true);
    set.SetKeyValue<float>(Symbol(NavCam::kKeyDampen), 5.0f, true);
    set.SetKeyValue<DCArray<String>>(Symbol(NavCam::kKeyInterestingAgents), DCArray<String>(), true);
    set.SetKeyValue<bool>(Symbol(NavCam::kKeyResetOnActivate), true, true);
    set.SetKeyValue<bool>(Symbol(NavCam::kKeyOrbitRelative), false, true);
    set.SetKeyValue<String>(Symbol(NavCam::kKeyReferenceAgent), String("cam_nav"), true);
    set.SetKeyValue<float>(Symbol(NavCam::kKeyConversationDistance), 2.0f, true);
    set.SetKeyValue<bool>(Symbol(NavCam::kKeyAlwaysActive), false, true);
}

namespace {

// One key callback bound to a setter, by copy or by reference as the setter takes it.
template <class T> void BindKey(PropertySet& props, const char* key, NavCam* navCam, void (NavCam::*setter)(T)) {
    props.AddKeyCallback(Symbol(key), new Method1<NavCam, T>(navCam, setter));
}
template <class T> void BindKey(PropertySet& props, const char* key, NavCam* navCam, void (NavCam::*setter)(const T&)) {
    props.AddKeyCallback(Symbol(key), new Method1<NavCam, T>(navCam, setter));
}

} // namespace

// Life -----------------------------------------------------------------------------------------

void* NavCam::operator new(std::size_t size) noexcept {
    return NavCamPool().Alloc(size, "NavCam");
}

void NavCam::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        NavCamPool().Free(memory);
}

LinkedList<NavCam, 0>& NavCam::AllNavCams() {
    static LinkedList<NavCam, 0> sNavCams;
    return sNavCams;
}

NavCam::NavCam() {
    mMode.mVal = eLookAt;
    mLength = 1.0f;
    mpAbsoluteNodeValue = NewValue<SingleValue<Transform>>();
    if (mpAbsoluteNodeValue != nullptr) {
        mpAbsoluteNodeValue->mName = Symbol(kAbsoluteNodeName);
        mpAbsoluteNodeValue->mFlags = kMoverKindFlags;
        if (!AddValue(mpAbsoluteNodeValue)) {
            DeleteValue(mpAbsoluteNodeValue);
            mpAbsoluteNodeValue = nullptr;
        }
    }
    mpFieldOfViewValue = NewValue<SingleContributionValue<float>>();
    if (mpFieldOfViewValue != nullptr) {
        mpFieldOfViewValue->mName = Symbol(kFieldOfViewName);
        mpFieldOfViewValue->mFlags = AnimationValueInterfaceBase::kValuePropertyTarget;
        mpFieldOfViewValue->mContribution = 0.0f;
        if (!AddValue(mpFieldOfViewValue)) {
            DeleteValue(mpFieldOfViewValue);
            mpFieldOfViewValue = nullptr;
        }
    }
    AllNavCams().AddTail(this);
}

NavCam::NavCam(const NavCam& other)
    : Animation(other, kWithoutValues), ListNode<NavCam, 0>(), mpAgent(other.mpAgent), mMode(other.mMode),
      mHomePos(other.mHomePos), mbTargetResolved(other.mbTargetResolved), mTargetAgentName(other.mTargetAgentName),
      mTargetNodeName(other.mTargetNodeName), mpTarget(other.mpTarget), mTargetOffset(other.mTargetOffset),
      mpCamera(other.mpCamera), mInterestingAgents(other.mInterestingAgents), mbAlwaysActive(other.mbAlwaysActive),
      mbResetOnActivate(other.mbResetOnActivate), mbResetPending(other.mbResetPending), mbMoving(other.mbMoving),
      mhNavCamAnim(other.mhNavCamAnim), mAnimationTime(other.mAnimationTime),
      mHorizontalTriggerPercentage(other.mHorizontalTriggerPercentage),
      mVerticalTriggerPercentage(other.mVerticalTriggerPercentage), mDampenValue(other.mDampenValue),
      mMinMoveAmount(other.mMinMoveAmount), mMinRotateAmount(other.mMinRotateAmount), mOrbitPos(other.mOrbitPos),
      mOrbitMax(other.mOrbitMax), mOrbitMin(other.mOrbitMin), mbOrbitRelative(other.mbOrbitRelative),
      mReferenceAgentName(other.mReferenceAgentName), mConversationDistance(other.mConversationDistance),
      mOrbitFlags(other.mOrbitFlags), mPendingOrbitOffset(other.mPendingOrbitOffset), mpAnimation(other.mpAnimation),
      mpChoreAgentInst(other.mpChoreAgentInst), mpAnimPositionValue(other.mpAnimPositionValue),
      mpAnimFieldOfViewValue(other.mpAnimFieldOfViewValue) {
    // Values of its own: two owners of one value would both delete it.
    if (other.mpAbsoluteNodeValue != nullptr) {
        mpAbsoluteNodeValue = NewValue<SingleValue<Transform>>(*other.mpAbsoluteNodeValue);
        if (mpAbsoluteNodeValue != nullptr && !AddValue(mpAbsoluteNodeValue)) {
            DeleteValue(mpAbsoluteNodeValue);
            mpAbsoluteNodeValue = nullptr;
        }
    }
    if (other.mpFieldOfViewValue != nullptr) {
        mpFieldOfViewValue = NewValue<SingleContributionValue<float>>(*other.mpFieldOfViewValue);
        if (mpFieldOfViewValue != nullptr && !AddValue(mpFieldOfViewValue)) {
            DeleteValue(mpFieldOfViewValue);
            mpFieldOfViewValue = nullptr;
        }
    }
}

NavCam::~NavCam() {
    mpTarget = nullptr;
    SetAnimation(AnimOrChore());
    SetAgent(Ptr<Agent>());
    AllNavCams().Remove(this);
    mpCamera = nullptr;
}

MetaClassDescription* NavCam::GetMetaClassDescription() {
    return ::GetMetaClassDescription<NavCam>();
}

void NavCam::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<NavCam> b(description);
    b.TypedEntries(&kNavCamEntries);
    b.Member<&NavCam::mpAgent>("mpAgent");
    b.Member<&NavCam::mMode>("mMode");
    b.Member<&NavCam::mHomePos>("mHomePos");
    b.Member<&NavCam::mpTarget>("mpTarget");
    b.Member<&NavCam::mTargetOffset>("mTargetOffset");
    b.Member<&NavCam::mbMoving>("mbMoving");
    b.Member<&NavCam::mhNavCamAnim>("mhNavCamAnim");
    b.Member<&NavCam::mAnimationTime>("mAnimationTime");
    b.Member<&NavCam::mHorizontalTriggerPercentage>("mHorizontalTriggerPercentage");
    b.Member<&NavCam::mVerticalTriggerPercentage>("mVerticalTriggerPercentage");
    b.Member<&NavCam::mDampenValue>("mDampenValue");
    b.Member<&NavCam::mOrbitPos>("mOrbitPos");
    b.Member<&NavCam::mOrbitMax>("mOrbitMax");
    b.Member<&NavCam::mOrbitMin>("mOrbitMin");
    b.Member<&NavCam::mMinMoveAmount>("mMinMoveAmount");
    b.Member<&NavCam::mMinRotateAmount>("mMinRotateAmount");
    b.Member<&NavCam::mbOrbitRelative>("mbOrbitRelative");
}

// Module --------------------------------------------------------------------------------------

void NavCam::AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!AgentHasModule(agent.Get(), moduleFile))
        return;
    Handle<PropertySet> cameraModule;
    cameraModule.SetObject(String(kCameraModuleFile));
    if (!AgentHasModule(agent.Get(), cameraModule))
        return;
    Node* node = agent->GetNode();
    if (node->GetObjData<NavCam>(Symbol(), false) != nullptr)
        return;
    Mover::FromAgent(agent.Get(), true);
    AnimationManager::FromAgent(agent.Get(), true);
    auto* navCam = new NavCam();
    if (navCam == nullptr)
        return;
    if (node->AddObjData(navCam, Symbol()) == nullptr) {
        delete navCam;
        return;
    }
    navCam->SetAgent(agent);
}

bool NavCam::WriteModuleProperties() {
    return WriteDefaultPropertyFile(FileSysBase::kRootGameData, "game data folder", String(kModulePropertyFolder),
                                    kModuleFile, [](PropertySet& set) {
                                        SetModuleDefaults(set);
                                        set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
                                    });
}

void NavCam::ResetAll() {
    for (NavCam* navCam = AllNavCams().GetHead(); navCam != nullptr; navCam = LinkedList<NavCam, 0>::Next(navCam))
        navCam->mbResetPending = true;
    RenderCounters::RaiseRenderDelayTo(1);
}

void NavCam::SetAgent(const Ptr<Agent>& agent) {
    // The caller's pointer may be our own member.
    Ptr<Agent> incoming = agent;
    mOrbitFlags = 0;
    // A chore's part plays under the controller that goes now; binding builds it again.
    if (mpChoreAgentInst) {
        mpChoreAgentInst->Detach();
        DropAnimation();
    }
    if (mpController) {
        Ptr<PlaybackController> controller = mpController;
        mpController = nullptr;
        controller->CallCompletionCallbacks();
        controller->Kill();
    }
    if (Agent* old = mpAgent.Get()) {
        if (PropertySet* props = old->GetRuntimeProperties())
            props->RemoveCallbacksForOwner(this);
    }
    mpAgent = incoming;
    mpCamera = nullptr;
    Node* node = incoming ? incoming->GetNode() : nullptr;
    if (node == nullptr)
        return;
    mpCamera = node->GetObjData<Camera>(Symbol(), false);

    Ptr<PlaybackController> controller(new PlaybackController());
    if (!controller)
        return;
    controller->SetName(Symbol(incoming->GetName() + kControllerSuffix));
    controller->SetPriority(kControllerPriority);
    controller->SetLength(1.0f);
    controller->SetFlags(PlaybackFlags::kLooping);
    controller->Stop();
    mpController = controller;

    if (mpAbsoluteNodeValue != nullptr)
        mpAbsoluteNodeValue->mValue = node->GetGlobalTransform();
    if (mpAnimFieldOfViewValue != nullptr && mpCamera != nullptr && mpFieldOfViewValue != nullptr)
        mpFieldOfViewValue->mValue = mpCamera->mHFOV;

    if (PropertySet* props = incoming->GetRuntimeProperties()) {
        const auto bind = [&](const char* key, auto method) { BindKey(*props, key, this, method); };
        bind(kKeyMode, &NavCam::SetMode);
        bind(kKeyHomePosition, &NavCam::SetHomePosition);
        bind(kKeyTriggerHorizontal, &NavCam::SetHorizontalTrigger);
        bind(kKeyTriggerVertical, &NavCam::SetVerticalTrigger);
        bind(kKeyTargetAgent, &NavCam::SetTargetAgent);
        bind(kKeyTargetAgentNode, &NavCam::SetTargetAgentNode);
        bind(kKeyTargetOffset, &NavCam::SetTargetOffset);
        bind(kKeyAnimation, &NavCam::SetAnimation);
        bind(kKeyAnimationTime, &NavCam::SetAnimationTime);
        bind(kKeyDampen, &NavCam::SetDampen);
        bind(kKeyInterestingAgents, &NavCam::SetInterestingAgents);
        bind(kKeyResetOnActivate, &NavCam::SetResetOnActivate);
        bind(kKeyOrbitRelative, &NavCam::SetOrbitRelative);
        bind(kKeyReferenceAgent, &NavCam::SetReferenceAgent);
        bind(kKeyConversationDistance, &NavCam::SetConversationDistance);
        bind(kKeyAlwaysActive, &NavCam::SetAlwaysActive);
        bind(kKeyOrbitMax, &NavCam::SetOrbitMax);
        bind(kKeyOrbitMin, &NavCam::SetOrbitMin);
        bind(kKeyOrbitOffset, &NavCam::SetOrbitOffset);
        props->CallCallbacksForOwner(this);
    }

    if (AnimationManager* manager = AnimationManager::FromAgent(incoming.Get(), true))
        manager->ApplyAnimation(mpController, Ptr<Animation>(this), AnimationManager::kTargetAll);
}

// Animation -----------------------------------------------------------------------------------

void NavCam::DropAnimation() {
    mpAnimation = nullptr;
    mpAnimPositionValue = nullptr;
    mpAnimFieldOfViewValue = nullptr;
    mpChoreAgentInst = nullptr;
    if (mpFieldOfViewValue != nullptr)
        mpFieldOfViewValue->mContribution = 0.0f;
}

void NavCam::SetAnimation(const AnimOrChore& animation) {
    // animation may be our own reference.
    const AnimOrChore incoming(animation);
    DropAnimation();
    mhNavCamAnim.Unlock();
    mhNavCamAnim.Clear();
    if (incoming.IsEmpty())
        return;
    mhNavCamAnim = incoming;
    mhNavCamAnim.Lock();

    if (Animation* loaded = mhNavCamAnim.mhAnim.GetObject()) {
        mpAnimation = loaded;
    } else if (Chore* chore = mhNavCamAnim.mhChore.GetObject()) {
        Agent* agent = mpAgent.Get();
        const int index = agent != nullptr ? chore->FindAgent(agent->GetName()) : -1;
        Ptr<ChoreAgent> choreAgent = chore->GetAgent(index);
        if (choreAgent) {
            mpChoreAgentInst = ChoreAgentInst::Build(*chore, *choreAgent, agent, mpController.Get());
            mpAnimation = mpChoreAgentInst.Get();
        }
    }

    if (mpAnimation != nullptr) {
        // A controller shorter than playback allows is ended by the frame's pass, which would
        // take the camera's values off the agent for good.
        const float length = mpAnimation->mLength;
        if (mpController)
            mpController->SetLength(length >= kPlaybackMinLength ? length : 1.0f);
        mpAnimPositionValue =
            mpAnimation->FindValue(Symbol(kAbsoluteNodeName), ::GetMetaClassDescription<Transform>(), 0);
        mpAnimFieldOfViewValue =
            mpAnimation->FindValue(Symbol(kFieldOfViewName), ::GetMetaClassDescription<float>(), 0);
        if (mpAnimPositionValue == nullptr)
            ConsoleLog(ConsoleLevel::kMessage, nullptr,
                       "NavCam::SetAnimation:\"%s\" does not have absoulte position and rotations data!\n",
                       mhNavCamAnim.GetName().c_str());
        if (mpAnimFieldOfViewValue != nullptr && mpFieldOfViewValue != nullptr) {
            if (mpCamera != nullptr)
                mpFieldOfViewValue->mValue = mpCamera->mHFOV;
            mpFieldOfViewValue->mContribution = 1.0f;
        }
    }
    mbMoving = true;
}

// Keys ----------------------------------------------------------------------------------------

void NavCam::SetTargetAgent(const String& name) {
    mTargetAgentName = name;
    mbTargetResolved = false;
}

void NavCam::SetTargetAgentNode(const String& name) {
    mTargetNodeName = name;
    mbTargetResolved = false;
}

void NavCam::SetOrbitOffset(const Polar& offset) {
    mPendingOrbitOffset = offset;
    if ((mOrbitFlags & (kOrbitMinSet | kOrbitMaxSet)) == (kOrbitMinSet | kOrbitMaxSet)) {
        mOrbitPos = ClampPolar(offset, mOrbitMin, mOrbitMax);
        mOrbitFlags |= kOrbitPosSet;
    }
}

void NavCam::SetOrbitMin(const Polar& bound) {
    mOrbitMin = bound;
    mOrbitFlags |= kOrbitMinSet;
}

void NavCam::SetOrbitMax(const Polar& bound) {
    mOrbitMax = bound;
    mOrbitFlags |= kOrbitMaxSet;
}

void NavCam::ClampPendingOrbit() {
    mOrbitPos = ClampPolar(mPendingOrbitOffset, mOrbitMin, mOrbitMax);
    mOrbitFlags |= kOrbitPosSet;
}

void NavCam::SetAnimationTime(float time) {
    mAnimationTime = time;
    if (mpController)
        mpController->SetTime(time);
}

void NavCam::SetResetOnActivate(bool reset) {
    mbResetOnActivate = reset;
    mbResetPending = reset;
}

// Update --------------------------------------------------------------------------------------

void NavCam::Settle(bool settle) {
    mbResetPending = settle;
    if (settle)
        Update();
}

void NavCam::PeriodicCall() {
    NavCam* navCam = AllNavCams().GetHead();
    while (navCam != nullptr) {
        NavCam* next = LinkedList<NavCam, 0>::Next(navCam);
        navCam->PeriodicUpdate();
        navCam = next;
    }
}

void NavCam::PeriodicUpdate() {
    Agent* agent = mpAgent.Get();
    Ptr<Node> node(agent != nullptr ? agent->GetNode() : nullptr);
    Scene* scene = agent != nullptr ? agent->GetScene() : nullptr;
    if (!node || scene == nullptr)
        return;
    Ptr<Agent> current = scene->GetCamera();
    if (!current)
        return;
    if (!mbAlwaysActive && current.Get() != node->GetAgent().Get()) {
        if (mpController)
            mpController->Stop();
        if (mbResetOnActivate)
            mbResetPending = true;
        return;
    }
    if ((mOrbitFlags & kOrbitPosSet) == 0 &&
        (mOrbitFlags & (kOrbitMinSet | kOrbitMaxSet)) == (kOrbitMinSet | kOrbitMaxSet))
        ClampPendingOrbit();
    if (!mbTargetResolved) {
        mpTarget = nullptr;
        if (!mTargetAgentName.empty()) {
            Ptr<Agent> target = Agent::FindAgent(Symbol(mTargetAgentName));
            mpTarget = target.Get();
            if (!target)
                ConsoleLog(ConsoleLevel::kMessage, nullptr, "NavCam::PeriodicCall: Unable to find \"%s\"\n",
                           mTargetAgentName.c_str());
        }
        mbTargetResolved = true;
        if (mbResetOnActivate)
            mbResetPending = true;
    }
    Update();
    mbResetPending = false;
}

Vector3 NavCam::OrbitPosition(Agent& target) const {
    Vector3 orbit;
    mOrbitPos.ToVector3(orbit);
    Node* node = target.GetNode();
    if (node == nullptr)
        return orbit;
    const Transform& world = node->GetGlobalTransform();
    if (mbOrbitRelative)
        return world.mTrans + (orbit + mTargetOffset) * world.mRot;
    return world.mTrans + orbit;
}

Quaternion NavCam::FacingRotation(const Vector3& position, const Vector3& lookAt) const {
    Node* node = mpAgent->GetNode();
    const Quaternion savedRotation = node->mLocalRotation;
    const Vector3 savedPosition = node->mLocalPosition;
    Vector3 local = position;
    if (node->mpParent != nullptr) {
        const Transform& frame = node->mpParent->GetGlobalTransform();
        local = (position - frame.mTrans) * frame.mRot.Conjugate();
    }
    node->mLocalPosition = local;
    node->Invalidate();
    node->FacePosition(lookAt);
    const Quaternion rotation = node->GetGlobalTransform().mRot;
    node->mLocalRotation = savedRotation;
    node->mLocalPosition = savedPosition;
    node->Invalidate();
    return rotation;
}

Transform NavCam::SampleAnimationTransform() const {
    ComputedValue<Transform> sample;
    mpAnimPositionValue->ComputeValue(&sample, mpController->GetCurrentTime(), 1.0f);
    Transform result;
    result.mTrans = sample.mValue.mTrans + sample.mAdditiveValue.mTrans * sample.mValue.mRot;
    result.mRot = sample.mValue.mRot * sample.mAdditiveValue.mRot;
    return result;
}

void NavCam::Update() {
    Agent* agent = mpAgent.Get();
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    Scene* scene = agent != nullptr ? agent->GetScene() : nullptr;
    if (node == nullptr || scene == nullptr || !mpController || mpAbsoluteNodeValue == nullptr ||
        mpFieldOfViewValue == nullptr)
        return;
    const float timeScale = scene->mTimeScale;
    if (!(timeScale > 0.0f))
        return;
    Camera* cam = SceneCameraOf(agent);
    if (cam == nullptr)
        return;

    Agent* target = mpTarget.Get();
    Ptr<Node> targetNode;
    if (target != nullptr) {
        if (!mTargetNodeName.empty())
            targetNode = target->FindNode(Symbol(mTargetNodeName));
        if (!targetNode)
            targetNode = target->GetNode();
    }
    bool ease = !(mbResetOnActivate && mbResetPending);

    Vector3 targetPoint;
    if (target != nullptr && targetNode) {
        if (Node* own = target->GetNode()) {
            if (AnimationManager* manager = own->GetObjData<AnimationManager>(Symbol(), false))
                manager->Update(AnimationManager::kTargetSkeleton);
        }
        if (Mover* mover = Mover::FromAgent(target, false))
            mover->Update(0.0f);
        const Transform& world = targetNode->GetGlobalTransform();
        targetPoint = world.mTrans + mTargetOffset * world.mRot;
    }

    const Vector3 screen = cam->WorldPosToScreenPos(targetPoint);
    bool triggered = mbResetPending || screen.x < mHorizontalTriggerPercentage ||
                     screen.x > 1.0f - mHorizontalTriggerPercentage || screen.y < mVerticalTriggerPercentage ||
                     screen.y > 1.0f - mVerticalTriggerPercentage;

    const int mode = mMode.mVal;
    switch (mode) {
    case eNone:
        mpController->Stop();
        break;
    case eLookAt:
    case eOrbit:
    case eScenePosition:
    case eDynamicConversationCamera:
        mpController->Play();
        break;
    case eAnimation_Track:
    case eAnimation_Pos_ProceduralLookAt: {
        mpController->Play();
        const float time = FindBestAnimationTime(targetPoint);
        mAnimationTime = time;
        mpController->SetTime(time);
        break;
    }
    case eAnimation_Time:
        if (mpAnimation == nullptr)
            return;
        mAnimationTime = std::clamp(mAnimationTime, 0.0f, std::max(0.0f, mpAnimation->mLength));
        mpController->Play();
        // The controller loops, so its length would wrap to the start: the end stays the end.
        mpController->SetTime(mAnimationTime < mpController->GetLength()
                                  ? mAnimationTime
                                  : std::nextafter(mpController->GetLength(), 0.0f));
        triggered = true;
        break;
    default:
        break;
    }
    if (!triggered && !mbMoving)
        return;

    float fov = mpCamera != nullptr ? mpCamera->mHFOV : mpFieldOfViewValue->mValue;
    if (mpAnimFieldOfViewValue != nullptr && mpController->IsActive()) {
        const float contribution = mpController->GetEffectiveContribution();
        ComputedValue<float> sample;
        mpAnimFieldOfViewValue->ComputeValue(&sample, mpController->GetCurrentTime(), contribution);
        fov = fov + (sample.mValue - fov) * (sample.mContribution * contribution) + sample.mAdditiveValue;
    }

    const Transform cameraWorld = node->GetGlobalTransform();
    Vector3 position = LengthSquared(mHomePos) > kHomeUnsetSquared ? mHomePos : cameraWorld.mTrans;
    Transform sampled;
    const bool hasPath = mpAnimation != nullptr && mpAnimPositionValue != nullptr;
    switch (mode) {
    case eOrbit:
        if (target != nullptr)
            position = OrbitPosition(*target);
        break;
    case eAnimation_Track:
    case eAnimation_Pos_ProceduralLookAt:
        if (hasPath && target != nullptr) {
            sampled = SampleAnimationTransform();
            position = sampled.mTrans;
        }
        break;
    case eAnimation_Time:
        if (hasPath) {
            sampled = SampleAnimationTransform();
            position = sampled.mTrans;
        }
        break;
    case eScenePosition: {
        Handle<PropertySet> sceneProps = agent->GetSceneProperties();
        if (PropertySet* props = sceneProps.GetObject())
            props->GetKeyValue<Vector3>(Symbol(Agent::kStartPositionKey), position, true);
        break;
    }
    case eDynamicConversationCamera:
        if (Ptr<Agent> reference = Agent::FindAgent(Symbol(mReferenceAgentName))) {
            Vector3 direction = reference->GetWorldPosition() - targetPoint;
            const float length = Length(direction);
            if (length >= kMinDirectionLength)
                direction = direction * (mConversationDistance / length);
            position = targetPoint + direction;
        }
        break;
    default:
        break;
    }

    float k = mDampenValue * timeScale * GameEngineCore::GetAverageFrameTime();
    if (!(k > 0.0f))
        ease = false;
    if (k > 1.0f)
        k = 1.0f;

    bool positionSettled = true;
    if (ease) {
        const Vector3 start = node->mLocalPosition;
        const Vector3 eased = start + (position - start) * k;
        positionSettled = Distance(position, eased) < mMinMoveAmount;
        position = eased;
    }

    Vector3 lookAt = cameraWorld.mTrans + kForward * cameraWorld.mRot;
    Quaternion rotation;
    switch (mode) {
    case eLookAt:
        mpController->Play();
        lookAt = targetPoint;
        break;
    case eOrbit:
        if (target != nullptr) {
            position = OrbitPosition(*target);
            lookAt = targetPoint;
        }
        break;
    case eAnimation_Track:
        if (mpAnimation != nullptr)
            rotation = sampled.mRot;
        break;
    case eAnimation_Time:
        if (hasPath)
            lookAt = position + kForward * sampled.mRot;
        break;
    case eAnimation_Pos_ProceduralLookAt:
    case eDynamicConversationCamera:
        lookAt = targetPoint;
        break;
    case eScenePosition: {
        Quaternion start;
        Handle<PropertySet> sceneProps = agent->GetSceneProperties();
        if (PropertySet* props = sceneProps.GetObject())
            props->GetKeyValue<Quaternion>(Symbol(Agent::kStartRotationKey), start, true);
        lookAt = position + kForward * start;
        break;
    }
    default:
        break;
    }
    if (mode != eAnimation_Track)
        rotation = FacingRotation(position, lookAt);

    bool rotationSettled = true;
    if (ease) {
        const Quaternion eased = Slerp(node->GetGlobalTransform().mRot, rotation, k);
        // Rounding can put the product of two unit rotations just past 1, where acos has no value.
        const float dot = std::clamp(Dot(eased, rotation), -1.0f, 1.0f);
        const float angle = 2.0f * std::acos(dot) * kDegreesPerRadian;
        rotationSettled = angle < mMinRotateAmount || angle > kFullTurn - mMinRotateAmount;
        rotation = eased;
        if (mpAnimFieldOfViewValue != nullptr)
            mpFieldOfViewValue->mValue = fov;
        if (Camera* view = SceneCameraOf(agent)) {
            const float current = view->mHFOV;
            fov = current + (fov - current) * k;
        }
        mpFieldOfViewValue->mValue = fov;
    }

    mpAbsoluteNodeValue->mValue = Transform(rotation, position);

    bool fovSettled = true;
    if (mpAnimFieldOfViewValue != nullptr && ease) {
        if (Camera* view = SceneCameraOf(agent)) {
            const float current = view->mHFOV;
            fov = current + (fov - current) * kFieldOfViewSecondEase;
            fovSettled = std::fabs(current - fov) < kFieldOfViewSettled;
        }
    }
    mpFieldOfViewValue->mValue = fov;
    mbMoving = !(rotationSettled && positionSettled && fovSettled);
}

float NavCam::FindBestAnimationTime(const Vector3& point) {
    Agent* target = mpTarget.Get();
    if (target == nullptr || mpAnimation == nullptr || mpAnimPositionValue == nullptr)
        return 0.0f;
    const float length = mpAnimation->mLength;
    if (!std::isfinite(length))
        return 0.0f;
    Camera* view = SceneCameraOf(target);
    const float weight = mpController ? mpController->GetEffectiveContribution() : 1.0f;

    float bestInView = kNoTime;
    float bestInViewTime = kNoTime;
    float best = kNoTime;
    float bestTime = kNoTime;
    float start = 0.0f;
    float end = length;
    bool firstPass = true;
    for (float step : kSearchSteps) {
        if (firstPass)
            step = std::max(step, length / static_cast<float>(kMaxSearchSamples));
        for (int i = 0; i <= kMaxSearchSamples; ++i) {
            const float time = start + step * static_cast<float>(i);
            if (!(time < end))
                break;
            if (mpController)
                mpController->SetTime(time);
            ComputedValue<Transform> sample;
            mpAnimPositionValue->ComputeValue(&sample, time, weight);
            const Vector3 local = (point - sample.mValue.mTrans) * sample.mValue.mRot.Conjugate();
            const float behind = local.z > 0.0f ? 0.0f : kBehindPenalty;
            const float distance = std::sqrt(local.x * local.x + local.y * local.y + behind * behind);
            if (distance < best) {
                best = distance;
                bestTime = time;
            }
            if (view != nullptr && view->PointInFrustum(local) && distance < bestInView) {
                bestInView = distance;
                bestInViewTime = time;
            }
        }
        if (bestInViewTime == kNoTime)
            // No sample at all (an animation without length) answers the start, not a time
            // no animation has.
            return bestTime == kNoTime ? 0.0f : bestTime;
        // The next pass looks around the best time, inside the animation.
        start = std::max(0.0f, bestInViewTime - step);
        end = std::min(length, bestInViewTime + step);
        firstPass = false;
    }
    return bestInViewTime;
}
