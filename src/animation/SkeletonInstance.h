#pragma once

#include "animation/AnimationValueInterfaceBase.h"
#include "animation/Skeleton.h"
#include "animation/SkeletonSolver.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Ptr.h"
#include "containers/WeakPointerID.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "resources/HandleLock.h"
#include "scene/Agent.h"
#include "scene/Node.h"

#include <cstddef>
#include <cstdint>

class MemoryPool;
class SkeletonInstance;
struct PresampledTransform;

// One posed node of a skeleton instance: the node, the joint's rest and homogenous data copied
// from its skeleton entry, the mixer its animated values blend in (owned, made when the first
// value binds) and the last blended local transform.
class SklNodeData {
public:
    // Bits of mFlags.
    static constexpr std::uint32_t eEssential = 0x1;     // posed also when only essential joints are
    static constexpr std::uint32_t eBlendFromBase = 0x2; // blends start at mBaseXform, not the identity
    static constexpr std::uint32_t eNonHomogenous = 0x4; // the first value bound was not homogenised
    static constexpr std::uint32_t eHomogenous = 0x8;    // the first value bound was homogenised
    static constexpr std::uint32_t eSolverDriven = 0x10; // an attached solver drives the joint

    SklNodeData() = default;
    // A record of the node (one reference): eBlendFromBase, and eEssential when the entry's
    // flags have it.
    SklNodeData(Node* node, SkeletonInstance* instance, const Skeleton::Entry* entry);
    // Another reference to the node with its rest data and flags; the base is the identity and
    // the mixer stays with the source.
    SklNodeData(const SklNodeData& other);
    SklNodeData& operator=(const SklNodeData& other);
    // Moves keep everything, the mixer too, so the joint array can grow and shift.
    SklNodeData(SklNodeData&& other) noexcept;
    SklNodeData& operator=(SklNodeData&& other) noexcept;
    // Deletes the mixer, then drops the node reference.
    ~SklNodeData();

    // Poses the node from its mixer (nothing without one). essentialOnly skips joints without
    // eEssential; a solver pass evaluates only eSolverDriven records, and only a solver pass
    // commits the base of those. translationScale is the joint's mAnimTranslationScale.
    void UpdateNode(bool essentialOnly, bool solverPass, const Vector3& translationScale);
    // Whether UpdateNode poses the node in such a pass.
    bool IsPosedIn(bool essentialOnly, bool solverPass) const;
    // UpdateNode, with the records of the mixer's entries that samples names evaluated ahead (a
    // transform mixer's; see ComputeTransformMix).
    void UpdateNode(bool essentialOnly, bool solverPass, const Vector3& translationScale,
                    const PresampledTransform* samples, int count);

    static void RegisterMetaClass(MetaClassDescription* description);

    Ptr<Node> mpNode;
    Transform mBaseXform;
    Transform mRestXform;
    float mBoneLength = 1.0f;
    Vector3 mHomogenousPos;
    Quaternion mHomogenousRot;
    AnimationValueInterfaceBase* mpMixer = nullptr;
    std::uint32_t mFlags = 0;
};
META_TYPE_NAME(SklNodeData, "class SklNodeData");

// Joint arrays of up to kPooledJoints records come from pools of their kind, one per capacity
// class (4, 8, ... joints), in the order they were made, so a frame that poses skeleton after
// skeleton walks their joints in order; longer arrays come from the engine heap. Main thread
// only, as the instances are.
template <> struct DCArrayStorage<SklNodeData> {
    static constexpr int kPooledJoints = 128;
    static void* Alloc(std::size_t bytes);
    static void Free(void* block);
    // The pool of the class holding count joints; null past kPooledJoints.
    static MemoryPool* PoolFor(int count);
};

// A named node that another subsystem inserts into the joint hierarchy (look-at puts one
// between a joint and its parent). Owned by the instance's list of extra nodes.
class SklExtraNodeData : public SklNodeData, public ListNode<SklExtraNodeData, 0> {
public:
    SklExtraNodeData() = default;
    SklExtraNodeData(const SklExtraNodeData&) = delete;
    SklExtraNodeData& operator=(const SklExtraNodeData&) = delete;

    Map<String, float> mResourceGroupMembership;
};

// A skeleton built out of scene nodes for one agent: a root node "Skeleton Instance" under the
// agent's node, one joint node per skeleton entry below it (records in entry order), and extra
// named nodes made on request. Animated transform values bind to joints by name; Update poses
// the joints at most once per engine frame, around the attached solvers.
//
// Life: made by SetupAgent during agent set-up and kept as the agent node's object data (of
// type SkeletonInstance under the empty Symbol) until the node's object data goes; the
// skeleton stays locked meanwhile. Main thread only; nothing locks.
class SkeletonInstance : public WeakPointerID {
public:
    static constexpr const char* kRootNodeName = "Skeleton Instance";
    static constexpr const char* kSkeletonFileKey = "Skeleton File";

    SkeletonInstance() = default;
    // The same agent (no count), another reference to the root node, another lock of the
    // skeleton, copies of the joint records (with the source's capacity) and the frame stamp.
    // The weak-pointer slot, the extra nodes, the solvers and the key callbacks belong to the
    // source alone: the copy starts without them.
    SkeletonInstance(const SkeletonInstance& other);
    SkeletonInstance& operator=(const SkeletonInstance&) = delete;
    // Deletes the extra nodes, the agent's key callbacks this instance owns and the joint
    // records; takes its kill callback off the controller of every solver still attached and
    // lets them go (their weak pointers then read null); unlocks the skeleton.
    ~SkeletonInstance() override;

    // From the pool "SkeletonInstance", in the order they were made; the registry's New and
    // Delete go through the same pool.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
    static MemoryPool& GetPool();

    // A new instance of the skeleton below parent (which may not be null): the root node and
    // one joint node per entry carrying its mLocalPos and mLocalQuat under the node of its
    // parent entry (a parent later in the file works). A parent index out of range, or one
    // that would close a loop of parents, gets a console line and the joint hangs under the
    // root. With an agent the instance is attached to parent as its object data. Null when no
    // memory could be had.
    static SkeletonInstance* Create(Skeleton& skeleton, const Ptr<Agent>& agent, const Ptr<Node>& parent,
                                    const Handle<Skeleton>& handle);

    // The skeleton module's attach step: an instance for an agent that inherits the module
    // file and whose "Skeleton File" (parents searched) names a skeleton that loads; else none,
    // silently.
    static void SetupAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);

    // Copies the (computed) homogenous data and the flags of every entry into the joint record
    // of that name; the binding mode goes, so the next value bound captures the base again.
    // Nothing when the skeleton does not load.
    void ResetHomogenousInfo(const Handle<Skeleton>& handle);

    // The first joint record whose node has the name, or null (extra nodes are not searched).
    SklNodeData* FindNodeData(const Symbol& name);
    // The first joint record of the name, else the first extra node of it, else null.
    SklNodeData* FindNode(const Symbol& name);
    // The extra node of the name; when none and create is set, a new unattached one at the tail
    // (its node belongs to the agent and has the name; the caller places it), else null.
    SklExtraNodeData* FindOrAddNode(const Symbol& name, bool create);
    // Orders the extra nodes so that none comes after one of its descendants.
    void SortExtraNodes();

    // Files a Transform value under the joint (or else the last extra node) of its name. The
    // first value decides the joint's convention and captures its base from the node; a value
    // of the other convention afterwards is refused with a console line. False, silently, for
    // a value of no node's name or not of type Transform.
    bool AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value);
    // Every record's mixer drops the controller's values; the mixers stay.
    void RemoveValues(PlaybackController* controller);

    // Poses the skeleton once per engine frame: the skeleton of the agent whose joint the
    // agent's node hangs from first, then a pass, the solvers, the solver pass, their EndSolve.
    // Only essential joints are posed while no frame has advanced game time in a scene with
    // "Scene Enable Stop Motion".
    void Update();
    void UpdatePose(bool essentialOnly, bool solverPass);

    // Appends the solver and lets it mark its joints; its controller's kill removes it again.
    // Nothing for a solver without controller or one already attached somewhere.
    void AddSolver(SkeletonSolver* solver);
    // Lets go every solver of the controller; the remaining solvers mark their joints anew.
    void RemoveSolvers(PlaybackController* controller);

    // One matrix per joint record: its node's world transform relative to the agent's node,
    // times the inverse of its rest transform. Writes at most count matrices; answers how many
    // it wrote.
    int ComputeSkinningMatrices(Matrix4* out, int count);

    // The instance on the agent's node, or null.
    static SkeletonInstance* FindOnAgent(Agent* agent);

    int GetJointCount() const { return mNodes.GetSize(); }
    Node* GetRootNode() const { return mpRootNode.Get(); }
    Skeleton* GetSkeleton() const { return mhSkeleton.GetObject(); }

    static void RegisterMetaClass(MetaClassDescription* description);

    Ptr<Agent> mpAgent; // counts nothing
    Ptr<Node> mpRootNode;
    HandleLock<Skeleton> mhSkeleton;
    DCArray<SklNodeData> mNodes;
    LinkedList<SklExtraNodeData, 0> mExtraNodes;
    LinkedList<SkeletonSolver, 0> mSolvers;
    std::int32_t mLastUpdateFrame = -1;

private:
    friend class SkeletonSolver;

    // Builds the nodes of a new instance; false when memory ran out.
    bool Build(Skeleton& skeleton, const Ptr<Node>& parent);
    // Takes the solver's kill callback off its controller and unlinks it.
    void Unlink(SkeletonSolver* solver);
    // Unlink, Detach, and the remaining solvers mark their joints anew.
    void RemoveSolver(SkeletonSolver* solver);
    void RemarkSolverJoints();
};
META_TYPE_NAME(SkeletonInstance, "class SkeletonInstance");
