#pragma once

#include "animation/Animation.h"
#include "containers/DArray.h"
#include "core/Symbol.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "motion/InverseKinematicsBase.h"
#include "resources/HandleLock.h"

#include <cstdint>

class IKAnimatedValue;
class SklNodeData;

// Inverse kinematics towards an animation pose: the end of a joint chain reaches the position
// and world rotation the end joint has in mhTargetAnimation. The solved rotations are published
// through the IKAnimatedValues of the embedded animation.
//
// Here: the fields, the description, the copy and the length. The chain build and the solve
// come with the scene and animation layers, and with them the reference to the node above the
// chain (counted, taken anew by a copy).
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

    // Drops the chain: its entries, and the embedded animation's values (deleted); the storage stays.
    void ReleaseChain();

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
    Animation mAnimation;
};
META_TYPE_NAME(InverseKinematics, "class InverseKinematics");
