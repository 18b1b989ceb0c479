#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// A sound resource. Sound files carry no type of their own: every sound extension ("wav",
// "vox", "aud", "mp3", ...) finds this description by its name, so a sound named in data is
// cached as a SoundData and lists of sounds are arrays of Handle<SoundData>.
//
// So far only what handles to sounds need: the description "class SoundData" (no members, no
// extension). The implementations that read the sound formats derive from it.
class SoundData {
public:
    SoundData() = default;
    SoundData(const SoundData&) = default;
    SoundData& operator=(const SoundData&) = default;
    virtual ~SoundData() = default;

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(SoundData, "class SoundData");
