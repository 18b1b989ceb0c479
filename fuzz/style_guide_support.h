#pragma once

// What the style_guide fuzz target and its seed writer share: the records a first byte picks and
// a full record of each, whose class table heads every input.
#include "chore/StyleGuide.h"
#include "core/String.h"
#include "meta/MetaClassDescription_Typed.h"
#include "resources/Handle.h"

namespace StyleGuideFuzz {

enum Record : int { eGuide, eOverrideMap, eRecordCount };

inline void RegisterTypes() {
    // Idles are named by the extensions "anm" and "chore".
    GetMetaClassDescription<Animation>();
    GetMetaClassDescription<Chore>();
    GetMetaClassDescription<StyleGuide>();
    GetMetaClassDescription<StyleGuideMapper>();
}

// Two classes with alternate names, groups and idles of both kinds.
inline StyleGuide FullGuide() {
    StyleGuide guide;
    for (int i = 0; i < 2; ++i) {
        ActingPaletteClass paletteClass;
        paletteClass.mName = i == 0 ? "Calm" : "Angry";
        paletteClass.mUID = 10 + i;
        paletteClass.mAlternateNames.AppendElement(String(i == 0 ? "easy" : "cross"));
        for (int j = 0; j < 2; ++j) {
            ActingPaletteGroup group;
            group.mName = j == 0 ? "Still" : "Sway";
            group.mUID = 100 * (i + 1) + j;
            group.mIdle.SetByName(String(j == 0 ? "still.anm" : "sway.chore"));
            paletteClass.mPaletteGroups.AppendElement(group);
        }
        paletteClass.mDefaultPaletteGroupID = 100 * (i + 1) + 1;
        guide.mPaletteClasses.AppendElement(paletteClass);
    }
    return guide;
}

inline StyleGuideMapper FullOverrideMap() {
    StyleGuideMapper mapper;
    mapper.mStyleGuideMap[Handle<StyleGuide>(String("mira.style"))] = Handle<StyleGuide>(String("mira_sad.style"));
    mapper.mStyleGuideMap[Handle<StyleGuide>(String("bob.style"))] = Handle<StyleGuide>();
    return mapper;
}

} // namespace StyleGuideFuzz
