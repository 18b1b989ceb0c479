#include "scene/BoundingBoxType.h"

#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"

void MetaClassRegistration<BoundingBox>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<BoundingBox> b(description);
    b.Flags(kMetaClassNoSizeBlock);
    b.Member<&BoundingBox::mMin>("mMin");
    b.Member<&BoundingBox::mMax>("mMax");
}
