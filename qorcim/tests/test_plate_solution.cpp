// The plate solution's cards under a pixel move, where the sky positions do
// not tell: which cards a removal takes and which it leaves, the form the
// linear part keeps, the note of a removal, headers without a solution and
// cards that hold no number, and the row order the moves are read in.
// (The sky positions themselves are checked with astropy by qorimg's
// geometry tests.)
#include "platform/CLocaleText.h"
#include "qorcim/Header.h"
#include "qorcim/PlateSolution.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Cards = std::vector<std::string>;
using lumivex::wcs::Follow;
using lumivex::wcs::PixelMap;

// Builds a header by adding the cards in the order given. Several tests compare whole card lists,
// so that order is part of what they check.
CHeader Make(const Cards& cards) {
    CHeader h;
    for (const auto& c : cards) h.Add(c);
    return h;
}

// Reads the cards back as full text in header order, so a comparison with the input catches a
// reformatted value or a shifted card as well as a lost one.
Cards CardsOf(const CHeader& h) {
    Cards out;
    for (int i = 0; i < h.GetCount(); ++i) out.push_back(h.GetAt(i));
    return out;
}

// Find gives the card's index, and 0 is a valid one, so presence is tested with >= 0.
bool HasKey(const CHeader& h, const std::string& key) { return h.Find(key) >= 0; }

// Collects the text of the HISTORY cards with the eight characters of "HISTORY " cut off. rfind
// with position 0 can match only at the start, so a card that mentions HISTORY further on is not
// taken.
std::vector<std::string> Notes(const CHeader& h) {
    std::vector<std::string> notes;
    for (int i = 0; i < h.GetCount(); ++i)
        if (h.GetAt(i).rfind("HISTORY ", 0) == 0) notes.push_back(h.GetAt(i).substr(8));
    return notes;
}

// A mirror of a 48-pixel-wide image, in FITS coordinates.
PixelMap Mirror() {
    // Only the entries that differ are set here; the rest of a default PixelMap is the identity,
    // which the unchanged case with PixelMap{} also relies on.
    PixelMap m;
    m.m[0][0] = -1.0;
    // FITS pixels count from 1, so the offset is width + 1: x = 1 goes to 48 and 48 goes to 1. An
    // offset of 48 would send pixel 48 to 0, outside the image.
    m.t[0] = 49.0;
    return m;
}

// A rotation about the pixel origin, not the image centre, since t stays zero. The reference pixel
// therefore moves as well as the matrix: a 30 degree turn takes (10, 8) to about (12.66, 1.93).
PixelMap Turn(double degrees) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    PixelMap m;
    m.m[0][0] = std::cos(r), m.m[0][1] = -std::sin(r), m.m[1][0] = std::sin(r), m.m[1][1] = std::cos(r);
    return m;
}

// A plain tangent-plane solution with square pixels and a CD matrix that has no cross terms, so
// the expected results of a move can be worked out by hand. Other tests append their extra cards
// to a copy of it.
const Cards kTan = {"CTYPE1  = 'RA---TAN'",           "CTYPE2  = 'DEC--TAN'",
                    "CRVAL1  =              83.8221", "CRVAL2  =              -5.3911",
                    "CRPIX1  =                 10.0", "CRPIX2  =                  8.0",
                    "CD1_1   =             -0.00028", "CD1_2   =                  0.0",
                    "CD2_1   =                  0.0", "CD2_2   =              0.00028"};

}  // namespace

TEST(PlateSolution, RemovalTakesTheSolutionsCardsAndLeavesTheRest) {
    // One card and whether it belongs to the plate solution. The same table drives both the
    // removal and the keyword test, so the two cannot drift apart.
    struct Row {
        const char* card;
        bool solution;
    };
    // The rows pair near neighbours on purpose: axes 1 and 2 go while axis 3 of a colour cube
    // stays, alternates with a trailing A go too, and EQUINOX and RADESYS stay although they
    // concern the sky frame.
    const Row rows[] = {
        {"SIMPLE  =                    T", false},
        {"NAXIS1  =                   48", false},
        {"WCSAXES =                    2", true},
        {"CTYPE1  = 'RA---TAN-SIP'", true},
        {"CUNIT2  = 'deg'", true},
        {"CRVAL1  =              83.8221", true},
        {"CRPIX2  =                  8.0", true},
        {"CDELT1  =              -0.0003", true},
        {"CROTA2  =                 15.0", true},
        {"CD1_2   =               0.0001", true},
        {"PC2_1A  =                  0.1", true},
        {"CTYPE2A = 'DEC--TAN'", true},
        {"PV2_1   =                  0.0", true},
        {"LONPOLE =                180.0", true},
        {"LATPOLE =                  0.0", true},
        {"A_ORDER =                    2", true},
        {"A_1_1   =              1.0E-05", true},
        {"BP_0_2  =             -2.0E-05", true},
        {"IMAGEW  =                   48", true},
        {"CPDIS1  = 'Lookup'", true},
        {"WAT1_001= 'wtype=tnx axtype=ra'", true},
        {"PLTRAH  =                    5", true},
        {"AMDX12  =              1.0E-08", true},
        {"CTYPE3  = 'RGB'", false},
        {"CRPIX3  =                  1.0", false},
        {"CD3_3   =                  1.0", false},
        {"EQUINOX =               2000.0", false},
        {"RADESYS = 'ICRS'", false},
        {"DATE-OBS= '2026-12-31T20:00:00'", false},
        {"OBJCTRA = '05 35 17'", false},
        {"EXPTIME =                 30.0", false},
        {"PCOUNT  =                    0", false},
        {"HISTORY taken with another program", false},
        {"COMMENT a comment", false},
    };
    Cards cards;
    for (const Row& r : rows) cards.push_back(r.card);
    CHeader h = Make(cards);
    ASSERT_EQ(lumivex::wcs::RemoveSolution(h, "roll", "the reason"), Follow::Removed);
    Cards kept;
    for (const Row& r : rows)
        if (!r.solution) kept.push_back(r.card);
    // The note follows the kept cards, behind the HISTORY card that was there before, and carries
    // both the operation and the reason.
    kept.push_back("HISTORY Plate solution removed (roll): the reason");
    EXPECT_EQ(CardsOf(h), kept);
    // The keyword test is given the whole card, not just its name.
    for (const Row& r : rows) EXPECT_EQ(lumivex::wcs::IsSolutionKeyword(r.card), r.solution) << r.card;
}

TEST(PlateSolution, HeadersWithoutASolutionStayAsTheyAre) {
    // EQUINOX and a third-axis CTYPE3 do not make a solution on their own, so neither a move nor a
    // removal may touch this header or add a HISTORY card.
    const Cards cards = {"SIMPLE  =                    T", "EQUINOX =               2000.0", "CTYPE3  = 'RGB'",
                         "HISTORY a note"};
    CHeader h = Make(cards);
    EXPECT_EQ(lumivex::wcs::MoveSolution(h, Mirror(), 48, 32, "flip"), Follow::Unchanged);
    EXPECT_EQ(lumivex::wcs::RemoveSolution(h, "roll", "no matter"), Follow::Unchanged);
    EXPECT_EQ(CardsOf(h), cards);
    // Nothing moved: the cards keep their text.
    CHeader tan = Make(kTan);
    EXPECT_EQ(lumivex::wcs::MoveSolution(tan, PixelMap{}, 48, 32, "rotate"), Follow::Unchanged);
    EXPECT_EQ(CardsOf(tan), kTan);
}

// Checks which keywords carry the scale and rotation after a move. A header keeps its CD, CROTA2
// or CDELT form as long as that form can express the result, and goes over to PC with CDELT when
// it cannot.
TEST(PlateSolution, TheLinearPartKeepsItsForm) {
    struct Case {
        const char* what;
        Cards cards;
        PixelMap map;
        std::vector<std::string> present, absent;
    };
    const Cards crota = {"CTYPE1  = 'RA---TAN'",           "CTYPE2  = 'DEC--TAN'",
                         "CRPIX1  =                 10.0", "CRPIX2  =                  8.0",
                         "CDELT1  =             -0.00028", "CDELT2  =              0.00028",
                         "CROTA2  =                 15.0"};
    // Index 5 is the CDELT2 card, so its place in crota must not change. The two scales now differ
    // in size, which makes the pixels oblong.
    Cards oblong = crota;
    oblong[5] = "CDELT2  =              0.00036";
    const Cards pc = {"CTYPE1  = 'RA---TAN'",           "CTYPE2  = 'DEC--TAN'",
                      "CRPIX1  =                 10.0", "CRPIX2  =                  8.0",
                      "CDELT1  =             -0.00028", "CDELT2  =              0.00028"};
    // With scales of equal size a turn only changes the angle, so CROTA2 is enough. With 0.00028
    // against 0.00036 a turn skews the axes, which one angle cannot describe, hence PC. A mirror
    // in x needs only the sign of CDELT1 changed, so it keeps the form even for oblong pixels.
    const Case cases[] = {
        {"CD under a turn", kTan, Turn(30), {"CD1_1", "CD2_2"}, {"PC1_1", "CDELT1", "CROTA2"}},
        {"CROTA2 under a mirror", crota, Mirror(), {"CROTA2", "CDELT1"}, {"PC1_1", "CD1_1"}},
        {"CROTA2 under a turn", crota, Turn(30), {"CROTA2", "CDELT2"}, {"PC1_1", "CD1_1"}},
        {"oblong CROTA2 under a turn", oblong, Turn(30), {"PC1_1", "PC2_2", "CDELT1"}, {"CROTA2", "CD1_1"}},
        {"oblong CROTA2 under a mirror", oblong, Mirror(), {"CROTA2"}, {"PC1_1"}},
        {"CDELT alone under a mirror", pc, Mirror(), {"CDELT1"}, {"PC1_1", "CD1_1", "CROTA2"}},
        {"CDELT alone under a turn", pc, Turn(30), {"PC1_1", "PC1_2", "CDELT1"}, {"CD1_1", "CROTA2"}},
    };
    for (const Case& c : cases) {
        CHeader h = Make(c.cards);
        EXPECT_EQ(lumivex::wcs::MoveSolution(h, c.map, 48, 32, "rotate"), Follow::Moved) << c.what;
        for (const auto& k : c.present) EXPECT_TRUE(HasKey(h, k)) << c.what << ": " << k;
        for (const auto& k : c.absent) EXPECT_FALSE(HasKey(h, k)) << c.what << ": " << k;
        // A move that succeeds leaves no HISTORY card; notes are for removals.
        EXPECT_TRUE(Notes(h).empty()) << c.what;
    }
}

// Covers the partial and the full loss: a solution that cannot be followed goes as a whole, while
// a DSS model next to a good solution goes alone.
TEST(PlateSolution, WhatCannotBeMovedGoesWithANote) {
    struct Case {
        const char* what;
        Cards extra;
        // Moved is right even when cards were dropped, provided the solution itself was carried
        // along, as in the DSS case.
        Follow result;
        std::string note;                 // the start of the one HISTORY card
        std::vector<std::string> absent;  // keywords gone
        std::vector<std::string> present;
    };
    // One bad part takes everything with it: the unreadable CRPIX1A belongs to the alternate
    // solution, yet the sound primary cards go too, and B_ORDER = 2 goes along with A_ORDER = 12.
    const Case cases[] = {
        {"a reference pixel that is no number",
         {"CRPIX1A = 'ten'", "CTYPE1A = 'RA---TAN'"},
         Follow::Removed,
         "Plate solution removed (flip): ",
         {"CTYPE1", "CRPIX1", "CD1_1", "CTYPE1A"},
         {}},
        {"a distortion order above 9",
         {"A_ORDER =                   12", "B_ORDER =                    2"},
         Follow::Removed,
         "Plate solution removed (flip): ",
         {"CTYPE1", "CRPIX2", "A_ORDER", "B_ORDER"},
         {}},
        {"a DSS plate model beside the solution",
         {"PLTRAH  =                    5", "AMDX1   =                 12.5", "CNPIX1  =                 1000"},
         Follow::Moved,
         "DSS plate model removed (flip): ",
         {"PLTRAH", "AMDX1", "CNPIX1"},
         {"CTYPE1", "CRPIX1", "CD1_1"}},
    };
    for (const Case& c : cases) {
        Cards cards = kTan;
        cards.insert(cards.end(), c.extra.begin(), c.extra.end());
        CHeader h = Make(cards);
        EXPECT_EQ(lumivex::wcs::MoveSolution(h, Mirror(), 48, 32, "flip"), c.result) << c.what;
        const auto notes = Notes(h);
        ASSERT_EQ(notes.size(), 1u) << c.what;
        // Only the start of the note is compared, so the wording of the reason after the colon can
        // change freely.
        EXPECT_EQ(notes[0].rfind(c.note, 0), 0u) << c.what << ": " << notes[0];
        for (const auto& k : c.absent) EXPECT_FALSE(HasKey(h, k)) << c.what << ": " << k;
        for (const auto& k : c.present) EXPECT_TRUE(HasKey(h, k)) << c.what << ": " << k;
    }
}

TEST(PlateSolution, RowsRunTheOtherWayOnlyForBottomUpFiles) {
    struct Case {
        const char* setting;
        const char* roworder;  // nullptr: no card
        bool bottomUp;
    };
    // The setting decides first: with "no" the card is not heeded. With "yes" rows run bottom-up
    // unless ROWORDER says top-down, in either letter case and with trailing blanks.
    const Case cases[] = {
        {"no", nullptr, false},
        {"yes", nullptr, true},
        {"yes", "ROWORDER= 'TOP-DOWN'", false},
        {"yes", "ROWORDER= 'top-down  '", false},
        {"yes", "ROWORDER= 'BOTTOM-UP'", true},
        {"no", "ROWORDER= 'BOTTOM-UP'", false},
    };
    for (const Case& c : cases) {
        // The setting has to be in the registry before FileRowsBottomUp is called, since the
        // header is its only argument.
        ASSERT_EQ(lumivex::CRegistry::Write("IO", "FitsBottomUp", std::string(c.setting)), 1);
        const CHeader h = c.roworder ? Make({c.roworder}) : CHeader{};
        EXPECT_EQ(lumivex::wcs::FileRowsBottomUp(h), c.bottomUp) << c.setting << " " << (c.roworder ? c.roworder : "");
    }
    // The registry outlives this test, so the setting is put back to "no" for tests run later in
    // the same process, whatever the last row of the table is.
    ASSERT_EQ(lumivex::CRegistry::Write("IO", "FitsBottomUp", std::string("no")), 1);
}

// A script's header dictionary reads a value from column 12 on: every number
// a move writes lies in the fixed format's columns 11 to 30 with column 11
// blank, reads back from column 12 with its sign, and keeps the digits a
// solution needs (to a part in 10^12).
TEST(PlateSolution, MovedNumbersStayInTheirColumns) {
    constexpr double kPi = 3.14159265358979323846;
    // a is the pixel scale of kTan's CD cards, and c and s belong to the 37 degree turn; the
    // expected values below are built from these three.
    const double c = std::cos(37.0 * kPi / 180.0), s = std::sin(37.0 * kPi / 180.0), a = 2.8e-4;
    PixelMap third;
    third.t[0] = 1.0 / 3.0, third.t[1] = -2.0 / 3.0;
    PixelMap scaled;
    // The map leads from new pixels to old ones, so a factor of 1/3 enlarges the image threefold:
    // CRPIX1 goes from 10 to 30 and CD1_1 shrinks to a third. The shift shows the same direction,
    // as +1/3 lowers CRPIX1 by 1/3.
    scaled.m[0][0] = scaled.m[1][1] = 1.0 / 3.0;
    struct Row {
        const char* what;
        Cards extra;
        PixelMap map;
        std::vector<std::pair<std::string, double>> want;
    };
    // The A_2_0 value has 22 characters and runs from column 11 to 32, so the card passes the
    // column checks only if the move writes it anew. For the turn, the matrix is multiplied by the
    // map and the reference pixel by its inverse: CRPIX1 = 0.7986 * 10 + 0.6018 * 8, about 12.80.
    const Row rows[] = {
        {"a turn by 37 degrees",
         {"A_ORDER =                    2", "A_2_0   = 1.2345678901234567E-17", "B_ORDER =                    2",
          "B_0_2   =             -3.1E-05"},
         Turn(37),
         {{"CD1_1", -a * c},
          {"CD1_2", a * s},
          {"CD2_1", a * s},
          {"CD2_2", a * c},
          {"CRPIX1", c * 10 + s * 8},
          {"CRPIX2", -s * 10 + c * 8}}},
        {"a shift by thirds of a pixel", {}, third, {{"CRPIX1", 10.0 - 1.0 / 3.0}, {"CRPIX2", 8.0 + 2.0 / 3.0}}},
        {"a scale by a third",
         {},
         scaled,
         {{"CD1_1", -a / 3.0}, {"CD2_2", a / 3.0}, {"CRPIX1", 30.0}, {"CRPIX2", 24.0}}},
    };
    for (const Row& r : rows) {
        Cards cards = kTan;
        cards.insert(cards.end(), r.extra.begin(), r.extra.end());
        CHeader h = Make(cards);
        ASSERT_EQ(lumivex::wcs::MoveSolution(h, r.map, 48, 32, "rotate"), Follow::Moved) << r.what;
        for (const std::string& card : CardsOf(h)) {
            // Text values such as CTYPE1 open with a quote in column 11 and follow other rules.
            // The size test comes before card[10] so that a short card is not read past its end.
            if (!lumivex::wcs::IsSolutionKeyword(card) || card.size() < 11 || card[10] == '\'') continue;
            ASSERT_GE(card.size(), 30u) << r.what << ": " << card;
            // Indexes count from 0 and columns from 1: this covers the equals sign in column 9 and
            // the blanks in columns 10 and 11.
            EXPECT_EQ(card.substr(8, 3), "=  ") << r.what << ": " << card;
            // The last character of the number must stand in column 30, that is, the value is
            // right-justified; the next check then makes sure nothing runs on past it.
            EXPECT_NE(card[29], ' ') << r.what << ": " << card;
            EXPECT_TRUE(card.size() == 30 || card[30] == ' ') << r.what << ": " << card;
        }
        for (const auto& [key, value] : r.want) {
            const int at = h.Find(key);
            ASSERT_GE(at, 0) << r.what << ": " << key;
            const std::string card = h.GetAt(at);
            // Index 11 is column 12. A minus sign written in column 11 would be cut off here, and
            // CD1_1 would read as +0.000224 instead of -0.000224.
            const double read = lumivex::text::strtod_c(card.substr(11).c_str());
            // The tolerance scales with the value, so small CD terms are held to as many digits as
            // CRPIX. An expected value of 0 would demand an exact match; no row has one.
            EXPECT_NEAR(read, value, 1e-12 * std::fabs(value)) << r.what << ": " << card;
        }
    }
}
