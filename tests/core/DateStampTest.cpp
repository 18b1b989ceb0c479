#include "core/DateStamp.h"

#include "platform/ManualClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Runs each test in a chosen time zone and restores the previous one afterwards.
class DateStampTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (mPreviousZone)
            setenv("TZ", mPreviousZone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    void UseZone(const char* zone) {
        if (!mbSaved) {
            const char* previous = std::getenv("TZ");
            if (previous != nullptr)
                mPreviousZone = previous;
            mbSaved = true;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    static std::tm MakeTM(int year, int month, int day, int hour, int minute, int second, int isdst = 0) {
        std::tm time{};
        time.tm_year = year - 1900;
        time.tm_mon = month - 1;
        time.tm_mday = day;
        time.tm_hour = hour;
        time.tm_min = minute;
        time.tm_sec = second;
        time.tm_isdst = isdst;
        return time;
    }

    std::optional<std::string> mPreviousZone;
    bool mbSaved = false;
};

constexpr int64_t k2010Dec01_090507 = 1291194307; // Wednesday, UTC

TEST_F(DateStampTest, FromTimeFillsTheLocalFieldsAndPrintsTheAsctimeForm) {
    UseZone("UTC");
    DateStamp stamp(MakeTM(2000, 1, 1, 0, 0, 0));
    stamp.SetFromTime(k2010Dec01_090507);
    EXPECT_EQ(stamp.mYear, 110);
    EXPECT_EQ(stamp.mMon, 11);
    EXPECT_EQ(stamp.mMday, 1);
    EXPECT_EQ(stamp.mHour, 9);
    EXPECT_EQ(stamp.mMin, 5);
    EXPECT_EQ(stamp.mSec, 7);
    EXPECT_EQ(stamp.mWday, 3);
    EXPECT_EQ(stamp.mYday, 334);
    EXPECT_EQ(stamp.mIsdst, 0);
    EXPECT_EQ(stamp.ToString(), "Wed Dec  1 09:05:07 2010");
    std::tm back;
    stamp.GetTM(back);
    EXPECT_EQ(back.tm_year, 110);
    EXPECT_EQ(stamp.GetTime(), k2010Dec01_090507);
}

TEST_F(DateStampTest, NowComesFromThePlatformClock) {
    UseZone("UTC");
    ManualClock clock;
    clock.SetCalendarTime(k2010Dec01_090507);
    Clock::Set(&clock);
    DateStamp stamp;
    Clock::Set(nullptr);
    EXPECT_EQ(stamp.ToString(), "Wed Dec  1 09:05:07 2010");
}

TEST_F(DateStampTest, SecondsSinceComparesCalendarTimes) {
    UseZone("UTC");
    DateStamp a(MakeTM(2010, 12, 1, 9, 5, 7));
    DateStamp same(MakeTM(2010, 12, 1, 9, 5, 7));
    DateStamp later(MakeTM(2010, 12, 1, 9, 6, 7));
    EXPECT_EQ(a.SecondsSince(same), 0.0);
    EXPECT_EQ(later.SecondsSince(a), 60.0);
    EXPECT_EQ(a.SecondsSince(later), -60.0);
}

TEST_F(DateStampTest, TimesAfter2038DoNotWrap) {
    UseZone("UTC");
    DateStamp y2040(MakeTM(2040, 1, 1, 0, 0, 0));
    DateStamp y2030(MakeTM(2030, 1, 1, 0, 0, 0));
    EXPECT_EQ(y2040.GetTime(), 2208988800);
    EXPECT_EQ(y2040.SecondsSince(y2030), 2208988800.0 - 1893456000.0);
    DateStamp fromTime(MakeTM(2000, 1, 1, 0, 0, 0));
    fromTime.SetFromTime(2208988800);
    EXPECT_EQ(fromTime.mYear, 140);
}

TEST_F(DateStampTest, AnUnknownDaylightFlagIsStoredAs255AndLeftToTheCLibrary) {
    // Central European time without tzdata: UTC+1, summer time from March to October.
    UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
    DateStamp winter(MakeTM(2010, 1, 15, 12, 0, 0, -1));
    EXPECT_EQ(winter.mIsdst, 255);
    std::tm back;
    winter.GetTM(back);
    EXPECT_EQ(back.tm_isdst, 255);
    EXPECT_EQ(winter.GetTime(), 1263553200); // 11:00 UTC, not an hour off

    DateStamp summer(MakeTM(2010, 7, 15, 12, 0, 0, -1));
    EXPECT_EQ(summer.GetTime(), 1279188000); // 10:00 UTC
}

TEST_F(DateStampTest, OutOfRangeFieldsPrintAsTheCLibraryDoes) {
    UseZone("UTC");
    DateStamp stamp(MakeTM(2010, 12, 1, 9, 5, 7));
    stamp.mMon = 200;
    stamp.mWday = 9;
    stamp.mYear = 255;
    EXPECT_EQ(stamp.ToString(), "??? ???  1 09:05:07 2155");
}

TEST_F(DateStampTest, FieldsKeepOnlyTheirLowBits) {
    std::tm time = MakeTM(2010, 1, 1, 0, 0, 0);
    time.tm_year = 256 + 10; // 2166
    time.tm_yday = 70000;
    DateStamp stamp(time);
    EXPECT_EQ(stamp.mYear, 10);
    EXPECT_EQ(stamp.mYday, 70000 - 65536);
}

} // namespace
