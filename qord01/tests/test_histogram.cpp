// The histogram picture and the histogram control's level model: colours
// against colorsys, pictures against an independent numpy model, the
// level rules on the worked examples.
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qord01/HistogramLayout.h"
#include "qord01/HistogramLevelModel.h"
#include "qordcm/PrcSpuit.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <fstream>
#include <locale>
#include <random>
#include <sstream>

using lumivex::dlg::HistogramLayout;
using lumivex::dlg::HistogramLevelModel;
using lumivex::dlg::MakeRgb;
using lumivex::dlg::Rgb;

namespace {

// The process id in the path keeps test processes running at the same time out of each other's
// files. Missing parents are created, and a directory that exists already is no error.
std::filesystem::path Dir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("qord01-hst-" + std::to_string(::getpid())) / name;
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs the Python model in the given mode and returns its output lines. It returns a value, so it
// can only use EXPECT and goes on after a failed run; with no output file the result is empty, and
// the callers' check of the row count stops the test.
std::vector<std::string> Oracle(const char* mode, const std::filesystem::path& dir, const std::string& input) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the child starts.
    std::ofstream(dir / "in.txt") << input;
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/histogram_oracle.py",
                                              mode, (dir / "in.txt").string(), (dir / "out.txt").string()});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::vector<std::string> rows;
    std::ifstream out(dir / "out.txt");
    for (std::string row; std::getline(out, row);) rows.push_back(row);
    return rows;
}

// Keeps the low 24 bits and drops the top byte, so the comparison does not depend on it. Six
// digits and the terminator fit the eight bytes.
std::string Hex(std::uint32_t p) {
    char b[8];
    std::snprintf(b, sizeof b, "%06x", unsigned(p & 0xFFFFFF));
    return b;
}

}  // namespace

TEST(HistogramColours, ScaledValueMatchesColorsys) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> c(0, 255);
    // One ratio darkens, one leaves the colour's scale alone and two brighten, so results that
    // would pass the top of the range are covered too.
    const double ratios[] = {0.5, 1.0, 1.6, 3.0};
    std::ostringstream in;
    in.imbue(std::locale::classic());
    std::vector<Rgb> got;
    // The table's colours first, then random ones.
    std::vector<Rgb> colours = {MakeRgb(233, 49, 61), MakeRgb(0, 197, 0),     MakeRgb(63, 96, 228),
                                MakeRgb(0, 0, 0),     MakeRgb(255, 255, 255), MakeRgb(64, 64, 64)};
    // The colour itself is written to the oracle's input, so it does not matter in which order the
    // three random numbers are drawn.
    for (int i = 0; i < 200; ++i) colours.push_back(MakeRgb(c(rng), c(rng), c(rng)));
    for (Rgb col : colours)
        for (double r : ratios) {
            in << lumivex::dlg::RedOf(col) << ' ' << lumivex::dlg::GreenOf(col) << ' ' << lumivex::dlg::BlueOf(col)
               << ' ' << r << '\n';
            // Stored in the order the input lines are written, since the rows are matched by
            // index: 206 colours with 4 ratios each make 824.
            got.push_back(lumivex::dlg::GetColorRatio(col, r));
        }
    const auto rows = Oracle("colours", Dir("colours"), in.str());
    ASSERT_EQ(rows.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        char b[32];
        std::snprintf(b, sizeof b, "%d %d %d", lumivex::dlg::RedOf(got[i]), lumivex::dlg::GreenOf(got[i]),
                      lumivex::dlg::BlueOf(got[i]));
        EXPECT_EQ(b, rows[i]) << i;
    }
    // The disabled look is the same colour at ratio 0.5.
    EXPECT_EQ(lumivex::dlg::DisableColor(MakeRgb(233, 49, 61)), lumivex::dlg::GetColorRatio(MakeRgb(233, 49, 61), 0.5));
}

namespace {

// One picture to draw. The plane is a single channel's index, or -1 for the overlay and the
// brightness picture. The positions are the places of each channel's level minimum and maximum
// across the picture.
struct PictureCase {
    const char* name;
    int width, height;
    bool colour;
    int plane;
    bool bright;
    std::array<int, 3> posMin, posMax;
};

}  // namespace

// Bars, brightness and the additive overlay aligned on red's level
// positions, on a wide area (more bins than the old capacity of 1024).
TEST(HistogramPicture, MatchesNumpyModel) {
    // In the flat channel case the second channel has both positions at 50, so its level span is
    // zero and aligning it on red must cope with that.
    const PictureCase cases[] = {
        {"grey", 258, 60, false, 0, false, {0, 0, 0}, {256, 256, 256}},
        {"green", 130, 40, true, 1, false, {0, 0, 0}, {128, 128, 128}},
        {"brightness", 130, 40, true, -1, true, {0, 0, 0}, {128, 128, 128}},
        {"overlay", 200, 50, true, -1, false, {20, 40, 10}, {150, 120, 190}},
        {"wide overlay", 1500, 30, true, -1, false, {100, 0, 300}, {1400, 1498, 1300}},
        {"flat channel", 120, 30, true, -1, false, {10, 50, 20}, {100, 50, 90}},
    };
    std::mt19937 rng(5);
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        HistogramLayout layout;
        // This limit and the height scale set below must equal the 160 and 700 written to the
        // oracle's input.
        layout.SetOverlapLimit(160);
        const int bins = layout.SetWidth(c.width);
        // Two columns of the width hold no bin: 258 gives 256 bins, and 1500 gives 1498.
        ASSERT_EQ(bins, c.width - 2);
        // Counts go up to 900 against a scale of 700, so some bars are cut off at the top.
        std::uniform_int_distribution<int> count(0, 900);
        std::ostringstream in;
        in.imbue(std::locale::classic());
        in << c.width << ' ' << c.height << ' ' << c.colour << ' ' << c.plane << " 160 700 " << c.bright << '\n';
        in << "posmin " << c.posMin[0] << ' ' << c.posMin[1] << ' ' << c.posMin[2] << '\n';
        in << "posmax " << c.posMax[0] << ' ' << c.posMax[1] << ' ' << c.posMax[2] << '\n';
        for (int p = 0; p < 3; ++p) {
            std::vector<int> b(static_cast<std::size_t>(bins));
            for (int& v : b) v = count(rng);
            // Empty bins still draw the bottom row.
            b[3] = 0;
            // The layout and the oracle get the same bins. All three planes are filled even in the
            // grey case, so the input has one form for all cases.
            layout.SetBins(p, b);
            for (int v : b) in << v << ' ';
            in << '\n';
        }
        // The brightness picture is drawn from colour data but not as three channels.
        layout.SetThreeChannels(c.colour && !c.bright);
        layout.SetHeightScale(700);
        std::vector<std::uint32_t> raster;
        layout.Render(raster, c.width, c.height, c.colour, c.plane, c.posMin.data(), c.posMax.data(), c.bright, false);
        const auto rows = Oracle("picture", Dir(c.name), in.str());
        ASSERT_EQ(rows.size(), std::size_t(c.height));
        // Comparison ends after five wrong rows, which keeps the log short when a whole picture is
        // off.
        int wrong = 0;
        for (int y = 0; y < c.height && wrong < 5; ++y) {
            std::string row;
            for (int x = 0; x < c.width; ++x) {
                if (x) row += ' ';
                // The raster is stored row after row, with no padding between rows.
                row += Hex(raster[std::size_t(y * c.width + x)]);
            }
            if (row != rows[std::size_t(y)]) {
                ++wrong;
                ADD_FAILURE() << "row " << y;
            }
        }
    }
}

TEST(HistogramPicture, BarsFarAboveTheScaleStopAtTheTopRow) {
    // top = bottom - trunc(count * bottom / scale) - 1, within 0..bottom - 1;
    // the last rows' heights exceed what an int holds.
    const struct {
        // Worked through: 350 * 110 / 700 = 55, and 110 - 55 - 1 = 54. A count of 701 would give
        // -1 and is held at 0. A scale of 0 gives 109, the same as an empty bin. With a bottom of
        // 0 the result is 0 as well.
        int count, bottom, scale, top;
    } cases[] = {
        {0, 110, 700, 109},      {350, 110, 700, 54},   {699, 110, 700, 0},
        {701, 110, 700, 0},      {5, 110, 0, 109},      {1, 0, 1, 0},
        {2147483647, 110, 1, 0}, {40000000, 110, 2, 0}, {2147483647, 2147483647, 1, 0},
    };
    for (const auto& c : cases) {
        HistogramLayout layout;
        layout.SetHeightScale(c.scale);
        EXPECT_EQ(layout.BarTop(c.count, c.bottom), c.top) << c.count << " " << c.bottom << " " << c.scale;
    }
}

namespace {

// Makes a small image for tests that only need levels; its pixels are not set. Just the first
// entries of the arrays are used, one per plane, so a grey image ignores the other two.
std::shared_ptr<CZylImage> Image(int planes, std::array<double, 3> mins, std::array<double, 3> maxs) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, mins[std::size_t(p)], maxs[std::size_t(p)], 1.0);
    return image;
}

}  // namespace

TEST(HistogramLevel, LinkedMinimumCarriesTheOtherChannels) {
    HistogramLevelModel m;
    int channel = 0;
    // The model is given the address, not the number, so the variable has to live as long as the
    // model is used.
    m.SetChannelPtr(&channel);
    m.SetImage(Image(3, {0, 10, 0}, {100, 210, 50}), nullptr, nullptr);
    // The shown range is the level range widened by 12 percent on each side: 0 to 100 becomes -12
    // to 112.
    EXPECT_DOUBLE_EQ(m.GetSlot(0).hstMin, -12.0);
    EXPECT_DOUBLE_EQ(m.GetSlot(0).hstMax, 112.0);
    m.SetLevelMin(25, false);
    EXPECT_DOUBLE_EQ(m.GetSlot(0).min, 25);
    // The new minimum lies a quarter of the way through 0 to 100, so this channel moves a quarter
    // of the way through 10 to 210: 10 + 0.25 * 200 = 60. Its maximum stays.
    EXPECT_DOUBLE_EQ(m.GetSlot(1).min, 60);
    EXPECT_DOUBLE_EQ(m.GetSlot(1).max, 210);
    // A typed minimum at or above the maximum is ignored; a dragged one
    // stops one gap below it.
    m.SetLevelMin(100, false);
    EXPECT_DOUBLE_EQ(m.GetSlot(0).min, 25);
    m.SetLevelMin(500, true);
    EXPECT_DOUBLE_EQ(m.GetSlot(0).min, 100 - m.SliderGap());
    // RunLevel links the planes through plane 0.
    m.SetLevelMin(25, false);
    // Up to here only the model's slots are checked; after this call the image itself must carry
    // the new levels.
    m.RunLevel();
    EXPECT_DOUBLE_EQ(m.GetTargetImage()->GetLevelMin(0), 25);
    EXPECT_NEAR(m.GetTargetImage()->GetLevelMin(1), 60, 1e-9);
}

TEST(HistogramLevel, MaskChannelWorksOnTheMask) {
    HistogramLevelModel m;
    // With -1 and a mask present, the target becomes the mask, which has number 3, after the three
    // colour planes.
    int channel = -1;
    m.SetChannelPtr(&channel);
    auto doc = Image(3, {0, 0, 0}, {255, 255, 255});
    auto mask = Image(1, {0, 0, 0}, {1000, 0, 0});
    m.SetImage(doc, mask, nullptr);
    EXPECT_EQ(m.GetTargetNumber(), 3);
    EXPECT_EQ(m.GetTargetImage(), mask.get());
    m.SetLevelMax(800, false);
    m.RunLevel();
    EXPECT_DOUBLE_EQ(mask->GetLevelMax(0), 800);
    // The document's own levels must not move while the mask is being edited.
    EXPECT_DOUBLE_EQ(doc->GetLevelMax(0), 255);
    const auto in = m.GetDrawInputs();
    EXPECT_EQ(in.plane, -1);
    EXPECT_FALSE(in.outlines);
    // The mask has one plane, yet its level is found in the third entry as well, so the drawer can
    // read that index for a mask too.
    EXPECT_DOUBLE_EQ(in.levelMax[2], 800);
}

TEST(HistogramLevel, ZoomAndItsLimits) {
    HistogramLevelModel m;
    // Channel 1 is the target, but the checks look at slot 0, so the zoom has to reach that slot
    // as well.
    int channel = 1;
    m.SetChannelPtr(&channel);
    m.SetImage(Image(3, {100, 0, 0}, {200, 255, 255}), nullptr, nullptr);
    auto& s = m.SlotRef(0);
    s.hstMin = -1000, s.hstMax = 1000;
    m.Zoom(false);
    // Halved about the level centre 150.
    EXPECT_DOUBLE_EQ(s.hstMin, 150 - 500);
    EXPECT_DOUBLE_EQ(s.hstMax, 150 + 500);
    // The count of 20 ends the loop even if the limit is not reached; the next check then fails
    // instead of the test hanging.
    for (int i = 0; i < 20 && m.EnableZoomUp(); ++i) m.Zoom(false);
    EXPECT_FALSE(m.EnableZoomUp());
    // Zooming in stops at the level range plus 12 percent on each side, here 88 to 212.
    EXPECT_DOUBLE_EQ(s.hstMin, 100 - 12);
    EXPECT_DOUBLE_EQ(s.hstMax, 200 + 12);
    m.Zoom(true);
    // Zooming out moves this end by a fifth of the range: 88 - 0.2 * 124 = 63.2.
    EXPECT_NEAR(s.hstMin, 88 - 0.2 * 124, 1e-9);
    EXPECT_TRUE(m.EnableZoomUp());
}

TEST(HistogramLevel, NoHistogramNoTargetAndFirstCheck) {
    HistogramLevelModel m;
    // Before an image is set there is no target, and a position turns into 0.
    EXPECT_EQ(m.GetTargetNumber(), -1);
    EXPECT_EQ(m.PosToValue(100), 0.0);
    int channel = 0;
    m.SetChannelPtr(&channel);
    m.SetImage(Image(1, {0, 0, 0}, {4000, 0, 0}), nullptr, nullptr);
    // The first check always finds a change.
    EXPECT_TRUE(m.IsUpdateHistogram());
    // Stores the present state as the one later checks compare with; the zoom that follows makes
    // them differ again.
    m.SaveState();
    EXPECT_FALSE(m.IsUpdateHistogram());
    m.Zoom(true);
    EXPECT_TRUE(m.IsUpdateHistogram());
    std::string lo, hi;
    m.GetTargetHistogramString(lo, hi);
    EXPECT_FALSE(lo.empty());
    // With drawing of the histogram turned off, the texts are empty and the levels read as 0, 255
    // and gamma 1, not as the image's own 0 to 4000.
    m.SetUnHistogramDraw(true);
    m.GetTargetHistogramString(lo, hi);
    EXPECT_TRUE(lo.empty() && hi.empty());
    // Starts from values the call does not return, so each check proves that its variable was
    // written.
    double mn = -1, mx = -1, g = -1;
    // A null pointer marks an output the caller does not want.
    m.GetTargetLevel(&mn, &mx, &g, nullptr, nullptr, nullptr);
    EXPECT_EQ(mn, 0.0);
    EXPECT_EQ(mx, 255.0);
    EXPECT_EQ(g, 1.0);
    EXPECT_TRUE(m.BackgroundOnly());
}

// A gamma thumb dropped between the level thumbs gives the gamma whose
// place is where it was dropped.
TEST(HistogramLevel, DroppedGammaThumbStays) {
    HistogramLevelModel m;
    int channel = 2;
    m.SetChannelPtr(&channel);
    m.SetClientWidth(514);
    m.SetImage(Image(3, {0, 1000, 0}, {255, 3000, 255}), nullptr, nullptr);
    int lo = 0, hi = 0;
    m.GetTargetLevel(nullptr, nullptr, nullptr, &lo, &hi, nullptr);
    // Starts five positions inside the thumbs and stops short of the upper one, so the gamma is
    // not asked for at the ends themselves.
    for (int pos = lo + 5; pos < hi - 5; pos += 37) {
        const double g = m.Pos4ToValue(pos);
        m.SetLevelGmm(g);
        // Receives the gamma thumb's place as a fraction of the way from the lower to the upper
        // thumb.
        double u = 0;
        m.GetTargetLevel(nullptr, nullptr, nullptr, nullptr, nullptr, &u);
        // Within what the gamma's two decimals (half a step, 0.005) and the
        // whole positions allow.
        const double rounding = 0.005 / (g * std::log(10.0)) / 2.0 * (hi - lo);
        EXPECT_NEAR(lo + u * (hi - lo), pos, rounding + 2.0) << pos;
    }
    // The middle gives 1.
    EXPECT_NEAR(m.Pos4ToValue((m.ValueToPos(1000) + m.ValueToPos(3000)) / 2), 1.0, 0.02);
}

// The drawer's three-channel counts are the same whether the planes are
// held in one block each or in small blocks of a few lines.
TEST(HistogramCounts, BlocksGiveTheWholePlaneCounts) {
    std::mt19937 rng(8);
    // Reaches past the counted ranges at both ends, so some pixels must be left out.
    std::uniform_real_distribution<float> v(-50.0f, 300.0f);
    const int w = 37, h = 53;
    std::vector<float> values(std::size_t(w) * h * 3);
    for (float& x : values) x = v(rng);
    // With and without the dither of bins wider than one value unit.
    for (const auto [lo, hi] : {std::pair{-10.0, 250.0}, std::pair{-10.0, 90.0}}) {
        std::vector<int> bins[2][3];
        const CVmManager::AllocationPolicy policies[2] = {CVmManager::AllocationPolicy::PerPlane,
                                                          CVmManager::AllocationPolicy::FixedSize};
        std::shared_ptr<CVmManager> managers[2];
        for (int k = 0; k < 2; ++k) {
            managers[k] = lumivex::test::MakeManager(policies[k], 4096);
            CZylImage image(managers[k], DataTypeReal32, w, h, 3, 1.0, 0.0, 1);
            // Both images get the same values, taken plane by plane and then row by row, so only
            // the way the memory is divided differs.
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        *image.GetImageAdr(x, y, p, CZylImage::ModeWrite, nullptr) =
                            values[(std::size_t(p) * h + std::size_t(y)) * w + std::size_t(x)];
            // The counts are written through bare pointers, so each vector must already hold the
            // 200 entries announced in the call.
            for (auto& b : bins[k]) b.assign(200, -1);
            ASSERT_GT(image.GetHistogramRGB(bins[k][0].data(), bins[k][1].data(), bins[k][2].data(), 200, lo, hi,
                                            nullptr, nullptr, 0, 1, 0, nullptr, 0, 0),
                      0);
        }
        for (int c = 0; c < 3; ++c) EXPECT_EQ(bins[0][c], bins[1][c]) << c;
        // Every pixel inside the range is counted once.
        for (int c = 0; c < 3; ++c) {
            long total = 0;
            for (int n : bins[1][c]) total += n;
            EXPECT_GT(total, 0);
            // The limit is one plane's pixel count, 37 * 53 = 1961. A larger total would mean that
            // a pixel was counted twice, for example where two blocks meet.
            EXPECT_LE(total, long(w) * h);
        }
    }
}
