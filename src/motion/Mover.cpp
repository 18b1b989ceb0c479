#include "motion/Mover.h"

#include "animation/ComputedValue.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaOperation.h"
#include "meta/Method1.h"
#include "motion/WalkAnimator.h"
#include "playback/PlaybackController.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

using MoverKillCallback = Method1<Mover, PlaybackController>;

// Every mover, the ones with mixers, and the count that numbers them in creation order.
struct MoverRegistry {
    LinkedList<Mover, 0> mAll;
    LinkedList<Mover, 1> mMixing;
    std::uint64_t mLastSerial = 0;
};

MoverRegistry& Registry() {
    static MoverRegistry registry;
    return registry;
}

LinkedList<Mover, 0>& Movers() {
    return Registry().mAll;
}

LinkedList<Mover, 1>& MixingMovers() {
    return Registry().mMixing;
}

const Symbol& AbsoluteNodeName() {
    static const Symbol name("absoluteNode");
    return name;
}

const Symbol& RelativeNodeName() {
    static const Symbol name("relativeNode");
    return name;
}

AnimationMixer<Transform>* NewTransformMixer() {
    MetaClassDescription* type = ::GetMetaClassDescription<Transform>();
    MixerRequest request;
    if (MetaOperation create = type->FindOperation(eMetaOpCreateAnimMixer))
        create(nullptr, type, nullptr, &request);
    return static_cast<AnimationMixer<Transform>*>(request.mpMixer);
}

// The mixer's blend, empty (no contribution, identity parts) when nothing plays.
ComputedValue<Transform> EvaluateMoverMixer(AnimationMixer<Transform>& mixer) {
    ComputedValue<Transform> record;
    record.mValue = Transform();
    record.mAdditiveValue = Transform();
    mixer.Compute(record);
    return record;
}

} // namespace

Mover::Mover() : mSerial(++Registry().mLastSerial) {
    Movers().AddTail(this);
}

Mover::~Mover() {
    RemoveAllControllers();
    delete mpAbsoluteMixer;
    delete mpRelativeMixer;
    MixingMovers().Remove(this);
    Movers().Remove(this);
}

void Mover::JoinMixing() {
    LinkedList<Mover, 1>& mixing = MixingMovers();
    // Most join at the tail: a mover gets its mixers soon after it is made.
    Mover* after = mixing.GetTail();
    while (after != nullptr && after->mSerial > mSerial)
        after = LinkedList<Mover, 1>::Prev(after);
    mixing.Insert(after != nullptr ? LinkedList<Mover, 1>::Next(after) : mixing.GetHead(), this);
}

const LinkedList<Mover, 0>& Mover::AllMovers() {
    return Movers();
}

Mover* Mover::FromAgent(Agent* agent, bool create) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<Mover>(Symbol(), create) : nullptr;
}

AnimatedValueTarget* Mover::ForAnimation(Agent* agent, Ptr<PlaybackController>& controller, Animation* /*animation*/) {
    Mover* mover = FromAgent(agent, true);
    if (mover == nullptr)
        return nullptr;
    mover->SetAgent(Ptr<Agent>(agent));
    if (controller)
        mover->AddController(controller);
    return mover;
}

void Mover::SetAgent(const Ptr<Agent>& agent) {
    if (mpAgent.Get() == agent.Get())
        return;
    mpAgent = agent;
    Node* node = agent ? agent->GetNode() : nullptr;
    mFlags &= ~eCameraAttached;
    if (node != nullptr && node->GetObjData<Camera>(Symbol(), false) != nullptr)
        mFlags |= eCameraAttached;
    if (node != nullptr) {
        const WalkAnimator* walker = node->GetObjData<WalkAnimator>(Symbol(), false);
        if (walker != nullptr && walker->GetForwardAnimation() != nullptr)
            mFlags |= eWalkAnimated;
    }
}

void Mover::SetEnabled(bool enabled) {
    if (enabled)
        mFlags &= ~eDisabled;
    else
        mFlags |= eDisabled;
}

bool Mover::AddController(const Ptr<PlaybackController>& controller) {
    if (!controller || mControllers.count(controller) != 0)
        return true;
    controller->mKillCallbacks.Add(new MoverKillCallback(this, &Mover::OnControllerKilled));
    mControllers.insert(controller);
    return true;
}

bool Mover::AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value, Route /*route*/) {
    if (value == nullptr || !controller || value->GetValueType() != ::GetMetaClassDescription<Transform>())
        return true;
    AnimationMixer<Transform>** mixer = nullptr;
    if (value->mName == AbsoluteNodeName())
        mixer = &mpAbsoluteMixer;
    else if (value->mName == RelativeNodeName())
        mixer = &mpRelativeMixer;
    else
        return true;
    if (*mixer == nullptr) {
        *mixer = NewTransformMixer();
        if (*mixer == nullptr)
            return true;
        if (mpAbsoluteMixer == nullptr || mpRelativeMixer == nullptr)
            JoinMixing(); // the first of the two
        (*mixer)->mName = value->mName;
        // Root motion of a paused controller must not keep pushing the agent.
        if (mixer == &mpRelativeMixer)
            (*mixer)->mFlags |= AnimationValueInterfaceBase::kMixerSkipPaused;
    }
    (*mixer)->AddValue(controller.Get(), value, 1.0f, 0.0f, 0.0f);
    return true;
}

void Mover::OnControllerKilled(PlaybackController* controller) {
    if (controller == nullptr)
        return;
    // Held for the call: erasing the set's entry may drop the last reference.
    const Ptr<PlaybackController> held(controller);
    if (mpAbsoluteMixer != nullptr)
        mpAbsoluteMixer->RemoveValues(controller);
    if (mpRelativeMixer != nullptr)
        mpRelativeMixer->RemoveValues(controller);
    while (controller->mKillCallbacks.Remove(MoverKillCallback(this, &Mover::OnControllerKilled))) {
    }
    mControllers.erase(held);
}

void Mover::RemoveAllControllers() {
    while (!mControllers.empty())
        OnControllerKilled(mControllers.begin()->Get());
}

void Mover::Update(float dt) {
    // Without a mixer nothing moves the node: rewriting it would only invalidate the agent's
    // subtree and call its listeners every frame.
    if ((mFlags & eDisabled) != 0 || (mpRelativeMixer == nullptr && mpAbsoluteMixer == nullptr))
        return;
    Agent* agent = mpAgent.Get();
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    if (node == nullptr)
        return;
    Quaternion rotation = node->mLocalRotation;
    Vector3 position = node->mLocalPosition;

    if (dt > 0.0f && mpRelativeMixer != nullptr) {
        const ComputedValue<Transform> r = EvaluateMoverMixer(*mpRelativeMixer);
        const Quaternion slerped = Slerp(Quaternion::Identity, r.mValue.mRot, r.mRotContribution);
        const Vector3 velocity = r.mValue.mTrans * r.mTransContribution + r.mAdditiveValue.mTrans * slerped;
        position += (velocity * rotation) * dt;
    }

    Scene* scene = agent->GetScene();
    const bool stopMotion = scene != nullptr && (scene->GetSceneFlags() & Scene::kFlagStopMotion) != 0;
    if (mpAbsoluteMixer != nullptr && ((mFlags & (eCameraAttached | eWalkAnimated)) != 0 || !stopMotion)) {
        const ComputedValue<Transform> a = EvaluateMoverMixer(*mpAbsoluteMixer);
        position += (a.mValue.mTrans - position) * a.mTransContribution;
        const Quaternion q = Slerp(rotation, a.mValue.mRot, a.mRotContribution);
        position += a.mAdditiveValue.mTrans * q;
        rotation = q * a.mAdditiveValue.mRot;
    }

    node->mLocalRotation = rotation;
    node->mLocalPosition = position;
    node->Invalidate();
}

void Mover::UpdateAll(float dt) {
    // Movers without a mixer leave their nodes alone: only those with one are walked.
    Mover* mover = MixingMovers().GetHead();
    while (mover != nullptr) {
        Mover* next = LinkedList<Mover, 1>::Next(mover);
        mover->Update(dt);
        mover = next;
    }
}

void Mover::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Mover> b(description);
    b.Member<&Mover::mpAgent>("mpAgent");
}
