#include "motion/InverseKinematicsAttach.h"

#include "animation/SkeletonInstance.h"
#include "app/DefaultPropertyFile.h"
#include "chore/ChoreInst.h"
#include "core/GameEngineCore.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "motion/IKAnimatedValue.h"
#include "motion/InverseKinematicsChain.h"
#include "motion/InverseKinematicsSolver.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "scene/Agent.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr const char* kIKAttachAgentKey = "Attach Agent";
constexpr const char* kIKAttachNodeKey = "Attach Node";
constexpr const char* kIKDefaultName = "default";

} // namespace

InverseKinematicsAttach::InverseKinematicsAttach(const InverseKinematicsAttach& other)
    : InverseKinematicsBase(other), mTargetNode(other.mTargetNode), mAttachAgent(other.mAttachAgent),
      mAttachNode(other.mAttachNode), mChainLength(other.mChainLength), mChain(other.mChain),
      mpBaseNode(other.mpBaseNode), mAnimation(other.mAnimation, Animation::kWithoutValues) {
    RemapIKChainValues(mChain, other.mAnimation,
                       mAnimation.CopyValuesFrom(other.mAnimation, &IKAnimatedValue::CopyChainValue));
}

InverseKinematicsAttach::~InverseKinematicsAttach() {
    ReleaseChain();
}

MetaClassDescription* InverseKinematicsAttach::GetMetaClassDescription() {
    return ::GetMetaClassDescription<InverseKinematicsAttach>();
}

void InverseKinematicsAttach::ReleaseChain() {
    mpBaseNode = nullptr;
    mChain.Clear();
    mAnimation.ClearValues();
}

void InverseKinematicsAttach::SetTargetNode(const Symbol* name) {
    if (name != nullptr)
        mTargetNode = *name;
}

void InverseKinematicsAttach::SetAttachAgent(const Symbol* name) {
    if (name != nullptr)
        mAttachAgent = *name;
}

void InverseKinematicsAttach::SetAttachNode(const Symbol* name) {
    if (name != nullptr)
        mAttachNode = *name;
}

void InverseKinematicsAttach::BuildChain() {
    ReleaseChain();
    SkeletonInstance* instance = mpSkeletonInstance.Get();
    if (instance == nullptr)
        return;
    WalkIKChain(*instance, mTargetNode, mpBaseNode, [&](SklNodeData& joint, int i) {
        ChainEntry* entry = mChain.AddNewElement();
        if (entry == nullptr)
            return false;
        *entry = ChainEntry();
        entry->mpJoint = &joint;
        entry->mRotation = joint.mpNode->mLocalRotation;
        if (i > 0 && i < mChainLength)
            entry->mpValue = NewIKChainValue(mAnimation, joint.mpNode->mName);
        return true;
    });
}

void InverseKinematicsAttach::Attach(ChorePlayContext& context) {
    if (PropertySet* props = mpProps.Get()) {
        using SymbolKey = Method1<InverseKinematicsAttach, Symbol>;
        props->AddKeyCallback(Symbol(kIKTargetNodeKey), new SymbolKey(this, &InverseKinematicsAttach::SetTargetNode));
        props->AddKeyCallback(Symbol(kIKChainLengthKey), new Method1<InverseKinematicsAttach, std::int32_t>(
                                                             this, &InverseKinematicsAttach::SetChainLength));
        props->AddKeyCallback(Symbol(kIKAttachAgentKey), new SymbolKey(this, &InverseKinematicsAttach::SetAttachAgent));
        props->AddKeyCallback(Symbol(kIKAttachNodeKey), new SymbolKey(this, &InverseKinematicsAttach::SetAttachNode));
        props->CallCallbacksForOwner(this);
    }
    BuildChain();
    Animation::MetaOperation_Play(&mAnimation, ::GetMetaClassDescription<Animation>(), nullptr, &context);
}

Node* InverseKinematicsAttach::FindAttachNode() {
    SkeletonInstance* instance = mpSkeletonInstance.Get();
    Ptr<Agent> agent;
    if (mAttachAgent == Symbol(kIKDefaultName) && instance != nullptr)
        agent = instance->mpAgent;
    else
        agent = Agent::FindAgent(mAttachAgent);
    if (!agent)
        return nullptr;
    if (mAttachNode == Symbol(kIKDefaultName))
        return agent->GetNode();
    // The agent's nodes hold the found one.
    return agent->FindNode(mAttachNode).Get();
}

void InverseKinematicsAttach::ClearChainWeights() {
    ClearIKChainWeights(mChain, mChainLength);
}

void InverseKinematicsAttach::MarkJointsDirty() {
    if (mpSkeletonInstance.Get() != nullptr)
        MarkIKChainJoints(mChain);
}

void InverseKinematicsAttach::Solve() {
    const int n = mChain.GetSize();
    const int m = std::min<int>(mChainLength, n);
    if (mpSkeletonInstance.Get() == nullptr || n < 3 || m < 1)
        return;
    Node* attach = FindAttachNode();
    if (attach == nullptr)
        return;
    const Vector3 target = attach->GetGlobalTransform().mTrans;
    const std::uint32_t mark = GameEngineCore::GetTempBufferMark();
    IKJointState* records = AllocIKRecords(n);
    if (records == nullptr) {
        GameEngineCore::SetTempBufferMark(mark);
        return;
    }
    SetIKBaseRecord(records[n], mpBaseNode.Get());
    for (int j = n - 1; j >= 0; --j)
        SetIKJointRecord(records[j], records[j + 1], mChain[j].mpJoint->mpNode.Get());
    SolveIKChain(records, m, target);
    for (int i = 0; i < m; ++i)
        mChain[i].mRotation = records[i].mLocalRotation;
    PublishIKChainRotations(mChain, records, m);
    GameEngineCore::SetTempBufferMark(mark);
}

bool InverseKinematicsAttach::WriteModuleProperties() {
    return WriteDefaultPropertyFile(FileSysBase::kRootGameData, "game data folder", "Properties\\Modules\\",
                                    "module_inversekinematicsattach.prop", [](PropertySet& set) {
                                        set.SetKeyValue<Symbol>(Symbol(kIKTargetNodeKey), Symbol("root"), true);
                                        set.SetKeyValue<std::int32_t>(Symbol(kIKChainLengthKey), 1, true);
                                        set.SetKeyValue<Symbol>(Symbol(kIKAttachAgentKey), Symbol(kIKDefaultName),
                                                                true);
                                        set.SetKeyValue<Symbol>(Symbol(kIKAttachNodeKey), Symbol(kIKDefaultName), true);
                                    });
}

void InverseKinematicsAttach::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<InverseKinematicsAttach> b(description);
    b.BaseClass<InverseKinematicsBase>();
    b.Operation<eMetaOpGetLength>(&MetaOperation_GetLength);
    b.Operation<eMetaOpPlay>(&InverseKinematicsBase::MetaOperation_Apply);
}

MetaOpResult InverseKinematicsAttach::MetaOperation_GetLength(void*, MetaClassDescription*, MetaMemberDescription*,
                                                              void* userData) {
    if (userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<float*>(userData) = 1.0f;
    return eMetaOp_Succeed;
}
