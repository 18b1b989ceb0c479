#include "media/SoundReverbPreset.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"

void SoundReverbPreset::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<SoundReverbPreset> b(description);
    b.Member<&SoundReverbPreset::mPreset>("mPreset");
}
