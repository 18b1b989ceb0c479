#include "mesh/SphereType.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"

void MetaClassRegistration<Sphere>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Sphere> b(description);
    b.Member<&Sphere::mCenter>("mCenter");
    b.Member<&Sphere::mRadius>("mRadius");
}
