#include "chore/StyleGuideRef.h"

#include "meta/MetaClassBuilder.h"

void StyleGuideRef::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<StyleGuideRef> b(description);
    b.Member<&StyleGuideRef::mhStyleGuide>("mhStyleGuide");
    b.Member<&StyleGuideRef::mPaletteClassUID>("mPaletteClassUID");
    b.Member<&StyleGuideRef::mPaletteClassGroupUID>("mPaletteClassGroupUID");
    b.Member<&StyleGuideRef::mOverridden>("mOverridden");
    b.Member<&StyleGuideRef::mPaletteClassIndex>("mPaletteClassIndex");
    b.Member<&StyleGuideRef::mPalettesUsed>("mPalettesUsed");
}

void StyleGuideRef::UpdateFromStyleGuide() {
    if (mOverridden)
        return;
    StyleGuide* guide = mhStyleGuide.GetObject();
    if (guide == nullptr)
        return;
    DCArray<ActingPaletteClass>& classes = guide->mPaletteClasses;
    int index = -1;
    for (int i = 0; i < classes.GetSize(); ++i) {
        if (classes[i].mUID == mPaletteClassUID) {
            index = i;
            break;
        }
    }
    if (index < 0 && classes.GetSize() > 0) {
        index = mPaletteClassIndex >= 0 && mPaletteClassIndex < classes.GetSize() ? mPaletteClassIndex : 0;
        mPaletteClassUID = classes[index].mUID;
    }
    mPaletteClassIndex = index;
    if (index < 0)
        return;
    ActingPaletteClass& paletteClass = classes[index];
    for (int i = 0; i < paletteClass.mPaletteGroups.GetSize(); ++i) {
        if (paletteClass.mPaletteGroups[i].mUID == mPaletteClassGroupUID)
            return;
    }
    if (const ActingPaletteGroup* group = paletteClass.GetDefaultGroup())
        mPaletteClassGroupUID = group->mUID;
}
