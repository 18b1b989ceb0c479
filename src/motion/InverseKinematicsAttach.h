#pragma once

#include "animation/Animation.h"
#include "containers/DArray.h"
#include "core/Symbol.h"
#include "core/math/Quaternion.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "motion/InverseKinematicsBase.h"

#include <cstdint>

class IKAnimatedValue;
class SklNodeData;

// Inverse kinematics towards a node: the end of a joint chain reaches a node of an agent (its
// own agent by default), as a hand holding on to a prop. The solved rotations are published
// through the IKAnimatedValues of the embedded animation.
//
// Here: the fields, the description, the copy and the length. The chain build and the solve
// come with the scene and animation layers, and with them the reference to the node above the
// chain (counted, taken anew by a copy).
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

    // Drops the chain: its entries, and the embedded animation's values (deleted); the storage stays.
    void ReleaseChain();

    static void RegisterMetaClass(MetaClassDescription* description);

    // 11 (user data: float out): 1.0.
    static MetaOpResult MetaOperation_GetLength(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    Symbol mTargetNode;            // the chain's end joint ("Target Node")
    Symbol mAttachAgent;           // "Attach Agent"; the Symbol of "default" is the skeleton's agent
    Symbol mAttachNode;            // "Attach Node"; the Symbol of "default" is the agent's own node
    std::int32_t mChainLength = 0; // joints that get values, the end joint never ("Chain Length")
    DArray<ChainEntry> mChain;
    Animation mAnimation;
};
META_TYPE_NAME(InverseKinematicsAttach, "class InverseKinematicsAttach");
