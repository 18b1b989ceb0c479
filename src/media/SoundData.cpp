#include "media/SoundData.h"

void SoundData::RegisterMetaClass(MetaClassDescription*) {}
