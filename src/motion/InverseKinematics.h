#pragma once

#include "animation/Animation.h"
#include "containers/DArray.h"
#include "containers/Ptr.h"
#include "core/Symbol.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "motion/InverseKinematicsBase.h"
#include "resources/HandleLock.h"
#include "scene/Node.h"

#include <cstdint>

class IKAnimatedValue;
class SklNodeData;

// Inverse kinematics towards an animation pose: the end of a joint chain reaches the position
// and world rotation the end joint has in mhTargetAnimation. The solved rotations are published
// through the IKAnimatedValues of the embedded animation.
//
// Keys of the applied chore resource: "Target Node" (Symbol, the end joint) and "Chain Length"
// (int, how many joints from the end get values). They only store: the chain is built when the
// object is applied. Each frame the chain is solved so the end joint reaches the target pose's
// position, and the end joint also takes the pose's world rotation. Chains shorter than three
// joints are not solved.
class InverseKinematics : public InverseKinematicsBase {
public:
    // One joint of the chain, end joint first.
    struct ChainEntry {
        SklNodeData* mpJoint = nullptr;                       // the skeleton instance's record
        IKAnimatedValue* mpValue = nullptr;                   // in mAnimation, or null
        AnimationValueInterfaceBase* mpTargetValue = nullptr; // in the target animation, or null
        Quaternion mRestRotation;
        Vector3 mRestPosition;
    };

    InverseKinematics() = default;
    // The base's copy; a lock of its own on the target animation; end joint, chain length and a
    // chain array of its own (the source's size and capacity); an embedded animation whose values
    // are copies of the source's, which the copied entries name instead of the source's.
    InverseKinematics(const InverseKinematics& other);
    InverseKinematics& operator=(const InverseKinematics&) = delete;
    ~InverseKinematics() override;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    // Drops the chain: the node above it, its entries, and the embedded animation's values
    // (deleted); the storage stays.
    void ReleaseChain();
    // Builds the chain from the bound skeleton instance: from the joint mTargetNode up through
    // its joint ancestors, values for the first mChainLength; mpBaseNode is the first ancestor
    // that is no joint. Empty without target animation, instance or joint of that name.
    void BuildChain();

    void Solve() override;
    void ClearChainWeights() override;
    void ReleaseTargetNode() override { mpBaseNode = nullptr; }
    void MarkJointsDirty() override;
    void Attach(ChorePlayContext& context) override;

    // Key callbacks.
    void SetTargetNode(const Symbol* name);
    void SetChainLength(std::int32_t length) { mChainLength = length; }

    // Writes "Properties\\Modules\\module_inversekinematics.prop" below the game data with the
    // keys' defaults; false, with a console line, when it cannot be written.
    static bool WriteModuleProperties();

    static void RegisterMetaClass(MetaClassDescription* description);

    // 20: the default member walk; 1, or 0 when the walk answers 0.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // 11 (user data: float out): the target animation's length, loading it when needed; 1.0 when
    // the lock is empty or the animation cannot be had.
    static MetaOpResult MetaOperation_GetLength(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    HandleLock<Animation> mhTargetAnimation;
    Symbol mTargetNode;            // the chain's end joint ("Target Node")
    std::int32_t mChainLength = 0; // joints that get values ("Chain Length")
    DArray<ChainEntry> mChain;
    Ptr<Node> mpBaseNode; // the first ancestor of the chain that is no joint; empty for none
    Animation mAnimation;
};
META_TYPE_NAME(InverseKinematics, "class InverseKinematics");
