#include "motion/InverseKinematicsBase.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* InverseKinematicsBase::GetMetaClassDescription() {
    return ::GetMetaClassDescription<InverseKinematicsBase>();
}

void InverseKinematicsBase::RegisterMetaClass(MetaClassDescription*) {}

MetaOpResult InverseKinematicsBase::MetaOperation_Apply(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}
