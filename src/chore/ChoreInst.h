#pragma once

#include "animation/Animation.h"
#include "chore/Chore.h"
#include "containers/Ptr.h"
#include "containers/WeakPtr.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "playback/WalkOrder.h"
#include "resources/Handle.h"
#include "scene/Agent.h"
#include "scene/Scene.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

class ChoreAgentInst;
class ChoreInst;
class MemoryPool;
class PlaybackController;

// What each resource's operation eMetaOpPlay receives while a chore instance is built: what an animation
// reads (AnimationPlayRequest: the lane's controller, the resource's blocks and flags, the world
// agent, the agent instance as value taker), and the chore, the chore agent and the resource
// themselves.
struct ChorePlayContext : AnimationPlayRequest {
    const Chore* mpChore = nullptr; // the chore being instanced (a chore inside it keeps it)
    ChoreAgent* mpChoreAgent = nullptr;
    ChoreResource* mpResource = nullptr;
    ChoreAgentInst* mpAgentInst = nullptr;
    Agent* mpWorldAgent = nullptr;
};

// The part of a chore instance that plays on one world agent: an animation whose values are
// mixers, one per value name, type and routing flags (target kind, property and style targets,
// additive, homogenised; made by the value type's operation eMetaOpCreateAnimMixer), into which the chore agent's
// resources put their values, each under its resource's controller. Applied to the agent under
// the chore's controller, it is what the agent's own mixers see of the chore.
//
// While its controller is active it also holds the chore agent's attachment and, for an agent
// that carries a camera, a camera layer of its own in the agent's scene; both go when the
// controller stops or dies (a removed layer holds rendering back for the chore's render delay,
// at least one frame).
//
// Counted (Ptr<ChoreAgentInst>); the last reference deletes it. Instances come from the pool of
// their kind, in the order they were made. The controller it was built for
// must outlive it or Detach it first (its chore instance does). Main thread only.
class ChoreAgentInst : public Animation {
public:
    // A new instance for agent (may be null: nothing plays) named after choreAgent, whose length
    // is the chore's; each enabled resource the chore agent lists plays through its own
    // operation eMetaOpPlay, under laneFor(resource index) when given (the chore instance's lanes), else
    // under controller. Null when no instance can be had.
    using LaneFinder = PlaybackController* (*)(void* owner, int resourceIndex);
    static Ptr<ChoreAgentInst> Build(Chore& chore, ChoreAgent& choreAgent, Agent* agent, PlaybackController* controller,
                                     LaneFinder laneFor = nullptr, void* laneOwner = nullptr);

    // Empty; Build makes the ones that play.
    ChoreAgentInst() = default;
    ChoreAgentInst(const ChoreAgentInst&) = delete;
    ChoreAgentInst& operator=(const ChoreAgentInst&) = delete;
    // Detaches, then deletes its mixers (which release their contributions).
    ~ChoreAgentInst() override;

    // From the pool "ChoreAgentInst"; null when it gives nothing (nothing is constructed).
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
    static MemoryPool& GetPool();

    MetaClassDescription* GetMetaClassDescription() override;

    // Puts value into the mixer of its name, value type and routing flags (made on first use,
    // flagged as the value is) under controller, weight 1. A value type without operation eMetaOpCreateAnimMixer is
    // left out.
    void AddAnimatedValue(PlaybackController* controller, AnimationValueInterfaceBase* value, float start, float end);
    // Takes every contribution of controller out of the mixers.
    void RemoveAnimatedValues(PlaybackController* controller);

    // Ends what the instance holds in the world (camera layer; attachment unless it is left)
    // and lets go of the controller's callbacks. Nothing after the first call.
    void Detach();

    Agent* GetAgent() const { return mpAgent.Get(); }
    const String& GetAgentName() const { return mAgentName; }
    PlaybackController* GetController() const { return mpController; }
    bool HasCameraLayer() const { return mpCameraScene.Get() != nullptr; }
    std::int32_t GetCameraLayerOwner() const { return mCameraLayerOwner; }

    static void RegisterMetaClass(MetaClassDescription* description);

    std::int32_t mRefCount = 0; // Ptr references

private:
    // The state callback of the controller: active takes the attachment and the camera layer,
    // inactive lets them go.
    void OnStateChanged(PlaybackController* controller);
    void Begin();
    void End();

    WeakPtr<Agent> mpAgent;
    String mAgentName;
    String mChoreName;
    std::int32_t mRenderDelay = 0;
    ChoreAgent::Attachment mAttachment;
    PlaybackController* mpController = nullptr;
    bool mbBegun = false;
    bool mbAttached = false;
    WeakPtr<Scene> mpCameraScene;
    std::int32_t mCameraLayerOwner = 0;
};
META_TYPE_NAME(ChoreAgentInst, "class ChoreAgentInst");

void PtrModifyRefCount(ChoreAgentInst* instance, int delta);

// A chore playing on a controller: made by Chore::CreateInstance (from the pool of its kind, in
// the order they were made) and owned by the controller as its object data (empty Symbol).
//
// Each enabled resource that an agent plays gets a lane: a child controller of the chore's
// controller whose time the per-frame update (UpdateAll) sets to the chore's time minus the start
// of the resource's block at that time (its length: the block's), and which is active, with a
// contribution of 1, only while the chore's controller is active and the time lies in one of the
// resource's blocks (ends included); otherwise it is inactive and contributes 0. The chore's own
// contribution is not the lanes' (it reaches the agents once, through the chore's controller). The agents'
// instances are applied to their world agents under the chore's controller
// (AnimationManager::ApplyAnimation, all targets). Killing the chore's controller kills the lanes
// and ends the agents' instances; its completion runs PlaybackCompleted.
//
// Main thread only.
class ChoreInst : public ListNode<ChoreInst, 0> {
public:
    ChoreInst();
    ChoreInst(const ChoreInst&) = delete;
    ChoreInst& operator=(const ChoreInst&) = delete;
    // Leaves the list, kills the lanes, detaches the agents' instances and takes its callbacks
    // off the controller.
    ~ChoreInst();

    // From the pool "ChoreInst"; null when it gives nothing (nothing is constructed). The
    // registry's New and Delete go through the same pool.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
    static MemoryPool& GetPool();
    // The pool of lane arrays (see mLanes).
    static MemoryPool& GetLanePool();

    // The chore instance of controller (object data under the empty Symbol), or null.
    static ChoreInst* FromController(PlaybackController* controller);
    // Every chore instance, in creation order: Update. Instances made meanwhile are updated in
    // the same walk; one deleted meanwhile is skipped.
    static void UpdateAll();
    static int GetInstanceCount();

    // The lanes follow the chore's controller (see above).
    void Update();

    // The chore: the one behind the handle when the chore is cached (loaded on demand), else
    // the one the instance was built from while it lives. Null when neither.
    Chore* GetChore();
    PlaybackController* GetController() const { return mpController; }
    // The agent instance bound to agent / whose chore agent name equals name (ignoring case);
    // null when none.
    Ptr<ChoreAgentInst> FindAgentInst(const Agent* agent) const;
    Ptr<ChoreAgentInst> FindAgentInstance(const String& name) const;
    int GetAgentInstCount() const { return static_cast<int>(mAgentInsts.size()); }
    // The lane of the resource at index, or null.
    PlaybackController* GetLane(int resourceIndex) const;
    int GetLaneCount() const { return static_cast<int>(mLanes.size()); }

    // The completion callback: with the chore's kResetNavCamsWhenDone, logs
    // "ChoreInst::PlaybackCompleted <name> is reseting nav cameras..." and resets them
    // (ChoreHooks::mpResetAllNavCams).
    void PlaybackCompleted(PlaybackController* controller);

    static void RegisterMetaClass(MetaClassDescription* description);

private:
    friend class Chore;

    struct Lane {
        int mResourceIndex = -1;
        Ptr<ChoreResource> mpResource;
        Ptr<PlaybackController> mpController;
    };
    // Lane arrays of up to kPooledLanes come from the pool "ChoreInst::Lane", in the order they
    // were made, so the frame's walk over the instances finds their lanes in order; longer
    // arrays come from the engine heap.
    static constexpr std::size_t kPooledLanes = 4;
    template <class T> struct LaneAllocator {
        using value_type = T;
        LaneAllocator() = default;
        template <class U> LaneAllocator(const LaneAllocator<U>&) {}
        T* allocate(std::size_t count) {
            if (void* lanes = AllocLanes(count * sizeof(T)))
                return static_cast<T*>(lanes);
            throw std::bad_alloc();
        }
        void deallocate(T* lanes, std::size_t count) noexcept { FreeLanes(lanes, count * sizeof(T)); }
        bool operator==(const LaneAllocator&) const = default;
    };
    using Lanes = std::vector<Lane, LaneAllocator<Lane>>;
    static void* AllocLanes(std::size_t bytes);
    static void FreeLanes(void* lanes, std::size_t bytes) noexcept;

    // The steps of Chore::CreateInstance after the instance is attached.
    void Build(Chore& chore, const Map<String, String>& remap);
    PlaybackController* LaneFor(int resourceIndex);
    static PlaybackController* FindLane(void* instance, int resourceIndex);
    void OnKilled(PlaybackController* controller);
    void OnStateChanged(PlaybackController* controller);
    void EndAll();

    // What the frame's update reads comes first, in one cache line.
    PlaybackController* mpController = nullptr; // the owner
    bool mbEnded = false;
    Lanes mLanes;
    String mChoreName;
    std::uint32_t mChoreFlags = 0;
    Handle<Chore> mhChore;
    Chore* mpChore = nullptr; // the chore built from, when it has no cache record
    std::vector<Ptr<ChoreAgentInst>> mAgentInsts;
    // The instance's place in the frame's array of every instance, in creation order.
    std::size_t mOrderIndex = 0;
    // Rounds the size up to a multiple of 64 bytes, so that the pool keeps each instance's first
    // line aligned (checked where the pool is).
    [[maybe_unused]] unsigned char mPadding[48];
    static WalkOrder<ChoreInst, &ChoreInst::mOrderIndex>& FrameOrder();
    // How many instances ahead of its work the frame's update fetches.
    static constexpr std::size_t kUpdateAhead = 12;
    static void FetchAhead(ChoreInst* const* at, std::size_t available);
};
META_TYPE_NAME(ChoreInst, "class ChoreInst");
