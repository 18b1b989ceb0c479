#include "motion/InverseKinematicsBase.h"

#include "animation/SkeletonInstance.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "meta/MetaClassBuilder.h"
#include "propertyset/PropertySet.h"

InverseKinematicsBase::~InverseKinematicsBase() {
    if (PropertySet* props = mpProps.Get())
        props->RemoveCallbacksForOwner(this);
    mpProps.Reset();
}

MetaClassDescription* InverseKinematicsBase::GetMetaClassDescription() {
    return ::GetMetaClassDescription<InverseKinematicsBase>();
}

void InverseKinematicsBase::Detach() {
    ReleaseTargetNode();
    if (PropertySet* props = mpProps.Get())
        props->RemoveCallbacksForOwner(this);
    mpProps.Reset();
    SkeletonSolver::Detach();
}

void InverseKinematicsBase::RegisterMetaClass(MetaClassDescription*) {}

MetaOpResult InverseKinematicsBase::MetaOperation_Apply(void* object, MetaClassDescription* description,
                                                        MetaMemberDescription*, void* userData) {
    auto* context = static_cast<ChorePlayContext*>(userData);
    if (object == nullptr || description == nullptr || context == nullptr)
        return eMetaOp_Succeed;
    // Both kinds start with their base, so the cast through the base is the object itself.
    auto* ik = static_cast<InverseKinematicsBase*>(object);
    Agent* agent = context->mpWorldAgent != nullptr ? context->mpWorldAgent : static_cast<Agent*>(context->mpAgent);
    SkeletonInstance* instance = SkeletonInstance::FindOnAgent(agent);
    if (instance == nullptr || context->mpController == nullptr)
        return eMetaOp_Succeed;

    // Applied again: the old binding goes first, so the instance's list and the old
    // controller's kill callback stay consistent.
    ik->Leave();
    ik->mpController = context->mpController;
    if (PropertySet* props = ik->mpProps.Get())
        props->RemoveCallbacksForOwner(ik);
    ik->mpProps.Set(context->mpResource);
    if (PropertySet* props = ik->mpProps.Get())
        props->RemoveCallbacksForOwner(ik);
    ik->mpSkeletonInstance = instance;
    ik->Attach(*context);
    instance->AddSolver(ik);
    return eMetaOp_Succeed;
}
