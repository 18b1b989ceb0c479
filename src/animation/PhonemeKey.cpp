#include "animation/PhonemeKey.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"

const PhonemeKey& PhonemeKey::GetDefault() {
    static const PhonemeKey sDefault{DefaultTag{}};
    return sDefault;
}

void PhonemeKey::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<PhonemeKey> b(description);
    b.Member<&PhonemeKey::mPhoneme>("mPhoneme");
    b.Member<&PhonemeKey::mFadeInTime>("mFadeInTime");
    b.Member<&PhonemeKey::mHoldTime>("mHoldTime");
    b.Member<&PhonemeKey::mFadeOutTime>("mFadeOutTime");
    b.Member<&PhonemeKey::mTargetContribution>("mTargetContribution");
}
