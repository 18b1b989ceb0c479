#pragma once

#include "containers/DArray.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "resources/Handle.h"

#include <cstdint>

// An acting style resource: one style guide per actor, named after the actor (extension
// "style"). So far only its description, so style-guide references can name it.
class StyleGuide {
public:
    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(StyleGuide, "class StyleGuide");

// A reference to an actor's style guide and the palette class chosen from it; classic dialog
// objects keep their style overrides as a Map<String, StyleGuideRef> by actor.
//
// A new reference names no guide and has every number 0 and no palettes used.
class StyleGuideRef {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    Handle<StyleGuide> mhStyleGuide;
    std::int32_t mPaletteClassUID = 0;
    std::int32_t mPaletteClassGroupUID = 0;
    bool mOverridden = false;
    std::int32_t mPaletteClassIndex = 0;
    DArray<bool> mPalettesUsed;
};
META_TYPE_NAME(StyleGuideRef, "class StyleGuideRef");
