#include "core/DateStamp.h"

#include "platform/Clock.h"

#include <cstdio>
#include <cstring>

DateStamp::DateStamp() {
    SetToNow();
}

DateStamp::DateStamp(const std::tm& time) {
    *this = time;
}

DateStamp& DateStamp::operator=(const std::tm& time) {
    mSec = static_cast<uint8_t>(time.tm_sec);
    mMin = static_cast<uint8_t>(time.tm_min);
    mHour = static_cast<uint8_t>(time.tm_hour);
    mMday = static_cast<uint8_t>(time.tm_mday);
    mMon = static_cast<uint8_t>(time.tm_mon);
    mYear = static_cast<uint8_t>(time.tm_year);
    mWday = static_cast<uint8_t>(time.tm_wday);
    mYday = static_cast<uint16_t>(time.tm_yday);
    mIsdst = static_cast<uint8_t>(time.tm_isdst);
    return *this;
}

void DateStamp::SetToNow() {
    SetFromTime(Clock::Get().GetCalendarTime());
}

void DateStamp::SetFromTime(int64_t t) {
    std::time_t time = static_cast<std::time_t>(t);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        return;
    *this = local;
}

void DateStamp::GetTM(std::tm& out) const {
    out = std::tm{};
    out.tm_sec = mSec;
    out.tm_min = mMin;
    out.tm_hour = mHour;
    out.tm_mday = mMday;
    out.tm_mon = mMon;
    out.tm_year = mYear;
    out.tm_wday = mWday;
    out.tm_yday = mYday;
    out.tm_isdst = mIsdst;
}

int64_t DateStamp::GetTime() const {
    std::tm time;
    GetTM(time);
    // 255 is a stored -1; passed as it stands, mktime would read it as "daylight saving in
    // force" and shift winter stamps by an hour.
    if (mIsdst == kIsdstUnknown)
        time.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&time));
}

double DateStamp::SecondsSince(const DateStamp& other) const {
    return static_cast<double>(GetTime() - other.GetTime());
}

String DateStamp::ToString() const {
    static const char kWeekdays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // asctime's form, written out here so that out-of-range fields print as "???" as the C
    // library does, instead of indexing past its name tables.
    char buffer[255];
    std::memset(buffer, 0, sizeof buffer);
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", mWday < 7 ? kWeekdays[mWday] : "???",
                  mMon < 12 ? kMonths[mMon] : "???", mMday, mHour, mMin, mSec, 1900 + mYear);
    String text(buffer);
    text.Trim();
    return text;
}
