#include "animation/TransformType.h"

#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

void MetaClassRegistration<Transform>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Transform> b(description);
    b.Member<&Transform::mRot>("mRot");
    b.Member<&Transform::mTrans>("mTrans");
    b.Operation<eMetaOpToString>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpFromString>(&Meta::MetaOperation_Succeed);
}
