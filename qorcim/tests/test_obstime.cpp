// Observation times read from and written to the cards. Julian days are
// checked against ERFA's calendar conversion (uniform scale, no leap
// seconds), the exact card texts against the card formats themselves.
#include "platform/CLocaleText.h"
#include "qorcim/Header.h"
#include "qorreg/Registry.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using lumivex::text::format_c;
using Cards = std::vector<std::string>;

// In days, so about 86 microseconds. A double near Julian day 2.46 million has steps of about
// 4.7e-10 days, or 40 microseconds, so the tolerance is some two steps and could hardly be
// tighter.
constexpr double kDayTolerance = 1e-9;

// Cards keep the order of the list, which the tests rely on when they compare Records() or read
// GetAt(i).
CHeader Make(const Cards& cards) {
    CHeader h;
    for (const auto& c : cards) h.Add(c);
    return h;
}

// TAI makes every day 86400 seconds long, so spans can be added as seconds / 86400; with UTC, ERFA
// would bring in leap seconds. The two parts are summed into one double, the form the header
// methods use.
double ErfaJd(int y, int mo, int d, int h, int mi, double s) {
    double d1 = 0.0, d2 = 0.0;
    EXPECT_EQ(eraDtf2d("TAI", y, mo, d, h, mi, s, &d1, &d2), 0);
    return d1 + d2;
}

// The fields of a Julian day as ERFA gives them, seconds to 4 decimals.
tagADATE ErfaRecord(double jd) {
    // Taking off 2400000.5 first leaves a small second part, and the subtraction loses no bits for
    // dates like these. ERFA rounds to four decimals and carries into minutes, hours and days
    // itself; hmsf[3] holds ten-thousandths of a second, so 5000 means 0.5.
    int y = 0, mo = 0, d = 0, hmsf[4] = {};
    EXPECT_EQ(eraD2dtf("TAI", 4, 2400000.5, jd - 2400000.5, &y, &mo, &d, hmsf), 0);
    return tagADATE{y, mo, d, hmsf[0], hmsf[1], hmsf[2] + hmsf[3] / 10000.0, 0.0};
}

// The zone is not compared here; tests that care about it check it themselves.
void ExpectFields(const tagADATE& d, int y, int mo, int day, int h, int mi, double s) {
    EXPECT_EQ(d.year, y);
    EXPECT_EQ(d.month, mo);
    EXPECT_EQ(d.day, day);
    EXPECT_EQ(d.hour, h);
    EXPECT_EQ(d.minute, mi);
    EXPECT_NEAR(d.second, s, 1e-6);
}

struct Stamp {
    int y, mo, d, h, mi;
    double s;
};

// --- Start and end of the exposure ---

struct ReadCase {
    const char* what;
    Cards cards;
    // No value means the read must return 0 and leave the caller's output as it was.
    std::optional<Stamp> expected;
};

TEST(ObsTimeStart, DateAndTimeCards) {
    // The cases fix which card wins: UT-STR over a time after the T, and UT over TIME-OBS. A
    // UT-STR that is present but unreadable fails the read instead of falling back to the T time.
    // Two-digit years turn at 70: 69 is 2069 and 70 is 1970.
    const ReadCase cases[] = {
        {"time after T", {"DATE-OBS= '2021-03-04T05:06:07.5'"}, Stamp{2021, 3, 4, 5, 6, 7.5}},
        {"UT-STR before the T time",
         {"DATE-OBS= '2021-03-04T05:06:07.5'", "UT-STR  = '01:02:03'"},
         Stamp{2021, 3, 4, 1, 2, 3.0}},
        {"two-digit year 99", {"DATE-OBS= '99-12-31'", "UT      = '23:59:59'"}, Stamp{1999, 12, 31, 23, 59, 59.0}},
        {"two-digit year 05", {"DATE-OBS= '05-01-02'", "UT      = '00:00:01.25'"}, Stamp{2005, 1, 2, 0, 0, 1.25}},
        {"two-digit year 69", {"DATE-OBS= '69-01-02'", "UT      = '00:00:00'"}, Stamp{2069, 1, 2, 0, 0, 0.0}},
        {"two-digit year 70", {"DATE-OBS= '70-01-02'", "UT      = '00:00:00'"}, Stamp{1970, 1, 2, 0, 0, 0.0}},
        {"UT before TIME-OBS",
         {"DATE-OBS= '2021-03-04'", "TIME-OBS= '12:34:56'", "UT      = '01:00:00'"},
         Stamp{2021, 3, 4, 1, 0, 0.0}},
        {"TIME-OBS last", {"DATE-OBS= '2021-03-04'", "TIME-OBS= '12:34:56'"}, Stamp{2021, 3, 4, 12, 34, 56.0}},
        {"seconds may follow blanks",
         {"DATE-OBS= '2021-03-04'", "UT      = '12:34:  56.5' / c"},
         Stamp{2021, 3, 4, 12, 34, 56.5}},
        {"old date form", {"DATE-OBS= '31/12/99'", "UT      = '23:59:59'"}, std::nullopt},
        {"no seconds", {"DATE-OBS= '2021-03-04'", "UT      = '12:34'"}, std::nullopt},
        {"no seconds after T", {"DATE-OBS= '2021-03-04T05:06'"}, std::nullopt},
        {"no time card", {"DATE-OBS= '2021-03-04'"}, std::nullopt},
        {"blank before the year", {"DATE-OBS= ' 2021-03-04'", "UT      = '00:00:00'"}, std::nullopt},
        {"sign before the month", {"DATE-OBS= '2021-+3-04'", "UT      = '00:00:00'"}, std::nullopt},
        {"blank before the minute", {"DATE-OBS= '2021-03-04'", "UT      = '12: 34:56'"}, std::nullopt},
        {"a present UT-STR that does not parse", {"DATE-OBS= '2021-03-04T05:06:07'", "UT-STR  = 'x'"}, std::nullopt},
        {"blank date", {"DATE-OBS= '          '", "UT      = '00:00:00'"}, std::nullopt},
        {"card too short", {"DATE-OBS= '", "UT      = '00:00:00'"}, std::nullopt},
        {"keyword case counts", {"date-obs= '2021-03-04T05:06:07'"}, std::nullopt},
        {"no date", {"UT      = '00:00:00'"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CHeader h = Make(c.cards);
        // Fields start with distinct values that no case expects, so a write on a failed read
        // shows, and a success must set the zone from 7.0 to 0.0.
        tagADATE d{1, 2, 3, 4, 5, 6.0, 7.0};
        double jd = -1.0;
        // Both overloads run on the same header, so the record and the Julian day must agree on
        // success and on failure.
        EXPECT_EQ(h.GetDateTime(&d), c.expected ? 1 : 0);
        EXPECT_EQ(h.GetDateTime(&jd), c.expected ? 1 : 0);
        if (c.expected) {
            const Stamp& e = *c.expected;
            ExpectFields(d, e.y, e.mo, e.d, e.h, e.mi, e.s);
            EXPECT_EQ(d.zone, 0.0);
            EXPECT_NEAR(jd, ErfaJd(e.y, e.mo, e.d, e.h, e.mi, e.s), kDayTolerance);
        } else {
            ExpectFields(d, 1, 2, 3, 4, 5, 6.0);  // untouched
            EXPECT_EQ(jd, -1.0);
        }
    }
}

TEST(ObsTimeEnd, EndCardOrStartPlusExposure) {
    // UT-END wins over the exposure: with EXPTIME = 99 the end would be 05:01:39, but 05:10:00.5
    // is expected. Without UT-END the exposure is added to the DATE-OBS time even when UT-STR is
    // there, so 05:00:00 plus 60 seconds gives 05:01:00 and not 04:01:00. The D exponent 1.2D+02
    // reads as 120 seconds.
    const ReadCase cases[] = {
        {"exposure carried over midnight",
         {"DATE-OBS= '2021-03-04'", "UT      = '23:59:50'", "EXPTIME =                 20.0"},
         Stamp{2021, 3, 5, 0, 0, 10.0}},
        {"and over the year", {"DATE-OBS= '2021-12-31T23:59:50'", "EXPTIME = 20"}, Stamp{2022, 1, 1, 0, 0, 10.0}},
        {"UT-END needs no exposure",
         {"DATE-OBS= '2021-03-04T05:00:00'", "UT-END  = '05:10:00.5'", "EXPTIME = 99"},
         Stamp{2021, 3, 4, 5, 10, 0.5}},
        {"UT-STR is not the start of the end",
         {"DATE-OBS= '2021-03-04T05:00:00'", "UT-STR  = '04:00:00'", "EXPTIME = 60"},
         Stamp{2021, 3, 4, 5, 1, 0.0}},
        {"a D exponent",
         {"DATE-OBS= '2021-03-04T05:00:00'", "EXPTIME =              1.2D+02"},
         Stamp{2021, 3, 4, 5, 2, 0.0}},
        {"no exposure time", {"DATE-OBS= '2021-03-04T05:00:00'"}, std::nullopt},
        {"exposure not a number", {"DATE-OBS= '2021-03-04T05:00:00'", "EXPTIME = 'long'"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CHeader h = Make(c.cards);
        tagADATE d{1, 2, 3, 4, 5, 6.0, 7.0};
        double jd = -1.0;
        EXPECT_EQ(h.GetEndDateTime(&d), c.expected ? 1 : 0);
        EXPECT_EQ(h.GetEndDateTime(&jd), c.expected ? 1 : 0);
        if (c.expected) {
            const Stamp& e = *c.expected;
            ExpectFields(d, e.y, e.mo, e.d, e.h, e.mi, e.s);
            EXPECT_NEAR(jd, ErfaJd(e.y, e.mo, e.d, e.h, e.mi, e.s), kDayTolerance);
        } else {
            EXPECT_EQ(d.year, 1);
            EXPECT_EQ(jd, -1.0);
        }
    }
}

// Random headers in each card form; start, end and middle against ERFA.
TEST(ObsTimeMiddle, RandomHeadersAgreeWithErfa) {
    std::mt19937 rng(1234);
    // Days stop at 28 so that each drawn date exists in its month, February included.
    std::uniform_int_distribution<int> year(1900, 2100), month(1, 12), day(1, 28), hour(0, 23), minute(0, 59),
        form(0, 3);
    // Seconds are drawn in milliseconds and exposures in hundredths because the cards print three
    // and two decimals. The text then loses nothing: 7250 becomes 7.25 and is written as 07.250.
    std::uniform_int_distribution<int> millis(0, 59999), exposureCs(0, 360000);
    for (int i = 0; i < 1000; ++i) {
        const int y = year(rng), mo = month(rng), d = day(rng), h = hour(rng), mi = minute(rng);
        const double s = millis(rng) / 1000.0, exposure = exposureCs(rng) / 100.0;
        const int f = form(rng);
        Cards cards;
        const std::string time = format_c("%02d:%02d:%06.3f", h, mi, s);
        const double start = ErfaJd(y, mo, d, h, mi, s);
        // Holds for the forms without UT-END; case 2 replaces it.
        double end = start + exposure / 86400.0;
        switch (f) {
            case 0: cards.push_back(format_c("DATE-OBS= '%04d-%02d-%02dT%s'", y, mo, d, time.c_str())); break;
            case 1:  // two-digit year where it can stand for the year
                // Two digits can stand for 1970 to 2069 only, so 1969 or 2070 has to be written in
                // full or it would read back a century off.
                cards.push_back(y >= 1970 && y <= 2069 ? format_c("DATE-OBS= '%02d-%02d-%02d'", y % 100, mo, d)
                                                       : format_c("DATE-OBS= '%04d-%02d-%02d'", y, mo, d));
                cards.push_back("UT      = '" + time + "'       / Typical UTC");
                break;
            case 2: {  // start and end cards on the same date
                // The end time is drawn on its own and may be earlier than the start. It still
                // counts on the DATE-OBS date, so a start at 20:00 and an end at 04:00 give a
                // middle at 12:00 of that day.
                const int eh = hour(rng), emi = minute(rng);
                const double es = millis(rng) / 1000.0;
                cards.push_back(format_c("DATE-OBS= '%04d-%02d-%02d'", y, mo, d));
                cards.push_back("UT-STR  = '" + time + "'");
                cards.push_back(format_c("UT-END  = '%02d:%02d:%06.3f'", eh, emi, es));
                end = ErfaJd(y, mo, d, eh, emi, es);
                break;
            }
            default:
                cards.push_back(format_c("DATE-OBS= '%04d-%02d-%02d'", y, mo, d));
                cards.push_back("TIME-OBS= '" + time + "'");
                break;
        }
        // Added in every form, so in case 2 it also shows that UT-END takes precedence over the
        // exposure.
        cards.push_back(format_c("EXPTIME = %20.2f / Exposure time (sec)", exposure));
        const CHeader header = Make(cards);
        SCOPED_TRACE(cards[0]);

        double js = 0, je = 0, jm = 0;
        ASSERT_EQ(header.GetDateTime(&js), 1);
        ASSERT_EQ(header.GetEndDateTime(&je), 1);
        ASSERT_EQ(header.GetMidDateTime(&jm), 1);
        EXPECT_NEAR(js, start, kDayTolerance);
        EXPECT_NEAR(je, end, kDayTolerance);
        EXPECT_NEAR(jm, (start + end) / 2.0, kDayTolerance);

        // The middle as a record names the same instant.
        tagADATE mid;
        // The record is turned back into a day instead of being compared field by field, since a
        // tiny rounding difference near a full minute could change the minute and the seconds
        // together. The zero status also rules out a month, day, hour or minute out of range.
        ASSERT_EQ(header.GetMidDateTime(&mid), 1);
        double d1 = 0, d2 = 0;
        ASSERT_EQ(eraDtf2d("TAI", mid.year, mid.month, mid.day, mid.hour, mid.minute, mid.second, &d1, &d2), 0);
        EXPECT_NEAR(d1 + d2, (start + end) / 2.0, kDayTolerance);
        EXPECT_EQ(mid.zone, 0.0);
    }
}

TEST(ObsTimeMiddle, NeedsBothStartAndEnd) {
    // With neither UT-END nor EXPTIME there is a start but no end, so both overloads must return 0
    // and leave their outputs alone.
    const CHeader h = Make({"DATE-OBS= '2021-03-04T05:00:00'"});
    tagADATE d{1, 1, 1, 1, 1, 1.0, 0.0};
    double jd = -1;
    EXPECT_EQ(h.GetMidDateTime(&d), 0);
    EXPECT_EQ(h.GetMidDateTime(&jd), 0);
    EXPECT_EQ(d.year, 1);
    EXPECT_EQ(jd, -1);
    // Half of 120 seconds after 23:59:00 is midnight, so the middle must move on to the next date.
    const CHeader ok = Make({"DATE-OBS= '2021-03-04T23:59:00'", "EXPTIME = 120"});
    ASSERT_EQ(ok.GetMidDateTime(&d), 1);
    ExpectFields(d, 2021, 3, 5, 0, 0, 0.0);
}

// --- Local standard time ---

// Sets TZ for the life of the object.
class ScopedTimeZone {
public:
    // The old value is copied into a string first, because setenv may invalidate the pointer that
    // getenv returned. tzset then makes the C library take up the new zone.
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Also runs when a failed ASSERT returns from the test, so the zone does not leak into later
    // tests. A TZ that was not set before is removed again, not set to an empty string.
    ~ScopedTimeZone() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, which is a different state from TZ set to an empty text.
    std::optional<std::string> old_;
};

struct ZoneCase {
    // POSIX form, where the sign is the reverse of the usual one: JST-9 is nine hours ahead of
    // UTC, so hours is +9.
    const char* tz;
    double hours;  // standard time, never daylight saving time
};

TEST(ObsTimeLocal, StartAndMiddleInTheStandardTimeZone) {
    const ZoneCase zones[] = {
        {"UTC0", 0.0},
        {"JST-9", 9.0},
        {"IST-5:30", 5.5},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1.0},
        {"EST5EDT,M3.2.0,M11.1.0", -5.0},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", 12.0},
    };
    // Summer in the north and winter in the south, and midnight close by.
    const CHeader header = Make({"DATE-OBS= '2021-07-01T23:30:00'", "EXPTIME = 3600"});
    const double start = ErfaJd(2021, 7, 1, 23, 30, 0.0);
    const double mid = start + 1800.0 / 86400.0;
    for (const auto& z : zones) {
        SCOPED_TRACE(z.tz);
        // Made anew in each pass, so the zone is put back before the next one is set.
        ScopedTimeZone scope(z.tz);
        tagADATE d;
        ASSERT_EQ(header.GetDateTimeByLst(&d), 1);
        const tagADATE e = ErfaRecord(start + z.hours / 24.0);
        ExpectFields(d, e.year, e.month, e.day, e.hour, e.minute, e.second);
        // Compared exactly, as offsets such as 5.5 and -5.0 have exact double values.
        EXPECT_EQ(d.zone, z.hours);

        ASSERT_EQ(header.GetMidDateTimeByLst(&d), 1);
        const tagADATE m = ErfaRecord(mid + z.hours / 24.0);
        ExpectFields(d, m.year, m.month, m.day, m.hour, m.minute, m.second);
        EXPECT_EQ(d.zone, z.hours);
    }
    ScopedTimeZone scope("JST-9");
    tagADATE d;
    ASSERT_EQ(header.GetDateTimeByLst(&d), 1);
    // A check by hand, without ERFA: 23:30 UTC plus nine hours is 08:30 on the next day.
    ExpectFields(d, 2021, 7, 2, 8, 30, 0.0);
    EXPECT_EQ(Make({}).GetDateTimeByLst(&d), 0);
}

// --- Writing the observation-time cards ---

class ObsTimeWrite : public testing::Test {
protected:
    // Both settings go back to off before each test, so a test does not depend on what an earlier
    // one wrote to the registry.
    void SetUp() override { Options(false, false); }
    // The first setting adds the UT-STR and UT-END cards; the second rounds times to tenths of a
    // second instead of whole seconds. An ASSERT that fails here leaves this helper but not the
    // calling test.
    static void Options(bool startEnd, bool tenths) {
        ASSERT_EQ(CRegistry::Write("IO", "FitsUT-STR_END", startEnd ? 1 : 0, CRegistry::TYPE_BOOL), 1);
        ASSERT_EQ(CRegistry::Write("IO", "FitsSecFrac", tenths ? 1 : 0, CRegistry::TYPE_BOOL), 1);
    }
    // The blanks before the slash are part of the expected text, as cards are compared character
    // by character.
    static std::string DateCard(const char* date) {
        return format_c("DATE-OBS= '%s'         / Observation start date (YYYY-MM-DD)", date);
    }
    static std::string UtCard(const char* time) {
        return format_c("UT      = '%s'       / Typical UTC at exposure (HH:MM:SS.S)", time);
    }
};

struct WriteCase {
    const char* what;
    bool startEnd, tenths;
    Stamp start;
    // The span is the time from start to end passed to SetMidDateTime; the exposure is what
    // EXPTIME shows and may be shorter than the span.
    double span, exposure;  // seconds
    Cards expected;
};

TEST_F(ObsTimeWrite, CardTexts) {
    const std::string exp300 = "EXPTIME =               300.00 / Exposure time (sec)";
    // Rounding comes before the split into fields, so 59.96 in tenths becomes 00.000 of the next
    // minute and not 60.000. With the start and end cards off, UT is the middle less half the
    // exposure: a span of 600 from 05:00:00 has its middle at 05:05:00, and 150 seconds earlier is
    // 05:02:30. With them on, UT is the start itself: 7.3 gives 07, where centring would give 7.55
    // and so 08.
    const WriteCase cases[] = {
        {"whole seconds, rounded down",
         false,
         false,
         {2021, 3, 4, 5, 6, 7.3},
         300,
         300,
         {"DATE-OBS= '2021-03-04'         / Observation start date (YYYY-MM-DD)",
          "UT      = '05:06:07.000'       / Typical UTC at exposure (HH:MM:SS.S)", exp300}},
        {"whole seconds, rounded up",
         false,
         false,
         {2021, 3, 4, 5, 6, 7.7},
         300,
         300,
         {DateCard("2021-03-04"), UtCard("05:06:08.000"), exp300}},
        {"tenths",
         false,
         true,
         {2021, 3, 4, 5, 6, 5.27},
         300,
         300,
         {DateCard("2021-03-04"), UtCard("05:06:05.300"), exp300}},
        {"tenths carried into the next minute",
         false,
         true,
         {2021, 3, 4, 5, 6, 59.96},
         300,
         300,
         {DateCard("2021-03-04"), UtCard("05:07:00.000"), exp300}},
        {"tenths carried into the next day",
         false,
         true,
         {2021, 3, 4, 23, 59, 59.96},
         300,
         300,
         {DateCard("2021-03-05"), UtCard("00:00:00.000"), exp300}},
        {"seconds carried into the next year",
         false,
         false,
         {2021, 12, 31, 23, 59, 59.6},
         300,
         300,
         {DateCard("2022-01-01"), UtCard("00:00:00.000"), exp300}},
        {"a shorter exposure centred on the span",
         false,
         false,
         {2021, 3, 4, 5, 0, 0.0},
         600,
         300,
         {DateCard("2021-03-04"), UtCard("05:02:30.000"), exp300}},
        {"start and end cards",
         true,
         false,
         {2021, 3, 4, 5, 6, 7.3},
         300.5,
         300,
         {DateCard("2021-03-04"), UtCard("05:06:07.000"),
          "UT-STR  = '05:06:07.000'       / UTC at start exposure (HH:MM:SS.S)",
          "UT-END  = '05:11:08.000'       / UTC at end exposure (HH:MM:SS.S)", exp300}},
        {"start and end in tenths",
         true,
         true,
         {2021, 3, 4, 23, 59, 0.04},
         59.92,
         59.9,
         {DateCard("2021-03-04"), UtCard("23:59:00.000"),
          "UT-STR  = '23:59:00.000'       / UTC at start exposure (HH:MM:SS.S)",
          "UT-END  = '00:00:00.000'       / UTC at end exposure (HH:MM:SS.S)",
          "EXPTIME =                59.90 / Exposure time (sec)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Options(c.startEnd, c.tenths);
        const Stamp& s = c.start;
        const double start = ErfaJd(s.y, s.mo, s.d, s.h, s.mi, s.s);
        CHeader h;
        EXPECT_EQ(h.SetMidDateTime(start, start + c.span / 86400.0, c.exposure), 1);
        // The full list is compared, so the order counts and an unexpected extra card fails too.
        EXPECT_EQ(h.Records(), c.expected);
    }
}

TEST_F(ObsTimeWrite, ReplacesInPlaceAndInsertsAfterTheirNeighbours) {
    Options(true, false);
    CHeader h = Make(
        {"SIMPLE  =                    T", "UT      = 'old'", "EXPTIME = 1", "OBJECT  = 'M 31'", "UT-END  = 'old'"});
    const double start = ErfaJd(2021, 3, 4, 5, 6, 7.0);
    // The last two arguments are the number of coadds and the time of one: 6 x 10 = 60 seconds.
    // UT, EXPTIME and UT-END stay where they stood, UT-STR goes in after UT, and EXP1TIME and
    // COADD follow EXPTIME. DATE-OBS finds no place among them and goes to the end.
    ASSERT_EQ(h.SetMidDateTime(start, start + 60.0 / 86400.0, 60.0, 6, 10.0), 1);
    const Cards expected = {
        "SIMPLE  =                    T",
        UtCard("05:06:07.000"),
        "UT-STR  = '05:06:07.000'       / UTC at start exposure (HH:MM:SS.S)",
        "EXPTIME =                60.00 / Exposure time (sec)",
        "EXP1TIME=               10.000 / Each exposure time (sec)",
        "COADD   =                    6 / EXPTIME = EXP1TIME x COADD",
        "OBJECT  = 'M 31'",
        "UT-END  = '05:07:07.000'       / UTC at end exposure (HH:MM:SS.S)",
        DateCard("2021-03-04"),
    };
    EXPECT_EQ(h.Records(), expected);

    // Written again: every card is replaced where it stands.
    ASSERT_EQ(h.SetMidDateTime(start + 1.0, start + 1.0 + 60.0 / 86400.0, 60.0, 3, 20.0), 1);
    const Cards again = h.Records();
    // An equal count shows that no card was inserted a second time.
    ASSERT_EQ(again.size(), expected.size());
    EXPECT_EQ(again[1], UtCard("05:06:07.000"));
    EXPECT_EQ(again[5], "COADD   =                    3 / EXPTIME = EXP1TIME x COADD");
    EXPECT_EQ(again[8], DateCard("2021-03-05"));
}

TEST_F(ObsTimeWrite, LeavesStartAndEndCardsAloneWhenTheyAreNotWritten) {
    // SetUp left the start and end cards off, so UT-STR must keep its old text. The new UT card
    // goes after the existing three, at index 3.
    CHeader h = Make({"DATE-OBS= '2021-03-04'", "UT-STR  = '01:02:03'", "TIME-OBS= '09:09:09'"});
    const double start = ErfaJd(2021, 3, 4, 5, 6, 7.0);
    ASSERT_EQ(h.SetMidDateTime(start, start + 10.0 / 86400.0, 10.0), 1);
    EXPECT_EQ(h.GetAt(1), "UT-STR  = '01:02:03'");
    EXPECT_EQ(h.GetAt(2), "TIME-OBS= '09:09:09'");
    EXPECT_EQ(h.GetAt(3), UtCard("05:06:07.000"));
    tagADATE d;
    ASSERT_EQ(h.GetDateTime(&d), 1);
    // UT-STR wins over UT when the start is read, so the result is 01:02:03 and not the 05:06:07
    // just written.
    ExpectFields(d, 2021, 3, 4, 1, 2, 3.0);  // still from UT-STR
}

TEST_F(ObsTimeWrite, RefusesDatesBefore1900) {
    const Cards cards = {"SIMPLE  =                    T", "EXPTIME = 5"};
    // Tried with both card sets and with and without coadds, since a refusal has to come before
    // any card is changed: Records() must equal the input.
    for (bool startEnd : {false, true}) {
        Options(startEnd, false);
        CHeader h = Make(cards);
        const double start = ErfaJd(1899, 12, 31, 23, 0, 0.0);
        EXPECT_EQ(h.SetMidDateTime(start, start + 60.0 / 86400.0, 60.0), 0);
        EXPECT_EQ(h.SetMidDateTime(start, start + 60.0 / 86400.0, 60.0, 2, 30.0), 0);
        EXPECT_EQ(h.Records(), cards);
    }
    CHeader h;
    // The first instant of 1900 is accepted, which puts the limit exactly there; a span and an
    // exposure of zero are accepted too.
    const double start = ErfaJd(1900, 1, 1, 0, 0, 0.0);
    EXPECT_EQ(h.SetMidDateTime(start, start, 0.0), 1);
}

TEST_F(ObsTimeWrite, WrittenCardsReadBack) {
    for (bool startEnd : {false, true}) {
        // Tenths are needed for the start at 33.4 seconds. Whole seconds would read back as 33,
        // and 0.4 seconds is about 4.6e-6 days, far beyond the tolerance.
        Options(startEnd, true);
        const double start = ErfaJd(2023, 11, 5, 21, 14, 33.4);
        // Span and exposure are equal, so centring does not move the start. The end reads back as
        // the start plus EXPTIME when startEnd is false, and from UT-END, 21:16:36.8, when it is
        // true.
        const double end = start + 123.4 / 86400.0;
        CHeader h;
        ASSERT_EQ(h.SetMidDateTime(start, end, 123.4), 1);
        double js = 0, je = 0;
        ASSERT_EQ(h.GetDateTime(&js), 1);
        ASSERT_EQ(h.GetEndDateTime(&je), 1);
        EXPECT_NEAR(js, start, kDayTolerance);
        EXPECT_NEAR(je, end, kDayTolerance);
    }
}

}  // namespace
