#pragma once

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaEnumWrapper.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

// Movie-capture settings: frames per second and the compressor. The registry describes them at
// start-up; nothing in the engine reads them.
//
// A new record has 30 frames per second and the compressor "Uncompressed".
class MovieCaptureInfo {
public:
    // 0 has no name: the owner's constructor sets the value.
    struct EnumCompressorType : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = 0;
    };

    enum {
        eUncompressed = 1,
        eCVID = 2,
        eIV32 = 3,
        eMSVC = 4,
        eIV50 = 5,
    };

    MovieCaptureInfo() { mCType.mVal = eUncompressed; }

    static void RegisterMetaClass(MetaClassDescription* description);

    int mFPS = 30;
    EnumCompressorType mCType;
};
META_TYPE_NAME(MovieCaptureInfo::EnumCompressorType, "struct MovieCaptureInfo::EnumCompressorType");
META_TYPE_NAME(MovieCaptureInfo, "class MovieCaptureInfo");

inline void MovieCaptureInfo::EnumCompressorType::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumCompressorType>::Register(
        description,
        {{"Uncompressed", eUncompressed}, {"CVID", eCVID}, {"IV32", eIV32}, {"MSVC", eMSVC}, {"IV50", eIV50}});
}
