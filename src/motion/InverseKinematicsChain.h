#pragma once

#include "animation/Animation.h"
#include "animation/SkeletonInstance.h"
#include "containers/Ptr.h"
#include "core/GameEngineCore.h"
#include "core/Symbol.h"
#include "motion/IKAnimatedValue.h"
#include "motion/InverseKinematicsSolver.h"
#include "scene/Node.h"

#include "containers/DArray.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// What both inverse-kinematics kinds share to build and solve their chains.

inline constexpr const char* kIKTargetNodeKey = "Target Node";
inline constexpr const char* kIKChainLengthKey = "Chain Length";
// The target kind of skeleton-joint values.
inline constexpr std::int32_t kIKJointValueKind = 3;

// A chain value for the joint, listed in animation; null when the heap gives no room.
inline IKAnimatedValue* NewIKChainValue(Animation& animation, const Symbol& joint) {
    auto* value = Animation::NewValue<IKAnimatedValue>();
    if (value == nullptr)
        return nullptr;
    value->mName = joint;
    value->mFlags = (value->mFlags & 0x00FFFFFFu) | IKAnimatedValue::kChainFlags;
    if (!animation.AddValue(value)) {
        Animation::DeleteValue(value);
        return nullptr;
    }
    return value;
}

// Calls add(joint record, index from the end) for the joint named end and each joint ancestor
// of it, end first, until add answers false or an ancestor is no joint of the instance, which
// becomes base (empty when the top joint has no parent). Bounded by the joint count.
template <class Add> void WalkIKChain(SkeletonInstance& instance, const Symbol& end, Ptr<Node>& base, Add add) {
    base = nullptr;
    SklNodeData* joint = instance.FindNodeData(end);
    for (int i = 0; joint != nullptr && joint->mpNode && i < instance.GetJointCount(); ++i) {
        if (!add(*joint, i))
            return;
        Node* parent = joint->mpNode->mpParent;
        if (parent == nullptr)
            return;
        SklNodeData* next = nullptr;
        for (SklNodeData& record : instance.mNodes) {
            if (record.mpNode.Get() == parent) {
                next = &record;
                break;
            }
        }
        if (next == nullptr) {
            base = parent;
            return;
        }
        joint = next;
    }
}

// n + 1 records from the main thread's temp buffer (the caller rewinds it); null without room.
inline IKJointState* AllocIKRecords(int n) {
    return static_cast<IKJointState*>(
        GameEngineCore::AllocTempBuffer(static_cast<std::uint32_t>(sizeof(IKJointState) * (n + 1u))));
}

// The record of the node above the chain: its local and world transforms; the identity for none.
inline void SetIKBaseRecord(IKJointState& record, Node* base) {
    record = IKJointState();
    if (base == nullptr)
        return;
    record.mLocalRotation = base->mLocalRotation;
    record.mLocalPosition = base->mLocalPosition;
    const Transform& world = base->GetGlobalTransform();
    record.mWorldRotation = world.mRot;
    record.mWorldPosition = world.mTrans;
}

// A joint's record: its node's current local transform, the world part from the parent record.
inline void SetIKJointRecord(IKJointState& record, const IKJointState& parent, Node* node) {
    record = IKJointState();
    if (node != nullptr) {
        record.mLocalRotation = node->mLocalRotation;
        record.mLocalPosition = node->mLocalPosition;
    }
    UpdateJointWorld(record, parent);
}

// Chain entries of either kind (mpJoint, mpValue): the weights of the first chainLength values
// go to 0.
template <class Entry> void ClearIKChainWeights(DArray<Entry>& chain, int chainLength) {
    const int m = std::min(chainLength, chain.GetSize());
    for (int i = 0; i < m; ++i) {
        if (chain[i].mpValue != nullptr)
            chain[i].mpValue->mWeight = 0.0f;
    }
}

// The solved local rotations of the first m joints go to their values, at full weight.
template <class Entry> void PublishIKChainRotations(DArray<Entry>& chain, const IKJointState* records, int m) {
    for (int i = 0; i < m; ++i) {
        if (IKAnimatedValue* value = chain[i].mpValue) {
            value->mRotation = records[i].mLocalRotation;
            value->mWeight = 1.0f;
        }
    }
}

// Marks the joints of the entries that have a value as driven by a solver.
template <class Entry> void MarkIKChainJoints(DArray<Entry>& chain) {
    for (Entry& entry : chain) {
        if (entry.mpValue != nullptr && entry.mpJoint != nullptr)
            entry.mpJoint->mFlags |= SklNodeData::eSolverDriven;
    }
}

// After a copy of the embedded animation: the copied entries name the copy's values (placed,
// in the order of source's) instead of source's.
template <class Entry>
void RemapIKChainValues(DArray<Entry>& chain, const Animation& source,
                        const Vector<AnimationValueInterfaceBase*>& placed) {
    for (Entry& entry : chain) {
        const int index = entry.mpValue != nullptr ? source.FindValueIndex(entry.mpValue) : -1;
        entry.mpValue = index >= 0 ? dynamic_cast<IKAnimatedValue*>(placed[static_cast<std::size_t>(index)]) : nullptr;
    }
}
