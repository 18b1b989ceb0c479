#include "chore/ActingOverridablePropOwner.h"

#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"

void ActingOverridablePropOwner::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ActingOverridablePropOwner> b(description);
    b.Operation<eMetaOpSerialize>(&ActingOverridablePropOwner::MetaOperation_Serialize);
    b.Member<&ActingOverridablePropOwner::mOverridableValues>("mOverridableValues");
}

MetaOpResult ActingOverridablePropOwner::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                                 MetaMemberDescription* member, void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    return Meta::MetaOperation_Serialize(object, description, member, userData);
}
