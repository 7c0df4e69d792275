#include "AstroDate.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace lumivex::astro {
namespace {

using i64 = std::int64_t;

constexpr double kSecondsPerDay = 86400.0;
// Julian day number of the civil day 1970-01-01 (its noon).
constexpr i64 kJdnUnixEpoch = 2440588;
// Day spans beyond this are refused: years must stay within an int.
constexpr double kMaxDays = 1.0e11;

constexpr i64 FloorDiv(i64 a, i64 b) noexcept { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 1970-01-01 of a proleptic Gregorian date (month 1 to 12).
constexpr i64 DaysFromCivil(i64 y, i64 m, i64 d) noexcept {
    y -= m <= 2;
    const i64 era = FloorDiv(y, 400);
    const i64 yoe = y - era * 400;
    const i64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const i64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(i64 z, tagADATE& out) noexcept {
    z += 719468;
    const i64 era = FloorDiv(z, 146097);
    const i64 doe = z - era * 146097;
    const i64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const i64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const i64 mp = (5 * doy + 2) / 153;
    const i64 d = doy - (153 * mp + 2) / 5 + 1;
    const i64 m = mp < 10 ? mp + 3 : mp - 9;
    out.year = static_cast<int>(yoe + era * 400 + (m <= 2));
    out.month = static_cast<int>(m);
    out.day = static_cast<int>(d);
}

// Days from 1970-01-01 of the record's date; a month outside 1 to 12 counts
// into the neighbouring years, a day outside the month into the next or
// previous months.
i64 DayNumber(const tagADATE& date) noexcept {
    const i64 m0 = static_cast<i64>(date.month) - 1;
    const i64 y = static_cast<i64>(date.year) + FloorDiv(m0, 12);
    const i64 m = m0 - FloorDiv(m0, 12) * 12 + 1;
    return DaysFromCivil(y, m, 1) + (static_cast<i64>(date.day) - 1);
}

// Sets hour, minute and second from seconds since midnight in [0, 86400).
void SetTimeOfDay(tagADATE& date, double secs) noexcept {
    if (!(secs >= 0.0)) secs = 0.0;
    int h = static_cast<int>(secs / 3600.0);
    if (h > 23) h = 23;
    secs -= h * 3600.0;
    int mi = static_cast<int>(secs / 60.0);
    if (mi > 59) mi = 59;
    secs -= mi * 60.0;
    date.hour = h;
    date.minute = mi;
    date.second = secs < 0.0 ? 0.0 : secs;
}

}  // namespace

double GetJd(const tagADATE& date) noexcept {
    i64 days = DayNumber(date);
    double secs = date.hour * 3600.0 + date.minute * 60.0 + date.second - date.zone * 3600.0;
    // Whole days go into the integer part, so the fraction keeps its digits.
    const double whole = std::floor(secs / kSecondsPerDay);
    if (std::isfinite(whole) && std::fabs(whole) < kMaxDays) {
        days += static_cast<i64>(whole);
        secs -= whole * kSecondsPerDay;
    }
    return static_cast<double>(days + kJdnUnixEpoch) + (secs / kSecondsPerDay - 0.5);
}

double CalcJd(double year, double month, double day) noexcept {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(day) || std::fabs(year) > 1.0e9 ||
        std::fabs(month) > 1.0e9 || std::fabs(day) > kMaxDays)
        return 0.0;
    tagADATE date;
    date.year = static_cast<int>(std::trunc(year));
    date.month = static_cast<int>(std::trunc(month));
    date.day = 1;
    // The whole days and their fraction apart, so the fraction keeps its digits.
    const double whole = std::floor(day);
    return GetJd(date) + (whole - 1.0) + (day - whole);
}

void JdToDate(double jd, int* year, int* month, double* day) noexcept {
    int y = 0, m = 1;
    double d = 0.0;
    if (std::isfinite(jd) && std::fabs(jd) <= kMaxDays) {
        const double shifted = jd + 0.5;
        const double whole = std::floor(shifted);
        tagADATE date;
        CivilFromDays(static_cast<i64>(whole) - kJdnUnixEpoch, date);
        y = date.year;
        m = date.month;
        d = date.day + (shifted - whole);
    }
    if (year) *year = y;
    if (month) *month = m;
    if (day) *day = d;
}

double GetMjd(double jd) noexcept { return jd - 2400000.5; }

tagADATE JdToDate2(double jd) noexcept {
    tagADATE out;
    if (!std::isfinite(jd) || std::fabs(jd) > kMaxDays) {
        out.year = 0;
        return out;
    }
    // Civil days begin half a day after Julian days.
    const double shifted = jd + 0.5;
    const double whole = std::floor(shifted);
    constexpr i64 kTicksPerDay = 864000000;  // 0.1 ms
    i64 ticks = std::llround((shifted - whole) * static_cast<double>(kTicksPerDay));
    i64 days = static_cast<i64>(whole) - kJdnUnixEpoch;
    if (ticks >= kTicksPerDay) {
        ticks -= kTicksPerDay;
        ++days;
    }
    CivilFromDays(days, out);
    out.hour = static_cast<int>(ticks / 36000000);
    ticks %= 36000000;
    out.minute = static_cast<int>(ticks / 600000);
    ticks %= 600000;
    out.second = static_cast<double>(ticks) / 10000.0;
    out.zone = 0.0;
    return out;
}

void AddSeconds(tagADATE& date, double seconds) noexcept {
    double secs = date.hour * 3600.0 + date.minute * 60.0 + date.second + seconds;
    const double whole = std::floor(secs / kSecondsPerDay);
    if (!std::isfinite(whole) || std::fabs(whole) > kMaxDays) return;
    i64 days = DayNumber(date) + static_cast<i64>(whole);
    secs -= whole * kSecondsPerDay;
    if (secs >= kSecondsPerDay) {
        secs -= kSecondsPerDay;
        ++days;
    }
    CivilFromDays(days, date);
    SetTimeOfDay(date, secs);
}

void ChangeDate(tagADATE& date, const tagADATE& delta, int mode) noexcept {
    const double span = delta.day * kSecondsPerDay + delta.hour * 3600.0 + delta.minute * 60.0 + delta.second;
    AddSeconds(date, mode == 1 ? -span : span);
}

void ChangeTimezone(tagADATE& date, double zone) noexcept {
    AddSeconds(date, (zone - date.zone) * 3600.0);
    date.zone = zone;
}

double StandardTimeZoneHours() noexcept {
    ::tzset();
    // `timezone` holds the seconds west of UT of standard time.
    return -static_cast<double>(::timezone) / 3600.0;
}

}  // namespace lumivex::astro
