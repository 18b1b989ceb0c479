#include "media/MovieCaptureInfo.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"

namespace {

MetaOpResult Succeeds(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

} // namespace

void MovieCaptureInfo::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<MovieCaptureInfo> b(description);
    b.Member<&MovieCaptureInfo::mFPS>("mFPS");
    b.Member<&MovieCaptureInfo::mCType>("mCType");
    b.Operation<eMetaOpReserved4>(&Succeeds);
}
