// Camera metadata of the header and the camera facts read from its cards.
#include "qorcim/Header.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Cards = std::vector<std::string>;

// Add appends, so a card's place in the table is its place in the header.
CHeader Make(const Cards& cards) {
    CHeader h;
    for (const auto& c : cards) h.Add(c);
    return h;
}

struct RationalCase {
    tagFRational in;
    // What the getter gives back; {-1, 1} marks an unset or refused value, whose text is empty.
    tagFRational stored;
    const char* text;
};

TEST(HeaderCamera, ShutterSpeedIsKeptAsOneOverNOrNOverOne) {
    const RationalCase cases[] = {
        {{1, 250}, {1, 250}, "1/250 sec."},
        {{1, 3}, {1, 3}, "1/3 sec."},
        {{10, 40}, {1, 4}, "1/4 sec."},
        {{2, 1}, {2, 1}, "2 sec."},
        {{30, 4}, {7.5, 1}, "7 sec."},
        {{1, 0}, {-1, 1}, ""},
        {{-1, 1}, {-1, 1}, ""},
        {{-2, 5}, {-1, 1}, ""},
        {{1, 3.2}, {1, 3.2}, "1/3 sec."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.numerator << "/" << c.in.denominator);
        CHeader h;
        h.SetExposureShutterSpeed(c.in);
        tagFRational r;
        h.GetExposureShutterSpeed(&r);
        EXPECT_DOUBLE_EQ(r.numerator, c.stored.numerator);
        EXPECT_DOUBLE_EQ(r.denominator, c.stored.denominator);
        std::string text = "previous";
        h.GetExposureShutterSpeed(text);
        EXPECT_EQ(text, c.text);
    }
}

// Unlike the shutter speed, the fraction is kept as given: 56/10 is not reduced, and only the text
// divides it, to one decimal, as "f/5.6" or "f/16.0".
TEST(HeaderCamera, FNumberAndFocalLength) {
    const RationalCase cases[] = {
        {{56, 10}, {56, 10}, "f/5.6"}, {{28, 10}, {28, 10}, "f/2.8"}, {{4, 0}, {-1, 1}, ""},
        {{-1, 1}, {-1, 1}, ""},        {{16, 1}, {16, 1}, "f/16.0"},
    };
    for (const auto& c : cases) {
        CHeader h;
        h.SetExposureFNumber(c.in);
        tagFRational r;
        h.GetExposureFNumber(&r);
        EXPECT_EQ(r.numerator, c.stored.numerator);
        EXPECT_EQ(r.denominator, c.stored.denominator);
        std::string text = "previous";
        h.GetExposureFNumber(text);
        EXPECT_EQ(text, c.text);  // never a decimal comma
        h.SetFocalLength(c.in);
        h.GetFocalLength(&r);
        EXPECT_EQ(r.numerator, c.stored.numerator);
    }
}

TEST(HeaderCamera, DefaultsAndGainIndexes) {
    CHeader h;
    tagFRational r;
    h.GetExposureShutterSpeed(&r);
    EXPECT_EQ(r.numerator, -1.0);
    EXPECT_EQ(h.GetISO(), 0);
    EXPECT_EQ(h.IsWBShootingGain(), 0);
    EXPECT_FALSE(h.GetCFAPattern().has_value());
    EXPECT_FALSE(h.GetGain().has_value());
    EXPECT_FALSE(h.GetTemperature().has_value());
    // Zeroed, so that the 1.0 expected below can only come from the header.
    double bayer[4] = {}, honey[8] = {};
    h.GetWBShootingGainBayer(bayer);
    h.GetWBShootingGainHoneyComb(honey);
    for (double g : bayer) EXPECT_EQ(g, 1.0);
    for (double g : honey) EXPECT_EQ(g, 1.0);

    const double four[4] = {2.0, 1.0, 1.0, 1.5};
    h.SetWBShootingGainBayer(four);
    h.SetWBShootingGainHoneyComb(7, 3.0);
    h.SetWBShootingGainHoneyComb(8, 9.0);  // outside: nothing
    h.SetWBShootingGainBayer(-1, 9.0);
    EXPECT_EQ(h.GetWBShootingGainBayer(3), 1.5);
    EXPECT_EQ(h.GetWBShootingGainHoneyComb(7), 3.0);
    // An index outside reads 0.0, which differs from the default 1.0 of a gain that was not set.
    EXPECT_EQ(h.GetWBShootingGainHoneyComb(8), 0.0);
    h.GetWBShootingGainBayer(bayer);
    EXPECT_EQ(bayer[0], 2.0);
    // The name has just the four letters, without the HC_ of the enumerator.
    EXPECT_EQ(lumivex::CFAPatternName(CFAPattern::HC_BGRG), "BGRG");
    EXPECT_EQ(lumivex::CFAPatternName(CFAPattern::NONE), "");
}

struct CoolingCase {
    const char* what;
    Cards cards;
    std::optional<double> celsius;
};

// DET-TMP is read as kelvin and goes first even when it stands second: 253.15 - 273.15 = -20.
// CCD-TEMP is read as degrees Celsius, quoted or plain, when DET-TMP is missing or is not a
// number.
TEST(HeaderCamera, CoolingTemperature) {
    const CoolingCase cases[] = {
        {"kelvin", {"DET-TMP =               253.15"}, -20.0},
        {"kelvin first", {"CCD-TEMP=                  5.0", "DET-TMP =               263.15"}, -10.0},
        {"quoted 8 characters", {"CCD-TEMP= '-10.00  '         / sensor"}, -10.0},
        {"plain number", {"CCD-TEMP=                -15.5 / C"}, -15.5},
        {"free format", {"CCD-TEMP= -7"}, -7.0},
        {"DET-TMP not a number falls back", {"DET-TMP = 'warm'", "CCD-TEMP=    -3"}, -3.0},
        {"no number", {"CCD-TEMP= 'cold    '"}, std::nullopt},
        {"neither card", {"OBJECT  = 'M 31'"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A marker that must survive when no temperature is found: the output is written on
        // success only.
        double t = 99.0;
        EXPECT_EQ(Make(c.cards).GetCoolingTemperature(&t), c.celsius ? 1 : 0);
        EXPECT_NEAR(t, c.celsius.value_or(99.0), 1e-9);
    }
}

struct DetectorCase {
    const char* what;
    Cards cards;
    int ok;
    const char* name;
};

// INSTRUME goes before DETECTOR even when it stands second. In "'AB' / cmt" the closing quote, a
// blank, the slash and another blank give the four blanks before cmt. A card that is found but too
// short returns 1 with an empty name; with neither card the result is 0 and the name is left
// alone.
TEST(HeaderCamera, DetectorName) {
    const DetectorCase cases[] = {
        {"quoted", {"INSTRUME= 'ZWO ASI294MC Pro'   / camera"}, 1, "ZWO ASI294MC Pro"},
        {"twenty characters at most", {"INSTRUME= 'A very long camera name indeed'"}, 1, "A very long camera n"},
        {"a slash inside the quotes stays", {"INSTRUME= 'SBIG/ST-8'"}, 1, "SBIG/ST-8"},
        {"a comment slash becomes a blank", {"INSTRUME= 'AB' / cmt"}, 1, "AB    cmt"},
        {"DETECTOR when INSTRUME is missing", {"DETECTOR= 'KAF-8300'"}, 1, "KAF-8300"},
        {"INSTRUME first", {"DETECTOR= 'KAF-8300'", "INSTRUME= 'QSI 583'"}, 1, "QSI 583"},
        {"too short for a value", {"INSTRUME= '"}, 1, ""},
        {"neither", {"OBJECT  = 'M 31'"}, 0, "previous"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "previous";
        EXPECT_EQ(Make(c.cards).GetDetector(name), c.ok);
        EXPECT_EQ(name, c.name);
    }
}

TEST(HeaderCamera, CardValuesOfTheOptics) {
    // A point may end the number, and a Fortran D may start the exponent: 5.3D0 is 5.3 times 10 to
    // the power 0.
    const CHeader h = Make({"EXPTIME =                 30.5", "FOC-LEN =  530.", "F-RATIO = 5.3D0"});
    double v = 0;
    EXPECT_EQ(h.GetExposureTime(&v), 1);
    EXPECT_EQ(v, 30.5);
    EXPECT_EQ(h.GetFocLen(&v), 1);
    EXPECT_EQ(v, 530.0);
    EXPECT_EQ(h.GetFRatio(&v), 1);
    EXPECT_EQ(v, 5.3);
    v = -1;
    EXPECT_EQ(Make({}).GetExposureTime(&v), 0);
    EXPECT_EQ(v, -1);
}

}  // namespace
