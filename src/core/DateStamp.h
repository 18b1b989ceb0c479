#pragma once

#include "core/String.h"

#include <cstdint>
#include <ctime>

// A compact local calendar time: the broken-down fields of the C library's local time, each
// cut to its low 8 (or 16) bits. Times are taken and compared in 64 bits, so nothing wraps in
// 2038; the stored year (years since 1900) does wrap from 2156 on.
class DateStamp {
public:
    // The value of mIsdst for a daylight flag of -1 ("let the C library decide").
    static constexpr uint8_t kIsdstUnknown = 255;

    // The current local time.
    DateStamp();
    explicit DateStamp(const std::tm& time);
    DateStamp& operator=(const std::tm& time);

    // The current local time, from the platform clock's calendar time.
    void SetToNow();
    // The local time of t seconds since 1970-01-01 00:00 UTC; a time the local-time
    // conversion rejects leaves the stamp unchanged.
    void SetFromTime(int64_t t);

    // The nine fields widened without sign (a daylight flag stored as 255 comes back as 255).
    void GetTM(std::tm& out) const;
    // The calendar time of the stamp by mktime, which normalises out-of-range fields and
    // ignores mWday and mYday; a stored daylight flag of 255 is passed as -1. -1 when the
    // stamp cannot be represented.
    int64_t GetTime() const;
    // GetTime of this stamp minus GetTime of the other.
    double SecondsSince(const DateStamp& other) const;
    // The C library's asctime text ("Wed Dec  1 09:05:07 2010"), without the newline.
    String ToString() const;

    uint8_t mSec = 0;
    uint8_t mMin = 0;
    uint8_t mHour = 0;
    uint8_t mMday = 0;
    uint8_t mMon = 0;
    uint8_t mYear = 0;
    uint8_t mWday = 0;
    uint16_t mYday = 0;
    uint8_t mIsdst = 0;
};
