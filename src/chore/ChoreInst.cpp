#include "chore/ChoreInst.h"

#include "animation/AnimationManager.h"
#include "animation/AnimationMixer.h"
#include "chore/ChoreHooks.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/memory/EngineHeap.h"
#include "core/memory/MemoryPool.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/Method1.h"
#include "meta/OwnAllocationEntries.h"
#include "playback/PlaybackController.h"
#include "rendercounters/RenderCounters.h"
#include "resources/HandleObjectInfo.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <algorithm>
#include <new>

namespace {

LinkedList<ChoreInst, 0>& Instances() {
    static LinkedList<ChoreInst, 0> sInstances;
    return sInstances;
}

// Flags a chore agent instance's mixer shares with every value put into it: where the agent sends
// it and how it applies there (additive, homogenised joint data). Values that differ in any of
// them get mixers of their own, so the order of a chore's resources never decides how a value
// applies. The ownership and mixer bits stay the mixer's own.
constexpr std::uint32_t kRoutingFlags =
    AnimationValueInterfaceBase::kValuePropertyTarget | AnimationValueInterfaceBase::kValueHomogenized |
    AnimationValueInterfaceBase::kValueStyleTarget | AnimationValueInterfaceBase::kValueAdditive |
    (0xFFu << AnimationValueInterfaceBase::kTargetKindShift);

// The mixer of instance for value: of its name, its value type and its routing flags; null when
// there is none yet.
AnimationValueInterfaceBase* FindMixer(const Animation& instance, const AnimationValueInterfaceBase& value,
                                       MetaClassDescription* type) {
    for (const Ptr<AnimationValueInterfaceBase>& entry : instance.mValues) {
        AnimationValueInterfaceBase* mixer = entry.Get();
        if (mixer != nullptr && mixer->mName.GetCRC() == value.mName.GetCRC() &&
            (mixer->mFlags & kRoutingFlags) == (value.mFlags & kRoutingFlags) && mixer->GetValueType() == type)
            return mixer;
    }
    return nullptr;
}

void TakeValue(void* instance, AnimationValueInterfaceBase* value, PlaybackController* controller, float start,
               float end) {
    static_cast<ChoreAgentInst*>(instance)->AddAnimatedValue(controller, value, start, end);
}

// The world agent a (remapped) chore agent name stands for: the agent of that name, else, for a
// name ending in ".scene", the bottom scene's own agent.
Ptr<Agent> FindWorldAgent(const String& name) {
    Ptr<Agent> agent = Agent::FindAgent(Symbol(name));
    if (!agent && name.size() > 6 && String(name.substr(name.size() - 6)).EqualsNoCase(String(".scene"))) {
        if (Scene* bottom = Scene::GetBottomScene())
            agent = bottom->GetSceneAgent();
    }
    return agent;
}

// Applies the agent instance to its world agent under the chore's controller, through the
// agent's animation manager (made when absent): the agent's own mixers then hold the instance's
// mixers until the controller is killed.
void ApplyToAgent(Agent* agent, ChoreAgentInst* instance, PlaybackController* controller) {
    AnimationManager* manager = AnimationManager::FromAgent(agent, true);
    if (manager == nullptr)
        return;
    Ptr<PlaybackController> held(controller);
    manager->ApplyAnimation(held, Ptr<Animation>(instance), AnimationManager::kTargetAll);
}

// One pool per kind of record the frame walks: a kind's records lie in the order they were made.
constexpr PoolFigures kChoreInstPool = {"ChoreInst", 0, 256, 256, -2};
static_assert(sizeof(ChoreInst) % 64 == 0, "the pool keeps each instance's frame line aligned");
constexpr PoolFigures kChoreAgentInstPool = {"ChoreAgentInst", 0, 256, 256, -2};
constexpr PoolFigures kChoreLanePool = {"ChoreInst::Lane", 0, 256, 256, -2};

} // namespace

MemoryPool& ChoreAgentInst::GetPool() {
    return GetClassPool<ChoreAgentInst, kChoreAgentInstPool>();
}

void* ChoreAgentInst::operator new(std::size_t) noexcept {
    return GetPool().Alloc(sizeof(ChoreAgentInst), kChoreAgentInstPool.mpName);
}

void ChoreAgentInst::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        GetPool().Free(memory);
}

MemoryPool& ChoreInst::GetLanePool() {
    return GetClassPool<Lane[kPooledLanes], kChoreLanePool>();
}

void* ChoreInst::AllocLanes(std::size_t bytes) {
    if (bytes <= sizeof(Lane) * kPooledLanes)
        return GetLanePool().Alloc();
    return EngineHeap::Alloc(bytes);
}

void ChoreInst::FreeLanes(void* lanes, std::size_t bytes) noexcept {
    if (bytes <= sizeof(Lane) * kPooledLanes)
        GetLanePool().Free(lanes);
    else
        EngineHeap::Free(lanes);
}

MemoryPool& ChoreInst::GetPool() {
    return GetClassPool<ChoreInst, kChoreInstPool>();
}

void* ChoreInst::operator new(std::size_t) noexcept {
    return GetPool().Alloc(sizeof(ChoreInst), kChoreInstPool.mpName);
}

void ChoreInst::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        GetPool().Free(memory);
}

// ChoreAgentInst -------------------------------------------------------------------------------

Ptr<ChoreAgentInst> ChoreAgentInst::Build(Chore& chore, ChoreAgent& choreAgent, Agent* agent,
                                          PlaybackController* controller, LaneFinder laneFor, void* laneOwner) {
    auto* instance = new ChoreAgentInst();
    if (instance == nullptr)
        return Ptr<ChoreAgentInst>();
    Ptr<ChoreAgentInst> held(instance);
    instance->mName = Symbol(choreAgent.mAgentName);
    instance->mLength = chore.mLength;
    instance->mAgentName = choreAgent.mAgentName;
    instance->mChoreName = chore.mName;
    instance->mRenderDelay = chore.mRenderDelay;
    instance->mAttachment = choreAgent.mAttachment;
    instance->mpAgent = agent;
    instance->mpController = controller;
    if (controller != nullptr)
        controller->mStateCallbacks.Add(
            new Method1<ChoreAgentInst, PlaybackController>(instance, &ChoreAgentInst::OnStateChanged));
    if (agent == nullptr || controller == nullptr)
        return held;

    for (const std::int32_t index : choreAgent.mResources) {
        Ptr<ChoreResource> resource = chore.GetResource(index);
        if (!resource || !resource->mbEnabled)
            continue;
        void* object = resource->mhObject.GetObject();
        MetaClassDescription* type = resource->mhObject.GetTypeDescription();
        PlaybackController* lane = laneFor != nullptr ? laneFor(laneOwner, index) : controller;
        if (object == nullptr || type == nullptr || lane == nullptr)
            continue;
        std::vector<AnimationPlayRequest::TimeBlock> blocks;
        blocks.reserve(static_cast<std::size_t>(resource->mBlocks.GetSize()));
        for (const ChoreResource::Block& block : resource->mBlocks)
            blocks.push_back({block.mStartTime, block.mEndTime});
        ChorePlayContext context;
        context.mpController = lane;
        context.mpBlocks = blocks.data();
        context.mBlockCount = static_cast<std::int32_t>(blocks.size());
        context.mResourceFlags = resource->mFlags.mFlags;
        context.mpAgent = agent;
        context.mpInstance = instance;
        context.mpAddAnimatedValue = &TakeValue;
        context.mpChore = &chore;
        context.mpChoreAgent = &choreAgent;
        context.mpResource = resource.Get();
        context.mpAgentInst = instance;
        context.mpWorldAgent = agent;
        Meta::PerformOperation(object, type, nullptr, eMetaOpPlay, &context);
    }
    return held;
}

ChoreAgentInst::~ChoreAgentInst() {
    Detach();
    // The mixers are listed as not owned (they come from their own pool): deleted here.
    std::vector<AnimationValueInterfaceBase*> mixers;
    for (Ptr<AnimationValueInterfaceBase>& value : mValues)
        mixers.push_back(value.Get());
    ClearValues();
    for (AnimationValueInterfaceBase* mixer : mixers)
        delete mixer;
}

MetaClassDescription* ChoreAgentInst::GetMetaClassDescription() {
    return ::GetMetaClassDescription<ChoreAgentInst>();
}

void ChoreAgentInst::AddAnimatedValue(PlaybackController* controller, AnimationValueInterfaceBase* value, float start,
                                      float end) {
    if (controller == nullptr || value == nullptr)
        return;
    MetaClassDescription* type = value->GetValueType();
    if (type == nullptr)
        return;
    AnimationValueInterfaceBase* mixer = FindMixer(*this, *value, type);
    if (mixer == nullptr) {
        MetaOperation create = type->FindOperation(eMetaOpCreateAnimMixer);
        MixerRequest request;
        if (create != nullptr)
            create(nullptr, type, nullptr, &request);
        if (request.mpMixer == nullptr)
            return;
        request.mpMixer->mName = value->mName;
        request.mpMixer->mFlags = (value->mFlags & kRoutingFlags) | AnimationValueInterfaceBase::kValueNotOwned;
        if (!AddValue(request.mpMixer)) {
            delete request.mpMixer;
            return;
        }
        mixer = request.mpMixer;
    }
    mixer->AddValue(controller, value, 1.0f, start, end);
}

void ChoreAgentInst::RemoveAnimatedValues(PlaybackController* controller) {
    for (Ptr<AnimationValueInterfaceBase>& mixer : mValues) {
        if (mixer)
            mixer->RemoveValues(controller);
    }
}

void ChoreAgentInst::Detach() {
    End();
    if (mpController != nullptr) {
        mpController->mStateCallbacks.Remove(
            Method1<ChoreAgentInst, PlaybackController>(this, &ChoreAgentInst::OnStateChanged));
        mpController = nullptr;
    }
}

void ChoreAgentInst::OnStateChanged(PlaybackController* controller) {
    if (controller != nullptr && controller->IsActive())
        Begin();
    else
        End();
}

void ChoreAgentInst::Begin() {
    if (mbBegun)
        return;
    mbBegun = true;
    Agent* agent = mpAgent.Get();
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    if (node == nullptr)
        return;

    if (mAttachment.mbDoAttach && !mbAttached) {
        const Ptr<Agent> target = Agent::FindAgent(Symbol(mAttachment.mAttachTo));
        Ptr<Node> parent;
        if (target)
            parent = mAttachment.mAttachToNode.empty() ? Ptr<Node>(target->GetNode())
                                                       : target->FindNode(Symbol(mAttachment.mAttachToNode));
        if (parent && node->AttachTo(parent.Get(), mAttachment.mbAttachPreserveWorldPos)) {
            if (!mAttachment.mbAttachPreserveWorldPos) {
                node->mLocalPosition = mAttachment.mAttachPos;
                node->mLocalRotation = mAttachment.mAttachQuat;
                node->Invalidate();
            }
            mbAttached = true;
        }
    }

    Scene* scene = agent->GetScene();
    if (scene != nullptr && node->GetObjData<Camera>(Symbol(), false) != nullptr) {
        const std::int32_t owner = Scene::NewCameraLayerOwnerID();
        if (Scene::CameraLayer* layer = scene->AddCameraLayer(mChoreName, owner)) {
            layer->PushCamera(agent);
            mpCameraScene = scene;
            mCameraLayerOwner = owner;
        }
    }
}

void ChoreAgentInst::End() {
    if (!mbBegun)
        return;
    mbBegun = false;
    if (Scene* scene = mpCameraScene.Get()) {
        scene->RemoveCameraLayer(mChoreName, mCameraLayerOwner);
        RenderCounters::RaiseRenderDelayTo(std::max<std::int32_t>(1, mRenderDelay));
    }
    mpCameraScene = nullptr;
    if (mbAttached) {
        mbAttached = false;
        Agent* agent = mpAgent.Get();
        if (!mAttachment.mbLeaveAttachedWhenComplete && agent != nullptr && agent->GetNode() != nullptr)
            agent->GetNode()->Detach(true);
    }
}

void ChoreAgentInst::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ChoreAgentInst> b(description);
    b.TypedEntries(&OwnAllocationEntries<ChoreAgentInst>::kEntries);
    b.BaseClass<Animation>();
}

void PtrModifyRefCount(ChoreAgentInst* instance, int delta) {
    instance->mRefCount += delta;
    if (instance->mRefCount == 0)
        delete instance;
}

// ChoreInst ------------------------------------------------------------------------------------

ChoreInst::ChoreInst() {
    Instances().AddTail(this);
    FrameOrder().Add(this);
}

ChoreInst::~ChoreInst() {
    Instances().Remove(this);
    FrameOrder().Remove(this);
    EndAll();
    for (Ptr<ChoreAgentInst>& instance : mAgentInsts)
        instance->Detach();
    mAgentInsts.clear();
    if (mpController != nullptr) {
        mpController->mKillCallbacks.Remove(Method1<ChoreInst, PlaybackController>(this, &ChoreInst::OnKilled));
        mpController->mStateCallbacks.Remove(Method1<ChoreInst, PlaybackController>(this, &ChoreInst::OnStateChanged));
        mpController->mCompletionCallbacks.Remove(
            Method1<ChoreInst, PlaybackController>(this, &ChoreInst::PlaybackCompleted));
    }
}

ChoreInst* ChoreInst::FromController(PlaybackController* controller) {
    return controller != nullptr ? controller->GetObjData<ChoreInst>(Symbol(), false) : nullptr;
}

WalkOrder<ChoreInst, &ChoreInst::mOrderIndex>& ChoreInst::FrameOrder() {
    static WalkOrder<ChoreInst, &ChoreInst::mOrderIndex> sOrder;
    return sOrder;
}

// One step of the frame's update: the instances ahead (at[1] to at[available - 1]; at[0] is the
// one updated next) are fetched a link deeper the nearer they are: the instance, then its
// controller and lanes, then its first lanes' controllers; an instance's update is short, so
// each link is fetched several instances before it is read. Holes read null. Inlined: a call
// that only reads and fetches counts as pure to the optimiser, which drops it.
[[gnu::always_inline]] inline void ChoreInst::FetchAhead(ChoreInst* const* at, std::size_t available) {
    auto ahead = [&](std::size_t distance) -> const ChoreInst* {
        return distance < available ? at[distance] : nullptr;
    };
    if (const ChoreInst* far = ahead(12))
        __builtin_prefetch(far);
    if (const ChoreInst* near = ahead(8)) {
        PlaybackController::Prefetch(near->mpController);
        __builtin_prefetch(near->mLanes.data());
    }
    if (const ChoreInst* next = ahead(4)) {
        const std::size_t lanes = std::min<std::size_t>(next->mLanes.size(), 2);
        for (std::size_t lane = 0; lane < lanes; ++lane)
            PlaybackController::Prefetch(next->mLanes[lane].mpController.Get());
    }
}

void ChoreInst::UpdateAll() {
    const WalkOrder<ChoreInst, &ChoreInst::mOrderIndex>::Walk walk(FrameOrder());
    std::vector<ChoreInst*>& instances = walk.Elements();
    // The size and the array are read each step: instances made meanwhile are reached, as on the
    // list, and may move the array. While the farthest instance fetched lies within it, nothing
    // is bounded.
    std::size_t i = 0;
    for (; i + kUpdateAhead < instances.size(); ++i) {
        FetchAhead(instances.data() + i, kUpdateAhead + 1);
        if (ChoreInst* instance = instances[i])
            instance->Update();
    }
    for (; i < instances.size(); ++i) {
        FetchAhead(instances.data() + i, instances.size() - i);
        if (ChoreInst* instance = instances[i])
            instance->Update();
    }
}

int ChoreInst::GetInstanceCount() {
    return Instances().GetCount();
}

void ChoreInst::Update() {
    if (mbEnded || mpController == nullptr)
        return;
    const bool active = mpController->IsActive();
    const float time = mpController->GetCurrentTime();
    for (Lane& lane : mLanes) {
        PlaybackController* controller = lane.mpController.Get();
        if (controller == nullptr)
            continue;
        // A resource without blocks plays for the whole chore.
        const bool whole = lane.mpResource->mBlocks.IsEmpty();
        const ChoreResource::Block* block = whole ? nullptr : lane.mpResource->FindBlockAt(time);
        const bool play = active && (whole || block != nullptr);
        if (block != nullptr) {
            // The lane lasts as long as its block, so a line's time left ends with the line.
            controller->SetLength(block->mEndTime - block->mStartTime);
            controller->SetTime(time - block->mStartTime);
        } else if (play) {
            controller->SetTime(time);
        }
        // What the lane plays contributes only while it plays: the subtitle of a line shows
        // exactly for its block. Deactivated before, activated after, so the mixers hear one
        // weight change either way.
        if (!play && controller->IsActive())
            controller->SetActive(false);
        controller->SetOwnedContribution(play ? 1.0f : 0.0f);
        if (play && !controller->IsActive())
            controller->SetActive(true);
    }
}

Chore* ChoreInst::GetChore() {
    if (!mhChore.IsEmpty())
        return mhChore.GetObject();
    return mpChore;
}

Ptr<ChoreAgentInst> ChoreInst::FindAgentInst(const Agent* agent) const {
    for (const Ptr<ChoreAgentInst>& instance : mAgentInsts) {
        if (agent != nullptr && instance->GetAgent() == agent)
            return instance;
    }
    return Ptr<ChoreAgentInst>();
}

Ptr<ChoreAgentInst> ChoreInst::FindAgentInstance(const String& name) const {
    for (const Ptr<ChoreAgentInst>& instance : mAgentInsts) {
        if (instance->GetAgentName().EqualsNoCase(name))
            return instance;
    }
    return Ptr<ChoreAgentInst>();
}

PlaybackController* ChoreInst::GetLane(int resourceIndex) const {
    for (const Lane& lane : mLanes) {
        if (lane.mResourceIndex == resourceIndex)
            return lane.mpController.Get();
    }
    return nullptr;
}

void ChoreInst::PlaybackCompleted(PlaybackController*) {
    if ((mChoreFlags & Chore::kResetNavCamsWhenDone) == 0)
        return;
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "ChoreInst::PlaybackCompleted %s is reseting nav cameras...\n",
               mChoreName.c_str());
    if (GetChoreHooks().mpResetAllNavCams != nullptr)
        GetChoreHooks().mpResetAllNavCams();
}

void ChoreInst::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ChoreInst> b(description);
    b.TypedEntries(&OwnAllocationEntries<ChoreInst>::kEntries);
}

void ChoreInst::Build(Chore& chore, const Map<String, String>& remap) {
    mChoreName = chore.mName;
    mChoreFlags = chore.mFlags.mFlags;
    if (HandleObjectInfo* record = chore.GetObjectInfo())
        mhChore.SetObjectInfo(record);
    else
        mpChore = &chore;

    // Pre-load what the chore plays while it is locked in the cache.
    HandleObjectInfo* record = chore.GetObjectInfo();
    if (record != nullptr)
        record->ModifyLockCount(1);
    Meta::PerformOperation(&chore, ::GetMetaClassDescription<Chore>(), nullptr, eMetaOpLoadDependencies, nullptr);
    if (record != nullptr)
        record->ModifyLockCount(-1);

    // A copy of the references: building may run code that edits the chore.
    const DCArray<Ptr<ChoreAgent>> agents(chore.mAgents);
    for (const Ptr<ChoreAgent>& choreAgent : agents) {
        if (!choreAgent)
            continue;
        String name = choreAgent->mAgentName;
        if (const String* target = remap.Find(name)) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "Remapping chore agent \"%s\" to world agent \"%s\"\n",
                       name.c_str(), target->c_str());
            name = *target;
        }
        if (name.empty() || name == Chore::kSkipAgentName)
            continue;
        const Ptr<Agent> agent = FindWorldAgent(name);
        if (!agent)
            continue;
        Ptr<ChoreAgentInst> instance =
            ChoreAgentInst::Build(chore, *choreAgent, agent.Get(), mpController, &ChoreInst::FindLane, this);
        if (!instance)
            continue;
        ApplyToAgent(agent.Get(), instance.Get(), mpController);
        // Moved, not copied: gcc 12 at -O2 sees a release after the copy's +1 as a use after
        // free (-Wuse-after-free, a false positive), and the move needs no count change.
        mAgentInsts.push_back(std::move(instance));
    }

    mpController->mKillCallbacks.Add(new Method1<ChoreInst, PlaybackController>(this, &ChoreInst::OnKilled));
    mpController->mStateCallbacks.Add(new Method1<ChoreInst, PlaybackController>(this, &ChoreInst::OnStateChanged));
    mpController->mCompletionCallbacks.Add(
        new Method1<ChoreInst, PlaybackController>(this, &ChoreInst::PlaybackCompleted));
}

PlaybackController* ChoreInst::LaneFor(int resourceIndex) {
    if (mbEnded)
        return nullptr;
    if (PlaybackController* lane = GetLane(resourceIndex))
        return lane;
    Chore* chore = GetChore();
    Ptr<ChoreResource> resource = chore != nullptr ? chore->GetResource(resourceIndex) : Ptr<ChoreResource>();
    if (!resource)
        return nullptr;
    Ptr<PlaybackController> lane(new PlaybackController());
    if (!lane)
        return nullptr;
    // The chore's contribution reaches the agents through the chore's controller: a lane's own
    // is 1 while it plays its block and 0 otherwise (Update), starting at 0.
    lane->SetFlags(PlaybackFlags::kContributionDisabled);
    lane->SetOwnedContribution(0.0f);
    // What the resources read of the chore's controller while they hand their values over.
    lane->SetFlags(mpController->GetFlags() & PlaybackFlags::kSkipConstantValues);
    lane->SetName(Symbol(resource->mResName));
    lane->SetPriority(resource->mPriority);
    lane->SetLength(chore->mLength);
    if (!lane->SetParent(mpController))
        return nullptr;
    // One array of the pool's size from the start: a chore's few lanes never move.
    if (mLanes.capacity() == 0)
        mLanes.reserve(kPooledLanes);
    mLanes.push_back({resourceIndex, resource, lane});
    return lane.Get();
}

PlaybackController* ChoreInst::FindLane(void* instance, int resourceIndex) {
    return static_cast<ChoreInst*>(instance)->LaneFor(resourceIndex);
}

void ChoreInst::OnKilled(PlaybackController*) {
    EndAll();
}

void ChoreInst::OnStateChanged(PlaybackController*) {
    Update();
}

void ChoreInst::EndAll() {
    if (mbEnded)
        return;
    mbEnded = true;
    for (Ptr<ChoreAgentInst>& instance : mAgentInsts) {
        for (Lane& lane : mLanes)
            instance->RemoveAnimatedValues(lane.mpController.Get());
    }
    Lanes lanes;
    lanes.swap(mLanes);
    for (Lane& lane : lanes) {
        if (lane.mpController && !lane.mpController->TestFlags(PlaybackFlags::kKilled))
            lane.mpController->Kill();
    }
}

// Chore ----------------------------------------------------------------------------------------

ChoreInst* Chore::CreateInstance(int priority, const Map<String, String>* remap, PlaybackController* controller) {
    if (controller == nullptr)
        return nullptr;
    // From the pool, where the registry's Delete (the controller's object data going) returns it.
    auto* instance = new ChoreInst();
    if (instance == nullptr)
        return nullptr;
    if (controller->AddObjData<ChoreInst>(instance, Symbol()) == nullptr) {
        delete instance;
        return nullptr;
    }
    instance->mpController = controller;
    const Map<String, String>& table = remap != nullptr && !remap->empty() ? *remap : GetDefaultAgentRemap();
    instance->Build(*this, table);

    controller->SetName(Symbol(mName));
    controller->SetPriority(priority);
    controller->SetLength(mLength);
    if (mFlags.Test(kPauseAtEnd))
        controller->SetFlags(PlaybackFlags::kPauseAtEnd);
    else
        controller->ClearFlags(PlaybackFlags::kPauseAtEnd);
    return instance;
}
