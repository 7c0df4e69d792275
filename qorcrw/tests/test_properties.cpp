// The camera SDK's property reads over a source held in memory: the comment
// cards (exact 80-character cards, the table's order, skipped entries), the
// header's metadata and the light-source rule, the required cards and their
// binding; and the LibRaw source against raw-identify on a generated DNG.
#include "qorcrw/CanonProperties.h"

#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorcrw/Crw.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Copies the cards in index order, so that one vector comparison covers their text, number and
// order.
std::vector<std::string> CardsOf(const CImage& image) {
    std::vector<std::string> out;
    for (int i = 0; i < image.GetHeader()->GetCount(); ++i) out.push_back(image.GetHeader()->GetAt(i));
    return out;
}

// The fixed part takes 14 characters, the name is padded or cut to 30, the separator takes 3 and
// the value is padded or cut to 33. That makes 14 + 30 + 3 + 33 = 80, one full card.
std::string Comment(const char* name, const char* text) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "COMMENT [CR2] %-30.30s = %-33.33s", name, text);
    return CCrw::FitsCard(buf);
}

TEST(CanonProperties, CommentCardsInTableOrderWithMetadata) {
    CanonPropertyMap m;
    m.SetText(0x0002, "Canon EOS 80D");
    m.SetText(0x0005, "Canon");
    m.SetWords(0x0100, {3});  // ImageQuality: never a card
    // White balance 9 selects the colour temperature. The card names the mode, while the header's
    // light source also takes in the 5200 from property 0x0107.
    m.SetWords(0x0106, {9});
    m.SetWords(0x0107, {5200});
    m.SetWords(0x0402, {800});
    // Fractions come as numerator and denominator: 56 / 10 becomes f/5.6, and 1 / 250 becomes
    // 1/250.0 sec.
    m.SetWords(0x0405, {56, 10});
    m.SetWords(0x0406, {1, 250});
    m.SetWords(0x0409, {50, 1, 50, 1, 50, 1});
    m.SetText(0x040D, std::string(120, 'L'));  // cut by the card, not by a buffer
    CImage image;
    ASSERT_EQ(lumivex::canon::RAWInfo(&image, m, "CR2"), 0);
    const std::vector<std::string> want = {
        Comment("ProductName", "Canon EOS 80D"),
        Comment("MakerName", "Canon"),
        Comment("WhiteBalance", "Color temperature"),
        Comment("ColorTemperature", "5200"),
        Comment("ISOSpeed", "ISO 800"),
        Comment("Aperture", "f/5.6"),
        Comment("ShutterSpeed", "1/250.0 sec."),
        Comment("FocalLength", "50.0 mm"),
        Comment("LensName", std::string(33, 'L').c_str()),
    };
    EXPECT_EQ(CardsOf(image), want);
    // The lens name of 120 characters is the hard case: 33 of them fit, and the card must still be
    // 80 long.
    for (const auto& c : CardsOf(image)) EXPECT_EQ(c.size(), 80u);
    const CHeader* h = image.GetHeader();
    EXPECT_EQ(h->GetCameraModel(), "Canon EOS 80D");
    EXPECT_EQ(h->GetCameraMaker(), "Canon");
    EXPECT_EQ(h->GetISO(), 800);
    EXPECT_EQ(h->GetLightSource(), "色温度(5200K)");
    tagFRational f;
    h->GetExposureFNumber(&f);
    // The quotient is compared and not the two parts, so the header is free to store the fraction
    // in another form.
    EXPECT_DOUBLE_EQ(f.numerator / f.denominator, 5.6);
}

TEST(CanonProperties, LightSourceAndSkippedEntries) {
    struct Case {
        std::int64_t balance;
        const char* light;
    };
    // The negative balance checks that the value keeps its sign on the way to the light-source
    // rule.
    for (const Case c : {Case{1, "太陽光"}, Case{8, "日陰"}, Case{-1, "ホワイトバランスポイント指定"}}) {
        CanonPropertyMap m;
        m.SetWords(0x0106, {c.balance});
        m.SetWords(0x0405, {1, 2});  // no text: no card, no F-number
        CImage image;
        ASSERT_EQ(lumivex::canon::RAWInfo(&image, m, "CRW"), 0);
        EXPECT_EQ(image.GetHeader()->GetLightSource(), c.light);
        // The one card is the white balance. The aperture of 1/2 adds none, although the property
        // is present.
        EXPECT_EQ(CardsOf(image).size(), 1u);
    }
}

TEST(CanonProperties, RequiredCardsAndTheirBinding) {
    ::setenv("TZ", "UTC", 1);
    // The C library takes up a changed TZ through tzset(). With UTC in force, the shooting time
    // below must come out as the same clock time, whatever zone the machine is set to.
    tzset();
    // Builds a complete set of properties, or one lacking the single id given. The default of 0
    // matches no id and so leaves nothing out.
    auto full = [](std::uint32_t skip = 0) {
        CanonPropertyMap m;
        if (skip != 0x0006) m.SetWords(0x0006, {2021, 6, 15, 22, 30, 5, 0});
        if (skip != 0x0406) m.SetWords(0x0406, {1, 250});
        if (skip != 0x0002) m.SetText(0x0002, "Canon EOS 80D");
        m.SetWords(0x0405, {1, 2});
        return m;
    };
    CanonPropertyMap m = full();
    CImage image;
    image.SetWidth(6000), image.SetHeight(4000);
    ASSERT_EQ(lumivex::canon::MakeRequiredFitsHeader(&image, m), 0);
    const auto cards = CardsOf(image);
    ASSERT_EQ(cards.size(), 11u);  // no FOC-LEN without a focal length
    EXPECT_EQ(cards[5].substr(0, 23), "DATE-OBS= '2021-06-15' ");
    EXPECT_EQ(cards[6].substr(0, 25), "UT      = '22:30:05.000' ");
    // 1/250 second is 0.004, which two decimals print as 0.00. The 30/1 case further down shows a
    // time that survives the format.
    EXPECT_EQ(cards[8], CCrw::FitsCard("EXPTIME =                 0.00 / Exposure time (sec)"));
    EXPECT_EQ(cards[9], CCrw::FitsCard("INSTRUME= 'Canon EOS 80D       ' / Name of instrument"));
    // The aperture of 1/2 gets no comment card in the test above, yet here it is divided out and
    // written as 0.50.
    EXPECT_EQ(cards[10], CCrw::FitsCard("F-RATIO =                 0.50 / Monochromatic F-Ratio"));
    m.SetWords(0x0406, {30, 1});
    CImage slow;
    ASSERT_EQ(lumivex::canon::MakeRequiredFitsHeader(&slow, m), 0);
    EXPECT_EQ(CardsOf(slow)[8], CCrw::FitsCard("EXPTIME =                30.00 / Exposure time (sec)"));
    // Shooting time, exposure time and product name are each needed: leaving out any one of them
    // gives 4, though the others are present.
    for (const std::uint32_t missing : {0x0006u, 0x0406u, 0x0002u}) {
        CanonPropertyMap partial = full(missing);
        CImage other;
        EXPECT_EQ(lumivex::canon::MakeRequiredFitsHeader(&other, partial), 4) << missing;
    }
    ::unsetenv("TZ");
    tzset();
}

TEST(CanonProperties, LibRawSourceAgreesWithRawIdentify) {
    const auto dir = lumivex::test::MakeTempDir("libraw_props");
    ASSERT_EQ(
        std::system((std::string(LUMIVEX_PYTHON) + " " + DNG_GENERATOR + " " + dir.string() + " >/dev/null").c_str()),
        0);
    const auto path = dir / "cfa_rggb.dng";
    std::string camera;
    if (FILE* p = popen(("raw-identify -v " + path.string()).c_str(), "r")) {
        // The +8 skips the eight characters of the "Camera: " prefix. The later cut at " ID:" then
        // leaves maker and model, the form the source's product name must have.
        char line[512];
        while (std::fgets(line, sizeof line, p))
            if (std::string(line).rfind("Camera: ", 0) == 0) camera = line + 8;
        pclose(p);
    }
    // "Camera: MAKE MODEL ID: ..." as raw-identify prints it.
    camera = camera.substr(0, camera.find(" ID:"));
    auto source = OpenLibRawProperties(path);
    ASSERT_TRUE(source);
    // The size is asked first and the buffer made to fit. The bytes are then read as a C string,
    // so the reported size has to include the terminating zero.
    std::vector<char> name(*source->querySize(0x0002));
    ASSERT_TRUE(source->read(0x0002, name.data(), std::uint32_t(name.size())));
    EXPECT_EQ(std::string(name.data()), camera);
    EXPECT_FALSE(source->querySize(0x0114));  // no picture style in LibRaw
    // The file has no shooting time: the binding holds.
    CImage image;
    EXPECT_EQ(lumivex::canon::MakeRequiredFitsHeader(&image, *source), 4);
    // A file that cannot be opened gives an empty source, which the caller can test like a
    // pointer.
    EXPECT_FALSE(OpenLibRawProperties(dir / "missing.cr2"));
}

}  // namespace
