#include "chore/StyleGuideRef.h"

#include "meta/MetaClassBuilder.h"

void StyleGuide::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<StyleGuide> b(description);
    b.Extension("style");
}

void StyleGuideRef::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<StyleGuideRef> b(description);
    b.Member<&StyleGuideRef::mhStyleGuide>("mhStyleGuide");
    b.Member<&StyleGuideRef::mPaletteClassUID>("mPaletteClassUID");
    b.Member<&StyleGuideRef::mPaletteClassGroupUID>("mPaletteClassGroupUID");
    b.Member<&StyleGuideRef::mOverridden>("mOverridden");
    b.Member<&StyleGuideRef::mPaletteClassIndex>("mPaletteClassIndex");
    b.Member<&StyleGuideRef::mPalettesUsed>("mPalettesUsed");
}
