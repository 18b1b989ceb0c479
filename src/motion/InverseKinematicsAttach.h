#pragma once

#include "animation/Animation.h"
#include "containers/DArray.h"
#include "containers/Ptr.h"
#include "core/Symbol.h"
#include "core/math/Quaternion.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "motion/InverseKinematicsBase.h"
#include "scene/Node.h"

#include <cstdint>

class IKAnimatedValue;
class SklNodeData;

// Inverse kinematics towards a node: the end of a joint chain reaches a node of an agent (its
// own agent by default), as a hand holding on to a prop. The solved rotations are published
// through the IKAnimatedValues of the embedded animation.
//
// Keys of the applied chore resource: "Target Node", "Chain Length", "Attach Agent" and
// "Attach Node" (the Symbol of "default" for the skeleton's own agent and the agent's own
// node). They only store: the chain is built when the object is applied. The end joint never
// gets a value, so a chain length of 1 publishes nothing. Chains shorter than three joints are
// not solved.
class InverseKinematicsAttach : public InverseKinematicsBase {
public:
    // One joint of the chain, end joint first.
    struct ChainEntry {
        SklNodeData* mpJoint = nullptr;     // the skeleton instance's record
        IKAnimatedValue* mpValue = nullptr; // in mAnimation, or null
        Quaternion mRotation;               // the joint's rotation at the build, then the last solved
    };

    InverseKinematicsAttach() = default;
    // The base's copy; the names and chain length; a chain array of its own (the source's size and
    // capacity); an embedded animation whose values are copies of the source's, which the copied
    // entries name instead of the source's.
    InverseKinematicsAttach(const InverseKinematicsAttach& other);
    InverseKinematicsAttach& operator=(const InverseKinematicsAttach&) = delete;
    ~InverseKinematicsAttach() override;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    // Drops the chain: the node above it, its entries, and the embedded animation's values
    // (deleted); the storage stays.
    void ReleaseChain();
    // Builds the chain from the bound skeleton instance: from the joint mTargetNode up through
    // its joint ancestors, each with its node's current rotation, values for entries 1 to
    // mChainLength - 1; mpBaseNode is the first ancestor that is no joint.
    void BuildChain();
    // The node the end joint reaches for, or null.
    Node* FindAttachNode();

    void Solve() override;
    void ClearChainWeights() override;
    void ReleaseTargetNode() override { mpBaseNode = nullptr; }
    void MarkJointsDirty() override;
    void Attach(ChorePlayContext& context) override;

    // Key callbacks.
    void SetTargetNode(const Symbol* name);
    void SetAttachAgent(const Symbol* name);
    void SetAttachNode(const Symbol* name);
    void SetChainLength(std::int32_t length) { mChainLength = length; }

    // Writes "Properties\\Modules\\module_inversekinematicsattach.prop" below the game data with
    // the keys' defaults; false, with a console line, when it cannot be written.
    static bool WriteModuleProperties();

    static void RegisterMetaClass(MetaClassDescription* description);

    // 11 (user data: float out): 1.0.
    static MetaOpResult MetaOperation_GetLength(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    Symbol mTargetNode;            // the chain's end joint ("Target Node")
    Symbol mAttachAgent;           // "Attach Agent"; the Symbol of "default" is the skeleton's agent
    Symbol mAttachNode;            // "Attach Node"; the Symbol of "default" is the agent's own node
    std::int32_t mChainLength = 0; // joints that get values, the end joint never ("Chain Length")
    DArray<ChainEntry> mChain;
    Ptr<Node> mpBaseNode; // the first ancestor of the chain that is no joint; empty for none
    Animation mAnimation;
};
META_TYPE_NAME(InverseKinematicsAttach, "class InverseKinematicsAttach");
