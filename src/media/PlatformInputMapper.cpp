#include "media/PlatformInputMapper.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"

void PlatformInputMapper::EventMapping::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<EventMapping> b(description);
    b.Member<&EventMapping::mPlatformInputCode>("mPlatformInputCode");
    b.Member<&EventMapping::mInputCode>("mInputCode");
}
