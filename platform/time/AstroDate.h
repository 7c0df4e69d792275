// Julian days, date arithmetic and the computer's time zone.
//
// Dates are proleptic Gregorian; a Julian day is a real number of days that
// grows linearly with time (every day has 86400 seconds, no leap seconds).
#pragma once

#include "platform/ADate.h"

namespace lumivex::astro {

// The Julian day of the instant that `date` names on its own clock (its
// zone is taken off, so the result is in UT). Fields out of their usual
// ranges count on: month 13 is January of the next year, second 61 is one
// second into the next minute.
double GetJd(const tagADATE& date) noexcept;

// The Julian day of a UT calendar date whose day carries the time of day as
// its fraction (2000, 1, 1.5 is 2451545.0). Year and month count as their
// integer parts; a month outside 1 to 12 counts into the neighbouring years.
double CalcJd(double year, double month, double day) noexcept;

// Year, month and the day with its fraction of a Julian day (UT); the
// inverse of CalcJd.
void JdToDate(double jd, int* year, int* month, double* day) noexcept;

// The modified Julian day, jd - 2400000.5.
double GetMjd(double jd) noexcept;

// The UT record of a Julian day (zone 0). The time of day is rounded to
// 0.1 ms: a double Julian day resolves about 40 microseconds today, so a
// time written with up to four decimals of seconds comes back as written.
tagADATE JdToDate2(double jd) noexcept;

// Subtracts (mode 1) or adds (any other mode, 0 by convention) the span of `delta` (its days, hours,
// minutes and seconds; its year, month and zone are not used) to `date`,
// carrying into minutes, hours, days, months and years. The zone stays.
void ChangeDate(tagADATE& date, const tagADATE& delta, int mode) noexcept;

// The same with a span given in seconds (negative moves back).
void AddSeconds(tagADATE& date, double seconds) noexcept;

// Reads the same instant on a clock `zone` hours ahead of UT.
void ChangeTimezone(tagADATE& date, double zone) noexcept;

// The computer's standard time zone in hours ahead of UT (daylight saving
// never applied), from the C library's TZ rules, read afresh on each call.
double StandardTimeZoneHours() noexcept;

}  // namespace lumivex::astro
