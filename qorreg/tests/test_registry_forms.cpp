// The stored text forms of CRegistry's typed values, and how texts read back.
#include "SettingsFixture.h"

#include <climits>
#include <cstring>

namespace lumivex::test {
namespace {

using settings::Value;

class RegistryForms : public SettingsTest {};

// Expected texts and read-back values from Debian's /usr/bin/python3:
//   t = ('%13.6e' if v >= 0 else '%14.6e') % v;  print(v.hex(), t, float(t).hex())
struct DoubleCase {
    double value;
    const char* text;
    double readBack;
};
const DoubleCase kDoubles[] = {
    {0x0.0p+0, " 0.000000e+00", 0x0.0p+0},
    {-0x0.0p+0, "-0.000000e+00", -0x0.0p+0},
    {0x1.8000000000000p+0, " 1.500000e+00", 0x1.8000000000000p+0},
    {-0x1.8000000000000p+0, " -1.500000e+00", -0x1.8000000000000p+0},
    {0x1.999999999999ap-4, " 1.000000e-01", 0x1.999999999999ap-4},
    {-0x1.5555555555555p-1, " -6.666667e-01", -0x1.55555673aa1bcp-1},
    {0x1.56e1fc2f8f359p-997, "1.000000e-300", 0x1.56e1fc2f8f359p-997},
    {-0x1.7e43c8800759cp+996, "-1.000000e+300", -0x1.7e43c8800759cp+996},
    {0x0.0000000000001p-1022, "4.940656e-324", 0x0.0000000000001p-1022},
    {0x1.fffffffffffffp+1023, "1.797693e+308", 0x1.fffffd7b9609ap+1023},
    {0x1.d6f34547df3b6p+26, " 1.234568e+08", 0x1.d6f3480000000p+26},
    {-0x1.02e85be111841p-13, " -1.234568e-04", -0x1.02e85d6418b53p-13},
    {0x1.3ffffef39085fp+3, " 9.999999e+00", 0x1.3ffffde7210bfp+3},
    {0x1.3ffffeee32224p+3, " 9.999999e+00", 0x1.3ffffde7210bfp+3},
    {0x1.249ad2594c37dp+332, "1.000000e+100", 0x1.249ad2594c37dp+332},
    {-0x1.bff2ee48e0530p-333, "-1.000000e-100", -0x1.bff2ee48e0530p-333},
    {0x1.2d68700000000p+20, " 1.234567e+06", 0x1.2d68700000000p+20},
    {0x1.4f8b588e368f1p-18, " 5.000000e-06", 0x1.4f8b588e368f1p-18},
    {0x1.921fb54442d18p+1, " 3.141593e+00", 0x1.921fb82c2bd7fp+1},
    {0x1.000008637bd06p+0, " 1.000001e+00", 0x1.000010c6f7a0bp+0},
    {-0x1.0000192a73711p+0, " -1.000001e+00", -0x1.000010c6f7a0bp+0},
    {0x1.0c6f7a0b5ed8dp-22, " 2.500000e-07", 0x1.0c6f7a0b5ed8dp-22},
};

TEST_F(RegistryForms, DoublesAreStoredInTheExponentFormAndReadBack) {
    for (const DoubleCase& c : kDoubles) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(CRegistry::Write("Forms", "d", c.value), 1);
        EXPECT_EQ(UserText("Forms", "d"), c.text);
        double out = 42;
        EXPECT_EQ(CRegistry::Read("Forms", "d", 7.0, &out), 1);
        EXPECT_EQ(std::memcmp(&out, &c.readBack, sizeof out), 0) << out;  // bit-exact, sign of zero included
        // Rewriting what was read gives the same text again.
        ASSERT_EQ(CRegistry::Write("Forms", "d", out), 1);
        EXPECT_EQ(UserText("Forms", "d"), c.text);
    }
}

TEST_F(RegistryForms, IntegerFormsAreDecimal) {
    const int ints[] = {0, 1, -1, 42, INT_MAX, INT_MIN};
    for (const int v : ints) {
        ASSERT_EQ(CRegistry::Write("Forms", "i", v, CRegistry::TYPE_INT), 1);
        EXPECT_EQ(UserText("Forms", "i"), std::to_string(v));
        int out = 7;
        EXPECT_EQ(CRegistry::Read("Forms", "i", 5, &out, CRegistry::TYPE_INT), 1);
        EXPECT_EQ(out, v);
    }
    const std::int64_t wides[] = {0, -1, 4294967296LL, INT64_MAX, INT64_MIN};
    for (const std::int64_t v : wides) {
        ASSERT_EQ(CRegistry::Write("Forms", "q", v), 1);
        EXPECT_EQ(UserText("Forms", "q"), std::to_string(v));
        std::int64_t out = 7;
        EXPECT_EQ(CRegistry::Read("Forms", "q", std::int64_t{5}, &out), 1);
        EXPECT_EQ(out, v);
    }
}

TEST_F(RegistryForms, ColoursSizesAndRectanglesRoundTrip) {
    struct ColourCase {
        Colour value;
        const char* text;
        Colour readBack;
    };
    const ColourCase colours[] = {
        {0x000000, "000000", 0x000000},
        {0x0000FF, "0000FF", 0x0000FF},
        {0xABCDEF, "ABCDEF", 0xABCDEF},
        {0xFF123456, "123456", 0x123456},  // only the low 24 bits are kept
    };
    for (const ColourCase& c : colours) {
        ASSERT_EQ(CRegistry::Write("Forms", "c", c.value), 1);
        EXPECT_EQ(UserText("Forms", "c"), c.text);
        Colour out = 1;
        EXPECT_EQ(CRegistry::Read("Forms", "c", Colour{2}, &out), 1);
        EXPECT_EQ(out, c.readBack);
    }

    const Size size{-640, 480};
    ASSERT_EQ(CRegistry::Write("Forms", "s", &size), 1);
    EXPECT_EQ(UserText("Forms", "s"), "-640, 480");
    Size sizeOut;
    EXPECT_EQ(CRegistry::Read("Forms", "s", Size{1, 2}, &sizeOut), 1);
    EXPECT_EQ(sizeOut, size);

    const Rect rect{-10, 20, 2147483647, -2147483647 - 1};
    ASSERT_EQ(CRegistry::Write("Forms", "r", &rect), 1);
    EXPECT_EQ(UserText("Forms", "r"), "-10,20,2147483647,-2147483648");
    const Rect def{1, 2, 3, 4};
    Rect rectOut;
    EXPECT_EQ(CRegistry::Read("Forms", "r", &def, &rectOut), 1);
    EXPECT_EQ(rectOut, rect);
}

TEST_F(RegistryForms, MissingValuesGiveTheDefaults) {
    std::string s = "x";
    EXPECT_EQ(CRegistry::Read("Forms", "none", "def", s), 0);
    EXPECT_EQ(s, "def");
    int i = 0;
    EXPECT_EQ(CRegistry::Read("Forms", "none", 5, &i, CRegistry::TYPE_INT), 0);
    EXPECT_EQ(i, 5);
    double d = 0;
    EXPECT_EQ(CRegistry::Read("Forms", "none", 2.5, &d), 0);
    EXPECT_EQ(d, 2.5);
    Colour c = 0;
    EXPECT_EQ(CRegistry::Read("Forms", "none", Colour{0x123}, &c), 0);
    EXPECT_EQ(c, 0x123u);
    const Rect def{1, 2, 3, 4};
    Rect r;
    EXPECT_EQ(CRegistry::Read("Forms", "none", &def, &r), 0);
    EXPECT_EQ(r, def);
    Size sz;
    EXPECT_EQ(CRegistry::Read("Forms", "none", Size{3, 4}, &sz), 1);  // the size read always reports 1
    EXPECT_EQ(sz, (Size{3, 4}));
    // An empty stored text counts as missing.
    ASSERT_EQ(CRegistry::Write("Forms", "empty", std::string()), 1);
    EXPECT_EQ(CRegistry::Read("Forms", "empty", 9, &i, CRegistry::TYPE_BOOL), 0);
    EXPECT_EQ(i, 9);
    EXPECT_EQ(CRegistry::Read("Forms", "empty", "def", s), 0);
    EXPECT_EQ(s, "def");
}

TEST_F(RegistryForms, StoredTextsParseAsTheirForms) {
    // (stored text, type, expected output); every row reads with result 1.
    struct IntCase {
        const char* text;
        int type;
        int expected;
    };
    constexpr int B = CRegistry::TYPE_BOOL, I = CRegistry::TYPE_INT;
    const IntCase ints[] = {
        {"Yes", B, 1},
        {"true", B, 1},
        {"On", B, 1},
        {"1", B, 1},
        {"YES", B, 1},
        {"no", B, 0},
        {"0", B, 0},
        {"off", B, 0},
        {"yes ", B, 0},
        {"2", B, 0},
        {"maybe", B, 0},
        {"abc", I, 0},
        {"  42px", I, 42},
        {"-17", I, -17},
        {"99999999999", I, INT_MAX},
        {"-99999999999", I, INT_MIN},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(CRegistry::Write("Forms", "v", std::string(c.text)), 1);
        int out = 77;
        EXPECT_EQ(CRegistry::Read("Forms", "v", 5, &out, c.type), 1);
        EXPECT_EQ(out, c.expected);
    }

    struct DoubleText {
        const char* text;
        double expected;
    };
    const DoubleText doubles[] = {{"2.5e3xyz", 2500.0}, {"abc", 0.0}, {"  -0.25", -0.25}};
    for (const DoubleText& c : doubles) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(CRegistry::Write("Forms", "v", std::string(c.text)), 1);
        double out = 77;
        EXPECT_EQ(CRegistry::Read("Forms", "v", 5.0, &out), 1);
        EXPECT_EQ(out, c.expected);
    }

    // Colour and rectangle texts that do not parse keep the output's fields.
    ASSERT_EQ(CRegistry::Write("Forms", "v", std::string("zz")), 1);
    Colour colour = 0x111111;
    EXPECT_EQ(CRegistry::Read("Forms", "v", Colour{0x222222}, &colour), 1);
    EXPECT_EQ(colour, 0x111111u);
    ASSERT_EQ(CRegistry::Write("Forms", "v", std::string("5,6")), 1);
    const Rect def{1, 2, 3, 4};
    Rect rect{10, 20, 30, 40};
    EXPECT_EQ(CRegistry::Read("Forms", "v", &def, &rect), 1);
    EXPECT_EQ(rect, (Rect{5, 6, 30, 40}));
}

TEST_F(RegistryForms, StringsOfAnyContentRoundTrip) {
    const std::string texts[] = {
        std::string(300, 'x') + "end",  // longer than 255 characters
        "line 1\nline 2\r\n\ttabbed",
        "key=value [section] \"quoted\" back\\slash #hash ;semi",
        "  leading and trailing blanks  ",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x94\xAD",  // Japanese and a telescope emoji
        "\x01\x7F control",
    };
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        ASSERT_EQ(CRegistry::Write("Forms\\Strings", "s", t), 1);
        std::string out;
        EXPECT_EQ(CRegistry::Read("Forms\\Strings", "s", "def", out), 1);
        EXPECT_EQ(out, t);
    }
}

TEST_F(RegistryForms, FontsKeepEveryFieldAndTheFaceName) {
    LogFont font;
    font.lfHeight = -12;
    font.lfWeight = 400;
    font.lfItalic = 1;
    font.lfCharSet = 128;
    font.lfOutPrecision = 3;
    font.lfClipPrecision = 2;
    font.lfQuality = 1;
    font.lfPitchAndFamily = 49;
    font.SetFaceName(u"MS, Gothic");
    ASSERT_EQ(CRegistry::Write("Forms", "font", font, Colour{0x00ABCDEF}), 1);
    EXPECT_EQ(UserText("Forms", "font"), "-12,0,0,0,400,1,0,0,-128,3,2,1,49,ABCDEF,MS, Gothic");

    LogFont out;
    Colour colour = 0;
    EXPECT_EQ(CRegistry::Read("Forms", "font", LogFont{}, &out, &colour), 1);
    EXPECT_EQ(out, font);
    EXPECT_EQ(out.lfCharSet, 128);
    EXPECT_EQ(colour, 0xABCDEFu);

    // Face names are cut to 31 UTF-16 units on reading.
    ASSERT_EQ(
        CRegistry::Write("Forms", "font", std::string("1,2,3,4,5,6,7,8,9,10,11,12,13,FF00FF,") + std::string(40, 'F')),
        1);
    EXPECT_EQ(CRegistry::Read("Forms", "font", LogFont{}, &out, &colour), 1);
    EXPECT_EQ(out.FaceName(), std::u16string(31, u'F'));
    EXPECT_EQ(out.lfPitchAndFamily, 13);
    EXPECT_EQ(colour, 0xFF00FFu);
}

TEST_F(RegistryForms, MalformedFontTextsGiveTheDefaultFont) {
    LogFont def;
    def.lfHeight = 99;
    def.SetFaceName(u"Default");
    const char* bad[] = {"", "1,2,3", "1,2,3,4,5,6,7,8,9,10,11,12,13", "a,2,3,4,5,6,7,8,9,10,11,12,13,FFFFFF,Face"};
    for (const char* t : bad) {
        SCOPED_TRACE(t);
        ASSERT_EQ(CRegistry::Write("Forms", "font", std::string(t)), 1);
        LogFont out;
        Colour colour = 0x555555;
        EXPECT_EQ(CRegistry::Read("Forms", "font", def, &out, &colour), 0);
        EXPECT_EQ(out, def);
        EXPECT_EQ(colour, 0x555555u);
    }
}

TEST_F(RegistryForms, BinaryAndDwordValues) {
    const std::uint8_t data[] = {0, 1, 2, 0xFF, 0x80};
    ASSERT_EQ(CRegistry::Write("Forms", "bin", data, static_cast<int>(sizeof data)), 1);
    std::uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    const std::uint8_t def[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(CRegistry::Read("Forms", "bin", def, 8, out, 8), 1);
    EXPECT_EQ(std::memcmp(out, data, sizeof data), 0);
    EXPECT_EQ(out[5], 9);  // bytes beyond the stored size are left alone

    // Too large for the output: the default bytes, and never more of them
    // than the output holds.
    std::uint8_t small[4] = {};
    const std::uint8_t bigDefault[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(CRegistry::Read("Forms", "bin", bigDefault, 16, small, 4), 0);
    EXPECT_EQ(small[3], 4);

    const std::uint32_t dw = 0xDEADBEEF;
    ASSERT_EQ(CRegistry::WriteDWORD("Forms", "dw", &dw), 1);
    std::uint32_t dwOut = 0;
    EXPECT_EQ(CRegistry::ReadDWORD("Forms", "dw", 5, &dwOut), 1);
    EXPECT_EQ(dwOut, dw);
    // A text is not a DWORD.
    EXPECT_EQ(CRegistry::ReadDWORD("Forms", "font-less", 5, &dwOut), 0);
    ASSERT_EQ(CRegistry::Write("Forms", "text", std::string("7")), 1);
    EXPECT_EQ(CRegistry::ReadDWORD("Forms", "text", 5, &dwOut), 0);
    EXPECT_EQ(dwOut, 5u);
}

TEST_F(RegistryForms, UpdateRegWritesOrReads) {
    double d = 3.25;
    EXPECT_EQ(CRegistry::UpdateReg("Forms", "u", 1.0, d, 1), 1);
    d = 0;
    EXPECT_EQ(CRegistry::UpdateReg("Forms", "u", 1.0, d, 0), 1);
    EXPECT_EQ(d, 3.25);
    int b = 0;
    EXPECT_EQ(CRegistry::UpdateReg("Forms", "missing", 1, b, CRegistry::TYPE_BOOL, 0), 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(CRegistry::UpdateReg("Forms", "b", 0, b, CRegistry::TYPE_BOOL, 1), 1);
    EXPECT_EQ(UserText("Forms", "b"), "yes");
    std::uint32_t dw = 12;
    EXPECT_EQ(CRegistry::UpdateRegDWORD("Forms", "dw", 0, dw, 1), 1);
    ASSERT_TRUE(UserValue("Forms", "dw"));
    EXPECT_EQ(UserValue("Forms", "dw")->type(), settings::ValueType::DWord);
}

}  // namespace
}  // namespace lumivex::test
