// The astronomical layer and the horizontal conversion against astropy,
// ERFA's Python binding and PyEphem, each run once over a table of cases.
#include "AstroCalc.h"
#include "AstroDate.h"
#include "qorimp/CoordConvert.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace astro = lumivex::astro;
using lumivex::test::RunChild;

// Runs the oracle script over the cases; one row of numbers per case.
std::vector<std::vector<double>> Oracle(const std::string& mode, const std::vector<std::string>& cases) {
    // The script starts once per table. It gets one argument per case and has to print one line
    // per case in the same order, since the callers pair row k with case k.
    std::vector<std::string> argv = {LUMIVEX_PYTHON, ASTRO_ORACLE, mode};
    argv.insert(argv.end(), cases.begin(), cases.end());
    const auto result = RunChild(argv);
    // ASSERT macros need a function returning void, so a failure here is only noted and the
    // callers go on with the rows that were read.
    EXPECT_EQ(result.exit_code, 0) << mode;
    std::vector<std::vector<double>> rows;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        // A stream takes the global locale when it is made; the classic one keeps the point as the
        // decimal sign.
        fields.imbue(std::locale::classic());
        std::vector<double> row;
        double v = 0.0;
        while (fields >> v) row.push_back(v);
        rows.push_back(row);
    }
    EXPECT_EQ(rows.size(), cases.size()) << mode;
    // After a failed run this adds empty rows, so row k stays in range and the callers' size
    // checks fail instead of reading past the end.
    rows.resize(cases.size());
    return rows;
}

// Numbers as the script reads them, whatever the process locale.
std::string Join(std::initializer_list<double> values) {
    std::string out;
    for (double v : values) {
        char buffer[64];
        // Without a precision to_chars writes the shortest text that reads back to the same
        // double, so no digits of an input are lost on the way to the script.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        if (!out.empty()) out += ',';
        out.append(buffer, end);
    }
    return out;
}

// Angles that may wrap compare on the circle.
double AngleDiff(double a, double b) { return std::remainder(a - b, 360.0); }

// One arcsecond in degrees, the unit of the angles here: a tolerance of 2 * kArcsec is about
// 5.6e-4 degrees.
constexpr double kArcsec = 1.0 / 3600.0;

// The pair a, b is drawn as right ascension and declination, but the inverse check reads the same
// numbers as azimuth and elevation.
struct SkyCase {
    double jd, lat, lon, alt, a, b;
};

std::vector<SkyCase> RandomSkyCases(int n, unsigned seed) {
    std::mt19937 rng(seed);
    // From 1972: before it the rubber seconds of UTC give ERFA's UT1 a
    // few milliseconds of its own.
    std::uniform_real_distribution<double> day(2441317.5, 2461400.0), lat(-80, 80), lon(-180, 180), alt(0, 4000),
        ra(0, 360), dec(-89, 89);
    std::vector<SkyCase> cases;
    // Braces evaluate their elements from left to right, so the draws go to the fields in a fixed
    // order and a seed gives the same cases again with the same library. Reordering the fields
    // changes the cases.
    for (int k = 0; k < n; ++k) cases.push_back({day(rng), lat(rng), lon(rng), alt(rng), ra(rng), dec(rng)});
    return cases;
}

TEST(AstroTime, JulianDatesAndCalendarAgainstAstropy) {
    // 17 November 1858 at 0h is the zero point of the modified Julian date, JD 2400000.5. The
    // tolerance of 1e-8 days below is just under a millisecond.
    const double dates[][3] = {
        {2000, 1, 1.5}, {1858, 11, 17.0}, {2026, 12, 28.625}, {1969, 7, 20.84}, {2100, 2, 28.999}};
    std::vector<std::string> cases;
    for (const auto& d : dates) cases.push_back(Join({d[0], d[1], d[2]}));
    const auto want = Oracle("jd", cases);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        // Stops before the indexing below if the script gave no number for this case.
        ASSERT_EQ(want[k].size(), 1u);
        EXPECT_NEAR(astro::CalcJd(dates[k][0], dates[k][1], dates[k][2]), want[k][0], 1e-8) << cases[k];
    }
    // Months count on into the next year, as the dates of the frame times do.
    EXPECT_DOUBLE_EQ(astro::CalcJd(1999, 13, 1.5), astro::CalcJd(2000, 1, 1.5));

    // 2299160.5 is 15 October 1582, the first day of the Gregorian calendar, so the calendar rule
    // at its seam is tested too.
    const double jds[] = {2451545.0, 2400000.5, 2461402.625, 2299160.5, 2488069.9999};
    std::vector<std::string> jd_cases;
    for (double jd : jds) jd_cases.push_back(Join({jd}));
    const auto rows = Oracle("calendar", jd_cases);
    for (std::size_t k = 0; k < jd_cases.size(); ++k) {
        ASSERT_EQ(rows[k].size(), 4u);
        int y = 0, m = 0;
        double day = 0.0;
        astro::JdToDate(jds[k], &y, &m, &day);
        EXPECT_EQ(y, static_cast<int>(rows[k][0])) << jd_cases[k];
        EXPECT_EQ(m, static_cast<int>(rows[k][1])) << jd_cases[k];
        EXPECT_NEAR(day, rows[k][2], 1e-8) << jd_cases[k];
        EXPECT_NEAR(astro::GetMjd(jds[k]), rows[k][3], 1e-9) << jd_cases[k];
        // Feeds the date back: 2461402.625 becomes 28.125 December 2026 and has to return to the
        // same number.
        EXPECT_NEAR(astro::CalcJd(y, m, day), jds[k], 1e-8) << "round trip " << jd_cases[k];
    }
}

TEST(AstroTime, DeltaTFollowsLeapSecondsAndTheOldFits) {
    // 2017 onwards: 37 leap seconds.
    EXPECT_DOUBLE_EQ(astro::DefaultDeltaT(astro::CalcJd(2020, 6, 1.0)), 37 + 32.184);
    // A date after the last leap second keeps the last count, so 2030 gives the 69.184 s of 2020.
    EXPECT_DOUBLE_EQ(astro::DefaultDeltaT(astro::CalcJd(2030, 6, 1.0)), 37 + 32.184);
    // Before the table: the fits, continuous enough at their seams.
    EXPECT_NEAR(astro::DefaultDeltaT(astro::CalcJd(1900, 1, 1.0)), -2.8, 0.2);
    EXPECT_NEAR(astro::DefaultDeltaT(astro::CalcJd(1959, 12, 31.0)), 32.2, 1.0);
    EXPECT_NEAR(astro::DefaultDeltaT(astro::CalcJd(1000, 1, 1.0)), 1574.0, 20.0);
    tagATIME t;
    // A Delta T of 0 asks for the default, here 32 + 32.184 = 64.184 s, while the 70.0 below is
    // taken as given. The null observer leaves has_site false.
    astro::SetATimeJd(2451545.0, 0.0, nullptr, &t);
    EXPECT_DOUBLE_EQ(t.delta_t, 32 + 32.184);
    astro::SetATimeJd(2451545.0, 70.0, nullptr, &t);
    EXPECT_DOUBLE_EQ(t.delta_t, 70.0);
    EXPECT_FALSE(t.has_site);
}

TEST(AstroCoordinates, HorizontalPlacesAgainstErfaAndAstropy) {
    const auto cases = RandomSkyCases(40, 1234);
    std::vector<std::string> text;
    for (const auto& c : cases) text.push_back(Join({c.jd, c.lat, c.lon, c.alt, c.a, c.b}));
    const auto erfa = Oracle("erfa", text);
    const auto back = Oracle("erfainv", text);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const auto& c = cases[k];
        const tagOBS site{c.lat, c.lon, c.alt};
        tagATIME t;
        astro::SetATimeJd(c.jd, 0.0, &site, &t);
        tagAD in{c.a, c.b}, out;
        // The source system comes before the target: 3 is right ascension and declination, 2 is
        // azimuth and elevation. The call answers 1 when it has converted.
        ASSERT_EQ(astro::Coordinates(&t, 3, &in, 2, &out), 1);
        ASSERT_EQ(erfa[k].size(), 2u);
        // The elevation's azimuth is unsteady only near the zenith.
        EXPECT_NEAR(AngleDiff(out.lon, erfa[k][0]) * std::cos(out.lat * M_PI / 180), 0.0, 1e-4 * kArcsec) << text[k];
        EXPECT_NEAR(out.lat, erfa[k][1], 1e-4 * kArcsec) << text[k];
        EXPECT_GE(out.lon, 0.0);
        EXPECT_LT(out.lon, 360.0);
        // The inverse: the case's pair read as azimuth and elevation.
        ASSERT_EQ(astro::Coordinates(&t, 2, &in, 3, &out), 1);
        ASSERT_EQ(back[k].size(), 2u);
        // The cosine turns a difference in longitude into a distance on the sky. At latitude 89
        // degrees a difference of 1 arcsecond counts as 0.017, so cases near a pole do not fail on
        // a harmless spread.
        EXPECT_NEAR(AngleDiff(out.lon, back[k][0]) * std::cos(out.lat * M_PI / 180), 0.0, 1e-4 * kArcsec) << text[k];
        EXPECT_NEAR(out.lat, back[k][1], 1e-4 * kArcsec) << text[k];
    }
    // astropy's own frame chain (its polar motion is the only other term).
    std::vector<std::string> few(text.begin(), text.begin() + 8);
    const auto aa = Oracle("astropy", few);
    // The first eight cases keep their places, so few[k] still belongs to cases[k].
    for (std::size_t k = 0; k < few.size(); ++k) {
        const auto& c = cases[k];
        CCoordConvert convert(c.jd, c.lat, c.lon, c.alt);
        const tagAD out = convert.RaDcToAzEl(tagAD{c.a, c.b});
        ASSERT_EQ(aa[k].size(), 2u);
        // Polar motion amounts to some tenths of an arcsecond, which the 2 arcseconds allow for;
        // the ERFA comparison above is 20000 times tighter.
        EXPECT_NEAR(AngleDiff(out.lon, aa[k][0]) * std::cos(out.lat * M_PI / 180), 0.0, 2 * kArcsec) << few[k];
        EXPECT_NEAR(out.lat, aa[k][1], 2 * kArcsec) << few[k];
    }
}

TEST(AstroCoordinates, RefusesUnknownSystemsAndUnmadeRecords) {
    tagATIME t;
    const tagAD in{10, 20};
    // The -1 shows whether a refused call wrote to its output: it has to survive the three
    // refusals that follow.
    tagAD out{-1, -1};
    EXPECT_EQ(astro::Coordinates(&t, 3, &in, 2, &out), 0);  // not made by SetATimeJd
    astro::SetATimeJd(2451545.0, 0.0, nullptr, &t);
    EXPECT_EQ(astro::Coordinates(&t, 1, &in, 2, &out), 0);
    EXPECT_EQ(astro::Coordinates(&t, 3, &in, 4, &out), 0);
    EXPECT_EQ(out.lon, -1);
    // Equal source and target systems copy the pair unchanged, so the result is compared exactly.
    ASSERT_EQ(astro::Coordinates(&t, 3, &in, 3, &out), 1);
    EXPECT_EQ(out.lon, 10);
    tagATIME bad;
    // A date that is not a number leaves the record unusable, and Coordinates refuses it like one
    // that was never filled.
    astro::SetATimeJd(NAN, 0.0, nullptr, &bad);
    EXPECT_EQ(astro::Coordinates(&bad, 3, &in, 2, &out), 0);
}

TEST(AstroAngles, PositionAngleDistanceAndReduction) {
    // The pairs cross the 0/360 seam both ways, pass over a pole (0 and 180 at 89.9 are 0.2
    // degrees apart) and end with two places almost opposite each other, 179.5 degrees apart.
    const double pairs[][4] = {{359.9, 10, 0.1, 10},      {0.1, 10, 359.9, 10}, {0, 89.9, 180, 89.9},
                               {10, -89.99, 190, -89.98}, {120, 30, 121, 31},   {200, -40, 200, -41},
                               {45, 0, 225, 0.5}};
    std::vector<std::string> text;
    for (const auto& p : pairs) text.push_back(Join({p[0], p[1], p[2], p[3]}));
    const auto want = Oracle("pa", text);
    for (std::size_t k = 0; k < text.size(); ++k) {
        const tagAD a{pairs[k][0], pairs[k][1]}, b{pairs[k][2], pairs[k][3]};
        double pa = 0.0, distance = 0.0;
        astro::Deg2Point(&a, &b, &pa, &distance);
        ASSERT_EQ(want[k].size(), 2u);
        EXPECT_NEAR(AngleDiff(pa, want[k][0]), 0.0, 1e-7) << text[k];
        EXPECT_NEAR(distance, want[k][1], 1e-9) << text[k];
    }
    // -1e-15 is the hard case: adding 360 to it rounds to exactly 360, which has to come out as 0,
    // as the range excludes 360.
    struct {
        double in, out;
    } reductions[] = {{0, 0}, {360, 0}, {-1e-15, 0}, {-90, 270}, {725, 5}, {-720, 0}, {359.5, 359.5}};
    for (const auto& r : reductions) EXPECT_DOUBLE_EQ(astro::degmal(r.in), r.out) << r.in;
}

TEST(AstroAngles, CataloguePositionFields) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ra(0, 360), dec(-90, 90);
    for (int k = 0; k < 50; ++k) {
        const double r = ra(rng) * M_PI / 180, d = dec(rng) * M_PI / 180;
        const double v[3] = {std::cos(d) * std::cos(r), std::cos(d) * std::sin(r), std::sin(d)};
        // Three direction components of four bytes: x in bytes 0 to 3, y in 4 to 7, z in 8 to 11.
        unsigned char field[12];
        for (int i = 0; i < 3; ++i) {
            // The scale is 2^30 to the unit, lowest byte first: -1 becomes 0xC0000000 and is
            // stored as 00 00 00 C0. Half a step is about 2.7e-8 degrees, well inside the
            // tolerance below.
            const auto n = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v[i] * 1073741824.0)));
            for (int b = 0; b < 4; ++b) field[4 * i + b] = static_cast<unsigned char>(n >> (8 * b));
        }
        tagAD out;
        astro::FxToAd(field, &out);
        EXPECT_NEAR(AngleDiff(out.lon, r * 180 / M_PI) * std::cos(d), 0.0, 1e-6);
        EXPECT_NEAR(out.lat, d * 180 / M_PI, 1e-6);
    }
}

// kind goes to the script only. Element leaves it out, so CalcComet has to tell the conic from the
// eccentricity.
struct Orbit {
    int kind;  // 0 ellipse, 1 parabola, 2 hyperbola
    double q, e, w, node, inc, tp;
};

tagCOMETELM Element(const Orbit& o) {
    tagCOMETELM el;
    el.type = 'C';
    el.reference_jd = o.tp;
    el.element[0] = o.q;
    el.element[1] = o.e;
    el.element[2] = o.w;
    el.element[3] = o.node;
    el.element[4] = o.inc;
    el.value[0] = 2000;
    // The 6 and the 10 return in the magnitude check of PlacesAgainstPyEphem, so they have to
    // change together.
    el.value[1] = 6;
    el.value[2] = 10;
    return el;
}

TEST(AstroComets, PlacesAgainstPyEphem) {
    const Orbit orbits[] = {
        {0, 1.5, 0.5, 50, 40, 30, 2461375.5},      {0, 0.3, 0.97, 120, 250, 100, 2461300.25},
        {0, 2.5, 0.1, 10, 80, 5, 2459000.5},       {1, 0.9, 1.0, 50, 40, 30, 2461375.5},
        {1, 0.2, 1.0, 300, 10, 150, 2461420.0},    {2, 0.5, 1.2, 50, 40, 30, 2461375.5},
        {2, 3.0, 1.0005, 200, 300, 60, 2461500.0}, {0, 1.1, 0.2, 0, 0, 2, 2461390.0},  // near the ecliptic
    };
    // One date per orbit, matched by position; a new orbit needs a new date here.
    const double when[] = {2461395.0, 2461395.0, 2461395.0, 2461395.0, 2461400.5, 2461395.0, 2461390.0, 2461380.0};
    const double site[3] = {35.0, 139.0, 100.0};
    std::vector<std::string> text;
    for (std::size_t k = 0; k < std::size(orbits); ++k) {
        const auto& o = orbits[k];
        text.push_back(Join({double(o.kind), o.q, o.e, o.w, o.node, o.inc, o.tp, when[k], site[0], site[1], site[2]}));
    }
    const auto want = Oracle("comet", text);
    for (std::size_t k = 0; k < std::size(orbits); ++k) {
        const tagCOMETELM el = Element(orbits[k]);
        tagATIME geo_time, topo_time;
        const tagOBS obs{site[0], site[1], site[2]};
        astro::SetATimeJd(when[k], 0.0, nullptr, &geo_time);
        astro::SetATimeJd(when[k], 0.0, &obs, &topo_time);
        tagSUN sun;
        // Both calls below use this one Sun, so the topocentric and geocentric places differ by
        // the observer alone.
        astro::CalcSun(&geo_time, &sun);
        tagCOMETPOS geo, topo;
        ASSERT_EQ(astro::CalcComet(&geo_time, &el, &sun, &geo), 1) << text[k];
        ASSERT_EQ(astro::CalcComet(&topo_time, &el, &sun, &topo), 1) << text[k];
        ASSERT_EQ(want[k].size(), 5u);
        const double c = std::cos(geo.dec * M_PI / 180);
        EXPECT_NEAR(AngleDiff(geo.ra, want[k][0]) * c, 0.0, 2 * kArcsec) << text[k];
        EXPECT_NEAR(geo.dec, want[k][1], 2 * kArcsec) << text[k];
        // PyEphem's TT - UT is about 5 s off ours today: the Earth moves 150 km.
        EXPECT_NEAR(geo.delta, want[k][2], 5e-6 * want[k][2]) << text[k];
        // The site's parallax, as PyEphem moves its apparent place.
        EXPECT_NEAR(AngleDiff(topo.ra, geo.ra) * c, want[k][3] * c, 0.5 * kArcsec) << text[k];
        EXPECT_NEAR(topo.dec - geo.dec, want[k][4], 0.5 * kArcsec) << text[k];
        // The expectation uses the call's own delta and r, so it tests the formula and not the
        // distances; that is why 1e-12 is enough.
        EXPECT_NEAR(geo.magnitude, 6 + 5 * std::log10(geo.delta) + 10 * std::log10(geo.r), 1e-12);
    }
}

TEST(AstroComets, NearParabolicOrbitsAreContinuousAndBadElementsRefused) {
    tagATIME t;
    astro::SetATimeJd(2461395.0, 0.0, nullptr, &t);
    tagSUN sun;
    astro::CalcSun(&t, &sun);
    // An eccentricity through 1 moves the place smoothly, far from
    // perihelion too (1000 days out).
    for (double dt : {-1000.0, -3.0, 0.0, 40.0, 1000.0}) {
        tagCOMETPOS p[3];
        const double e[3] = {1.0 - 1e-9, 1.0, 1.0 + 1e-9};
        for (int k = 0; k < 3; ++k) {
            // Perihelion lies dt days before the time of t: 40 puts it at 2461355, and a negative
            // dt puts it in the future.
            tagCOMETELM el = Element({1, 1.2, e[k], 70, 120, 45, 2461395.0 - dt});
            ASSERT_EQ(astro::CalcComet(&t, &el, &sun, &p[k]), 1) << dt;
        }
        // Both neighbours are compared with the parabola in the middle, so a jump between the
        // formulas on either side of 1 would show.
        for (int k : {0, 2}) {
            EXPECT_NEAR(AngleDiff(p[k].ra, p[1].ra), 0.0, 1e-3 * kArcsec) << dt;
            EXPECT_NEAR(p[k].dec, p[1].dec, 1e-3 * kArcsec) << dt;
        }
    }
    tagCOMETPOS out;
    out.ra = -5;
    // The bad elements are a zero perihelion distance, a negative eccentricity, one that is not a
    // number, and an infinite perihelion time. The -5 set above has to survive all four.
    for (Orbit bad : {Orbit{0, 0.0, 0.5, 0, 0, 0, 2461395.0}, Orbit{0, 1.0, -0.1, 0, 0, 0, 2461395.0},
                      Orbit{0, 1.0, NAN, 0, 0, 0, 2461395.0}, Orbit{0, 1.0, 0.5, 0, 0, 0, INFINITY}}) {
        const tagCOMETELM el = Element(bad);
        EXPECT_EQ(astro::CalcComet(&t, &el, &sun, &out), 0);
    }
    EXPECT_EQ(out.ra, -5);
    // A Sun record that CalcSun has not filled is refused too, even with good elements.
    tagSUN none;
    const tagCOMETELM el = Element({0, 1.5, 0.5, 0, 0, 0, 2461395.0});
    EXPECT_EQ(astro::CalcComet(&t, &el, &none, &out), 0);
}

TEST(CoordConvert, RoundTripsConstructorsAndTheZenith) {
    const auto cases = RandomSkyCases(20, 99);
    for (const auto& c : cases) {
        const tagOBS site{c.lat, c.lon, c.alt};
        const CCoordConvert by_site(c.jd, site), by_values(c.jd, c.lat, c.lon, c.alt);
        double az = 0, el = 0, az2 = 0, el2 = 0;
        by_site.RaDcToAzEl(c.a, c.b, &az, &el);
        by_values.RaDcToAzEl(c.a, c.b, &az2, &el2);
        // Exact equality is meant: both constructors have to lead to the same record, not merely
        // to a close one.
        EXPECT_EQ(az, az2);
        EXPECT_EQ(el, el2);
        double ra = 0, dec = 0;
        by_site.AzElToRaDc(az, el, &ra, &dec);
        EXPECT_NEAR(AngleDiff(ra, c.a) * std::cos(c.b * M_PI / 180), 0.0, 1e-6 * kArcsec);
        EXPECT_NEAR(dec, c.b, 1e-6 * kArcsec);

        // A copy converts alike; the record alone does too.
        CCoordConvert copy = by_site;
        const CCoordConvert from_record(by_site.Time());
        const tagAD h = copy.RaDcToAzEl(tagAD{c.a, c.b});
        EXPECT_EQ(h.lon, az);
        EXPECT_EQ(from_record.AzElToRaDc(h).lat, by_site.AzElToRaDc(h).lat);

        // The zenith's position angle lies in [0, 360) whatever the angle.
        for (double angle : {-725.0, 0.0, 33.3, 400.0}) {
            const double pa = by_site.AzElToPositionAngleOfZ(h, angle);
            EXPECT_GE(pa, 0.0);
            EXPECT_LT(pa, 360.0);
            double out = -1;
            // The overload with separate values has to give the same number as the one taking a
            // tagAD.
            by_site.AzElToPositionAngleOfZ(h.lon, h.lat, angle, &out);
            EXPECT_EQ(out, pa);
        }
    }
    // At elevation 90 the halfway point is the place itself: no direction,
    // so the angle comes back as given (reduced).
    const CCoordConvert c(2461395.0, 35.0, 139.0, 0.0);
    EXPECT_NEAR(c.AzElToPositionAngleOfZ(tagAD{123.0, 90.0}, 400.0), 40.0, 1e-9);
    // Below the zenith on the meridian, north of it: the zenith is to the
    // south of the place, so its direction is 180 degrees.
    EXPECT_NEAR(c.AzElToPositionAngleOfZ(tagAD{0.0, 60.0}, 0.0), 180.0, 0.5);
}

}  // namespace
