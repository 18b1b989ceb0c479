#include "motion/InverseKinematics.h"

#include "animation/ComputedValue.h"
#include "animation/SkeletonInstance.h"
#include "app/DefaultPropertyFile.h"
#include "chore/ChoreInst.h"
#include "core/GameEngineCore.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/Method1.h"
#include "motion/IKAnimatedValue.h"
#include "motion/InverseKinematicsChain.h"
#include "motion/InverseKinematicsSolver.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"

#include <algorithm>
#include <cstddef>

InverseKinematics::InverseKinematics(const InverseKinematics& other)
    : InverseKinematicsBase(other), mhTargetAnimation(other.mhTargetAnimation), mTargetNode(other.mTargetNode),
      mChainLength(other.mChainLength), mChain(other.mChain), mpBaseNode(other.mpBaseNode),
      mAnimation(other.mAnimation, Animation::kWithoutValues) {
    RemapIKChainValues(mChain, other.mAnimation,
                       mAnimation.CopyValuesFrom(other.mAnimation, &IKAnimatedValue::CopyChainValue));
}

InverseKinematics::~InverseKinematics() {
    ReleaseChain();
}

MetaClassDescription* InverseKinematics::GetMetaClassDescription() {
    return ::GetMetaClassDescription<InverseKinematics>();
}

void InverseKinematics::ReleaseChain() {
    mpBaseNode = nullptr;
    mChain.Clear();
    mAnimation.ClearValues();
}

void InverseKinematics::SetTargetNode(const Symbol* name) {
    if (name != nullptr)
        mTargetNode = *name;
}

void InverseKinematics::BuildChain() {
    ReleaseChain();
    Animation* target = mhTargetAnimation.GetObject();
    SkeletonInstance* instance = mpSkeletonInstance.Get();
    Skeleton* skeleton = instance != nullptr ? instance->GetSkeleton() : nullptr;
    if (target == nullptr || skeleton == nullptr)
        return;
    WalkIKChain(*instance, mTargetNode, mpBaseNode, [&](SklNodeData& joint, int i) {
        ChainEntry* entry = mChain.AddNewElement();
        if (entry == nullptr)
            return false;
        *entry = ChainEntry();
        entry->mpJoint = &joint;
        const int index = skeleton->FindEntryIndex(joint.mpNode->mName);
        if (index >= 0) {
            entry->mRestRotation = skeleton->mEntries[index].mLocalQuat;
            entry->mRestPosition = skeleton->mEntries[index].mLocalPos;
        }
        entry->mpTargetValue =
            target->FindValue(joint.mpNode->mName, ::GetMetaClassDescription<Transform>(), kIKJointValueKind);
        if (i < mChainLength)
            entry->mpValue = NewIKChainValue(mAnimation, joint.mpNode->mName);
        return true;
    });
}

void InverseKinematics::Attach(ChorePlayContext& context) {
    if (PropertySet* props = mpProps.Get()) {
        props->AddKeyCallback(Symbol(kIKTargetNodeKey),
                              new Method1<InverseKinematics, Symbol>(this, &InverseKinematics::SetTargetNode));
        props->AddKeyCallback(Symbol(kIKChainLengthKey),
                              new Method1<InverseKinematics, std::int32_t>(this, &InverseKinematics::SetChainLength));
        props->CallCallbacksForOwner(this);
    }
    BuildChain();
    Animation::MetaOperation_Play(&mAnimation, ::GetMetaClassDescription<Animation>(), nullptr, &context);
}

void InverseKinematics::ClearChainWeights() {
    ClearIKChainWeights(mChain, mChainLength);
}

void InverseKinematics::MarkJointsDirty() {
    if (mpSkeletonInstance.Get() != nullptr)
        MarkIKChainJoints(mChain);
}

void InverseKinematics::Solve() {
    const int n = mChain.GetSize();
    const int m = std::min<int>(mChainLength, n);
    // The joint records live in the instance: without it they are gone.
    SkeletonInstance* instance = mpSkeletonInstance.Get();
    if (instance == nullptr || n < 3 || m < 1)
        return;
    const std::uint32_t mark = GameEngineCore::GetTempBufferMark();
    IKJointState* records = AllocIKRecords(n);
    if (records == nullptr) {
        GameEngineCore::SetTempBufferMark(mark);
        return;
    }
    SetIKBaseRecord(records[n], mpBaseNode.Get());
    Quaternion w = records[n].mWorldRotation;
    Vector3 wp = records[n].mWorldPosition;
    const float time = mpController ? mpController->GetCurrentTime() : 0.0f;
    for (int j = n - 1; j >= 0; --j) {
        const ChainEntry& entry = mChain[j];
        Quaternion localRotation = entry.mRestRotation;
        Vector3 localPosition = entry.mRestPosition;
        if (entry.mpTargetValue != nullptr) {
            ComputedValue<Transform> pose;
            pose.mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3());
            pose.mAdditiveValue = Transform();
            pose.mTransContribution = 0.0f;
            pose.mRotContribution = 0.0f;
            pose.mPassThrough = 1.0f;
            entry.mpTargetValue->ComputeValue(&pose, time, 1.0f);
            localRotation = pose.mValue.mRot * pose.mAdditiveValue.mRot;
            localPosition = pose.mValue.mTrans + pose.mAdditiveValue.mTrans * pose.mValue.mRot;
            if (entry.mpJoint->mBoneLength > 1e-6f)
                localPosition = (localPosition * entry.mpJoint->mBoneLength) * entry.mpJoint->mHomogenousRot;
        }
        SetIKJointRecord(records[j], records[j + 1], entry.mpJoint->mpNode.Get());
        wp = wp + localPosition * w;
        w = w * localRotation;
    }
    SolveIKChain(records, m, wp);
    // The end joint takes the world rotation it has in the target pose.
    IKJointState& end = records[0];
    end.mLocalRotation = end.mLocalRotation * end.mWorldRotation.Conjugate() * w;
    end.mLocalRotation.Normalize();
    UpdateJointWorld(end, records[1]);
    PublishIKChainRotations(mChain, records, m);
    GameEngineCore::SetTempBufferMark(mark);
}

bool InverseKinematics::WriteModuleProperties() {
    return WriteDefaultPropertyFile(FileSysBase::kRootGameData, "game data folder", "Properties\\Modules\\",
                                    "module_inversekinematics.prop", [](PropertySet& set) {
                                        set.SetKeyValue<Symbol>(Symbol(kIKTargetNodeKey), Symbol("root"), true);
                                        set.SetKeyValue<std::int32_t>(Symbol(kIKChainLengthKey), 1, true);
                                    });
}

void InverseKinematics::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<InverseKinematics> b(description);
    b.BaseClass<InverseKinematicsBase>();
    b.Member<&InverseKinematics::mhTargetAnimation>("mhTargetAnimation");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpGetLength>(&MetaOperation_GetLength);
    b.Operation<eMetaOpPlay>(&InverseKinematicsBase::MetaOperation_Apply);
}

MetaOpResult InverseKinematics::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                        MetaMemberDescription* member, void* userData) {
    return Meta::MetaOperation_Serialize(object, description, member, userData) == eMetaOp_Fail ? eMetaOp_Fail
                                                                                                : eMetaOp_Succeed;
}

MetaOpResult InverseKinematics::MetaOperation_GetLength(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                        void* userData) {
    auto* ik = static_cast<InverseKinematics*>(object);
    if (ik == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    const Animation* target = ik->mhTargetAnimation.GetObject();
    *static_cast<float*>(userData) = target != nullptr ? target->mLength : 1.0f;
    return eMetaOp_Succeed;
}
