#pragma once

#include "containers/Map.h"
#include "containers/Ptr.h"
#include "containers/Set.h"
#include "containers/WeakPtr.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "playback/PlaybackController.h"
#include "playback/WalkOrder.h"
#include "propertyset/PropertySet.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class Agent;
class AnimatedValueTarget;
class Animation;
class AnimationMixerBase;
class AnimationValueInterfaceBase;
class ComputedValueBase;
class MemoryPool;
class MetaClassDescription;
class Node;
class PropertyKeyFunction;
class SkeletonInstance;

// The nodes of the managers' property maps, in the order they were made.
inline constexpr PoolFigures kAnimatedPropertyMapPool = {"AnimationManager::AnimatedPropertyMap", 0, 256, 256, -2};

// Binds animations to one agent. Whoever plays an animation on an agent hands it, with the
// controller that times it, to the agent's manager (object data of the agent's node under the
// empty Symbol). Each value goes where its flags say: a joint of the agent's SkeletonInstance
// (target kind 3), the mover (kind 4), the mesh (kinds 16 to 31 and 64 to 96), the style
// (kValueStyleTarget), or an agent property (kValuePropertyTarget), which the manager animates
// itself through two mixers per key. A kill callback on the controller takes everything bound
// under it away again, and once per frame the blended property values are written into the
// agent's property set.
//
// The mover, the mesh and the style belong to libraries above this one and are reached
// through AnimationHooks (animation/AnimatedValueTarget.h); without their hooks those values go
// nowhere.
//
// Every manager is on one global list in creation order (UpdateAll walks it). Managers come from
// the pool of their kind ("AnimationManager"), so the frame's walk over them in creation order
// walks memory in order; the registry's New and Delete go through the same pool. Main thread
// only; nothing locks.
class AnimationManager : public ListNode<AnimationManager, 0> {
public:
    // Target bits of ApplyAnimation and Update.
    static constexpr int kTargetSkeleton = 0x1;
    static constexpr int kTargetMover = 0x2;
    static constexpr int kTargetMesh = 0x4;
    static constexpr int kTargetProperties = 0x8;
    static constexpr int kTargetAll = -1;
    // What the engine frame updates: everything but the skeletons, which are posed when first
    // asked for (the renderer, the skinning, the navigation camera).
    static constexpr int kFrameUpdateMask = static_cast<int>(0xFFFFFFFEu);

    // Target kinds (bits 24 to 31 of a value's mFlags).
    static constexpr int kKindSkeleton = 3;
    static constexpr int kKindMover = 4;
    static constexpr int kKindFirstMeshTexture = 16;
    static constexpr int kKindLastMeshTexture = 31;
    static constexpr int kKindFirstMeshVertex = 64;
    static constexpr int kKindLastMeshVertex = 96;

    // RemoveAllAnimations gives up after this many passes that removed no controller.
    static constexpr int kMaxFruitlessPasses = 11;

    // One animated agent property: its key, the mixer of the plain contributions, the mixer of
    // the additive ones (kValueAdditive set on it) and the forwarder that writes the key. Both
    // mixers are of the value type of the value that first animated the key. The record owns
    // all three, and the computed record the frame blends into; it comes from the pool of its
    // kind ("AnimationManager::AnimatedPropertyValue").
    class AnimatedPropertyValue {
    public:
        AnimatedPropertyValue() = default;
        AnimatedPropertyValue(const AnimatedPropertyValue&) = delete;
        AnimatedPropertyValue& operator=(const AnimatedPropertyValue&) = delete;
        // Deletes the setter, then the base mixer, then the additive mixer, then the computed
        // record.
        ~AnimatedPropertyValue();

        static void* operator new(std::size_t size) noexcept;
        static void operator delete(void* memory) noexcept;
        static MemoryPool& GetPool();

        Symbol mKey;
        AnimationMixerBase* mpBaseMixer = nullptr;
        AnimationMixerBase* mpAdditiveMixer = nullptr;
        PropertyKeyFunction* mpSetter = nullptr;
        // The key's record in the agent's set, found once and kept while the set keeps it.
        PropertySet::KeySlot mSlot;
        // Made by the first update and reset after each: the frame neither allocates a record
        // nor searches the type's operations.
        ComputedValueBase* mpComputed = nullptr;
        // The value type's equivalence (or the default one), found with the computed record.
        MetaOperation mpEquivalence = nullptr;
        // Where the last update found the set and the key's value: only fetched ahead by the
        // frame's walk, never read, so a stale address does no harm.
        const void* mpSetHint = nullptr;
        const void* mpSetRecordHint = nullptr;
        const void* mpValueHint = nullptr;
    };
    // Key to record, ordered by the Symbol's value; the manager owns the records (the map's own
    // element operations never delete one). Its nodes come from the pool of their kind.
    using AnimatedPropertyMap =
        Map<Symbol, AnimatedPropertyValue*, std::less<Symbol>,
            PoolAllocator<std::pair<const Symbol, AnimatedPropertyValue*>, kAnimatedPropertyMapPool>>;

    // Empty, at the tail of the global list.
    AnimationManager();
    // No part of the engine copies a manager: a copy has the source's agent and prefixes, and
    // nothing bound (no controllers, no property records); it joins the list at the tail.
    AnimationManager(const AnimationManager& other);
    AnimationManager& operator=(const AnimationManager&) = delete;
    // Leaves the list, then RemoveAllAnimations (stops, completes and kills every controller
    // still bound), takes its kill callbacks off the controllers that stayed, then deletes the
    // property records.
    ~AnimationManager();

    // From the pool "AnimationManager"; null when it gives nothing (nothing is constructed).
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
    static MemoryPool& GetPool();

    // The manager on the agent's node (empty Symbol), made when absent and create is set; its
    // agent is set to the agent. Null without agent, node or manager.
    static AnimationManager* FromAgent(Agent* agent, bool create);

    // Binds the animation and its companions (CollectAnimations) to the agent under the
    // controller, for the targets the mask names (kTarget* bits; -1 all). A controller without
    // scene gets the agent's. Appends one kill callback to the controller per call. The two
    // trailing arguments are accepted for the callers that pass them and are not used (they
    // pass 0). Nothing without controller, animation or agent.
    void ApplyAnimation(Ptr<PlaybackController>& controller, Ptr<Animation> animation, int targets = kTargetAll,
                        int options = 0, int reserved = 0);
    // Inserts the animation into the set and, when it is cached and the prefixes are not
    // empty, each companion: for each prefix P, the cached animation named P followed by the
    // part of the animation's record name that starts at its first "_" (the whole name without
    // one). A companion that cannot be had, that names the animation itself, or that is the
    // animation itself, is skipped; each one found is locked for the controller's life.
    void CollectAnimations(PlaybackController* controller, Ptr<Animation> animation, Set<Ptr<Animation>>& out);
    // The kill callback: takes one of this manager's callbacks off the controller's list,
    // undoes everything bound under the controller (skeleton, mesh, style, both mixers of every
    // property), and unlists the controller once none of its callbacks is left on it.
    void OnControllerKilled(PlaybackController* controller);
    // Stops, completes and kills every bound controller, lowest pointer first. After
    // kMaxFruitlessPasses passes (over the whole call) that left the count unchanged, writes
    // "Can't remove all animations!" and gives up; those controllers stay.
    void RemoveAllAnimations();

    // The frame's work for the bits of mask: kTargetSkeleton poses the skeleton of an agent that
    // is not hidden; kTargetMesh updates the mesh's animated textures; kTargetProperties computes
    // each animated property and writes it when it has a contribution and differs from the
    // key's value or a contribution was added since the last write.
    void Update(int mask);
    // Update for every manager there is when it starts, in creation order; one deleted meanwhile
    // is skipped.
    static void UpdateAll(int mask);

    // The first bound controller (lowest pointer first) whose name is the name, counted; null
    // when none.
    Ptr<PlaybackController> FindController(const Symbol& name) const;
    // The record of the key, or null.
    AnimatedPropertyValue* FindAnimatedProperty(const Symbol& key) const;

    int GetAnimationCount() const { return mNumAnimations; }
    const Set<Ptr<PlaybackController>>& GetControllers() const { return mpControllers; }
    const AnimatedPropertyMap& GetAnimatedProperties() const { return mAnimatedProperties; }
    Agent* GetAgent() const { return mpAgent.Get(); }
    void SetAgent(Agent* agent);

    static int GetManagerCount();
    static AnimationManager* GetFirstManager();
    static AnimationManager* GetNextManager(const AnimationManager* manager);

    // Members "mpAgent", "mNumAnimations", "mpControllers"; the default typed entries.
    static void RegisterMetaClass(MetaClassDescription* description);

    Ptr<Agent> mpAgent; // counts nothing

private:
    // What the frame's walk reads of a manager follows the agent in its first cache line (the
    // pool keeps managers aligned): the record of the map's first key (null when empty) and the
    // map's size, kept with the map, and the skeleton remembered with its node.
    AnimatedPropertyValue* mpFirstProperty = nullptr;
    std::uint32_t mPropertyCount = 0;
    WeakPtr<SkeletonInstance> mSkeleton;
    const Node* mpSkeletonNode = nullptr;
    // The manager's place in the frame's array of every manager, in creation order.
    std::size_t mOrderIndex = 0;
    AnimatedPropertyMap mAnimatedProperties;

    // The property rule of ApplyAnimation for one value.
    void BindProperty(PropertySet* props, Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value);
    // Computes and, when due, writes one property.
    void UpdateProperty(PropertySet* props, AnimatedPropertyValue& record);
    void DeleteAnimatedProperties();
    // SkeletonInstance::FindOnAgent, remembered while the instance lives on the same node: the
    // frame does not search the node's object data.
    SkeletonInstance* FindSkeleton(Agent* agent);

    static WalkOrder<AnimationManager, &AnimationManager::mOrderIndex>& FrameOrder();
    // How many managers ahead of its work the frame's walk fetches.
    static constexpr std::size_t kWalkAhead = 7;
    // UpdateAll's walk over count managers, with the fetches ahead that the mask's work reads.
    template <bool kSkeletons, bool kProperties>
    static void Walk(std::vector<AnimationManager*>& managers, std::size_t count, int mask);
    template <bool kSkeletons, bool kProperties>
    static void FetchAhead(AnimationManager* const* at, std::size_t available);

public:
    // Companion prefixes; the walk animator keeps them equal to the agent's
    // "Walk Animation - Animation Set".
    Set<String> mAnimationSetPrefixes;
    std::int32_t mNumAnimations = 0;
    Set<Ptr<PlaybackController>> mpControllers;

private:
    // Rounds the size up to a multiple of 64 bytes (checked where the pool is).
    [[maybe_unused]] unsigned char mPadding[16];
};
META_TYPE_NAME(AnimationManager, "class AnimationManager");
META_TYPE_NAME(AnimationManager::AnimatedPropertyValue, "class AnimationManager::AnimatedPropertyValue");
