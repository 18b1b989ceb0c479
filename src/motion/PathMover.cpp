#include "motion/PathMover.h"

#include "animation/AnimationManager.h"
#include "animation/ComputedValue.h"
#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "meta/MetaClassBuilder.h"
#include "motion/Path.h"
#include "motion/PathTo.h"
#include "motion/WalkAnimator.h"
#include "motion/WalkBoxes.h"
#include "propertyset/PropertySet.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kPathAbsoluteNodeName = "absoluteNode";
constexpr const char* kPathRelativeNodeName = "relativeNode";
constexpr const char* kPathWalkBoxesKey = "Walk Animator - Walk Boxes";
constexpr const char* kPathControllerSuffix = " - Path mover controller";
constexpr const char* kPathForwardControllerSuffix = " - Path mover forward velocity controller";
// Below this length the path direction is left unnormalised; at or below the turn threshold the
// facing stays (a vertical stretch, or the path's end).
constexpr float kPathMinDirectionLength = 1e-20f;
constexpr float kPathMinTurnLength = 0.01f;

// The target kind the animation manager routes to the mover, in the top byte of a value's flags.
constexpr std::uint32_t kPathMoverKindFlags = static_cast<std::uint32_t>(AnimationManager::kKindMover)
                                              << AnimationValueInterfaceBase::kTargetKindShift;

// Loaded, or one the cache can load.
bool PathWalkBoxesUsable(const HandleBase& boxes) {
    return !boxes.IsEmpty() && !boxes.HasLoadFailed() && (boxes.IsLoaded() || boxes.ObjectExists());
}

} // namespace

Handle<WalkBoxes> PathMover::GetWalkBoxesOf(Agent& agent) {
    Handle<WalkBoxes> boxes;
    if (PropertySet* props = agent.GetRuntimeProperties())
        props->GetKeyValue<Handle<WalkBoxes>>(Symbol(kPathWalkBoxesKey), boxes, true);
    if (PathWalkBoxesUsable(boxes) && boxes.GetObject() != nullptr)
        return boxes;
    boxes.Clear();
    if (Scene* scene = agent.GetScene(); scene != nullptr && PathWalkBoxesUsable(scene->GetWalkBoxes())) {
        boxes.SetObjectInfo(scene->GetWalkBoxes().GetObjectInfo());
        if (boxes.GetObject() == nullptr)
            boxes.Clear();
    }
    return boxes;
}

namespace {

float PathSceneTimeScaleOf(const Agent* agent) {
    const Scene* scene = agent != nullptr ? agent->GetScene() : nullptr;
    return scene != nullptr ? scene->mTimeScale : 1.0f;
}

// Lets go of the controller first (a callback may start a new walk), then wakes its waiters and
// kills it.
void EndWalkController(Ptr<PlaybackController>& held) {
    if (!held)
        return;
    Ptr<PlaybackController> controller = held;
    held = nullptr;
    controller->CallCompletionCallbacks();
    controller->Kill();
}

} // namespace

// Life -----------------------------------------------------------------------------------------

PathMover::PathMover() {
    MakeNodeValue(nullptr);
}

PathMover::PathMover(const PathMover& other)
    : Animation(other, kWithoutValues), Periodic(), mpAgent(other.mpAgent), mbRun(other.mbRun), mScale(other.mScale),
      mSpeed(other.mSpeed), mDistanceAlongPath(other.mDistanceAlongPath),
      mMaxDistanceToTravel(other.mMaxDistanceToTravel), mpWalkAnimator(other.mpWalkAnimator), mpPathTo(other.mpPathTo),
      mTargetRotation(other.mTargetRotation) {
    MakeNodeValue(other.mpNodeValue);
}

PathMover::~PathMover() {
    // The agent's node is going: its walk animator and path-to record may already be gone, and
    // there is no one left to read "Distance Traveled". Waiters still wake.
    mpWalkAnimator = nullptr;
    mpPathTo = nullptr;
    SetPath(nullptr);
    EndWalkController(mpForwardVelocityController);
    mpRelativeNode = nullptr;
    mpForwardAnimation = nullptr;
    mpAgent = nullptr;
}

void PathMover::MakeNodeValue(const SingleValue<Transform>* source) {
    mpNodeValue = source != nullptr ? NewValue<SingleValue<Transform>>(*source) : NewValue<SingleValue<Transform>>();
    if (mpNodeValue == nullptr)
        return;
    mpNodeValue->mName = Symbol(kPathAbsoluteNodeName);
    mpNodeValue->mFlags |= kPathMoverKindFlags;
    if (!AddValue(mpNodeValue)) {
        DeleteValue(mpNodeValue);
        mpNodeValue = nullptr;
    }
}

MetaClassDescription* PathMover::GetMetaClassDescription() {
    return ::GetMetaClassDescription<PathMover>();
}

void PathMover::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<PathMover> b(description);
    b.BaseClass<Animation>();
    b.Member<&PathMover::mpAgent>("mpAgent");
    b.Member<&PathMover::mbRun>("mbRun");
    b.Member<&PathMover::mScale>("mScale");
    b.Member<&PathMover::mSpeed>("mSpeed");
    b.Member<&PathMover::mDistanceAlongPath>("mDistanceAlongPath");
    b.Member<&PathMover::mMaxDistanceToTravel>("mMaxDistanceToTravel");
}

PathMover* PathMover::FromAgent(Agent* agent, bool create) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    if (node == nullptr)
        return nullptr;
    PathMover* mover = node->GetObjData<PathMover>(Symbol(), false);
    if (mover == nullptr && create) {
        mover = node->GetObjData<PathMover>(Symbol(), true);
        if (mover != nullptr)
            mover->SetAgent(Ptr<Agent>(agent));
    }
    return mover;
}

void PathMover::SetAgent(const Ptr<Agent>& agent) {
    if (agent.Get() == mpAgent.Get())
        return;
    mpAgent = agent;
    mpWalkAnimator = WalkAnimator::FromAgent(mpAgent.Get());
    mpPathTo = PathTo::FromAgent(mpAgent.Get());
    AnimationManager::FromAgent(mpAgent.Get(), true);
}

// Walking --------------------------------------------------------------------------------------

Ptr<PlaybackController> PathMover::PathToPos(const Vector3& target) {
    const bool wasWalking = mpPath != nullptr;
    SetPath(nullptr);
    Agent* agent = mpAgent.Get();
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    if (node == nullptr)
        return Ptr<PlaybackController>();
    Handle<WalkBoxes> boxes = GetWalkBoxesOf(*agent);
    WalkBoxes* walkBoxes = boxes.GetObject();
    if (walkBoxes == nullptr)
        return Ptr<PlaybackController>();
    auto* path = new Path();
    path->mhWalkBoxes = boxes;
    if (mpPathTo != nullptr) {
        mMaxDistanceToTravel = mpPathTo->mMaxPathLength;
        if (!mpPathTo->mEnablePathing) {
            delete path;
            return Ptr<PlaybackController>();
        }
    }
    const Vector3 start = node->GetGlobalTransform().mTrans;
    if (!walkBoxes->FindPath(start, target, 0.0f, path, true) || !(path->GetLength() > 0.0f)) {
        ConsoleLog(ConsoleLevel::kDetail, nullptr, "PathMover::PathToPos%s", "Failed to find path...\n");
        delete path;
        return Ptr<PlaybackController>();
    }
    Ptr<PlaybackController> controller(new PlaybackController());
    if (!controller) {
        delete path;
        return Ptr<PlaybackController>();
    }
    mpController = controller;
    controller->SetName(Symbol(agent->GetName() + kPathControllerSuffix));
    controller->SetScene(agent->GetScene());
    controller->SetFlags(PlaybackFlags::kNoLeakCheck);
    controller->SetPriority(WalkAnimator::GetPriority(0));
    if (AnimationManager* manager = AnimationManager::FromAgent(agent, true))
        manager->ApplyAnimation(controller, Ptr<Animation>(this), AnimationManager::kTargetAll);
    SetPath(path);
    UpdateTransform();
    controller->SetLength(1.0f);
    controller->SetFlags(PlaybackFlags::kLooping);
    controller->Play();
    if (wasWalking)
        PeriodicCall();
    // The walk may have ended in that step.
    return controller;
}

void PathMover::SetPath(Path* path) {
    if (mpPath != nullptr) {
        if (mpPathTo != nullptr && mDistanceAlongPath > 0.0f) {
            if (PropertySet* props = mpAgent ? mpAgent->GetRuntimeProperties() : nullptr)
                props->SetKeyValue<float>(Symbol(PathTo::kKeyDistanceTraveled),
                                          mDistanceAlongPath + mpPathTo->mDistanceTraveled, true);
        }
        delete mpPath;
        mpPath = nullptr;
        if (mpController)
            mpController->Stop();
    }
    mpPath = path;
    if (path != nullptr) {
        mDistanceAlongPath = 0.0f;
    } else {
        // Scripts waiting on the walk wake here.
        EndWalkController(mpController);
    }
}

bool PathMover::IsPathing() const {
    return mpController && mpController->IsActive();
}

float PathMover::GetDistanceRemaining() const {
    return mpPath != nullptr ? mpPath->GetLength() - mDistanceAlongPath : 0.0f;
}

void PathMover::SetForwardAnimation(Animation* animation) {
    if (animation == mpForwardAnimation.Get())
        return;
    EndWalkController(mpForwardVelocityController);
    mpRelativeNode = nullptr;
    mpForwardAnimation = Ptr<Animation>(animation);
    if (animation == nullptr)
        return;
    Ptr<PlaybackController> controller(new PlaybackController());
    if (!controller)
        return;
    if (mpAgent) {
        controller->SetName(Symbol(mpAgent->GetName() + kPathForwardControllerSuffix));
        controller->SetScene(mpAgent->GetScene());
    }
    controller->SetFlags(PlaybackFlags::kLooping);
    controller->SetLength(animation->mLength);
    controller->Play();
    mpForwardVelocityController = controller;
    mpRelativeNode = animation->FindValue(Symbol(kPathRelativeNodeName), ::GetMetaClassDescription<Transform>(), 0);
}

Transform PathMover::SampleRelativeNode(AnimationValueInterfaceBase* value, PlaybackController* controller) {
    Transform sampled;
    if (value == nullptr || controller == nullptr || !controller->IsActive())
        return sampled;
    const float c = controller->GetEffectiveContribution();
    ComputedValue<Transform> record;
    value->ComputeValue(&record, controller->GetCurrentTime(), c);
    Quaternion q = Slerp(Quaternion(), record.mValue.mRot, c * record.mRotContribution);
    sampled.mTrans = record.mValue.mTrans * (c * record.mTransContribution) + record.mAdditiveValue.mTrans * q;
    sampled.mRot = q * record.mAdditiveValue.mRot;
    return sampled;
}

void PathMover::PeriodicCall() {
    const float dt = GameEngineCore::GetFrameTime() * PathSceneTimeScaleOf(mpAgent.Get());
    if (mpWalkAnimator != nullptr)
        SetForwardAnimation(mpWalkAnimator->GetForwardAnimation());
    if (mpPath == nullptr)
        return;
    if (mpPath->GetLength() <= mDistanceAlongPath || mMaxDistanceToTravel <= mDistanceAlongPath) {
        SetPath(nullptr);
        return;
    }
    if (mpRelativeNode != nullptr && mpForwardVelocityController) {
        PlaybackController* forward = mpForwardVelocityController.Get();
        forward->SetTime(forward->GetTime() + dt);
        if (mpWalkAnimator != nullptr)
            mpWalkAnimator->SetForwardEvaluation(true);
        const Transform sampled = SampleRelativeNode(mpRelativeNode, forward);
        const float timeScale = mpController ? mpController->GetTimeScale() * mpController->GetSceneTimeScale() : 1.0f;
        mSpeed = timeScale * sampled.mTrans.z;
        if (mpWalkAnimator != nullptr)
            mpWalkAnimator->SetForwardEvaluation(false);
    } else {
        mSpeed = 1.0f;
    }
    mDistanceAlongPath += mSpeed * dt * mScale;
    // Never past the path's end either: the distance is what "Distance Traveled" records.
    const float limit = std::min(mMaxDistanceToTravel, mpPath->GetLength());
    mDistanceAlongPath = std::max(0.0f, std::min(mDistanceAlongPath, limit));
    UpdateTransform();
}

void PathMover::UpdateTransform() {
    if (mpPath == nullptr || mpNodeValue == nullptr)
        return;
    const Vector3 p = mpPath->GetPosAtDistance(mDistanceAlongPath);
    const Vector3 ahead = mpPath->GetPosAtDistance(mDistanceAlongPath + kLookAhead);
    // Level: the facing never tilts with the ground.
    Vector3 direction(ahead.x - p.x, 0.0f, ahead.z - p.z);
    if (Length(direction) >= kPathMinDirectionLength)
        direction.Normalize();
    if (Length(direction) > kPathMinTurnLength)
        mTargetRotation.SetDirection(direction);
    Quaternion current;
    if (Node* node = mpAgent ? mpAgent->GetNode() : nullptr)
        current = node->GetGlobalTransform().mRot;
    const float turnRate = mpWalkAnimator != nullptr ? mpWalkAnimator->GetTurnDampen() : kDefaultTurnRate;
    const float t = std::min(GameEngineCore::GetFrameTime() * turnRate, 1.0f);
    mpNodeValue->mValue.mRot = Slerp(current, mTargetRotation, t);
    mpNodeValue->mValue.mTrans = p;
}
