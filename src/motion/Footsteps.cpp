#include "motion/Footsteps.h"

#include "app/DefaultPropertyFile.h"
#include "core/GameEngineCore.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/Method1.h"
#include "meta/SizeClassAllocation.h"
#include "motion/WalkAnimator.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

FootStepSoundHooks gFootStepSoundHooks;

const char* const kFootNodesKey = "Footsteps - Foot Nodes";
const char* const kSoundFilesKey = "Footsteps - Sound files";
const char* const kVolumeAdjustKey = "Footsteps - Volume Adjust";
const char* const kMinHeightKey = "Footsteps - Min Height";
const char* const kMaxHeightKey = "Footsteps - Max Height";
const char* const kUseWalkAnimatorKey = "Footsteps - Use Walk Animator";
const char* const kPreloadKey = "Footsteps - Preload";

bool SoundUsable(const HandleBase& sound) {
    return !sound.IsEmpty() && !sound.HasLoadFailed() && (sound.IsLoaded() || sound.ObjectExists());
}

// The sound list's key holds a type of the sound library; its value reaches the footsteps
// through the hooks as plain handles.
class SoundListCallback : public FunctionBase {
public:
    SoundListCallback(FootSteps* owner) : mpOwner(owner) {}
    static void* operator new(std::size_t) noexcept { return SizeClassAllocation<SoundListCallback>::Alloc("Method1"); }
    static void operator delete(void* memory) noexcept { SizeClassAllocation<SoundListCallback>::Free(memory); }

    void* GetObject() const override { return mpOwner; }
    bool Equals(const FunctionBase& other) const override {
        const auto* same = dynamic_cast<const SoundListCallback*>(&other);
        return same != nullptr && same->mpOwner == mpOwner;
    }
    MetaClassDescription* GetArgumentDescription() const override {
        return gFootStepSoundHooks.mpSoundListType != nullptr ? gFootStepSoundHooks.mpSoundListType() : nullptr;
    }
    void SetObject(void* object) override { mpOwner = static_cast<FootSteps*>(object); }
    void Call1(const void* value, MetaClassDescription* type) override {
        if (mpOwner == nullptr || value == nullptr || gFootStepSoundHooks.mpReadSoundList == nullptr)
            return;
        if (type != GetArgumentDescription())
            return;
        std::vector<HandleBase> sounds;
        gFootStepSoundHooks.mpReadSoundList(value, sounds);
        mpOwner->SetSoundFiles(sounds);
    }

private:
    FootSteps* mpOwner;
};

template <class T, class Setter>
void FootStepBind(PropertySet& props, FootSteps* owner, const char* key, Setter setter) {
    props.AddKeyCallback(Symbol(key), new Method1<FootSteps, T>(owner, setter));
}

// The node's place in the frame of the agent's root node.
Vector3 FootPlaceInAgentFrame(Node* node, Agent* agent) {
    Node* root = agent != nullptr ? agent->GetNode() : nullptr;
    if (node == nullptr || root == nullptr)
        return Vector3();
    const Transform& rootWorld = root->GetGlobalTransform();
    const Vector3 rootPosition = rootWorld.mTrans;
    const Quaternion rootRotation = rootWorld.mRot;
    const Vector3 nodePosition = node->GetGlobalTransform().mTrans;
    return (nodePosition - rootPosition) * rootRotation.Conjugate();
}

} // namespace

const FootStepSoundHooks& GetFootStepSoundHooks() {
    return gFootStepSoundHooks;
}

void SetFootStepSoundHooks(const FootStepSoundHooks& hooks) {
    gFootStepSoundHooks = hooks;
}

// Monitors ----------------------------------------------------------------------------------------------

Vector3 FootSteps::FootStepMonitor::LocalPosition() const {
    return FootPlaceInAgentFrame(mpNode.Get(), mpNode ? mpNode->GetAgent().Get() : nullptr);
}

void FootSteps::FootStepMonitor::SetNode(const Ptr<Node>& node) {
    mpNode = node;
    mLocalPos = LocalPosition();
    mbFootDown = false;
}

bool FootSteps::FootStepMonitor::Update() {
    if (!mpNode)
        return false;
    Ptr<Agent> owner = mpNode->GetAgent();
    float step = GameEngineCore::GetFrameTime();
    if (owner && owner->GetScene() != nullptr)
        step *= owner->GetScene()->mTimeScale;
    if (!(step >= kSmallestStep))
        return false;
    bool useWalkAnimator = true;
    if (PropertySet* props = mpAgent ? mpAgent->GetRuntimeProperties() : nullptr)
        props->GetKeyValue<bool>(Symbol(kUseWalkAnimatorKey), useWalkAnimator, true);
    if (WalkAnimator* walker = WalkAnimator::FromAgent(owner.Get()); walker != nullptr && useWalkAnimator) {
        const float contribution =
            walker->mpForwardController ? walker->mpForwardController->GetEffectiveContribution() : 0.0f;
        if (contribution < kWalkContributionNeeded)
            return false;
    }
    const Vector3 p = LocalPosition();
    bool stepped = false;
    if (mbFootDown && p.y > mMaxHeight) {
        mbFootDown = false;
    } else if (!mbFootDown && p.y < mMinHeight) {
        mbFootDown = true;
        stepped = true;
    }
    mLocalPos = p;
    return stepped;
}

// Life ------------------------------------------------------------------------------------------------

FootSteps::FootSteps() = default;

FootSteps::FootSteps(const FootSteps& other)
    : Periodic(), mpAgent(other.mpAgent), mbUseWalkAnimator(other.mbUseWalkAnimator), mbPreload(other.mbPreload),
      mNextSound(other.mNextSound), mVolumeAdjust(other.mVolumeAdjust), mMinHeight(other.mMinHeight),
      mMaxHeight(other.mMaxHeight), mSoundOrder(other.mSoundOrder), mFootNodeNames(other.mFootNodeNames),
      mSounds(other.mSounds), mMonitors(other.mMonitors) {}

FootSteps::~FootSteps() {
    if (PropertySet* props = mpAgent ? mpAgent->GetRuntimeProperties() : nullptr)
        props->RemoveCallbacksForOwner(this);
    if (gFootStepSoundHooks.mpClose != nullptr) {
        for (const HandleBase& sound : mSounds)
            if (!sound.IsEmpty() && sound.IsLoaded())
                gFootStepSoundHooks.mpClose(sound);
    }
}

void FootSteps::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<FootSteps> b(description);
    b.Member<&FootSteps::mpAgent>("mpAgent");
}

bool FootSteps::WriteModuleProperties() {
    return WriteDefaultPropertyFile(
        FileSysBase::kRootGameData, "game data folder", "Properties\\Modules\\", kModuleFileName, [](PropertySet& set) {
            set.SetKeyValue<DCArray<String>>(Symbol(kFootNodesKey), DCArray<String>(), true);
            if (gFootStepSoundHooks.mpSoundListType != nullptr)
                set.AddKey(Symbol(kSoundFilesKey), gFootStepSoundHooks.mpSoundListType());
            set.SetKeyValue<float>(Symbol(kVolumeAdjustKey), 0.9f, true);
            set.SetKeyValue<float>(Symbol(kMinHeightKey), 0.05f, true);
            set.SetKeyValue<float>(Symbol(kMaxHeightKey), 0.075f, true);
            set.SetKeyValue<bool>(Symbol(kUseWalkAnimatorKey), true, true);
            set.SetKeyValue<bool>(Symbol(kPreloadKey), false, true);
        });
}

void FootSteps::AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!agent || !AgentHasModule(agent.Get(), moduleFile))
        return;
    Node* node = agent->GetNode();
    if (node == nullptr || node->GetObjData<FootSteps>(Symbol(), false) != nullptr)
        return;
    // Made as the node's object data is deleted: through the type's typed entries.
    auto* footsteps = static_cast<FootSteps*>(MetaClassDescription_Typed<FootSteps>::New());
    if (footsteps == nullptr)
        return;
    footsteps->SetAgent(agent);
    if (node->AddObjData(footsteps, Symbol()) == nullptr)
        MetaClassDescription_Typed<FootSteps>::Delete(footsteps);
}

void FootSteps::SetAgent(const Ptr<Agent>& agent) {
    if (PropertySet* old = mpAgent ? mpAgent->GetRuntimeProperties() : nullptr)
        old->RemoveCallbacksForOwner(this);
    mpAgent = agent;
    PropertySet* props = mpAgent ? mpAgent->GetRuntimeProperties() : nullptr;
    if (props == nullptr)
        return;
    props->AddKeyCallback(Symbol(kSoundFilesKey), new SoundListCallback(this));
    FootStepBind<float>(*props, this, kVolumeAdjustKey, &FootSteps::SetVolumeAdjust);
    FootStepBind<float>(*props, this, kMinHeightKey, &FootSteps::SetMinHeight);
    FootStepBind<float>(*props, this, kMaxHeightKey, &FootSteps::SetMaxHeight);
    FootStepBind<bool>(*props, this, kUseWalkAnimatorKey, &FootSteps::SetUseWalkAnimator);
    FootStepBind<bool>(*props, this, kPreloadKey, &FootSteps::SetPreload);
    FootStepBind<DCArray<String>>(*props, this, kFootNodesKey, &FootSteps::SetFootNodes);
    props->CallCallbacksForOwner(this);
}

// Keys --------------------------------------------------------------------------------------------------

void FootSteps::SetSoundFiles(const std::vector<HandleBase>& sounds) {
    mSounds = sounds;
    SetPreload(mbPreload);
    ResetSoundOrder();
}

void FootSteps::ResetSoundOrder() {
    mSoundOrder.ClearElements();
    mNextSound = 0;
    for (int i = 0; i < static_cast<int>(mSounds.size()); ++i)
        mSoundOrder.AppendElement(i);
}

void FootSteps::SetPreload(bool value) {
    mbPreload = value;
    if (!value || gFootStepSoundHooks.mpOpen == nullptr)
        return;
    for (const HandleBase& sound : mSounds)
        if (SoundUsable(sound))
            gFootStepSoundHooks.mpOpen(sound);
}

void FootSteps::SetMinHeight(float value) {
    mMinHeight = value;
    for (FootStepMonitor& monitor : mMonitors)
        monitor.mMinHeight = value;
}

void FootSteps::SetMaxHeight(float value) {
    mMaxHeight = value;
    for (FootStepMonitor& monitor : mMonitors)
        monitor.mMaxHeight = value;
}

void FootSteps::SetFootNodes(const DCArray<String>& names) {
    mMonitors.clear();
    mFootNodeNames = names;
    if (!mpAgent)
        return;
    for (int i = 0; i < names.GetSize(); ++i) {
        Ptr<Node> node = mpAgent->FindNode(Symbol(names[i]));
        if (!node)
            continue;
        FootStepMonitor monitor;
        monitor.SetNode(node);
        monitor.mpAgent = mpAgent;
        monitor.mMinHeight = mMinHeight;
        monitor.mMaxHeight = mMaxHeight;
        mMonitors.push_back(monitor);
    }
}

// The frame -------------------------------------------------------------------------------------------

void FootSteps::PeriodicCall() {
    bool stepped = false;
    for (FootStepMonitor& monitor : mMonitors)
        stepped = monitor.Update() || stepped;
    if (stepped)
        PlayFootstep();
}

void FootSteps::PlayFootstep() {
    const int count = static_cast<int>(mSounds.size());
    if (mSoundOrder.GetSize() == 0 || count == 0)
        return;
    if (!mbPreload) {
        SetPreload(true);
        mbPreload = false;
    }
    HandleBase sound;
    for (int attempt = 0; attempt <= count; ++attempt) {
        if (SoundUsable(sound))
            break;
        if (mNextSound >= mSoundOrder.GetSize())
            ResetSoundOrder();
        const int index = mSoundOrder[mNextSound++];
        sound = index >= 0 && index < count ? mSounds[index] : HandleBase();
    }
    if (!SoundUsable(sound))
        return;
    Ptr<PlaybackController> controller(new PlaybackController());
    if (!controller)
        return;
    controller->SetLength(gFootStepSoundHooks.mpGetLength != nullptr ? gFootStepSoundHooks.mpGetLength(sound) : 0.0f);
    controller->SetName(Symbol(sound.GetObjectName()));
    if (gFootStepSoundHooks.mpAttachSound != nullptr)
        gFootStepSoundHooks.mpAttachSound(controller.Get(), sound);
    controller->SetFlags(PlaybackFlags::kUnscaledTime);
    controller->SetContribution(mVolumeAdjust);
    if (mpAgent && mpAgent->GetScene() != nullptr)
        controller->SetScene(mpAgent->GetScene());
    controller->Play();
}
