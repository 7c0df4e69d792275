// The Nikon reader's tables and rules over sources the test controls: the
// item texts, the header cards and the camera metadata they set, and the
// white-balance gains by colour-filter pattern.
#include "qornef/Nef.h"

#include "qorcim/Header.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ZylImage.h"

#include "ExposureText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using lumivex::nef::CNef;
using lumivex::nef::ItemName;
using lumivex::nef::ItemText;
using lumivex::nef::NikonItemValue;

namespace {

// Of the four builders this one alone sets the integer flag, so a test can hand over a number of 0
// and still have it taken as an integer. The other builders fill one member each and leave the
// flag at its default.
NikonItemValue Int(std::int64_t n) {
    NikonItemValue v;
    v.integer = true;
    v.number = n;
    return v;
}
NikonItemValue Text(const std::string& t) {
    NikonItemValue v;
    v.text = t;
    return v;
}
// The values go in by position, and some items give the first one a meaning of its own: for item
// 258 it is the count of those that follow, so {2, 12, 14} means two depths, 12 and 14.
NikonItemValue Reals(std::vector<double> r) {
    NikonItemValue v;
    v.values = std::move(r);
    return v;
}
NikonItemValue Bytes(std::vector<std::uint8_t> b) {
    NikonItemValue v;
    v.bytes = std::move(b);
    return v;
}

std::string Trimmed(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    // A text of blanks has no first character to start from, and substr would throw at npos, so it
    // becomes an empty string first. Otherwise both ends are inclusive: "  ab " has a = 2 and a
    // last position of 3, which makes a length of 2.
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

TEST(NefItems, TheTableHasFiftyTwoNamedRows) {
    const auto& ids = lumivex::nef::ItemIds();
    EXPECT_EQ(ids.size(), 52u);
    // The set drops repeats, so the same 52 here proves that no id stands in the table twice. The
    // size of the list alone would not show that.
    EXPECT_EQ(std::set<std::uint32_t>(ids.begin(), ids.end()).size(), 52u);
    for (const auto id : ids) EXPECT_NE(ItemName(id), nullptr) << id;
    // The names are compared letter by letter as the table spells them, the trailing dot included.
    // They become the names on the COMMENT cards, so a changed spelling changes the written
    // headers.
    EXPECT_STREQ(ItemName(0x80084), "LensInfomation");
    EXPECT_STREQ(ItemName(0x30001), "GPSLatitudeRef.");
    EXPECT_STREQ(ItemName(0x8000B), "WhiteBalance");
    // An id outside the table answers with a null pointer and not with an empty name, so a caller
    // has to test for it before using the text.
    EXPECT_EQ(ItemName(36867), nullptr);
    EXPECT_EQ(ItemName(0x80001), nullptr);
}

// Each row gives an id, a raw value and the exact text for it, padding included. A single blank is
// the answer for a value that has no text, such as an enumeration number outside its list or a
// wrong count of values.
TEST(NefItems, ValueTexts) {
    struct Case {
        std::uint32_t id;
        NikonItemValue value;
        std::string text;
    };
    // The blanks show the formats: 4288 stands right-aligned in ten columns after six blanks.
    // 72.25 and -12.25 are exact ties in binary and go to the even digit, 72.2 and -12.2. For
    // 33434 the cut comes before the unit is added: 40 nines become 37 and then "sec.", 41
    // characters in all.
    const Case cases[] = {
        {256, Int(4288), "      4288"},
        {257, Int(0), "          "},  // "%10.0d" of 0 prints no digit
        {258, Reals({1, 12}), "        12"},
        {258, Reals({2, 12, 14}), "12                 14"},
        {258, Reals({3, 8, 8, 8}), "8          8          8         "},
        {258, Reals({4, 8, 8, 8, 8}), " "},
        {262, Int(32803), "Color Filter Array"},
        {262, Int(3), " "},
        {272, Text("NIKON D750"), "NIKON D750"},
        {270, Text(std::string(50, 'x')), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {282, Reals({300}), "300.0"},
        {283, Reals({72.25}), " 72.2"},
        {306, Reals({2024, 3, 5, 21, 14, 7.5}), "2024/03/05 21:14:07.500000"},
        {33434, Text("1/250"), "1/250sec."},
        {33434, Text(std::string(40, '9')), std::string(37, '9') + "sec."},
        {34850, Int(3), "Aperture Priority Auto"},
        {34850, Int(9), " "},
        {36864, Text("0220"), "Exif Version 2.2"},
        {36864, Text("0230"), "Unknown Exif Version"},
        {37380, Reals({-2.0 / 3}), " -0.7 EV"},
        {0x8000E, Reals({1}), " +1.0 EV"},
        {37383, Int(6), "Patial"},
        {37385, Bytes({1}), "True"},
        {37385, Bytes({0}), "False"},
        {37385, Bytes({2}), " "},
        {37386, Reals({50}), " 50.0 mm"},
        {0x30001, Int(1), "South"},
        {0x30003, Int(3), "West"},
        {0x30002, Reals({35, 41, 22.5}), " 35deg 41min 22.5sec"},
        {0x30006, Reals({-12.25}), "-12.2"},
        {0x30007, Reals({9, 5, 0}), " 9: 5:  "},
        {0x80004, Int(39), "Compression NEF"},
        {0x80006, Int(9), "Sharpening-Auto"},
        {0x80007, Int(17), "Continuous Servo AF (Release Priority)"},
        {0x80008, Int(32), "OFF"},
        {0x80009, Int(22), "outside SB Manula & commander"},
        {0x80009, Int(26), " "},
        {0x80080, Int(268), "Sepia"},
        {0x80081, Int(6), "Medium Hight"},
        {0x80082, Int(16385), "Slide Adaptor"},
        {0x80083, Bytes({1, 1, 1}), "NikonLens , DType : Active,D Type"},
        {0x80083, Bytes({0, 0, 0}), "OtherLens ,Conventional"},
        {0x80083, Bytes({1, 2, 0}), " "},
        {0x80084, Reals({24, 2.8, 70, 4}), "Zoom : Wide:24 mm f/2.8   Tele:70 mm f/4.0  "},
        {0x80084, Reals({24, 2.8, 0, 4}), " "},
        // Whole values past int as they are; none past every integer.
        {0x80084, Reals({4294967295.0, 2.8, 70, 2.8}), "Zoom : Wide:4294967295 mm f/2.8   Tele:70 mm f/2.8  "},
        {0x80084, Reals({24, 2.8, 1e300, 4}), " "},
        {0x80084, Reals({std::nan(""), 2.8, 70, 4}), " "},
        {258, Reals({1, 4294967296.0}), "4294967296"},
        {258, Reals({1e300, 8}), " "},
        {306, Reals({2024, 3, 5, -1e30, 14, 7.5}), " "},
        {0x30007, Reals({4294967295.0, 5, 0}), "4294967295: 5:  "},
        {0x30007, Reals({9, std::nan(""), 0}), " "},
        {0x8000B, Int(4294967296), "4294967296"},
        {0x8008A, Int(2), "Close Range Prior Dynamic"},
        {0x8008B, Int(4), "Right"},
        {0x8008D, Int(10), "D1Color"},
        {0x80005, Int(55), "Preset3 White Balance"},
        {0x80005, Int(99), "Unknown"},
        {0x8000B, Int(5), "         5"},
        {0x80002, Text("ISO200"), "ISO200"},
        {34675, Text("sRGB IEC61966-2.1"), "sRGB IEC61966-2.1"},
        {0x30012, Text("WGS-84"), "WGS-84"},
    };
    // The stream switches to hex for the id, so a failing row 258 is reported as 102.
    for (const Case& c : cases) EXPECT_EQ(ItemText(c.id, c.value), c.text) << std::hex << c.id;
    // These texts come from a function apart from ItemText: the number 99 is "Unknown" on the card
    // of 0x80005 but has a Japanese text here, which is what the header's light source holds.
    EXPECT_EQ(lumivex::nef::LightSourceText(99), "不明");
    EXPECT_EQ(lumivex::nef::LightSourceText(14), "自然光(オート)");
    EXPECT_EQ(lumivex::nef::LightSourceText(71), "プリセット４");
}

// A metadata source answering from a table.
class TableItems : public lumivex::nef::NikonItemSource {
public:
    // The map is ordered by id, so Items hands the ids out in ascending order whatever order a
    // test fills them in.
    std::map<std::uint32_t, NikonItemValue> values;
    // Ids that are listed but have no value to give. An id may stand here and in the value table
    // as well; it is then listed twice, and the failure wins.
    std::set<std::uint32_t> failing;
    bool openFails = false, listFails = false, open = false;
    // Counters for the pairing of Open and Close. A failed Open is counted too.
    int opened = 0, closed = 0;

    int Open(const std::filesystem::path&) override {
        ++opened;
        // Values can be read only while this is true, so a reader that asked before Open or after
        // Close would get nothing and its cards would be absent.
        open = !openFails;
        return openFails ? 4 : 0;
    }
    void Close() override {
        ++closed;
        open = false;
    }
    std::optional<std::vector<std::uint32_t>> Items() override {
        // No list at all is a different answer from an empty list: it is how the source reports
        // that the listing itself failed.
        if (listFails) return std::nullopt;
        std::vector<std::uint32_t> ids;
        for (const auto& [id, v] : values) ids.push_back(id);
        for (const auto id : failing) ids.push_back(id);
        return ids;
    }
    std::optional<NikonItemValue> Value(std::uint32_t id) override {
        // The failing set is looked at before the table, so a test can make an item of Typical
        // fail without taking its value out.
        if (!open || failing.count(id)) return std::nullopt;
        const auto it = values.find(id);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    // A size unlike the 64 by 48 the tests set by hand, so that the image's width shows which of
    // the two was used.
    std::optional<std::pair<int, int>> DevelopedSize() override { return std::pair{300, 200}; }
};

std::vector<std::string> Cards(CZylImage& image) { return image.GetHeader()->Records(); }

// Finds the first card that begins with the given text, or -1. Searching backwards from position 0
// can match at the very start alone, so a keyword inside a comment is not taken for the card.
int Index(const std::vector<std::string>& cards, const std::string& start) {
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (cards[i].rfind(start, 0) == 0) return int(i);
    return -1;
}

// A source with a usual set of exposure items, mixed with entries that must leave no trace in the
// header: two that make no card, one without a name and one whose number has no text.
TableItems Typical() {
    TableItems t;
    t.values[33434] = Text("1/250");
    // The blanks at both ends are there to be removed: the cards and the header's camera model are
    // expected without them.
    t.values[272] = Text(" NIKON D750 ");
    t.values[271] = Text("NIKON CORPORATION");
    t.values[33437] = Text("F5.6");
    t.values[37386] = Reals({50});
    t.values[0x80002] = Text("ISO200");
    t.values[0x80005] = Int(99);
    t.values[37385] = Bytes({1});                    // never a card
    t.values[306] = Reals({2024, 3, 5, 21, 14, 7});  // never a card
    t.values[0x80001] = Int(7);                      // not in the table
    t.values[34850] = Int(77);                       // outside its enumeration
    return t;
}

TEST(NefCards, ExposureModelApertureFocalAndComments) {
    TableItems items = Typical();
    CZylImage image;
    image.SetWidth(64);
    image.SetHeight(48);
    image.SetBitsPixel(DataTypeReal32);
    // The path does not exist, so every value has to come from the table, and the missing file
    // costs the date cards but not the call. The last argument, 0, asks for the image's own size
    // to be left alone.
    ASSERT_EQ(CNef::MakeRequiredHeader(items, &image, "/nonexistent/x.nef", 0), 0);
    EXPECT_EQ(items.opened, 1);
    // One Close for one Open: the source is given back on the successful path as well.
    EXPECT_EQ(items.closed, 1);
    const auto cards = Cards(image);
    for (const auto& c : cards) EXPECT_EQ(c.size(), 80u) << c;
    // Stops here if cards are absent, since the lines below index up to cards[8].
    ASSERT_GE(cards.size(), 9u);
    EXPECT_EQ(Trimmed(cards[0]), "SIMPLE  =                    T");
    EXPECT_EQ(Trimmed(cards[1]), "BITPIX  =                  -32 / # of bits storing pixel values");
    EXPECT_EQ(Trimmed(cards[3]), "NAXIS1  =                   64 / # of pixels/row");
    EXPECT_EQ(Trimmed(cards[4]), "NAXIS2  =                   48 / # of rows in frame");
    // No date without a file.
    EXPECT_EQ(Index(cards, "DATE-OBS"), -1);
    // 1/250 is 0.004 and the card has two decimals, so it reads 0.00. The exact fraction is kept
    // in the header's shutter speed, which is checked further down.
    EXPECT_EQ(Trimmed(cards[5]), "EXPTIME =                 0.00 / Exposure time (sec)");
    EXPECT_EQ(Trimmed(cards[6]), "INSTRUME= 'NIKON D750          ' / Name of instrument");
    EXPECT_EQ(Trimmed(cards[7]), "F-RATIO =                 5.60 / Monochromatic F-Ratio");
    EXPECT_EQ(Trimmed(cards[8]), "FOC-LEN =               50.000 / Focal length of telescope (mm)");
    std::vector<std::string> comments;
    for (const auto& c : cards)
        if (c.rfind("COMMENT", 0) == 0) comments.push_back(Trimmed(c));
    // The comments follow the ascending ids, 271, 272, 33434, 33437, 37386, 0x80002 and 0x80005.
    // Items 306, 34850, 37385 and 0x80001 lie among them in the source and are absent here.
    const std::vector<std::string> expect = {
        "COMMENT [NEF] Maker                 = NIKON CORPORATION", "COMMENT [NEF] Model                 = NIKON D750",
        "COMMENT [NEF] ExposureTime          = 1/250sec.",         "COMMENT [NEF] FNumber               = F5.6",
        "COMMENT [NEF] FocalLength           = 50.0 mm",           "COMMENT [NEF] ISO_Sensitivity       = ISO200",
        "COMMENT [NEF] WhiteBalance          = Unknown",
    };
    EXPECT_EQ(comments, expect);
    const CHeader& h = *image.GetHeader();
    EXPECT_EQ(h.GetCameraMaker(), "NIKON CORPORATION");
    EXPECT_EQ(h.GetCameraModel(), "NIKON D750");
    tagFRational r;
    // The shutter speed keeps the two numbers of the text "1/250". The f-number and the focal
    // length below are compared as quotients, because their scaling is not part of what is
    // promised.
    h.GetExposureShutterSpeed(&r);
    EXPECT_EQ(r.numerator, 1);
    EXPECT_EQ(r.denominator, 250);
    h.GetExposureFNumber(&r);
    EXPECT_DOUBLE_EQ(r.numerator / r.denominator, 5.6);
    h.GetFocalLength(&r);
    EXPECT_DOUBLE_EQ(r.numerator / r.denominator, 50.0);
    EXPECT_EQ(h.GetISO(), 200);
    EXPECT_EQ(h.GetLightSource(), "不明");
    // The size stays unless asked for.
    EXPECT_EQ(image.GetWidth(), 64);
    CZylImage sized;
    TableItems again = Typical();
    // With 1 as the last argument the image takes the source's developed size, 300 by 200.
    ASSERT_EQ(CNef::MakeRequiredHeader(again, &sized, "/nonexistent/x.nef", 1), 0);
    EXPECT_EQ(sized.GetWidth(), 300);
    EXPECT_EQ(sized.GetHeight(), 200);
}

TEST(NefCards, TextRules) {
    struct Case {
        const char* exposure;
        const char* fnumber;
        const char* iso;
        const char* exptimeCard;  // nullptr: none
        int isoValue;
    };
    // An exposure of "1/0" or "0" has no usable time and loses its card, yet the call still
    // answers 0. The sensitivity needs digits directly after the letters, in either case:
    // "iso1600" gives 1600, while "ISO 200", "ISO" and "Hi 1" give 0.
    const Case cases[] = {
        {"30", "F8", "ISO 200", "EXPTIME =                30.00 / Exposure time (sec)", 0},
        {"1/0", "f2.8", "iso1600", nullptr, 1600},
        {"0", "FF", "ISO", nullptr, 0},
        {"1/3", "5.6", "Hi 1", "EXPTIME =                 0.33 / Exposure time (sec)", 0},
    };
    for (const Case& c : cases) {
        TableItems items;
        items.values[33434] = Text(c.exposure);
        items.values[33437] = Text(c.fnumber);
        items.values[0x80002] = Text(c.iso);
        CZylImage image;
        ASSERT_EQ(CNef::MakeRequiredHeader(items, &image, "/nonexistent/x.nef", 0), 0) << c.exposure;
        const auto cards = Cards(image);
        const int at = Index(cards, "EXPTIME");
        if (c.exptimeCard) {
            // Must hold before the index is cast: -1 as a size_t would reach far outside the list.
            ASSERT_GE(at, 0) << c.exposure;
            EXPECT_EQ(Trimmed(cards[std::size_t(at)]), c.exptimeCard);
        } else {
            EXPECT_EQ(at, -1) << c.exposure;
        }
        EXPECT_EQ(image.GetHeader()->GetISO(), c.isoValue) << c.iso;
    }
    // "f2.8": only a leading f is dropped for the header, every F for the card.
    TableItems items;
    items.values[33434] = Text("1/8");
    items.values[33437] = Text("f2.8");
    CZylImage image;
    ASSERT_EQ(CNef::MakeRequiredHeader(items, &image, "/nonexistent/x.nef", 0), 0);
    tagFRational r;
    image.GetHeader()->GetExposureFNumber(&r);
    EXPECT_DOUBLE_EQ(r.numerator / r.denominator, 2.8);
}

// Three failures end the whole call with 4: the open, the listing and the exposure time. The last
// block shows the failures that cost no more than their own card.
TEST(NefCards, FailuresEndWithFour) {
    {
        TableItems items = Typical();
        items.openFails = true;
        CZylImage image;
        EXPECT_EQ(CNef::MakeRequiredHeader(items, &image, "/nonexistent/x.nef", 0), 4);
    }
    {
        TableItems items = Typical();
        // The exposure item is listed and has no value, which ends the call. The source was
        // already open by then, so Close is still expected once.
        items.failing.insert(33434);
        CZylImage image;
        EXPECT_EQ(CNef::MakeRequiredHeader(items, &image, "/nonexistent/x.nef", 0), 4);
        EXPECT_EQ(items.closed, 1);
    }
    {
        TableItems items = Typical();
        items.listFails = true;
        CZylImage image;
        EXPECT_EQ(CNef::MakeRequiredHeader(items, &image, "/nonexistent/x.nef", 0), 4);
    }
    {
        // An integer exposure item gives no card; single items that fail only
        // lose their cards.
        TableItems items = Typical();
        items.values[33434] = Int(250);
        // The assignment replaces the whole set, so the exposure item is not among the failing
        // ones here. Its value is an integer without text, which drops the card but does not end
        // the call.
        items.failing = {272, 33437, 37386};
        CZylImage image;
        ASSERT_EQ(CNef::MakeRequiredHeader(items, &image, "/nonexistent/x.nef", 0), 0);
        const auto cards = Cards(image);
        for (const char* k : {"EXPTIME", "INSTRUME", "F-RATIO", "FOC-LEN"}) EXPECT_EQ(Index(cards, k), -1) << k;
        EXPECT_GE(Index(cards, "COMMENT [NEF] Maker"), 0);
    }
}

// A white-balance source with fixed gains (red, blue, green 1, green 2).
class FixedWb : public lumivex::nef::NikonWbSource {
public:
    bool fails = false;
    int Gains(const std::filesystem::path&, double g[4]) override {
        if (fails) return 1;
        // Four different values, so each cell of the result shows which gain landed in it.
        g[0] = 2, g[1] = 3, g[2] = 5, g[3] = 7;
        return 0;
    }
};

TEST(NefGains, ArrangedByPattern) {
    struct Case {
        BayerCFA pattern;
        int found;
        double cells[4];
    };
    // The cells run left to right and top to bottom through the 2 by 2 pattern. RGGB gives red 2,
    // green 5, green 7, blue 3; GRBG gives green 5, red 2, blue 3, green 7. In BGGR and GBRG the
    // second green comes first. A pattern without these three colours gets ones and the answer 0.
    const Case cases[] = {
        {BayerCFA::RGGB, 1, {2, 5, 7, 3}}, {BayerCFA::GRBG, 1, {5, 2, 3, 7}}, {BayerCFA::BGGR, 1, {3, 7, 5, 2}},
        {BayerCFA::GBRG, 1, {7, 3, 2, 5}}, {BayerCFA::GMYC, 0, {1, 1, 1, 1}}, {BayerCFA::NONE, 0, {1, 1, 1, 1}},
    };
    FixedWb wb;
    for (const Case& c : cases) {
        // Nines are neither a gain nor the neutral 1, so a cell left unwritten would show.
        double g[4] = {9, 9, 9, 9};
        EXPECT_EQ(CNef::GetWBGain(wb, "unused.nef", c.pattern, g), c.found) << int(c.pattern);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(g[k], c.cells[k]) << int(c.pattern) << " " << k;
    }
    // When the source fails, the gains are set to 1 as well, so a caller that ignores the answer
    // multiplies by nothing.
    wb.fails = true;
    double g[4] = {9, 9, 9, 9};
    EXPECT_EQ(CNef::GetWBGain(wb, "unused.nef", BayerCFA::RGGB, g), 0);
    for (double v : g) EXPECT_EQ(v, 1.0);
}

TEST(NefExposure, OneOverNOnlyForAWholeN) {
    struct {
        double n, d;
        // The fraction form needs d / n to be whole and above 1: 2500 / 10 = 250 gives "1/250".
        // For 6/10 the quotient is 1.67 and for 4/10 it is 2.5, so these are written as decimals,
        // and 1/1 is plain "1".
        const char* text;
    } cases[] = {{1, 250, "1/250"}, {10, 2500, "1/250"}, {30, 1, "30"}, {6, 10, "0.6"}, {8, 10, "0.8"},
                 {4, 10, "0.4"},    {3, 10, "0.3"},      {1, 1, "1"},   {13, 10, "1.3"}};
    for (const auto& c : cases) EXPECT_EQ(lumivex::nef::ExposureText(c.n, c.d), c.text) << c.n << "/" << c.d;
}

}  // namespace
