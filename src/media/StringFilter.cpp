#include "media/StringFilter.h"

#include "meta/MetaClassBuilder.h"

void StringFilter::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<StringFilter> b(description);
    b.Member<&StringFilter::mFilterStrings>("mFilterStrings");
}
