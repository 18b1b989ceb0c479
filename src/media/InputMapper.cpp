#include "media/InputMapper.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"

void InputMapper::RawEvent::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<RawEvent> b(description);
    b.EnumMember<&RawEvent::mKey>("mKey");
    b.EnumMember<&RawEvent::mType>("mType");
    b.Member<&RawEvent::mX>("mX");
    b.Member<&RawEvent::mY>("mY");
    b.Member<&RawEvent::mController>("mController");
    b.Member<&RawEvent::mIMAPFilter>("mIMAPFilter");
}
