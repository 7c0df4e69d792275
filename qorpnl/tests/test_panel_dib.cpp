// The photo information of the panel bitmaps (texts from set headers and
// from astropy-written FITS headers, start times against Python's datetime)
// and the bitmap cache's order, misses, reuse and shared bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "qorcim/VmManager.h"
#include "qorimg/ZylImage.h"
#include "qorpnl/PanelDib.h"

namespace fs = std::filesystem;
using namespace lumivex::pnl;

namespace {

// Checks four parts of the panel library, each through its public calls: the photo information
// texts, start times read from FITS headers, the bitmap cache and the scaled view bitmap. Text
// rows are turned into setter calls on a bare info object and compared as whole strings, so a
// changed space or line break fails too. The cache test is one long sequence in which each
// expected order depends on the calls before it. The images come from one helper and share a
// single memory manager, created on first use.
struct InfoCase {
    const char* name;
    // Zero gives a dash in the texts; when a gain is set, the gain item takes the place of the ISO
    // item.
    std::uint16_t iso;
    float gain;  // < 0: none
    // A numerator of -1 stands for no shutter speed, which leaves the EXPTIME card as the source
    // of the exposure.
    tagFRational speed;
    double exptime;     // < 0: no card
    float temperature;  // < -1000: none
    // A zero is shown as a dash for that side alone: 0 by 10 becomes -x10.
    int width, height;
    // Assigned as it is, without a test: -1 shows a dash, while 0 is a real reading and shows
    // 0.00.
    double guide;
    const char* shortText;
    const char* longTail;  // the long text after the start-time line
};

// Returns no bitmap, as the text tests work on header values and public members and never touch
// pixels.
class Info : public CPanelBaseDIB {
public:
    CBaseDIB* GetBaseDIB() override { return nullptr; }
};

// The function-local static runs the lambda once, so images built in different tests share one
// manager and one swap directory.
std::shared_ptr<CVmManager> Manager() {
    static const auto m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        // Has to be set before the next line, which moves the configuration away into Create.
        c->vm_drive = lumivex::test::MakeTempDir("pnl-swap").string();
        return CVmManager::Create(std::move(c));
    }();
    return m;
}

// Builds a one-plane float image with the same value in each pixel.
CZylImage Image(int w, int h, float value) {
    CZylImage image(Manager(), DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixelGrayRaw(x, y, value, 0);
    // With levels 0 to 255 a pixel value maps to about the same 8-bit grey, which lets the view
    // tests compare bytes with pixel values directly.
    image.SetLevel(0, 0.0, 255.0);
    return image;
}

}  // namespace

TEST(PanelDib, PhotoInfoTexts) {
    // The exposure has three forms. Below one second the fraction is written as 1/n, so {1, 250}
    // gives 1/250.0. From one second on it is a number with two places: {1, 1} gives 1.00. A value
    // from the card keeps its own form: 0.5 stays 0.5 and 0 gives 0.0. With neither source a dash
    // is shown.
    const InfoCase cases[] = {
        {"iso and a fraction",
         800,
         -1,
         {1, 250},
         -1,
         -2000,
         6000,
         4000,
         -1,
         "1/250.0秒 ISO800 6000x4000",
         "露出時間：1/250.0秒\r\nISO感度 ：800\r\nサイズ　：6000x4000\r\nガイド状態：-"},
        {"no iso, no gain",
         0,
         -1,
         {2, 1},
         -1,
         -2000,
         0,
         10,
         0,
         "2.00秒 ISO- -x10",
         "露出時間：2.00秒\r\nISO感度 ：-\r\nサイズ　：-x10\r\nガイド状態：0.00"},
        {"gain and temperature",
         0,
         120.5f,
         {-1, 1},
         0.25,
         -10.25f,
         4,
         3,
         1.234,
         "0.25秒 ゲイン120.5 4x3 -10.2度",
         "露出時間：0.25秒\r\n感度　：120.5\r\nサイズ　：4x3\r\nガイド状態：1.23\r\n温度　：-10.2"},
        {"one second",
         100,
         -1,
         {1, 1},
         -1,
         -2000,
         1,
         1,
         -1,
         "1.00秒 ISO100 1x1",
         "露出時間：1.00秒\r\nISO感度 ：100\r\nサイズ　：1x1\r\nガイド状態：-"},
        {"half from the card",
         0,
         -1,
         {-1, 1},
         0.5,
         -2000,
         1,
         1,
         -1,
         "0.5秒 ISO- 1x1",
         "露出時間：0.5秒\r\nISO感度 ：-\r\nサイズ　：1x1\r\nガイド状態：-"},
        {"zero seconds",
         0,
         -1,
         {-1, 1},
         0,
         -2000,
         1,
         1,
         -1,
         "0.0秒 ISO- 1x1",
         "露出時間：0.0秒\r\nISO感度 ：-\r\nサイズ　：1x1\r\nガイド状態：-"},
        {"nothing known",
         0,
         -1,
         {-1, 1},
         -1,
         -2000,
         1,
         1,
         -1,
         "-秒 ISO- 1x1",
         "露出時間：-秒\r\nISO感度 ：-\r\nサイズ　：1x1\r\nガイド状態：-"},
    };
    for (const auto& c : cases) {
        // A fresh object for each row, so that a gain, card or temperature of an earlier row
        // cannot leak into a row that has none.
        Info info;
        info.SetISO(c.iso);
        if (c.gain >= 0) info.SetGain(c.gain);
        info.SetExposureShutterSpeed(c.speed);
        if (c.exptime >= 0) {
            char card[81];
            // FITS fixed format: the keyword fills columns 1 to 8, then comes "= " and the number
            // right-justified to column 30. The buffer would hold a full 80-column card and its
            // terminator.
            std::snprintf(card, sizeof card, "%-8s= %20.6f", "EXPTIME", c.exptime);
            std::string text = card;  // a FITS value has a point in every locale
            std::replace(text.begin(), text.end(), ',', '.');
            info.Add(text);
        }
        // -10.25 is exact in binary and so lies halfway between two one-place results; the row
        // expects -10.2.
        if (c.temperature > -1000) info.SetTemperature(c.temperature);
        info.nOrgWidth = c.width;
        info.nOrgHeight = c.height;
        info.dGuideValue = c.guide;
        // A full path, to show that the long text starts with the bare file name.
        info.strOrgFileName = "/data/night/M42_001.CR2";
        std::string longText, shortText;
        ASSERT_TRUE(info.GetPhotoInfo(&longText, &shortText));
        EXPECT_EQ(shortText, c.shortText) << c.name;
        // No row sets a date, hence the dash after the start-time label.
        EXPECT_EQ(longText, std::string("M42_001.CR2\r\n撮影開始：-\r\n") + c.longTail) << c.name;
    }
    Info info;
    // With no output to fill the call reports failure; the next check shows that one output is
    // enough.
    EXPECT_FALSE(info.GetPhotoInfo(nullptr, nullptr));
    std::string shortOnly;
    EXPECT_TRUE(info.GetPhotoInfo(nullptr, &shortOnly));
    // rfind with position 0 tests for a prefix. The size part is left out of the comparison
    // because no width or height was set.
    EXPECT_EQ(shortOnly.rfind("-秒 ISO-", 0), 0u);
}

TEST(PanelDib, StartTimesOfFitsHeaders) {
    const fs::path dir = lumivex::test::MakeTempDir("pnlinfo");
    // The script writes the FITS frames and expected.tsv into the directory; its output is printed
    // if it fails.
    const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, PNL_TEST_DIR "/make_photo_frames.py", dir.string()});
    ASSERT_EQ(made.exit_code, 0) << made.out;
    std::ifstream expected(dir / "expected.tsv");
    std::string line;
    int rows = 0;
    while (std::getline(expected, line)) {
        // Each row is a file name, a tab and the expected start time.
        const auto tab = line.find('\t');
        const std::string name = line.substr(0, tab), start = line.substr(tab + 1);
        Info info;
        ASSERT_TRUE(CHeader::Read(dir / name, info)) << name;
        std::string longText;
        ASSERT_TRUE(info.GetPhotoInfo(&longText, nullptr));
        // No file name is assigned here, so the start-time line is the first line of the long
        // text, unlike in the table test above.
        EXPECT_EQ(longText.substr(0, longText.find("\r\n")), "撮影開始：" + start) << name;
        ++rows;
    }
    // If expected.tsv could not be opened the loop would not run and nothing would be compared;
    // the count turns that into a failure.
    EXPECT_EQ(rows, 5);
}

TEST(PanelDib, CacheOrderReuseAndMisses) {
    MruBitmapCache cache(Manager());
    int reads = 0;
    // Counts before it decides, so failed reads are counted too. A path containing "bad" fails
    // without touching the output image.
    cache.SetReader([&](const std::string& path, bool, CZylImage& out) {
        ++reads;
        if (path.find("bad") != std::string::npos) return false;
        // 5 wide, against 6 for the images added by hand, so the width of a bitmap tells where it
        // came from.
        out = Image(5, 4, 100.f);
        return true;
    });
    const CZylImage image = Image(6, 3, 128.f);

    // Capacity 0: unusable.
    EXPECT_FALSE(cache.Create(0));
    EXPECT_EQ(cache.Add("/a", &image), -1);
    // Loading is allowed here, yet the reader must not be called, as the zero count on the next
    // line confirms.
    EXPECT_EQ(cache.Find("/a", true, true), nullptr);
    EXPECT_EQ(reads, 0);

    ASSERT_TRUE(cache.Create(3));
    // Both refused calls must leave no entry behind; the order checked after the three real adds
    // would show one.
    EXPECT_EQ(cache.Add("", &image), -1);
    EXPECT_EQ(cache.Add("/a", nullptr), -1);
    for (const char* p : {"/a", "/b", "/c"}) EXPECT_EQ(cache.Add(p, &image), 0);
    EXPECT_EQ(cache.Order(), (std::vector<std::string>{"/c", "/b", "/a"}));

    // A hit (letter case aside) moves to the front.
    auto a = cache.Find("/A", false, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetWidth(), 6);
    EXPECT_EQ(cache.Order(), (std::vector<std::string>{"/a", "/c", "/b"}));

    // Full: the least recently used is reused; the bitmap a view holds
    // stays valid and unchanged.
    auto b = cache.Find("/b", false, false);
    ASSERT_NE(b, nullptr);
    // These lookups are made for their effect on the order: b a c becomes a b c, then c a b, which
    // puts /b last and makes it the entry to go.
    cache.Find("/a", false, false);
    cache.Find("/c", false, false);  // order c a b
    EXPECT_EQ(cache.Add("/d", &image), 0);
    EXPECT_EQ(cache.Order(), (std::vector<std::string>{"/d", "/c", "/a"}));
    EXPECT_FALSE(b->IsEmpty());
    EXPECT_EQ(b->GetWidth(), 6);

    // Adding a cached path replaces it at the front.
    const CZylImage wide = Image(9, 2, 10.f);
    EXPECT_EQ(cache.Add("/a", &wide), 0);
    // Still three entries: the old /a was replaced, so nothing else had to leave.
    EXPECT_EQ(cache.Order(), (std::vector<std::string>{"/a", "/d", "/c"}));
    EXPECT_EQ(cache.Find("/a", false, false)->GetWidth(), 9);
    EXPECT_FALSE(a->IsEmpty());  // the old bitmap still lives for its holder
    EXPECT_EQ(a->GetWidth(), 6);

    // Misses: without loading nothing is read; with loading the reader's
    // image is cached; a failed read gives null and leaves the order.
    EXPECT_EQ(cache.Find("/e", false, true), nullptr);
    EXPECT_EQ(reads, 0);
    auto e = cache.Find("/e", true, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetWidth(), 5);
    EXPECT_EQ(reads, 1);
    // The loaded image enters like an added one: a d c was full, so /c drops out.
    EXPECT_EQ(cache.Order(), (std::vector<std::string>{"/e", "/a", "/d"}));
    EXPECT_EQ(cache.Find("/bad", true, true), nullptr);
    EXPECT_EQ(cache.Order(), (std::vector<std::string>{"/e", "/a", "/d"}));

    cache.Empty();
    EXPECT_EQ(cache.Find("/e", false, false), nullptr);
    // Emptying the cache releases its own references; the pointer held here keeps its bitmap
    // alive.
    EXPECT_EQ(e->GetWidth(), 5);
}

TEST(PanelDib, ViewBitmapFitsTheViewAtTheLevels) {
    struct Case {
        int w, h, viewW, viewH, outW, outH;
    };
    // The smaller of the two ratios sets the scale: for 600 x 400 in 160 x 120 that is 160/600,
    // and 400 lines become 106.67, rounded to 107. For 300 x 600 it is 120/600, giving 60 x 120. A
    // 40 x 30 image already fits and is not enlarged.
    const Case cases[] = {{600, 400, 160, 120, 160, 107}, {300, 600, 160, 120, 60, 120}, {40, 30, 160, 120, 40, 30}};
    for (const Case& c : cases) {
        CZylImage image = Image(c.w, c.h, 127.5f);  // levels 0 to 255: mid grey
        image.SetOrgFileName(std::string("/frames/m31.fits"));
        CPanelMemoryDIB dib;
        ASSERT_TRUE(MakeViewBitmap(image, c.viewW, c.viewH, dib));
        EXPECT_EQ(dib.GetWidth(), c.outW);
        EXPECT_EQ(dib.GetHeight(), c.outH);
        // Four bytes per pixel; the centre pixel is sampled.
        const std::uint8_t* px = dib.GetRow(c.outH / 2) + std::size_t(c.outW / 2) * 4;
        // 127.5 falls between two bytes, so the tolerance accepts either neighbour.
        EXPECT_NEAR(px[0], 127, 1);
        EXPECT_EQ(dib.strOrgFileName, "/frames/m31.fits");
        // The image shown stays as it was.
        EXPECT_EQ(image.GetWidth(), c.w);
        EXPECT_EQ(image.GetPixelGrayRaw(c.w - 1, c.h - 1, 0), 127.5f);
    }
    CPanelMemoryDIB dib;
    // An image without pixels and a view of zero width are both refused.
    EXPECT_FALSE(MakeViewBitmap(CZylImage(), 100, 100, dib));
    EXPECT_FALSE(MakeViewBitmap(Image(4, 4, 1.f), 0, 100, dib));
}

TEST(PanelDib, ViewBitmapAveragesTheBoxes) {
    // 12 x 12 into 3 x 3: boxes of 4 x 4, each the mean of its pixels.
    const int w = 12, h = 12;
    CZylImage image = Image(w, h, 0.f);
    std::mt19937 rng(3);
    // The upper bound of 250 stays below the white level of 255, so no pixel is clipped and the
    // mean of the grey values equals the grey of the mean.
    std::uniform_real_distribution<float> d(0.f, 250.f);
    std::vector<float> v(std::size_t(w) * h);
    // The assignment inside the call stores the same random value in v, from which the expected
    // means are computed later.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixelGrayRaw(x, y, v[std::size_t(y) * w + x] = d(rng), 0);
    CPanelMemoryDIB dib;
    ASSERT_TRUE(MakeViewBitmap(image, 3, 3, dib));
    ASSERT_EQ(dib.GetWidth(), 3);
    ASSERT_EQ(dib.GetHeight(), 3);
    for (int by = 0; by < 3; ++by)
        for (int bx = 0; bx < 3; ++bx) {
            double sum = 0;
            for (int y = by * 4; y < by * 4 + 4; ++y)
                for (int x = bx * 4; x < bx * 4 + 4; ++x) sum += v[std::size_t(y) * w + x];
            EXPECT_NEAR(dib.GetRow(by)[bx * 4 + 1], sum / 16.0, 1.0) << bx << ',' << by;
        }
}
