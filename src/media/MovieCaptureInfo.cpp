#include "media/MovieCaptureInfo.h"

#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

void MovieCaptureInfo::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<MovieCaptureInfo> b(description);
    b.Member<&MovieCaptureInfo::mFPS>("mFPS");
    b.Member<&MovieCaptureInfo::mCType>("mCType");
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
}
