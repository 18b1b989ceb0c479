#pragma once

#include "chore/StyleGuide.h"
#include "containers/DArray.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "resources/Handle.h"

#include <cstdint>

// A reference to an actor's style guide and the palette class chosen from it; classic dialog
// objects keep their style overrides as a Map<String, StyleGuideRef> by actor.
//
// A new reference names no guide and has every number 0 and no palettes used.
class StyleGuideRef {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    // Brings the palette class and group up to date with the guide; nothing for an overridden
    // reference or a guide that cannot be loaded. The class is the one of mPaletteClassUID,
    // else the one at mPaletteClassIndex (its id adopted), else the first; a guide without
    // classes leaves index -1. A group id the class does not hold becomes its default group's.
    // mPalettesUsed is left as it is.
    void UpdateFromStyleGuide();

    Handle<StyleGuide> mhStyleGuide;
    std::int32_t mPaletteClassUID = 0;
    std::int32_t mPaletteClassGroupUID = 0;
    bool mOverridden = false;
    std::int32_t mPaletteClassIndex = 0;
    DArray<bool> mPalettesUsed;
};
META_TYPE_NAME(StyleGuideRef, "class StyleGuideRef");
