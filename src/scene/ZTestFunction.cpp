#include "scene/ZTestFunction.h"

#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

void ZTestFunction::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ZTestFunction> b(description);
    b.Member<&ZTestFunction::mZTestType>("mZTestType");
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpReserved34>(&Meta::MetaOperation_Succeed);
}
