#include "animation/AnimationManager.h"

#include "animation/AnimatedValueTarget.h"
#include "animation/Animation.h"
#include "animation/AnimationHooks.h"
#include "animation/AnimationMixer.h"
#include "animation/ComputedValueBase.h"
#include "animation/SkeletonInstance.h"
#include "containers/ObjOwner.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/memory/MemoryPool.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "meta/OwnAllocationEntries.h"
#include "meta/PropertyKeyFunction.h"
#include "playback/GuardedList.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "resources/HandleObjectInfo.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <vector>

namespace {

using KillCallback = Method1<AnimationManager, PlaybackController>;

// Removal during UpdateAll (a manager deleted by another's work) moves the walk past it.
GuardedList<AnimationManager, 0>& Managers() {
    static GuardedList<AnimationManager, 0> sManagers;
    return sManagers;
}

AnimatedValueTarget* FindMesh(Agent* agent) {
    const auto find = GetAnimationHooks().mpFindMesh;
    return find != nullptr ? find(agent) : nullptr;
}

AnimatedValueTarget* FindStyle(Agent* agent) {
    const auto find = GetAnimationHooks().mpFindStyle;
    return find != nullptr ? find(agent) : nullptr;
}

AnimationMixerBase* CreateMixer(MetaClassDescription* type) {
    MixerRequest request;
    Meta::PerformOperation(nullptr, type, nullptr, eMetaOpCreateAnimMixer, &request);
    return request.mpMixer;
}

// One pool per kind of record the frame walks: a kind's records lie in the order they were made.
constexpr PoolFigures kAnimationManagerPool = {"AnimationManager", 0, 256, 256, -2};
static_assert(sizeof(AnimationManager) % 64 == 0, "the pool keeps each manager's frame line aligned");
constexpr PoolFigures kAnimatedPropertyValuePool = {"AnimationManager::AnimatedPropertyValue", 0, 256, 256, -2};

// How many of a skeleton's joints the frame's walk fetches ahead, with their mixers and what
// those compute from: an agent of a few joints is posed without waiting on them.
constexpr int kJointsFetchedAhead = 4;

// Fetches every cache line of the record at start (none without one). Inlined where it is
// used: a call that only reads and fetches counts as pure to the optimiser, which drops it.
[[gnu::always_inline]] inline void FetchRecord(const void* start, std::size_t bytes) {
    if (start == nullptr)
        return;
    const auto* first = static_cast<const char*>(start);
    for (std::size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(first + at);
    __builtin_prefetch(first + bytes - 1);
}

const char* TypeName(MetaClassDescription* type) {
    return type != nullptr && type->mpTypeInfoName != nullptr ? type->mpTypeInfoName : "(no type)";
}

} // namespace

// AnimatedPropertyValue ----------------------------------------------------------------------------

AnimationManager::AnimatedPropertyValue::~AnimatedPropertyValue() {
    delete mpSetter;
    delete mpBaseMixer;
    delete mpAdditiveMixer;
    delete mpComputed;
}

MemoryPool& AnimationManager::AnimatedPropertyValue::GetPool() {
    return GetClassPool<AnimatedPropertyValue, kAnimatedPropertyValuePool>();
}

void* AnimationManager::AnimatedPropertyValue::operator new(std::size_t) noexcept {
    return GetPool().Alloc(sizeof(AnimatedPropertyValue), kAnimatedPropertyValuePool.mpName);
}

void AnimationManager::AnimatedPropertyValue::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        GetPool().Free(memory);
}

// Life ----------------------------------------------------------------------------------------------

MemoryPool& AnimationManager::GetPool() {
    return GetClassPool<AnimationManager, kAnimationManagerPool>();
}

void* AnimationManager::operator new(std::size_t) noexcept {
    return GetPool().Alloc(sizeof(AnimationManager), kAnimationManagerPool.mpName);
}

void AnimationManager::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        GetPool().Free(memory);
}

AnimationManager::AnimationManager() {
    Managers().AddTail(this);
    FrameOrder().Add(this);
}

AnimationManager::AnimationManager(const AnimationManager& other)
    : ListNode<AnimationManager, 0>(), mpAgent(other.mpAgent), mAnimationSetPrefixes(other.mAnimationSetPrefixes) {
    Managers().AddTail(this);
    FrameOrder().Add(this);
}

AnimationManager::~AnimationManager() {
    Managers().Remove(this);
    FrameOrder().Remove(this);
    RemoveAllAnimations();
    // Controllers it could not remove must not call a manager that is gone.
    for (const Ptr<PlaybackController>& controller : mpControllers) {
        while (controller->mKillCallbacks.Remove(KillCallback(this, &AnimationManager::OnControllerKilled))) {
        }
    }
    mpControllers.clear();
    DeleteAnimatedProperties();
}

void AnimationManager::DeleteAnimatedProperties() {
    mpFirstProperty = nullptr;
    mPropertyCount = 0;
    for (auto& [key, record] : mAnimatedProperties)
        delete record;
    mAnimatedProperties.clear();
}

AnimationManager* AnimationManager::FromAgent(Agent* agent, bool create) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    if (node == nullptr)
        return nullptr;
    AnimationManager* manager = node->GetObjData<AnimationManager>(Symbol(), create);
    if (manager != nullptr)
        manager->mpAgent = agent;
    return manager;
}

void AnimationManager::SetAgent(Agent* agent) {
    mpAgent = agent;
}

int AnimationManager::GetManagerCount() {
    return Managers().GetCount();
}

AnimationManager* AnimationManager::GetFirstManager() {
    return Managers().GetHead();
}

AnimationManager* AnimationManager::GetNextManager(const AnimationManager* manager) {
    return GuardedList<AnimationManager, 0>::Next(manager);
}

// Binding -------------------------------------------------------------------------------------------

void AnimationManager::ApplyAnimation(Ptr<PlaybackController>& controller, Ptr<Animation> animation, int targets,
                                      int /*options*/, int /*reserved*/) {
    Agent* agent = mpAgent.Get();
    if (!controller || !animation || agent == nullptr)
        return;
    if (controller->GetScene() == nullptr && agent->GetScene() != nullptr)
        controller->SetScene(agent->GetScene());

    Set<Ptr<Animation>> animations;
    CollectAnimations(controller.Get(), animation, animations);

    SkeletonInstance* skeleton = (targets & kTargetSkeleton) != 0 ? SkeletonInstance::FindOnAgent(agent) : nullptr;
    if (skeleton == nullptr)
        targets &= ~kTargetSkeleton;
    AnimatedValueTarget* mover = nullptr;
    if ((targets & kTargetMover) != 0) {
        if (const auto getMover = GetAnimationHooks().mpGetMover)
            mover = getMover(agent, controller, animation.Get());
    }
    if (mover == nullptr)
        targets &= ~kTargetMover;
    AnimatedValueTarget* mesh = (targets & kTargetMesh) != 0 ? FindMesh(agent) : nullptr;
    if (mesh == nullptr)
        targets &= ~kTargetMesh;
    // Looked up when a value first needs them, then kept for the call.
    AnimatedValueTarget* style = nullptr;
    bool styleLooked = false;
    PropertySet* props = nullptr;
    bool propsLooked = false;

    for (const Ptr<Animation>& each : animations) {
        ++mNumAnimations;
        mpControllers.insert(controller);
        if (HandleObjectInfo* record = each->GetCacheRecord())
            controller->AddLockedResource(record);

        for (const Ptr<AnimationValueInterfaceBase>& pointer : each->mValues) {
            AnimationValueInterfaceBase* value = pointer.Get();
            if (value == nullptr)
                continue;
            const int kind = value->GetTargetKind();
            if ((targets & kTargetSkeleton) != 0 && kind == kKindSkeleton)
                skeleton->AddAnimatedValue(controller, value);
            if ((targets & kTargetMover) != 0 && kind == kKindMover)
                mover->AddAnimatedValue(controller, value, AnimatedValueTarget::eRouteMover);
            if ((targets & kTargetMesh) != 0) {
                if (kind >= kKindFirstMeshTexture && kind <= kKindLastMeshTexture)
                    mesh->AddAnimatedValue(controller, value, AnimatedValueTarget::eRouteMeshTexture);
                else if (kind >= kKindFirstMeshVertex && kind <= kKindLastMeshVertex)
                    mesh->AddAnimatedValue(controller, value, AnimatedValueTarget::eRouteMeshVertex);
            }
            if ((value->mFlags & AnimationValueInterfaceBase::kValueStyleTarget) != 0) {
                if (!styleLooked) {
                    style = FindStyle(agent);
                    styleLooked = style != nullptr;
                }
                if (style != nullptr)
                    style->AddAnimatedValue(controller, value, AnimatedValueTarget::eRouteStyle);
            }
            if ((targets & kTargetProperties) != 0 &&
                (value->mFlags & AnimationValueInterfaceBase::kValuePropertyTarget) != 0) {
                if (!propsLooked) {
                    props = agent->GetRuntimeProperties();
                    propsLooked = true;
                }
                BindProperty(props, controller, value);
            }
        }
    }

    // One callback per call, whatever the number of animations: each kill undoes one call.
    if (!controller->mKillCallbacks.Add(new KillCallback(this, &AnimationManager::OnControllerKilled)))
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kMemory,
                   "AnimationManager: no kill callback could be made; the animation stays bound\n");
}

void AnimationManager::CollectAnimations(PlaybackController* controller, Ptr<Animation> animation,
                                         Set<Ptr<Animation>>& out) {
    if (!animation)
        return;
    out.insert(animation);
    HandleObjectInfo* record = animation->GetCacheRecord();
    if (record == nullptr || mAnimationSetPrefixes.empty())
        return;

    const String& name = record->GetObjectName();
    const std::size_t underscore = name.find('_');
    const String base = underscore == String::npos ? name : String(name.substr(underscore));
    for (const String& prefix : mAnimationSetPrefixes) {
        const String companionName = prefix + base;
        if (Symbol(companionName.c_str()) == animation->mName)
            continue;
        Handle<Animation> companion(companionName);
        Animation* found = companion.GetObject();
        // A companion that resolves to the animation itself would lock it twice.
        if (found == nullptr || found == animation.Get())
            continue;
        if (controller != nullptr)
            controller->AddLockedResource(companion.GetObjectInfo());
        out.insert(Ptr<Animation>(found));
    }
}

void AnimationManager::BindProperty(PropertySet* props, Ptr<PlaybackController>& controller,
                                    AnimationValueInterfaceBase* value) {
    if (props == nullptr)
        return;
    const Symbol key = value->mName;
    if (!props->ExistKey(key, true))
        return;
    props->MakeKeyLocal(key);

    MetaClassDescription* type = value->GetValueType();
    if (type == nullptr)
        return;
    AnimatedPropertyValue* record = FindAnimatedProperty(key);
    if (record == nullptr) {
        AnimationMixerBase* base = CreateMixer(type);
        AnimationMixerBase* additive = base != nullptr ? CreateMixer(type) : nullptr;
        PropertyKeyFunction* setter = additive != nullptr ? new PropertyKeyFunction(props, key) : nullptr;
        record = setter != nullptr ? new AnimatedPropertyValue() : nullptr;
        if (record == nullptr) {
            delete setter;
            delete additive;
            delete base;
            ConsoleLog(ConsoleLevel::kNotice, ConsoleChannel::kAnimation,
                       "AnimationManager: no mixer for an animated property of type %s\n", TypeName(type));
            return;
        }
        additive->mFlags |= AnimationValueInterfaceBase::kValueAdditive;
        base->mName = key;
        additive->mName = key;
        record->mKey = key;
        record->mSlot = PropertySet::KeySlot(key);
        record->mpBaseMixer = base;
        record->mpAdditiveMixer = additive;
        record->mpSetter = setter;
        mAnimatedProperties[key] = record;
        mpFirstProperty = mAnimatedProperties.begin()->second;
        mPropertyCount = static_cast<std::uint32_t>(mAnimatedProperties.size());
    } else if (record->mpBaseMixer->GetValueType() != type) {
        // A mixer computes into records of its own type: a value of another would be written
        // over a record it does not fit.
        ConsoleLog(ConsoleLevel::kNotice, ConsoleChannel::kAnimation,
                   "AnimationManager: a value of type %s cannot animate a property mixed as %s\n", TypeName(type),
                   TypeName(record->mpBaseMixer->GetValueType()));
        return;
    }

    AnimationMixerBase* mixer = value->IsAdditive() ? record->mpAdditiveMixer : record->mpBaseMixer;
    mixer->AddValue(controller.Get(), value, 1.0f, -FLT_MAX, FLT_MAX);
    mixer->mFlags |= AnimationValueInterfaceBase::kValueApplyPending;
}

// Unbinding -----------------------------------------------------------------------------------------

void AnimationManager::OnControllerKilled(PlaybackController* controller) {
    if (controller == nullptr)
        return;
    --mNumAnimations;
    const KillCallback pattern(this, &AnimationManager::OnControllerKilled);
    controller->mKillCallbacks.Remove(pattern);
    // The controller stays listed while another of this manager's callbacks is on it: should
    // this manager go before that one runs (something the kill calls deletes the agent), its
    // destructor still finds the controller and takes the callback off.
    if (controller->mKillCallbacks.Find(pattern) == nullptr) {
        // The set's reference may be the last one; the pass that deletes controllers must not
        // find it at 0 while this runs.
        const Ptr<PlaybackController> hold(controller);
        mpControllers.erase(hold);
    }

    if (Agent* agent = mpAgent.Get()) {
        if (SkeletonInstance* skeleton = SkeletonInstance::FindOnAgent(agent))
            skeleton->RemoveValues(controller);
        if (AnimatedValueTarget* mesh = FindMesh(agent))
            mesh->RemoveAnimatedValues(controller);
        if (AnimatedValueTarget* style = FindStyle(agent))
            style->RemoveAnimatedValues(controller);
    }
    for (auto& [key, record] : mAnimatedProperties) {
        record->mpBaseMixer->RemoveValues(controller);
        record->mpAdditiveMixer->RemoveValues(controller);
    }
}

void AnimationManager::RemoveAllAnimations() {
    int fruitless = 0;
    while (!mpControllers.empty()) {
        const std::size_t before = mpControllers.size();
        const Ptr<PlaybackController> controller = *mpControllers.begin();
        controller->Stop();
        controller->CallCompletionCallbacks();
        controller->Kill();
        if (mpControllers.size() == before && ++fruitless >= kMaxFruitlessPasses) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "Can't remove all animations!\n");
            return;
        }
    }
}

// The frame -----------------------------------------------------------------------------------------

// Inlined into the frame's update, which asks once a frame.
inline SkeletonInstance* AnimationManager::FindSkeleton(Agent* agent) {
    Node* node = agent->GetNode();
    if (node == nullptr)
        return nullptr;
    if (node == mpSkeletonNode) {
        if (SkeletonInstance* skeleton = mSkeleton.Get())
            return skeleton;
    }
    // A destroyed instance reads null: the next one made on the node is found here.
    SkeletonInstance* skeleton = node->GetObjData<SkeletonInstance>(Symbol(), false);
    mSkeleton = skeleton;
    mpSkeletonNode = node;
    return skeleton;
}

void AnimationManager::Update(int mask) {
    Agent* agent = mpAgent.Get();
    if (agent == nullptr)
        return;
    if ((mask & kTargetSkeleton) != 0 && !agent->IsHidden()) {
        if (SkeletonInstance* skeleton = FindSkeleton(agent))
            skeleton->Update();
    }
    if ((mask & kTargetMesh) != 0) {
        if (AnimatedValueTarget* mesh = FindMesh(agent))
            mesh->UpdateAnimatedValues();
    }
    if ((mask & kTargetProperties) != 0 && mPropertyCount != 0) {
        if (PropertySet* props = agent->GetRuntimeProperties()) {
            // Most agents animate one property: its record is at hand, not in the map's node.
            if (mPropertyCount == 1) {
                UpdateProperty(props, *mpFirstProperty);
            } else {
                for (auto& [key, record] : mAnimatedProperties)
                    UpdateProperty(props, *record);
            }
        }
    }
}

void AnimationManager::UpdateProperty(PropertySet* props, AnimatedPropertyValue& record) {
    // The key was made local when it was bound; the slot finds it without a search each frame
    // and falls back to the parents once the key is gone from the set.
    PropertySet::KeyInfo* local = props->GetLocalKeyInfo(record.mSlot);
    void* current = local != nullptr ? local->GetValuePtr() : props->GetKeyValuePtr(record.mSlot, true);
    // Written only when they moved: a record left clean is not written back when the walk's
    // lines leave the cache.
    if (record.mpSetHint != props || record.mpValueHint != current) {
        record.mpSetHint = props;
        record.mpSetRecordHint = props->GetObjectInfo();
        record.mpValueHint = current;
    }
    if (current == nullptr)
        return;
    AnimationMixerBase* mixer = record.mpBaseMixer;
    MetaClassDescription* type = mixer->GetValueType();
    ComputedValueBase* computed = record.mpComputed;
    if (computed == nullptr) {
        Meta::PerformOperation(nullptr, type, nullptr, eMetaOpCreateComputedValue, &computed);
        if (computed == nullptr)
            return;
        record.mpComputed = computed;
        record.mpEquivalence = type != nullptr ? type->FindOperation(eMetaOpEquivalence) : nullptr;
        if (record.mpEquivalence == nullptr)
            record.mpEquivalence = Meta::GetDefaultOperation(eMetaOpEquivalence);
    }

    // The record's own storage: asked once, not at each use.
    void* result = computed->GetValue();
    mixer->ComputeValue(result, 0.0f, 1.0f);
    if (computed->HasContribution()) {
        bool write = (mixer->mFlags & AnimationValueInterfaceBase::kValueApplyPending) != 0;
        if (!write) {
            // A key that now holds another type cannot be compared with the result: it is
            // written, which gives it the mixer's type.
            if ((local != nullptr ? local->GetValueType() : props->GetKeyType(record.mKey)) != type) {
                write = true;
            } else {
                Meta::Equivalence equivalence;
                equivalence.mpOther = result;
                if (record.mpEquivalence != nullptr)
                    record.mpEquivalence(current, type, nullptr, &equivalence);
                write = !equivalence.mbEqual;
            }
        }
        if (write) {
            if (local != nullptr) {
                // What the setter's store does, through the record the slot already holds.
                local->mFlags &= ~PropertySet::KeyInfo::kFlagRemoved;
                local->SetValue(props, result, type);
            } else {
                // The agent may have been given another set since the record was made.
                record.mpSetter->mpPropertySet = props;
                record.mpSetter->Call1(result, type);
            }
            mixer->mFlags &= ~AnimationValueInterfaceBase::kValueApplyPending;
        }
    }
    // What the value referenced goes now, as it went with the record that each frame made.
    computed->Reset();
}

WalkOrder<AnimationManager, &AnimationManager::mOrderIndex>& AnimationManager::FrameOrder() {
    static WalkOrder<AnimationManager, &AnimationManager::mOrderIndex> sOrder;
    return sOrder;
}

// One step of the frame's walk: the managers ahead (at[1] to at[available - 1]; at[0] is the one
// updated next) are fetched one link deeper the nearer they are, each link from a record
// fetched at least one manager earlier: the manager, its agent and first property's record, the
// agent's node and skeleton, the property's mixer, computed record, set (and the set's cache
// record) and value, and the controller and value of the mixer's sole entry. Fetching further
// ahead asks for more lines at once than the core keeps in flight. Holes (managers deleted
// meanwhile) read null.
// Inlined into the walk for the same reason as FetchRecord.
template <bool kSkeletons, bool kProperties>
[[gnu::always_inline]] inline void AnimationManager::FetchAhead(AnimationManager* const* at, std::size_t available) {
    auto ahead = [&](std::size_t distance) -> const AnimationManager* {
        return distance < available ? at[distance] : nullptr;
    };
    // The first property's record of a manager fetched ahead.
    auto first = [](const AnimationManager* manager) -> const AnimatedPropertyValue* {
        return kProperties && manager != nullptr ? manager->mpFirstProperty : nullptr;
    };
    // The skeleton's first joints ahead: their records, then their mixers, then what a mixer of
    // one entry computes from (its controller and value).
    auto joints = [](const AnimationManager* manager, int& jointCount) -> const SklNodeData* {
        // Read through the weak pointer: an instance destroyed meanwhile reads null.
        const SkeletonInstance* skeleton = kSkeletons && manager != nullptr ? manager->mSkeleton.Get() : nullptr;
        if (skeleton == nullptr)
            return nullptr;
        jointCount = std::min(skeleton->mNodes.GetSize(), kJointsFetchedAhead);
        return skeleton->mNodes.begin();
    };
    if (const AnimationManager* far = ahead(7)) {
        // What the walk reads of a manager lies in its first line.
        __builtin_prefetch(far);
    }
    if (const AnimationManager* m = ahead(6)) {
        if constexpr (kSkeletons)
            __builtin_prefetch(m->mSkeleton.GetSlot());
        // The record spans two or three lines: its mixers lead, its slot and hints follow.
        if constexpr (kProperties)
            FetchRecord(first(m), sizeof(AnimatedPropertyValue));
    }
    if (const AnimationManager* m = ahead(5)) {
        if constexpr (kSkeletons)
            FetchRecord(m->mSkeleton.Get(), sizeof(SkeletonInstance));
        // Its node, scene, flags and properties lie across the agent.
        if (const Agent* agent = m->mpAgent.Get())
            FetchRecord(agent, sizeof(Agent));
    }
    int jointCount = 0;
    if (const AnimationManager* m = ahead(4)) {
        if (const SklNodeData* records = joints(m, jointCount))
            FetchRecord(records, static_cast<std::size_t>(jointCount) * sizeof(SklNodeData));
        // The node answers the skeleton and mesh look-ups from its object data, which may cross
        // into its second line; the pose asks for its parent.
        if (const Agent* agent = m->mpAgent.Get(); agent != nullptr && agent->GetNode() != nullptr) {
            FetchRecord(static_cast<const ObjOwner*>(agent->GetNode()), sizeof(ObjOwner));
            __builtin_prefetch(&agent->GetNode()->mpParent);
        }
    }
    // The first property's mixers, two managers before their sole entries are read from them.
    if (const AnimatedPropertyValue* record = first(ahead(4))) {
        __builtin_prefetch(record->mpBaseMixer);
        __builtin_prefetch(record->mpComputed);
    }
    if (const SklNodeData* records = joints(ahead(3), jointCount)) {
        for (int j = 0; j < jointCount; ++j) {
            if (records[j].mpMixer == nullptr)
                continue;
            __builtin_prefetch(records[j].mpMixer);
            // The pose writes the joint's node.
            if (const Node* node = records[j].mpNode.Get())
                __builtin_prefetch(&node->mLocalRotation);
        }
    }
    if (const AnimatedPropertyValue* record = first(ahead(3))) {
        // The set's key generation, children, callbacks and cache record span three lines.
        if (const char* set = static_cast<const char*>(record->mpSetHint)) {
            __builtin_prefetch(set);
            __builtin_prefetch(set + 64);
            __builtin_prefetch(set + 128);
        }
        __builtin_prefetch(record->mpSetRecordHint);
        __builtin_prefetch(record->mpValueHint);
        // A mixer of one entry holds what its computation reads of it.
        if (const AnimationMixerBase* mixer = record->mpBaseMixer) {
            PlaybackController::Prefetch(mixer->GetSoleController());
            __builtin_prefetch(mixer->GetSoleValue());
        }
    }
    if (const SklNodeData* records = joints(ahead(2), jointCount)) {
        for (int j = 0; j < jointCount; ++j) {
            // A joint's mixer is always one the value type's creator made.
            if (const auto* mixer = static_cast<const AnimationMixerBase*>(records[j].mpMixer)) {
                PlaybackController::Prefetch(mixer->GetSoleController());
                __builtin_prefetch(mixer->GetSoleValue());
            }
        }
    }
    if (const AnimatedPropertyValue* record = first(ahead(2)); record != nullptr && record->mpBaseMixer) {
        // The chore's mixer under the agent's, and its controller.
        if (const AnimationMixerBase* inner = record->mpBaseMixer->GetSoleMixerSeen())
            PlaybackController::Prefetch(inner->GetSoleController());
    }
    if (const SklNodeData* records = joints(ahead(1), jointCount)) {
        for (int j = 0; j < jointCount; ++j) {
            const auto* mixer = static_cast<const AnimationMixerBase*>(records[j].mpMixer);
            if (const AnimationMixerBase* inner = mixer != nullptr ? mixer->GetSoleMixerSeen() : nullptr)
                PlaybackController::Prefetch(inner->GetSoleController());
        }
    }
}

template <bool kSkeletons, bool kProperties>
void AnimationManager::Walk(std::vector<AnimationManager*>& managers, std::size_t count, int mask) {
    std::size_t i = 0;
    // While the farthest manager fetched lies within the walk, nothing is bounded. The array is
    // read afresh each step: a manager made meanwhile may move it.
    for (; i + kWalkAhead < count; ++i) {
        FetchAhead<kSkeletons, kProperties>(managers.data() + i, kWalkAhead + 1);
        if (AnimationManager* manager = managers[i])
            manager->Update(mask);
    }
    for (; i < count; ++i) {
        FetchAhead<kSkeletons, kProperties>(managers.data() + i, count - i);
        if (AnimationManager* manager = managers[i])
            manager->Update(mask);
    }
}

void AnimationManager::UpdateAll(int mask) {
    const WalkOrder<AnimationManager, &AnimationManager::mOrderIndex>::Walk walk(FrameOrder());
    std::vector<AnimationManager*>& managers = walk.Elements();
    // Managers made meanwhile wait for the next frame, as on the list.
    const std::size_t count = managers.size();
    const bool skeletons = (mask & kTargetSkeleton) != 0;
    const bool properties = (mask & kTargetProperties) != 0;
    if (skeletons && properties)
        Walk<true, true>(managers, count, mask);
    else if (skeletons)
        Walk<true, false>(managers, count, mask);
    else if (properties)
        Walk<false, true>(managers, count, mask);
    else
        Walk<false, false>(managers, count, mask);
}

// Queries -------------------------------------------------------------------------------------------

Ptr<PlaybackController> AnimationManager::FindController(const Symbol& name) const {
    for (const Ptr<PlaybackController>& controller : mpControllers) {
        if (controller->GetName() == name)
            return controller;
    }
    return Ptr<PlaybackController>();
}

AnimationManager::AnimatedPropertyValue* AnimationManager::FindAnimatedProperty(const Symbol& key) const {
    const auto found = mAnimatedProperties.find(key);
    return found != mAnimatedProperties.end() ? found->second : nullptr;
}

void AnimationManager::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AnimationManager> b(description);
    b.TypedEntries(&OwnAllocationEntries<AnimationManager>::kEntries);
    b.Member<&AnimationManager::mpAgent>("mpAgent");
    b.Member<&AnimationManager::mNumAnimations>("mNumAnimations");
    b.Member<&AnimationManager::mpControllers>("mpControllers");
}
