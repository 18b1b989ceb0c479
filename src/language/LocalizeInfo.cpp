#include "language/LocalizeInfo.h"

#include "meta/MetaClassBuilder.h"

void LocalizeInfo::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LocalizeInfo> b(description);
    b.Member<&LocalizeInfo::mFlags>("mFlags");
}
