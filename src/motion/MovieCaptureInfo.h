#pragma once

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaEnumWrapper.h"
#include "meta/MetaName.h"

// Movie-capture settings. Only the compressor enumeration is here so far: the registry
// describes it at start-up.
class MovieCaptureInfo {
public:
    // 0 has no name: the owner's constructor sets the value.
    struct EnumCompressorType : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = 0;
    };
};
META_TYPE_NAME(MovieCaptureInfo::EnumCompressorType, "struct MovieCaptureInfo::EnumCompressorType");

inline void MovieCaptureInfo::EnumCompressorType::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumCompressorType>::Register(
        description, {{"Uncompressed", 1}, {"CVID", 2}, {"IV32", 3}, {"MSVC", 4}, {"IV50", 5}});
}
