// Julian days and calendar arithmetic against ERFA (eraDtf2d / eraD2dtf with
// a uniform time scale, so that no leap second enters the days).
#include "AstroDate.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <random>

namespace {

using lumivex::astro::AddSeconds;
using lumivex::astro::ChangeDate;
using lumivex::astro::ChangeTimezone;
using lumivex::astro::GetJd;
using lumivex::astro::JdToDate2;

// A double near 2.46 million moves in steps of 2^-31, about 4.7e-10 day or 40 microseconds, so
// 1e-9 day (86.4 microseconds) leaves room for about two steps of rounding.
constexpr double kDayTolerance = 1e-9;

// The braces fill the record by position, so the parameters must keep the order of the members of
// tagADATE. The zone counts hours ahead of UT; left at 0, the fields are UT.
tagADATE Date(int y, int mo, int d, int h, int mi, double s, double zone = 0.0) {
    return tagADATE{y, mo, d, h, mi, s, zone};
}

void ExpectSameJd(const tagADATE& d) {
    // ERFA gives the Julian day of the date's start and the fraction apart.
    double d1 = 0.0, d2 = 0.0;
    // ERFA answers nonzero for fields it rejects or doubts, so callers pass real calendar dates
    // with seconds below 60. A failed assertion leaves just this helper; the calling test goes on.
    ASSERT_EQ(eraDtf2d("TAI", d.year, d.month, d.day, d.hour, d.minute, d.second, &d1, &d2), 0);
    // Taking d1 away first leaves two fractions of a day to compare: 05:06:07.5 is 18367.5 / 86400
    // = 0.2125868.
    EXPECT_NEAR(GetJd(d) - d1, d2, kDayTolerance)
        << d.year << "-" << d.month << "-" << d.day << " " << d.hour << ":" << d.minute << ":" << d.second;
}

// The record that ERFA gives for a Julian day, seconds rounded to 4 decimals.
tagADATE ErfaRecord(double jd) {
    int y = 0, mo = 0, d = 0, hmsf[4] = {};
    // For the dates used here the subtraction is exact, so ERFA rounds the very instant that was
    // asked for.
    EXPECT_EQ(eraD2dtf("TAI", 4, 2400000.5, jd - 2400000.5, &y, &mo, &d, hmsf), 0);
    // With 4 decimals asked for, hmsf[3] counts ten-thousandths of a second: 7 and 5000 make 7.5.
    return Date(y, mo, d, hmsf[0], hmsf[1], hmsf[2] + hmsf[3] / 10000.0);
}

// The zone is not compared, so tests that care about it check it themselves.
void ExpectSameFields(const tagADATE& a, const tagADATE& b) {
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.month, b.month);
    EXPECT_EQ(a.day, b.day);
    EXPECT_EQ(a.hour, b.hour);
    EXPECT_EQ(a.minute, b.minute);
    EXPECT_NEAR(a.second, b.second, 1e-9);
}

TEST(CalendarJd, MatchesErfaOnChosenAndRandomDates) {
    const tagADATE chosen[] = {
        Date(2021, 3, 4, 5, 6, 7.5),  // 2459277.7125868057
        Date(2000, 1, 1, 12, 0, 0.0),    Date(1900, 1, 1, 0, 0, 0.0), Date(1899, 12, 31, 23, 59, 59.999),
        Date(2024, 2, 29, 23, 59, 59.9), Date(2100, 3, 1, 0, 0, 0.0), Date(1582, 10, 15, 0, 0, 0.0),
        Date(2016, 12, 31, 12, 0, 0.0),  // a day with a leap second in UTC: still 86400 s here
    };
    for (const auto& d : chosen) ExpectSameJd(d);
    // A fixed number as well, so that this date does not rest on ERFA alone.
    EXPECT_NEAR(GetJd(chosen[0]), 2459277.7125868057, kDayTolerance);

    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> year(1900, 2100), month(1, 12), hour(0, 23), minute(0, 59);
    // The upper end is excluded: ERFA answers a second of 60 with a nonzero status, which would
    // fail the assertion in ExpectSameJd.
    std::uniform_real_distribution<double> second(0.0, 60.0);
    for (int i = 0; i < 2000; ++i) {
        const int y = year(rng), mo = month(rng);
        // The day must exist in its month or ERFA rejects it. By the Gregorian rule 1900 and 2100
        // get 28 days in February, 2000 gets 29.
        const int days = mo == 2 ? ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0 ? 29 : 28)
                                 : (mo == 4 || mo == 6 || mo == 9 || mo == 11 ? 30 : 31);
        const int d = std::uniform_int_distribution<int>(1, days)(rng);
        ExpectSameJd(Date(y, mo, d, hour(rng), minute(rng), second(rng)));
    }
}

TEST(CalendarJd, FieldsOutOfRangeAndZonesCountOn) {
    // Month 13 runs on into January of the next year, and month 0 falls back to December of the
    // year before.
    EXPECT_DOUBLE_EQ(GetJd(Date(2020, 13, 1, 0, 0, 0)), GetJd(Date(2021, 1, 1, 0, 0, 0)));
    EXPECT_DOUBLE_EQ(GetJd(Date(2021, 0, 1, 0, 0, 0)), GetJd(Date(2020, 12, 1, 0, 0, 0)));
    EXPECT_DOUBLE_EQ(GetJd(Date(2021, 2, 29, 0, 0, 0)), GetJd(Date(2021, 3, 1, 0, 0, 0)));
    EXPECT_DOUBLE_EQ(GetJd(Date(2021, 3, 1, 24, 0, 60.0)), GetJd(Date(2021, 3, 2, 0, 1, 0)));
    // 05:00 on a clock 9 hours ahead is 20:00 UT of the day before.
    EXPECT_DOUBLE_EQ(GetJd(Date(2021, 3, 5, 5, 0, 0, 9.0)), GetJd(Date(2021, 3, 4, 20, 0, 0)));
    // UT is the clock time minus the zone: 14:30 less -5.5 hours is 20:00.
    EXPECT_DOUBLE_EQ(GetJd(Date(2021, 3, 4, 14, 30, 0, -5.5)), GetJd(Date(2021, 3, 4, 20, 0, 0)));
}

TEST(CalendarJdToDate, IsTheInverseRoundedLikeErfaToFourDecimals) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jd(2415020.5, 2488069.5);  // 1900 to 2100
    for (int i = 0; i < 2000; ++i) {
        const double j = jd(rng);
        const tagADATE mine = JdToDate2(j);
        SCOPED_TRACE(testing::Message() << std::setprecision(17) << j);
        EXPECT_EQ(mine.zone, 0.0);
        ExpectSameFields(mine, ErfaRecord(j));
        // Rounding to four decimals moves the time by at most 0.00005 s, or 5.8e-10 day, which
        // still fits the tolerance.
        EXPECT_NEAR(GetJd(mine), j, kDayTolerance);
    }
    // Times with up to four decimals come back exactly as written.
    const tagADATE written[] = {Date(2021, 3, 4, 5, 6, 7.5), Date(2021, 12, 31, 23, 59, 59.9999),
                                Date(2024, 2, 29, 0, 0, 0.0), Date(1900, 1, 1, 0, 0, 0.0001),
                                Date(2099, 12, 31, 23, 59, 59.5)};
    for (const auto& d : written) {
        const tagADATE back = JdToDate2(GetJd(d));
        ExpectSameFields(back, d);
        // Exact equality can hold because the Julian day is off by about 20 microseconds at most,
        // less than half of the fourth decimal. So 59.9999 comes back as itself and does not spill
        // into the next minute.
        EXPECT_EQ(back.second, d.second);
    }
    EXPECT_EQ(JdToDate2(NAN).year, 0);
}

struct ShiftCase {
    tagADATE from;
    tagADATE delta;
    int mode;
    tagADATE to;
};

TEST(CalendarChangeDate, CarriesIntoEveryField) {
    const ShiftCase cases[] = {
        {Date(2021, 3, 4, 23, 59, 50), Date(0, 0, 0, 0, 0, 20), 0, Date(2021, 3, 5, 0, 0, 10)},
        {Date(2020, 12, 31, 23, 59, 59.5), Date(0, 0, 0, 0, 0, 0.5), 0, Date(2021, 1, 1, 0, 0, 0)},
        {Date(2024, 2, 28, 23, 30, 0), Date(0, 0, 0, 0, 0, 3600), 0, Date(2024, 2, 29, 0, 30, 0)},
        {Date(2023, 2, 28, 12, 0, 0), Date(0, 0, 1, 0, 0, 0), 0, Date(2023, 3, 1, 12, 0, 0)},
        {Date(2021, 1, 1, 0, 0, 5), Date(0, 0, 0, 0, 0, 10), 1, Date(2020, 12, 31, 23, 59, 55)},
        {Date(2021, 3, 1, 0, 0, 0), Date(0, 0, 1, 2, 3, 4.5), 1, Date(2021, 2, 27, 21, 56, 55.5)},
        {Date(2021, 3, 1, 0, 0, 0), Date(0, 0, 40, 0, 0, 0), 0, Date(2021, 4, 10, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        // ChangeDate works in place, hence the copy. Mode 0 adds the delta and mode 1 subtracts
        // it: March 1 less 1 day 02:03:04.5 is February 27, 21:56:55.5.
        tagADATE d = c.from;
        ChangeDate(d, c.delta, c.mode);
        ExpectSameFields(d, c.to);
    }

    // The span between the records is the seconds added, whatever they are.
    std::mt19937 rng(11);
    // Up to 5e6 s either way is about 58 days, enough to cross months and years.
    std::uniform_real_distribution<double> jd(2415020.5, 2488069.5), secs(-5e6, 5e6);
    for (int i = 0; i < 500; ++i) {
        tagADATE d = JdToDate2(jd(rng));
        const double before = GetJd(d), s = secs(rng);
        AddSeconds(d, s);
        EXPECT_NEAR(GetJd(d) - before, s / 86400.0, kDayTolerance);
        EXPECT_GE(d.second, 0.0);
        EXPECT_LT(d.second, 60.0);
    }
}

TEST(CalendarChangeTimezone, MovesTheClockAndKeepsTheInstant) {
    tagADATE d = Date(2021, 3, 4, 20, 0, 0);
    const double jd = GetJd(d);
    ChangeTimezone(d, 9.0);
    ExpectSameFields(d, Date(2021, 3, 5, 5, 0, 0));
    EXPECT_EQ(d.zone, 9.0);
    // The shift runs from the record's present zone, not from UT: -5.5 - 9 = -14.5 hours takes
    // 05:00 on the 5th to 14:30 on the 4th.
    ChangeTimezone(d, -5.5);
    ExpectSameFields(d, Date(2021, 3, 4, 14, 30, 0));
    EXPECT_EQ(d.zone, -5.5);
    EXPECT_NEAR(GetJd(d), jd, kDayTolerance);
}

}  // namespace
