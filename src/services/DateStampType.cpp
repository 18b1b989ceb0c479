#include "services/DateStampType.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"

void MetaClassRegistration<DateStamp>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DateStamp> b(description);
    b.Member<&DateStamp::mSec>("mSec");
    b.Member<&DateStamp::mMin>("mMin");
    b.Member<&DateStamp::mHour>("mHour");
    b.Member<&DateStamp::mMday>("mMday");
    b.Member<&DateStamp::mMon>("mMon");
    b.Member<&DateStamp::mYear>("mYear");
    b.Member<&DateStamp::mWday>("mWday");
    b.Member<&DateStamp::mYday>("mYday");
    b.Member<&DateStamp::mIsdst>("mIsdst");
}
