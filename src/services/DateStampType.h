#pragma once

#include "core/DateStamp.h"
#include "meta/MetaClassRegistration.h"
#include "meta/MetaName.h"

// The description of DateStamp, the time of a note entry: "class DateStamp", members "mSec",
// "mMin", "mHour", "mMday", "mMon", "mYear", "mWday" (unsigned char each), "mYday" (unsigned
// short) and "mIsdst" (unsigned char). No flags and no operations: the default walk stores it.
META_TYPE_NAME(DateStamp, "class DateStamp");
template <> struct MetaClassRegistration<DateStamp> {
    static void RegisterMetaClass(MetaClassDescription* description);
};
