#include "animation/ResourceGroups.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

void ResourceGroups::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ResourceGroups> b(description);
    b.Member<&ResourceGroups::mGroups>("mGroups");
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
}
