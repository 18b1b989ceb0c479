#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// A reverb preset of the sound system, as a scene's "Scene Audio Reverb" key holds it.
//
// A new value holds 0.
class SoundReverbPreset {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    int mPreset = 0;
};
META_TYPE_NAME(SoundReverbPreset, "class SoundReverbPreset");
