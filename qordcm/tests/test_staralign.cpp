// The star alignment on synthetic star fields (staralign_oracle.py renders
// them with numpy and measures them with OpenCV and scikit-image), its size
// rules, the sky treatment against a numpy model, the prepared reference,
// and the alignment settings with their dialogs' models.
#include "AlignSupport.h"
#include "StarRefine.h"
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "TestSupport.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/AlignSettingModels.h"
#include "qordcm/PrcStarAlign.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ZylColor.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Config.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <locale>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

#ifndef LUMIVEX_PYTHON
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

using lumivex::CRegistry;

namespace {

std::string Oracle() { return (lumivex::test::SourceRoot() / "qordcm" / "tests" / "staralign_oracle.py").string(); }

std::shared_ptr<CVmManager> Manager() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = lumivex::test::MakeTempDir("staralign-vm").string();
        return CVmManager::Create(std::move(c));
    }();
    return manager;
}

std::unique_ptr<CZylImage> FromPixels(const std::vector<float>& pixels, int w, int h, int planes,
                                      const std::string& name) {
    auto image = std::make_unique<CZylImage>(Manager(), DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    for (const float v : pixels) lo = std::min(lo, v), hi = std::max(hi, v);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < h; ++y) {
            float* row = image->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            std::memcpy(row, pixels.data() + std::size_t(y) * std::size_t(w), std::size_t(w) * sizeof(float));
        }
        (void)image->SetLevel(p, lo, hi > lo ? hi : lo + 1);  // the levels of an opened image
    }
    image->SetOrgFileName(name);
    return image;
}

std::vector<float> ReadRaw(const std::filesystem::path& path, int w, int h) {
    std::vector<float> pixels(std::size_t(w) * std::size_t(h));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size() * sizeof(float)));
    EXPECT_TRUE(in.good()) << path;
    return pixels;
}

std::vector<float> Pixels(CZylImage& image) {
    std::vector<float> out;
    for (int y = 0; y < image.GetHeight(); ++y) {
        const float* row = image.GetImageAdr(0, y, 0, CZylImage::ModeRead, nullptr);
        out.insert(out.end(), row, row + image.GetWidth());
    }
    return out;
}

void WriteRaw(const std::filesystem::path& path, const std::vector<float>& pixels) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size() * sizeof(float)));
}

// Every message box of the alignment, answered OK.
struct MessageLog {
    MessageLog() {
        lumivex::SetMessageHandler([this](const std::string& text, unsigned) {
            texts.push_back(text);
            return lumivex::IDOK;
        });
    }
    ~MessageLog() { lumivex::SetMessageHandler({}); }
    std::vector<std::string> texts;
};

void ClearSettings() {
    for (const char* name : {"Limit", "DebugImg", "BlurR", "ZeroFill", "UseModeCount", "UseModeCountStdRatio",
                             "SubtractSkyStdRatio", "RunPoint", "PanelSkySubtract", "DialogSkySubtract"})
        (void)CRegistry::DeleteValue("PrcStarAlign", name);  // absent values are what the tests want
    for (const char* name :
         {"RefPos", "RefPosRange", "AutoLimit", "AutoCalcRotate", "MatchingMaxGap", "MatchingCalcSubpixel"})
        (void)CRegistry::DeleteValue("PrcAlignSetting", name);
}

std::string Stored(const char* section, const char* name) {
    std::string text;
    (void)CRegistry::Read0(section, name, std::string("<missing>"), text);  // the default marks a missing value
    return text;
}

// --- Star fields -------------------------------------------------------

struct FieldCase {
    const char* name;
    int refw, refh, imgw, imgh, ox, oy;
    double dx, dy, angle;
    int seed;
    bool wantAngle;
    int rectSize;
};

// The correlation service fits its sub-pixel peak on the correlation
// surface blurred by radius 1 (the default "BlurR") by the shape that blur
// leaves: over this table the shifts stay within 0.025 px of the truth
// (0.022 at worst, the resampled field) and the angles within 0.01 degrees
// (0.0072 at worst).
constexpr double kShiftTolerance = 0.04;
constexpr double kAngleTolerance = 0.015;

// The image's sky is the reference's moved by (dx, dy), turned by `angle`
// and, for a smaller image, cut out at (ox, oy).
const FieldCase kFields[] = {
    {"shift", 1024, 1024, 1024, 1024, 0, 0, 3.3, -7.6, 0.0, 11, false, 0},
    {"shift_with_angle", 1024, 1024, 1024, 1024, 0, 0, -12.75, 5.42, 0.0, 12, true, 0},
    {"rotate_2", 1024, 1024, 1024, 1024, 0, 0, 4.4, -2.2, 2.0, 13, true, 0},
    {"rotate_minus_5", 1024, 1024, 1024, 1024, 0, 0, -6.1, 3.7, -5.0, 14, true, 0},
    {"half_turn_plus", 1024, 1024, 1024, 1024, 0, 0, 2.5, 1.5, 178.0, 15, true, 0},
    {"half_turn_minus", 1024, 1024, 1024, 1024, 0, 0, -3.25, 0.5, -177.0, 16, true, 0},
    {"limited_512", 1024, 1024, 1024, 1024, 0, 0, 6.6, 2.3, 1.0, 17, true, 512},
    {"unequal", 1001, 703, 1000, 700, 0, 1, 4.2, -3.3, 0.0, 18, false, 0},
    {"resampled", 1200, 800, 1200, 800, 0, 0, 5.2, -3.1, 1.5, 19, true, 0},
};

// Test names and messages show a field by its name.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

struct Truth {
    double x, y, cvx, cvy, skx, sky;
};

// Renders the oracle's case lines into `dir` and returns its line of
// numbers for each case by name.
std::map<std::string, std::vector<std::string>> RenderFields(const std::filesystem::path& dir,
                                                             const std::string& lines) {
    const auto list = dir / "cases.txt";
    std::ofstream(list) << lines;
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, Oracle(), "render", list.string(), dir.string()});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::map<std::string, std::vector<std::string>> rows;
    std::istringstream in(r.out);
    in.imbue(std::locale::classic());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name, word;
        words >> name;
        while (words >> word) rows[name].push_back(word);
    }
    return rows;
}

// The oracle writes Python's own number forms, whatever the locale.
double OracleNumber(const std::string& s) {
    double v = std::nan("");
    if (s != "nan") std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

class StarField : public ::testing::Test {
protected:
    // Each field is rendered on its first use, alone: its sky comes from its
    // own seed, so a test pays only for the fields it reads.
    static const Truth* TruthOf(const FieldCase& c) {
        static std::map<std::string, Truth> truths;
        if (const auto it = truths.find(c.name); it != truths.end()) return &it->second;
        std::ostringstream line;
        line.imbue(std::locale::classic());
        line.precision(17);
        line << c.name << ' ' << c.refw << ' ' << c.refh << ' ' << c.imgw << ' ' << c.imgh << ' ' << c.ox << ' ' << c.oy
             << ' ' << c.dx << ' ' << c.dy << ' ' << c.angle << ' ' << c.seed << " 1000 8\n";
        const auto rows = RenderFields(Dir(), line.str());
        const auto row = rows.find(c.name);
        if (row == rows.end() || row->second.size() != 6) {
            ADD_FAILURE() << "the oracle rendered no field " << c.name;
            return nullptr;
        }
        const auto& a = row->second;
        return &(truths[c.name] = {OracleNumber(a[0]), OracleNumber(a[1]), OracleNumber(a[2]), OracleNumber(a[3]),
                                   OracleNumber(a[4]), OracleNumber(a[5])});
    }
    static std::unique_ptr<CZylImage> Load(const FieldCase& c, bool reference) {
        (void)TruthOf(c);  // a field the oracle could not render fails the test there and reads as zeros
        const int w = reference ? c.refw : c.imgw, h = reference ? c.refh : c.imgh;
        const std::string file = std::string(c.name) + (reference ? "_ref.raw" : "_img.raw");
        return FromPixels(ReadRaw(Dir() / file, w, h), w, h, 1, file);
    }

private:
    static const std::filesystem::path& Dir() {
        static const std::filesystem::path dir = lumivex::test::MakeTempDir("staralign-fields");
        return dir;
    }
};

double AngleDistance(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return std::fabs(d);
}

// One entry per field, so that the fields run side by side.
class StarFieldTable : public StarField, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(StarFieldTable, ShiftsAndAnglesMatchTheTruthAndTheOracles) {
    ClearSettings();
    const FieldCase& c = GetParam();
    const Truth* truth = TruthOf(c);
    ASSERT_NE(truth, nullptr);
    const Truth& t = *truth;
    auto reference = Load(c, true);
    auto image = Load(c, false);
    MessageLog messages;
    CPrcStarAlign align;
    align.SetRectSize(c.rectSize);

    double x = 0, y = 0, angle = 0;
    ASSERT_EQ(align.CalcBySinglePOC(image.get(), reference.get(), &x, &y, c.wantAngle ? &angle : nullptr), 1);
    EXPECT_NEAR(x, t.x, kShiftTolerance);
    EXPECT_NEAR(y, t.y, kShiftTolerance);
    if (c.wantAngle) {
        EXPECT_LE(AngleDistance(angle, c.angle), kAngleTolerance) << angle;
    }
    if (!std::isnan(t.skx)) {
        EXPECT_NEAR(x, t.skx, kShiftTolerance) << "scikit-image";
        EXPECT_NEAR(y, t.sky, kShiftTolerance) << "scikit-image";
        // OpenCV's centroid peak is biased by a few tenths: the
        // alignment must be at least as close to the truth.
        EXPECT_LE(std::hypot(x - t.x, y - t.y), std::hypot(t.cvx - t.x, t.cvy - t.y) + 0.01)
            << "OpenCV " << t.cvx << ", " << t.cvy;
    }

    // The prepared reference gives the same numbers.
    CPrcStarAlignContext context(reference.get());
    double cx = 0, cy = 0, cangle = 0;
    ASSERT_EQ(align.CalcBySinglePOC(image.get(), context, &cx, &cy, c.wantAngle ? &cangle : nullptr), 1);
    if (c.refw == c.imgw && c.refh == c.imgh) {
        EXPECT_DOUBLE_EQ(cx, x);
        EXPECT_DOUBLE_EQ(cy, y);
        EXPECT_DOUBLE_EQ(cangle, angle);
    } else {
        EXPECT_NEAR(cx, t.x, kShiftTolerance);
        EXPECT_NEAR(cy, t.y, kShiftTolerance);
    }
    EXPECT_TRUE(messages.texts.empty());
    align.SetRectSize(0);
}

INSTANTIATE_TEST_SUITE_P(Fields, StarFieldTable, ::testing::ValuesIn(kFields),
                         [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST_F(StarField, APreparedReferenceIsMadeOnceForManyFrames) {
    ClearSettings();
    const FieldCase& c = kFields[2];
    auto reference = Load(c, true);
    auto image = Load(c, false);
    CPrcStarAlign align;
    CPrcStarAlignContext context(reference.get());
    double x0 = 0, y0 = 0, a0 = 0;
    for (int frame = 0; frame < 4; ++frame) {
        double x = 0, y = 0, a = 0;
        ASSERT_EQ(align.CalcBySinglePOC(image.get(), context, &x, &y, &a), 1);
        if (frame == 0) x0 = x, y0 = y, a0 = a;
        EXPECT_DOUBLE_EQ(x, x0);
        EXPECT_DOUBLE_EQ(y, y0);
        EXPECT_DOUBLE_EQ(a, a0);
    }
    // The grey copy and the two windows, once each.
    EXPECT_EQ(context.GetPreparationCount(), 3);
    ASSERT_TRUE(context.POCCache());
    ASSERT_TRUE(context.RIPOCCache());

    // The cached spectrum is what the frames are correlated with: with the
    // spectrum of another reference put in its place, a frame aligns as
    // against that reference.
    const FieldCase& s = kFields[0];
    auto a = Load(s, true);
    auto b = Load(s, false);
    CPrcStarAlignContext other(b.get());
    double mx = 0, my = 0;
    ASSERT_EQ(align.CalcBySinglePOC(a.get(), other, &mx, &my, nullptr), 1);
    EXPECT_NEAR(mx, -s.dx, kShiftTolerance);
    CPrcStarAlignContext plain(a.get());
    double px = 0, py = 0;
    ASSERT_EQ(align.CalcBySinglePOC(b.get(), plain, &px, &py, nullptr), 1);
    EXPECT_NEAR(px, s.dx, kShiftTolerance);
    *plain.POCCache() = *other.POCCache();
    ASSERT_EQ(align.CalcBySinglePOC(a.get(), plain, &px, &py, nullptr), 1);
    EXPECT_DOUBLE_EQ(px, mx);
    EXPECT_DOUBLE_EQ(py, my);
    EXPECT_EQ(plain.GetPreparationCount(), 2);
}

TEST_F(StarField, AColourFrameAlignsThroughItsGreyPlane) {
    ClearSettings();
    const FieldCase& c = kFields[0];
    auto reference = Load(c, true);
    auto mono = Load(c, false);
    auto pixels = Pixels(*mono);
    auto colour = FromPixels(pixels, c.imgw, c.imgh, 3, "colour.fts");
    CPrcStarAlign align;
    double x = 0, y = 0;
    ASSERT_EQ(align.CalcBySinglePOC(colour.get(), reference.get(), &x, &y, nullptr), 1);
    const Truth* t = TruthOf(c);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(x, t->x, kShiftTolerance);
    EXPECT_NEAR(y, t->y, kShiftTolerance);
    // The caller's images stay as they were.
    EXPECT_EQ(Pixels(*colour), pixels);
    EXPECT_EQ(Pixels(*mono), pixels);
    double mx = 0, my = 0, ma = 0;
    ASSERT_EQ(align.CalcBySinglePOC(mono.get(), reference.get(), &mx, &my, &ma), 1);
    EXPECT_EQ(Pixels(*mono), pixels);
}

// --- Frames shifted, not turned ---------------------------------------------

// Five frames of one sky moved by whole, quarter, half and three-quarter
// pixels on both axes against one reference, with the angle wanted, as the
// batch composite aligns them: each finds no angle (to 0.005 degrees, a
// hundredth of a pixel at the rim of the rotation window) and its shift to
// 0.02 px. (Turned frames are the field table's.)
TEST_F(StarField, FramesShiftedButNotTurnedFindNoAngleAndTheirShift) {
    ClearSettings();
    struct Frame {
        const char* name;
        double dx, dy, angle;
    };
    const Frame frames[] = {{"whole", 3.0, -2.0, 0.0},
                            {"three_quarters", -1.25, 4.75, 0.0},
                            {"half_quarter", 0.5, 0.25, 0.0},
                            {"mixed", 5.75, -3.5, 0.0},
                            {"back", -2.0, 1.0, 0.0}};
    std::ostringstream lines;
    lines.imbue(std::locale::classic());
    lines.precision(17);
    for (const Frame& f : frames)
        lines << f.name << " 512 512 512 512 0 0 " << f.dx << ' ' << f.dy << ' ' << f.angle << " 23 1000 8\n";
    const auto dir = lumivex::test::MakeTempDir("staralign-frames");
    const auto rows = RenderFields(dir, lines.str());
    auto reference = FromPixels(ReadRaw(dir / "whole_ref.raw", 512, 512), 512, 512, 1, "reference.fts");
    CPrcStarAlignContext context(reference.get());
    MessageLog messages;
    CPrcStarAlign align;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        const auto row = rows.find(f.name);
        ASSERT_TRUE(row != rows.end() && row->second.size() >= 2);
        const double tx = OracleNumber(row->second[0]), ty = OracleNumber(row->second[1]);
        auto image = FromPixels(ReadRaw(dir / (std::string(f.name) + "_img.raw"), 512, 512), 512, 512, 1, f.name);
        for (const bool prepared : {false, true}) {
            double x = 0, y = 0, angle = 99;
            ASSERT_EQ(prepared ? align.CalcBySinglePOC(image.get(), context, &x, &y, &angle)
                               : align.CalcBySinglePOC(image.get(), reference.get(), &x, &y, &angle),
                      1);
            EXPECT_LE(AngleDistance(angle, f.angle), 0.005) << angle << (prepared ? " context" : "");
            EXPECT_NEAR(x, tx, 0.02) << (prepared ? "context" : "");
            EXPECT_NEAR(y, ty, 0.02) << (prepared ? "context" : "");
        }
    }
    EXPECT_TRUE(messages.texts.empty());
}

// --- The half-turn decision --------------------------------------------------

// Pairs of one sky with independent noise, and hot pixels common to both
// frames (a sensor's fixed pattern, which the correlation's zero-displacement
// rule is there to see past), all with the angle wanted. A wrong half-turn
// decision is 180 degrees and tens to hundreds of pixels off; the tolerances
// are those of the estimate itself: the rule's second peak and the fit on
// the blurred surface leave up to a quarter pixel near zero displacement,
// and the rule gives up the true peak of a pair that really lies at zero
// displacement when hot pixels share it (up to a pixel).
struct HalfTurnCase {
    const char* name;
    double dx, dy, angle;
    int hot;
    double tolerance;
};

const HalfTurnCase kHalfTurns[] = {
    {"still", 0.0, 0.0, 0.0, 0, 0.3},
    {"one", 1.0, 0.0, 0.0, 0, 0.3},
    {"two", 2.0, -2.0, 0.0, 0, 0.3},
    {"fraction", 0.3, -0.2, 0.0, 0, 0.3},
    {"fraction_half", -0.45, 0.1, 0.0, 0, 0.3},
    {"turn_half_degree", 0.3, 0.0, 0.5, 0, 0.3},
    {"turn_back", -0.2, 0.4, -0.3, 0, 0.3},
    {"half", 0.0, 0.0, 180.0, 0, 0.3},
    {"half_fraction", 0.3, -0.3, 180.0, 0, 0.3},
    {"half_less", 1.0, 0.0, 179.5, 0, 0.3},
    {"hot_still", 0.0, 0.0, 0.0, 10, 1.0},
    {"hot_fraction", -0.3, 0.25, 0.0, 10, 2.5},
    {"hot_half", 0.0, 0.0, 180.0, 10, 0.3},
    {"hot_half_fraction", 0.3, 0.2, 180.0, 10, 0.3},
};

constexpr double kHalfTurnAngleTolerance = 0.1;

// One entry per pair, each pair rendered alone (from its own seed), so
// that the pairs run side by side.
class StarAlignHalfTurn : public ::testing::TestWithParam<std::size_t> {};

TEST_P(StarAlignHalfTurn, PairsNearZeroDisplacementKeepTheirOrientation) {
    ClearSettings();
    const HalfTurnCase& c = kHalfTurns[GetParam()];
    const auto dir = lumivex::test::MakeTempDir("staralign-halfturn");
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line.precision(17);
    line << c.name << " 1024 1024 1024 1024 0 0 " << c.dx << ' ' << c.dy << ' ' << c.angle << ' '
         << 61 + int(GetParam()) << " 1000 8 " << c.hot << '\n';
    const auto rows = RenderFields(dir, line.str());
    const auto row = rows.find(c.name);
    ASSERT_TRUE(row != rows.end() && row->second.size() >= 2);
    double tx = 0, ty = 0;
    std::from_chars(row->second[0].data(), row->second[0].data() + row->second[0].size(), tx);
    std::from_chars(row->second[1].data(), row->second[1].data() + row->second[1].size(), ty);
    MessageLog messages;
    const std::string name = c.name;
    auto reference = FromPixels(ReadRaw(dir / (name + "_ref.raw"), 1024, 1024), 1024, 1024, 1, name);
    auto image = FromPixels(ReadRaw(dir / (name + "_img.raw"), 1024, 1024), 1024, 1024, 1, name);
    CPrcStarAlign align;
    double x = 0, y = 0, angle = 0;
    ASSERT_EQ(align.CalcBySinglePOC(image.get(), reference.get(), &x, &y, &angle), 1);
    EXPECT_LE(AngleDistance(angle, c.angle), kHalfTurnAngleTolerance) << angle;
    EXPECT_NEAR(x, tx, c.tolerance);
    EXPECT_NEAR(y, ty, c.tolerance);
    CPrcStarAlignContext context(reference.get());
    double cx = 0, cy = 0, cangle = 0;
    ASSERT_EQ(align.CalcBySinglePOC(image.get(), context, &cx, &cy, &cangle), 1);
    EXPECT_DOUBLE_EQ(cx, x);
    EXPECT_DOUBLE_EQ(cy, y);
    EXPECT_DOUBLE_EQ(cangle, angle);
    EXPECT_TRUE(messages.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(Pairs, StarAlignHalfTurn, ::testing::Range<std::size_t>(0, std::size(kHalfTurns)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(kHalfTurns[info.param].name);
                         });

// --- Rotations measured in full ---------------------------------------------

// Star fields of 1000 to 4000 px turned by -2 to 2 degrees and moved, at two
// noise levels, against the truth: the angle within 0.01 degrees and the
// shift within 0.05 px, against the reference image and against its prepared
// context (the batch composite's path). The correlation alone measures small
// rotations short (the log-polar map's column is 180 / R degrees and its
// sampling correlates at zero rotation); the stars both images show refine
// it.
struct RotationCase {
    const char* name;
    int w, h;
    double dx, dy, angle, noise;
    int seed;
};

const RotationCase kRotations[] = {
    {"f1000_plus_0_35", 1000, 1000, 3.4, -2.7, 0.35, 8, 31},
    {"f1000_minus_2", 1000, 1000, -5.25, 1.5, -2.0, 8, 32},
    {"f1500_minus_0_1", 1500, 1000, 0.6, 4.1, -0.1, 24, 33},
    {"f2000_minus_0_2", 2000, 1500, -1.3, 2.45, -0.2, 8, 34},
    {"f2000_plus_0_35", 2000, 1500, 7.8, -0.35, 0.35, 8, 35},
    {"f2000_plus_1_3_noisy", 2000, 1500, -2.2, -6.6, 1.3, 30, 36},
    {"f3000_plus_2", 3000, 2000, 4.75, 3.25, 2.0, 8, 37},
    {"f4000_minus_0_05", 4000, 2000, -0.8, 1.15, -0.05, 12, 38},
};

void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

class StarFieldRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(StarFieldRotation, AnglesAndShiftsMatchTheTruth) {
    ClearSettings();
    const RotationCase& c = GetParam();
    const auto dir = lumivex::test::MakeTempDir("staralign-rotation");
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line.precision(17);
    line << c.name << ' ' << c.w << ' ' << c.h << ' ' << c.w << ' ' << c.h << " 0 0 " << c.dx << ' ' << c.dy << ' '
         << c.angle << ' ' << c.seed << " 1000 " << c.noise << '\n';
    const auto rows = RenderFields(dir, line.str());
    const auto row = rows.find(c.name);
    ASSERT_TRUE(row != rows.end() && row->second.size() >= 2);
    const double tx = OracleNumber(row->second[0]), ty = OracleNumber(row->second[1]);
    const std::string name = c.name;
    auto reference = FromPixels(ReadRaw(dir / (name + "_ref.raw"), c.w, c.h), c.w, c.h, 1, name + "_ref.fts");
    auto image = FromPixels(ReadRaw(dir / (name + "_img.raw"), c.w, c.h), c.w, c.h, 1, name + ".fts");
    MessageLog messages;
    CPrcStarAlign align;
    CPrcStarAlignContext context(reference.get());
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "context" : "reference");
        double x = 0, y = 0, angle = 0;
        ASSERT_EQ(prepared ? align.CalcBySinglePOC(image.get(), context, &x, &y, &angle)
                           : align.CalcBySinglePOC(image.get(), reference.get(), &x, &y, &angle),
                  1);
        EXPECT_LE(AngleDistance(angle, c.angle), 0.01) << angle;
        EXPECT_NEAR(x, tx, 0.05);
        EXPECT_NEAR(y, ty, 0.05);
    }
    EXPECT_TRUE(messages.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(Fields, StarFieldRotation, ::testing::ValuesIn(kRotations),
                         [](const ::testing::TestParamInfo<RotationCase>& info) {
                             return std::string(info.param.name);
                         });

// The star fit on its own: stars moved exactly are fitted exactly from a
// rough estimate; too few stars, or an estimate too far off for them to
// match, leave the estimate as it came. The finder places a Gaussian star
// to its sub-pixel centre and passes over a hot pixel.
TEST(StarAlign, StarFitRecoversTheMotionOrLeavesTheEstimate) {
    using lumivex::align::Star;
    const int w = 2000, h = 1500;
    const double truth = 0.3 * M_PI / 180, tx = 2.5, ty = -1.25;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> ux(0, w), uy(0, h), uh(100, 3000);
    std::vector<Star> reference, image;
    for (int i = 0; i < 200; ++i) {
        const Star s{ux(rng), uy(rng), uh(rng)};
        const double ax = s.x - w / 2.0 + tx, ay = s.y - h / 2.0 + ty;
        reference.push_back(s);
        image.push_back({w / 2.0 + std::cos(truth) * ax - std::sin(truth) * ay,
                         h / 2.0 + std::sin(truth) * ax + std::cos(truth) * ay, s.height});
    }
    double angle = 0.15, x = 2.2, y = -0.9;
    lumivex::align::StarFit fit;
    ASSERT_TRUE(lumivex::align::RefineByStars(reference, image, w, h, angle, x, y, &fit));
    EXPECT_NEAR(angle, 0.3, 1e-9);
    EXPECT_NEAR(x, tx, 1e-7);
    EXPECT_NEAR(y, ty, 1e-7);
    EXPECT_EQ(fit.matched, 200);

    const std::vector<Star> few(reference.begin(), reference.begin() + 5), fewImage(image.begin(), image.begin() + 5);
    for (const auto& [ref, img, start] : {std::tuple{few, fewImage, 0.15}, std::tuple{reference, image, 8.0}}) {
        double a = start, sx = 2.2, sy = -0.9;
        EXPECT_FALSE(lumivex::align::RefineByStars(ref, img, w, h, a, sx, sy)) << start;
        EXPECT_EQ(a, start);
        EXPECT_EQ(sx, 2.2);
        EXPECT_EQ(sy, -0.9);
    }

    std::vector<float> pixels(64 * 48, 100.0f);
    for (int yy = 0; yy < 48; ++yy)
        for (int xx = 0; xx < 64; ++xx)
            pixels[std::size_t(yy) * 64 + std::size_t(xx)] +=
                float(800.0 * std::exp(-((xx - 20.3) * (xx - 20.3) + (yy - 30.6) * (yy - 30.6)) / (2 * 1.5 * 1.5)));
    pixels[std::size_t(12) * 64 + 45] = 5000.0f;
    const auto field = FromPixels(pixels, 64, 48, 1, "one.fts");
    const auto stars = lumivex::align::FindStars(*field);
    ASSERT_EQ(stars.size(), 1u);
    EXPECT_NEAR(stars[0].x, 20.3, 1e-3);
    EXPECT_NEAR(stars[0].y, 30.6, 1e-3);
}

// Undeveloped frames of a colour sensor (each pixel scaled by its site's
// gain in the 2 x 2 cell), 2000 x 1500 with stars of signal-to-noise ratio
// 100 to 1000, moved by up to 20 px and turned by up to a degree, aligned
// against the first through its prepared context as the composite panel
// aligns the frames it reads undeveloped: each frame's shift within 0.05 px
// and its angle within 0.01 degrees. Read as they were, the stars' peaks
// leant towards the brightest sites of the pattern that stays with the
// sensor, and the fit with them: a third of a pixel and a tenth of a degree.
class MosaicFrames : public ::testing::TestWithParam<int> {
protected:
    static constexpr int kW = 2000, kH = 1500, kFrames = 6;
    struct Motion {
        double x, y, angle;
    };
    static const std::filesystem::path& Dir() {
        static const std::filesystem::path dir = lumivex::test::MakeTempDir("staralign-mosaic");
        return dir;
    }
    // Rendered once per program, on the first frame asked for.
    static const std::vector<Motion>& Truth() {
        static const std::vector<Motion> truth = [] {
            std::vector<Motion> t;
            const auto r =
                lumivex::test::RunChild({LUMIVEX_PYTHON, Oracle(), "mosaic", Dir().string(), std::to_string(kW),
                                         std::to_string(kH), std::to_string(kFrames), "164"});
            EXPECT_EQ(r.exit_code, 0) << r.out;
            std::istringstream in(r.out);
            in.imbue(std::locale::classic());
            std::string k, x, y, a;
            while (in >> k >> x >> y >> a) t.push_back({OracleNumber(x), OracleNumber(y), OracleNumber(a)});
            return t;
        }();
        return truth;
    }
    static std::unique_ptr<CZylImage> Frame(int k) {
        const std::string name = "mosaic" + std::to_string(k) + ".raw";
        return FromPixels(ReadRaw(Dir() / name, kW, kH), kW, kH, 1, name);
    }
};

TEST_P(MosaicFrames, ShiftAndAngleOfEachFrameMeetTheGoal) {
    ClearSettings();
    const auto& truth = Truth();
    ASSERT_EQ(int(truth.size()), kFrames);
    const int k = GetParam();
    auto reference = Frame(0);
    auto image = Frame(k);
    CPrcStarAlignContext context(reference.get());
    CPrcStarAlign align;
    MessageLog messages;
    double x = 0, y = 0, angle = 0;
    ASSERT_EQ(align.CalcBySinglePOC(image.get(), context, &x, &y, &angle), 1);
    EXPECT_NEAR(x, truth[std::size_t(k)].x, 0.05);
    EXPECT_NEAR(y, truth[std::size_t(k)].y, 0.05);
    EXPECT_LE(AngleDistance(angle, truth[std::size_t(k)].angle), 0.01) << angle;
    EXPECT_TRUE(messages.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, MosaicFrames, ::testing::Range(1, 6), [](const ::testing::TestParamInfo<int>& info) {
    return "frame" + std::to_string(info.param);
});

// Four frames 2000 x 1000 of one sky turned by up to 0.35 degrees and moved,
// aligned against the first through its prepared context as the batch
// composite aligns them and added as it stacks them (each frame moved by the
// negated shift and turned by the negated angle about its centre): the stars
// more than 900 px from the centre are as round and as sharp as those within
// 300 px (the oracle's moments). Turned by angles measured short, corner
// stars were drawn out to an elongation of 1.25.
TEST(StarAlign, AStackOfTurnedFramesHasCornerStarsAsRoundAsItsCentre) {
    ClearSettings();
    const int w = 2000, h = 1000;
    struct Frame {
        const char* name;
        double dx, dy, angle;
    };
    const Frame frames[] = {
        {"s0", 0.0, 0.0, 0.0}, {"s1", 2.3, -1.7, -0.2}, {"s2", -4.6, 3.1, 0.35}, {"s3", -3.3, -2.2, 0.25}};
    std::ostringstream lines;
    lines.imbue(std::locale::classic());
    lines.precision(17);
    // One seed: every frame shows the same sky.
    for (const Frame& f : frames)
        lines << f.name << ' ' << w << ' ' << h << ' ' << w << ' ' << h << " 0 0 " << f.dx << ' ' << f.dy << ' '
              << f.angle << " 41 1000 8\n";
    const auto dir = lumivex::test::MakeTempDir("staralign-stack");
    (void)RenderFields(dir, lines.str());
    auto reference = FromPixels(ReadRaw(dir / "s0_ref.raw", w, h), w, h, 1, "s0_ref.fts");
    CPrcStarAlignContext context(reference.get());
    CPrcStarAlign align;
    MessageLog messages;
    auto sum = std::make_unique<CImgComposit>();
    ASSERT_TRUE(sum->Create(*reference));
    ASSERT_TRUE(sum->CopyImage(*reference, CZylImage::ProgressTarget{}, nullptr));
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        auto image = FromPixels(ReadRaw(dir / (std::string(f.name) + "_img.raw"), w, h), w, h, 1, f.name);
        double x = 0, y = 0, angle = 0;
        ASSERT_EQ(align.CalcBySinglePOC(image.get(), context, &x, &y, &angle), 1);
        auto next = std::make_unique<CImgComposit>();
        ASSERT_TRUE(next->Create(*reference));
        next->Do(sum.get(), image.get(), -x, -y, -angle, 0, CImgComposit::ADD, CInterp::BICUBIC, 0);
        sum = std::move(next);
    }
    EXPECT_TRUE(messages.texts.empty());
    const auto stacked = dir / "stack.raw";
    WriteRaw(stacked, Pixels(*sum));
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, Oracle(), "roundness", stacked.string(), std::to_string(w), std::to_string(h), "300", "900"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::istringstream in(r.out);
    in.imbue(std::locale::classic());
    std::string word;
    std::vector<double> v;
    while (in >> word) v.push_back(OracleNumber(word));
    ASSERT_EQ(v.size(), 6u) << r.out;
    const double centreElongation = v[0], centreFwhm = v[1], cornerElongation = v[2], cornerFwhm = v[3];
    ASSERT_GE(v[4], 10) << r.out;
    ASSERT_GE(v[5], 20) << r.out;
    EXPECT_LE(cornerElongation, centreElongation + 0.03) << r.out;
    EXPECT_LE(cornerFwhm, centreFwhm * 1.03) << r.out;
    EXPECT_LE(cornerElongation, 1.06) << r.out;
}

TEST_F(StarField, AFrameAlignedWithItselfKeepsItsOrientation) {
    ClearSettings();
    const FieldCase& c = kFields[0];
    auto field = Load(c, true);
    CPrcStarAlign align;
    CPrcStarAlignContext context(field.get());
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "context" : "reference");
        double x = 99, y = 99, angle = 99;
        ASSERT_EQ(prepared ? align.CalcBySinglePOC(field.get(), context, &x, &y, &angle)
                           : align.CalcBySinglePOC(field.get(), field.get(), &x, &y, &angle),
                  1);
        EXPECT_LE(AngleDistance(angle, 0.0), kAngleTolerance) << angle;
        // The correlation's zero-displacement rule takes a neighbour of the
        // exact peak of two identical frames: within a pixel and a half.
        EXPECT_LE(std::fabs(x), 1.5);
        EXPECT_LE(std::fabs(y), 1.5);
    }
}

// --- Sizes and pixel types the estimates cannot take ----------------------

TEST_F(StarField, ARectangleSizeBelowTheSmallestWindowIsReadAsFitted) {
    for (const auto& [in, out] :
         std::vector<std::pair<int, int>>{{-8, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 4}, {1024, 1024}, {3000, 3000}})
        EXPECT_EQ(lumivex::align::UsableRectSize(in), out) << in;

    ClearSettings();
    const FieldCase& c = kFields[2];
    auto reference = Load(c, true);
    auto image = Load(c, false);
    CPrcStarAlign fitted;
    double fx = 0, fy = 0, fa = 0;
    ASSERT_EQ(fitted.CalcBySinglePOC(image.get(), reference.get(), &fx, &fy, &fa), 1);
    for (const int limit : {1, 2, 3, -8}) {
        SCOPED_TRACE(limit);
        CPrcStarAlign align;
        align.SetRectSize(limit);
        double x = 0, y = 0, a = 0;
        ASSERT_EQ(align.CalcBySinglePOC(image.get(), reference.get(), &x, &y, &a), 1);
        EXPECT_EQ(x, fx);
        EXPECT_EQ(y, fy);
        EXPECT_EQ(a, fa);
        CPrcStarAlignContext context(reference.get());
        ASSERT_EQ(align.CalcBySinglePOC(image.get(), context, &x, &y, &a), 1);
        EXPECT_EQ(x, fx);
        EXPECT_EQ(a, fa);
        // The stored size stays the caller's.
        EXPECT_EQ(align.GetRectSize(), limit);
    }
    ClearSettings();
}

std::unique_ptr<CZylImage> SmallField(int w, int h, const std::string& name) {
    std::vector<float> pixels(std::size_t(w) * std::size_t(h));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = float(i % std::size_t(w)) + float(i / w) * 0.5f;
    pixels[pixels.size() / 2] += 50.0f;
    return FromPixels(pixels, w, h, 1, name);
}

TEST(StarAlign, ImagesTooSmallForAWindowGiveNoEstimate) {
    ClearSettings();
    struct Case {
        int side;
        bool angle;
        int result;
    };
    // The shift window of a side-3 pair is 4 (the power of two above), its
    // rotation window 2 (the one below).
    for (const Case& k : {Case{2, false, 0}, Case{2, true, 0}, Case{3, true, 0}, Case{3, false, 1}, Case{4, true, 1}}) {
        SCOPED_TRACE(testing::Message() << k.side << (k.angle ? " with angle" : ""));
        auto image = SmallField(k.side, k.side, "small.fts");
        auto reference = SmallField(k.side, k.side, "ref.fts");
        MessageLog messages;
        CPrcStarAlign align;
        for (const bool prepared : {false, true}) {
            double x = 123, y = 456, a = 789;
            CPrcStarAlignContext context(reference.get());
            const int got = prepared
                                ? align.CalcBySinglePOC(image.get(), context, &x, &y, k.angle ? &a : nullptr)
                                : align.CalcBySinglePOC(image.get(), reference.get(), &x, &y, k.angle ? &a : nullptr);
            EXPECT_EQ(got, k.result) << prepared;
            if (k.result) {
                EXPECT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(a)) << x << " " << y << " " << a;
            } else {
                EXPECT_EQ(x, 123);
                EXPECT_EQ(y, 456);
                EXPECT_EQ(a, 789);
            }
        }
        EXPECT_TRUE(messages.texts.empty());
    }
}

TEST(StarAlign, ImagesThatAreNotFloatAreRefused) {
    ClearSettings();
    auto field = SmallField(64, 48, "field.fts");
    for (const ImageDataType type : {DataTypeInt8, DataTypeInt16}) {
        SCOPED_TRACE(int(type));
        auto typed = FromPixels(Pixels(*field), 64, 48, 1, "typed.fts");
        ASSERT_TRUE(typed->ChangeBits(type, false, ImageChangeBitsLevel::MinMax));
        ASSERT_EQ(typed->GetBitsPixel(), type);
        MessageLog messages;
        CPrcStarAlign align;
        for (const bool typedImage : {true, false}) {
            CZylImage* image = typedImage ? typed.get() : field.get();
            CZylImage* reference = typedImage ? field.get() : typed.get();
            double x = 123, y = 456, a = 789;
            EXPECT_EQ(align.CalcBySinglePOC(image, reference, &x, &y, &a), 0);
            EXPECT_EQ(align.CalcBySinglePOC(image, reference, &x, &y, nullptr), 0);
            CPrcStarAlignContext context(reference);
            EXPECT_EQ(align.CalcBySinglePOC(image, context, &x, &y, &a), 0);
            EXPECT_EQ(x, 123);
            EXPECT_EQ(y, 456);
            EXPECT_EQ(a, 789);
            EXPECT_EQ(context.GrayImage() == nullptr, !typedImage);
        }
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_EQ(typed->GetBitsPixel(), type);
    }
}

// --- Flat frames and failures ---------------------------------------------

TEST(StarAlign, FlatFramesFailSilentlyAgainstAnImageAndLoudlyAgainstAContext) {
    ClearSettings();
    std::vector<float> ramp(64 * 48);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i % 64) + float(i / 64) * 0.5f;
    auto field = FromPixels(ramp, 64, 48, 1, "field.fts");
    auto flat = FromPixels(std::vector<float>(64 * 48, 7.0f), 64, 48, 1, "flat.fts");
    struct Case {
        bool flatImage;
        bool context;
        std::size_t messages;
    };
    for (const Case& k : {Case{true, false, 0}, Case{false, false, 0}, Case{true, true, 1}, Case{false, true, 1}}) {
        SCOPED_TRACE(testing::Message() << k.flatImage << k.context);
        CZylImage* image = k.flatImage ? flat.get() : field.get();
        CZylImage* reference = k.flatImage ? field.get() : flat.get();
        MessageLog messages;
        CPrcStarAlign align;
        double x = 123, y = 456, a = 789;
        if (k.context) {
            CPrcStarAlignContext context(reference);
            EXPECT_EQ(align.CalcBySinglePOC(image, context, &x, &y, &a), 0);
        } else {
            EXPECT_EQ(align.CalcBySinglePOC(image, reference, &x, &y, &a), 0);
        }
        EXPECT_EQ(x, 123);
        EXPECT_EQ(y, 456);
        EXPECT_EQ(a, 789);
        ASSERT_EQ(messages.texts.size(), k.messages);
        if (k.messages) {
            EXPECT_EQ(messages.texts[0],
                      lumivex::StarAlignMemoryMessage(image == flat.get() ? "flat.fts" : "field.fts", 64, 48));
        }
    }
    // A failed preparation keeps nothing for a later request.
    CPrcStarAlignContext context(flat.get());
    EXPECT_EQ(context.GrayImage(), nullptr);
    EXPECT_EQ(context.GrayImage(), nullptr);
    EXPECT_EQ(context.POCImage(64, 48, 64, 0), nullptr);
    EXPECT_EQ(context.GetPreparationCount(), 0);
}

TEST(StarAlign, MemoryMessageNamesTheFileAndTheSize) {
    const std::string text = lumivex::StarAlignMemoryMessage("/data/m42.fts", 4096, 2048);
    EXPECT_EQ(text,
              "自動位置合わせの計算に必要なメモリを確保できません。\n/data/m42.fts\n4096 x 2048\n\n"
              "「詳細編集モード」の場合は、[位置合わせ：] の [詳細...] で自動位置合わせの [計算サイズの上限：] "
              "を小さくしてみてください。");
}

// --- Size rules --------------------------------------------------------

TEST(StarAlign, WorkingSizesAndWindowPlans) {
    struct Case {
        int w, h, rect;
        int P, R;
        bool shiftResampled;
        int shiftW, shiftH;
        double shiftScale;
        bool rotationResampled;
        int rotW, rotH;
        double rotScale;
    };
    const Case cases[] = {
        {1024, 1024, 0, 1024, 1024, false, 0, 0, 1.0, false, 0, 0, 1.0},
        {6000, 4000, 0, 4096, 4096, true, 6144, 4096, 1.024, true, 4096, 2731, 4096.0 / 6000},
        {3000, 2000, 0, 2048, 2048, true, 3072, 2048, 1.024, true, 2048, 1365, 2048.0 / 3000},
        {3001, 2003, 0, 2048, 2048, true, 3068, 2048, 2048.0 / 2003, true, 2048, 1367, 2048.0 / 3001},
        {800, 1200, 0, 1024, 1024, true, 1024, 1536, 1.28, true, 683, 1024, 1024.0 / 1200},
        {6000, 4000, 1024, 1024, 1024, false, 0, 0, 1.0, false, 0, 0, 1.0},
        {1024, 768, 0, 1024, 1024, true, 1365, 1024, 1024.0 / 768, false, 0, 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " rect " << c.rect);
        int P = 0, R = 0;
        lumivex::align::WorkingSizes(c.w, c.h, c.rect, P, R);
        EXPECT_EQ(P, c.P);
        EXPECT_EQ(R, c.R);
        const auto shift = lumivex::align::PlanWindow(false, c.w, c.h, P, c.rect != 0);
        EXPECT_EQ(shift.resample, c.shiftResampled);
        if (c.shiftResampled) {
            EXPECT_EQ(shift.width, c.shiftW);
            EXPECT_EQ(shift.height, c.shiftH);
        }
        EXPECT_DOUBLE_EQ(shift.scale, c.shiftScale);
        const auto rotation = lumivex::align::PlanWindow(true, c.w, c.h, R, c.rect != 0);
        EXPECT_EQ(rotation.resample, c.rotationResampled);
        if (c.rotationResampled) {
            EXPECT_EQ(rotation.width, c.rotW);
            EXPECT_EQ(rotation.height, c.rotH);
        }
        EXPECT_DOUBLE_EQ(rotation.scale, c.rotScale);
    }
}

TEST(StarAlign, HalfTurnAndComparisons) {
    for (const auto& [in, out] : std::vector<std::pair<double, double>>{{170, -10}, {-170, 10}, {0, 180}, {90, -90}})
        EXPECT_DOUBLE_EQ(lumivex::align::HalfTurn(in), out) << in;

    std::vector<double> angles{3.5, -1.0, 2.0, -1.0, 0.0};
    std::qsort(angles.data(), angles.size(), sizeof(double), CPrcStarAlign::CompareAngle);
    EXPECT_EQ(angles, (std::vector<double>{-1.0, -1.0, 0.0, 2.0, 3.5}));
    CfPoint points[3] = {CfPoint(2.5, 0.0), CfPoint(-1.25, 9.0), CfPoint(2.25, -3.0)};
    std::qsort(points, 3, sizeof(CfPoint), CPrcStarAlign::CompareXrot);
    EXPECT_EQ(points[0].fx, -1.25);
    EXPECT_EQ(points[1].fx, 2.25);
    EXPECT_EQ(points[2].fx, 2.5);
    EXPECT_EQ(CPrcStarAlign::CompareXrot(&points[0], &points[0]), 0);
}

// --- Sky treatment -------------------------------------------------------

struct SkyModel {
    double mode;
    double threshold;
    std::vector<float> pixels;
};

SkyModel NumpySky(const std::vector<float>& pixels, int w, int h, float level, double ratio, bool headroom) {
    const auto dir = lumivex::test::MakeTempDir("staralign-sky");
    WriteRaw(dir / "in.raw", pixels);
    const float maximum = *std::max_element(pixels.begin(), pixels.end());
    std::ostringstream args[3];
    for (auto& a : args) a.imbue(std::locale::classic()), a.precision(17);
    args[0] << level;
    args[1] << ratio;
    args[2] << maximum;
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, Oracle(), "sky", (dir / "in.raw").string(),
                                            std::to_string(w), std::to_string(h), args[0].str(), args[1].str(),
                                            headroom ? "1" : "0", args[2].str(), (dir / "out.raw").string()});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::istringstream in(r.out);
    in.imbue(std::locale::classic());
    SkyModel model{};
    in >> model.mode >> model.threshold;
    model.pixels = ReadRaw(dir / "out.raw", w, h);
    return model;
}

// A small noisy field: `noise` about a sky of 1000 and a few stars of `peak`.
std::vector<float> NoisyField(int w, int h, float noise, float peak, unsigned seed) {
    std::vector<float> v(std::size_t(w) * std::size_t(h));
    std::mt19937 rng(seed);
    std::normal_distribution<float> n(0.0f, noise);
    for (auto& p : v) p = 1000.0f + n(rng);
    for (int s = 0; s < 6; ++s) {
        const int cx = 10 + s * 17, cy = 12 + (s * 29) % 70;
        for (int y = cy - 4; y <= cy + 4; ++y)
            for (int x = cx - 4; x <= cx + 4; ++x)
                v[std::size_t(y) * std::size_t(w) + std::size_t(x)] +=
                    peak * std::exp(-float((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 4.5f);
    }
    return v;
}

TEST(StarAlign, SkyTreatmentMatchesNumpy) {
    const int w = 128, h = 96;
    struct Case {
        const char* what;
        float noise, peak;
        double ratio;
        bool headroom;
    };
    // The noisy field's threshold (8 sigma) exceeds the headroom above its
    // sky: the reference form halves it, the context form keeps it.
    const Case cases[] = {{"quiet", 8.0f, 3000.0f, 4.0, true},
                          {"quiet context", 8.0f, 3000.0f, 4.0, false},
                          {"noisy", 400.0f, 150.0f, 8.0, true},
                          {"noisy context", 400.0f, 150.0f, 8.0, false}};
    std::map<std::string, double> thresholds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pixels = NoisyField(w, h, c.noise, c.peak, 3);
        auto source = FromPixels(pixels, w, h, 1, "sky.fts");
        lumivex::align::SkyChoice choice;
        choice.subtractRatio = c.ratio;
        float level = 0;
        auto gray = lumivex::align::MakeGrayImage(*source, choice, c.headroom, level);
        ASSERT_TRUE(gray);
        const SkyModel model = NumpySky(pixels, w, h, level, c.ratio, c.headroom);
        thresholds[c.what] = model.threshold;
        const float lo = *std::min_element(pixels.begin(), pixels.end());
        const float hi = *std::max_element(pixels.begin(), pixels.end());
        EXPECT_NEAR(level, model.mode, (hi - lo) / (256.0 * 128.0) * 1.01);
        const auto got = Pixels(*gray);
        float worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::fabs(got[i] - model.pixels[i]));
        EXPECT_LE(worst, 1e-3f * float(model.threshold + 1)) << "threshold " << model.threshold;
        // The source is never changed.
        EXPECT_EQ(Pixels(*source), pixels);
    }
    EXPECT_LT(thresholds["noisy"], thresholds["noisy context"]);
    EXPECT_EQ(thresholds["quiet"], thresholds["quiet context"]);
}

TEST(StarAlign, RunPointChoosesTheSkySwitch) {
    struct Case {
        int runPoint;  // 0: not stored
        const char* panel;
        const char* dialog;
        const char* modeCount;
        int expectSubtract;
    };
    const Case cases[] = {
        {0, nullptr, "no", nullptr, 1},   {-1, "no", "no", nullptr, 1},   {1, "no", nullptr, nullptr, 0},
        {1, nullptr, "no", nullptr, 1},   {2, "no", nullptr, nullptr, 1}, {2, "yes", "off", nullptr, 0},
        {2, nullptr, "TRUE", nullptr, 1}, {1, "no", nullptr, "yes", 0},
    };
    const int w = 128, h = 96;
    const auto pixels = NoisyField(w, h, 8.0f, 3000.0f, 4);
    auto source = FromPixels(pixels, w, h, 1, "sky.fts");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.runPoint << " " << (c.panel ? c.panel : "-") << " "
                                        << (c.dialog ? c.dialog : "-") << " " << (c.modeCount ? c.modeCount : "-"));
        ClearSettings();
        if (c.runPoint) {
            ASSERT_EQ(CRegistry::Write("PrcStarAlign", "RunPoint", c.runPoint, CRegistry::TYPE_INT), 1);
        }
        const std::pair<const char*, const char*> texts[] = {
            {"PanelSkySubtract", c.panel}, {"DialogSkySubtract", c.dialog}, {"UseModeCount", c.modeCount}};
        for (const auto& [name, text] : texts) {
            if (text) {
                ASSERT_EQ(CRegistry::Write("PrcStarAlign", name, std::string(text)), 1);
            }
        }
        {
            CPrcStarAlign align;
            EXPECT_EQ(align.GetSkySubtract(), c.expectSubtract);
        }
        CPrcStarAlignContext context(source.get());
        EXPECT_EQ(context.GetSkySubtract(), c.expectSubtract);
        CZylImage* gray = context.GrayImage();
        ASSERT_NE(gray, nullptr);
        const auto got = Pixels(*gray);
        const float least = *std::min_element(got.begin(), got.end());
        if (c.expectSubtract) {
            EXPECT_LT(least, 100.0f);  // the sky is gone
        } else if (c.modeCount) {
            // Mode clipping: nothing below the mode, nothing subtracted.
            EXPECT_FLOAT_EQ(least, context.GetSkyLevel());
            EXPECT_GT(context.GetSkyLevel(), 970.0f);
            EXPECT_LT(context.GetSkyLevel(), 1030.0f);
            for (std::size_t i = 0; i < got.size(); ++i) ASSERT_FLOAT_EQ(got[i], std::max(pixels[i], least));
        } else {
            EXPECT_EQ(got, pixels);  // no treatment at all
            EXPECT_EQ(context.GetSkyLevel(), 0.0f);
        }
    }
    ClearSettings();
}

// --- Debug documents -------------------------------------------------------

// The documents the alignment opens, kept with their images and the number
// of times their views were refreshed (FakeDoc::updates).
class DebugDoc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    ImagePtr GetImage() override { return image; }
    void SetImage(const ImagePtr& i) override { image = i; }
};

class DebugFactory : public IQorDocFactory {
public:
    DebugFactory() { CQorDoc::SetDocumentFactory(this); }
    ~DebugFactory() override { CQorDoc::SetDocumentFactory(nullptr); }
    std::vector<std::unique_ptr<DebugDoc>> docs;

    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    CLumivexDocInterface* MakeDocument() override {
        docs.push_back(std::make_unique<DebugDoc>());
        docs.back()->title.clear();
        return docs.back().get();
    }
    void DiscardDocument(CLumivexDocInterface* doc) override {
        std::erase_if(docs, [doc](const auto& d) { return d.get() == doc; });
    }
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    lumivex::msg::WindowHandle MainWindow() const override { return {}; }
    const DebugDoc* Find(const std::string& title) const {
        for (const auto& d : docs)
            if (d->title == title) return d.get();
        return nullptr;
    }
};

void SetDebugImg(bool on) {
    ASSERT_TRUE(CRegistry::Write("PrcStarAlign", "DebugImg", on ? 1 : 0, CRegistry::TYPE_BOOL));
}

// The upper half of a star field: 1024 x 512 makes the rotation window
// (1024) and the shift window (512) differ in size.
std::unique_ptr<CZylImage> UpperHalf(CZylImage& field) {
    auto pixels = Pixels(field);
    pixels.resize(std::size_t(field.GetWidth()) * 512);
    return FromPixels(pixels, field.GetWidth(), 512, 1, field.GetOrgFileName());
}

TEST_F(StarField, DebugDocumentsShowTheWindowsWithoutMovingTheResult) {
    ClearSettings();
    const FieldCase& c = kFields[2];  // turned by 2 degrees and shifted
    auto full = Load(c, true);
    auto reference = UpperHalf(*full);
    full = Load(c, false);
    auto image = UpperHalf(*full);
    full.reset();
    const int R = 1024, P = 512;
    MessageLog messages;

    struct Result {
        double x, y, a;
    };
    auto run = [](CZylImage* img, CZylImage* ref) {
        CPrcStarAlign align;
        Result r{0, 0, 0};
        EXPECT_EQ(align.CalcBySinglePOC(img, ref, &r.x, &r.y, &r.a), 1);
        return r;
    };
    SetDebugImg(false);
    const Result plain = run(image.get(), reference.get());
    const Result self = run(reference.get(), reference.get());

    // Without the switch or without a template nothing is opened, and the
    // numbers are those of the plain run.
    for (const bool withFactory : {false, true}) {
        SCOPED_TRACE(withFactory ? "switch off" : "no template");
        SetDebugImg(!withFactory);
        std::unique_ptr<DebugFactory> factory;
        if (withFactory) factory = std::make_unique<DebugFactory>();
        const Result r = run(image.get(), reference.get());
        EXPECT_EQ(r.x, plain.x);
        EXPECT_EQ(r.y, plain.y);
        EXPECT_EQ(r.a, plain.a);
        if (factory) {
            EXPECT_TRUE(factory->docs.empty());
        }
    }

    SetDebugImg(true);
    std::vector<float> referenceSpectrum;
    for (const bool againstItself : {false, true}) {
        SCOPED_TRACE(againstItself ? "reference against itself" : "frame");
        DebugFactory factory;
        CZylImage* frame = againstItself ? reference.get() : image.get();
        const Result r = run(frame, reference.get());
        // Near a zero shift the member translation (no zero-displacement
        // rule) would move the frame: the numbers must still be the plain
        // run's, bit for bit.
        const Result& expected = againstItself ? self : plain;
        EXPECT_EQ(r.x, expected.x);
        EXPECT_EQ(r.y, expected.y);
        EXPECT_EQ(r.a, expected.a);

        ASSERT_EQ(factory.docs.size(), 3u);
        struct Expected {
            const char* title;
            int side;
        };
        for (const Expected e :
             {Expected{"calcrotA.fts", R}, Expected{"calcrotB.fts", R}, Expected{"calcshift.fts", P}}) {
            SCOPED_TRACE(e.title);
            const DebugDoc* doc = factory.Find(e.title);
            ASSERT_NE(doc, nullptr);
            ASSERT_TRUE(doc->image);
            const CZylImage& made = *doc->image;
            EXPECT_EQ(made.GetBitsPixel(), DataTypeReal32);
            EXPECT_EQ(made.GetWidth(), e.side);
            EXPECT_EQ(made.GetHeight(), e.side);
            EXPECT_EQ(made.GetPlanes(), 1);
            EXPECT_EQ(made.VmManager(), Manager()) << "the windows' image memory";
            EXPECT_EQ(made.GetLevelMin(0), 0.0);
            EXPECT_EQ(made.GetLevelMax(0), 255.0);
            EXPECT_EQ(doc->updates, 1) << "refreshed once, after the estimate";
            const auto v = Pixels(*doc->image);
            EXPECT_GT(*std::max_element(v.begin(), v.end()), 0.0f);
        }
        const auto a = Pixels(*factory.Find("calcrotA.fts")->image);
        const auto b = Pixels(*factory.Find("calcrotB.fts")->image);
        // A is the reference's spectrum whatever the frame, B the frame's.
        if (againstItself) {
            EXPECT_TRUE(a == b);
            EXPECT_TRUE(a == referenceSpectrum);
        } else {
            EXPECT_FALSE(a == b);
            referenceSpectrum = a;
        }
        // The surface is the frame's own correlation, not its half turn's:
        // it peaks where the frame's content lies, the centre moved against
        // the shift, and on the centre for the reference itself; in both the
        // frame wins over its half turn.
        ASSERT_LT(std::fabs(r.a), 90);
        const double peakX = againstItself ? P / 2 : P / 2 - r.x, peakY = againstItself ? P / 2 : P / 2 - r.y;
        const auto s = Pixels(*factory.Find("calcshift.fts")->image);
        const auto top = std::size_t(std::max_element(s.begin(), s.end()) - s.begin());
        EXPECT_LE(std::fabs(double(top % P) - peakX), againstItself ? 0.0 : 1.0) << r.x;
        EXPECT_LE(std::fabs(double(top / P) - peakY), againstItself ? 0.0 : 1.0) << r.y;
    }
    EXPECT_TRUE(messages.texts.empty());
    ClearSettings();
}

// A document whose image, once made, takes every block left in its image
// memory: the next image the alignment needs cannot be had.
class HoggingDoc : public DebugDoc {
public:
    explicit HoggingDoc(const std::string& at) : at_(at) {}
    void SetImage(const ImagePtr& i) override {
        image = i;
        if (title != at_) return;
        try {
            for (;;)
                hog_.push_back(std::make_unique<CZylImage>(i->VmManager(), DataTypeReal32, 64, 64, 1, 1.0, 0.0, 1));
        } catch (const std::bad_alloc&) {
            // The memory is full now.
        }
    }

private:
    std::string at_;
    std::vector<std::unique_ptr<CZylImage>> hog_;
};

class HoggingFactory : public DebugFactory {
public:
    explicit HoggingFactory(const std::string& at) : at_(at) {}
    CLumivexDocInterface* MakeDocument() override {
        docs.push_back(std::make_unique<HoggingDoc>(at_));
        docs.back()->title.clear();
        return docs.back().get();
    }

private:
    std::string at_;
};

TEST(StarAlign, DebugDocumentsOfAFailedEstimateAreNotRefreshed) {
    ClearSettings();
    SetDebugImg(true);
    // Image memory of 16 blocks and no swap file: an image beyond it fails.
    ASSERT_TRUE(lumivex::Config::DefaultConfig()->set("VMManager", "MaxDiskSize", std::int32_t{0}));
    auto config = CVmManagerConfiguration::DefaultConfiguration();
    config->memory_ratio = 0;
    config->min_memory_size = 4;
    config->avail_phys_memory = false;
    config->vm_drive = lumivex::test::MakeTempDir("staralign-tight").string();
    const std::shared_ptr<CVmManager> tight = CVmManager::Create(std::move(config));
    (void)lumivex::Config::DefaultConfig()->remove("VMManager", "MaxDiskSize");  // only this manager is tight
    tight->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
    auto field = [&](unsigned seed, const char* name) {
        const auto v = NoisyField(128, 96, 5.0f, 500.0f, seed);
        auto image = std::make_unique<CZylImage>(tight, DataTypeReal32, 128, 96, 1, 1.0, 0.0, 1);
        for (int y = 0; y < 96; ++y)
            std::memcpy(image->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr), v.data() + std::size_t(y) * 128,
                        128 * sizeof(float));
        (void)image->SetLevel(0, 900.0, 1600.0);  // the levels of an opened image
        image->SetOrgFileName(name);
        return image;
    };
    auto image = field(3, "frame.fts");
    auto reference = field(4, "reference.fts");
    struct Case {
        const char* memoryEndsAt;
        int rotationUpdates;
        bool surfaceMade;
    };
    // Memory that ends with the second spectrum fails the rotation estimate;
    // with the surface, the shift estimate after a successful rotation.
    for (const Case& c : {Case{"calcrotB.fts", 0, false}, Case{"calcshift.fts", 1, true}}) {
        SCOPED_TRACE(c.memoryEndsAt);
        HoggingFactory factory(c.memoryEndsAt);
        MessageLog messages;
        CPrcStarAlign align;
        double x = 123, y = 456, a = 789;
        ::testing::internal::CaptureStderr();  // the memory manager's own note of each refusal
        EXPECT_EQ(align.CalcBySinglePOC(image.get(), reference.get(), &x, &y, &a), 0);
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_EQ(x, 123);
        EXPECT_EQ(y, 456);
        EXPECT_EQ(a, 789);
        EXPECT_EQ(messages.texts.size(), 1u);
        for (const char* title : {"calcrotA.fts", "calcrotB.fts"}) {
            const DebugDoc* doc = factory.Find(title);
            ASSERT_NE(doc, nullptr) << title;
            EXPECT_EQ(doc->updates, c.rotationUpdates) << title;
        }
        const DebugDoc* surface = factory.Find("calcshift.fts");
        ASSERT_EQ(surface != nullptr, c.surfaceMade);
        if (surface) {
            EXPECT_EQ(surface->updates, 0);
        }
    }
    ClearSettings();
}

// --- Settings ---------------------------------------------------------

TEST(StarAlign, SettingsAreReadAtConstructionAndWrittenAtDestruction) {
    ClearSettings();
    {
        CPrcStarAlign align;
        EXPECT_EQ(align.GetRectSize(), 0);
        EXPECT_EQ(align.GetDebugImg(), 0);
        EXPECT_EQ(align.GetBlurR(), -1.0);
        EXPECT_EQ(align.GetZeroFill(), 0);
        EXPECT_EQ(align.GetUseModeCount(), 0);
        EXPECT_EQ(align.GetUseModeCountStdRatio(), 0.0);
        EXPECT_EQ(align.GetSkySubtract(), 1);
        EXPECT_EQ(align.GetSubtractSkyStdRatio(), 4.0);
        align.SetRectSize(2048);
    }
    // The last size used becomes the stored default; read-only values stay
    // unwritten.
    EXPECT_EQ(Stored("PrcStarAlign", "Limit"), "2048");
    EXPECT_EQ(Stored("PrcStarAlign", "DebugImg"), "no");
    EXPECT_EQ(Stored("PrcStarAlign", "BlurR"), " -1.000000e+00");  // "%14.6e" for negatives
    EXPECT_EQ(Stored("PrcStarAlign", "ZeroFill"), "no");
    EXPECT_EQ(Stored("PrcStarAlign", "UseModeCount"), "<missing>");
    EXPECT_EQ(Stored("PrcStarAlign", "SubtractSkyStdRatio"), "<missing>");

    ASSERT_TRUE(CRegistry::Write("PrcStarAlign", "ZeroFill", std::string("ON")));
    ASSERT_TRUE(CRegistry::Write("PrcStarAlign", "BlurR", 1.5));
    ASSERT_TRUE(CRegistry::Write("PrcStarAlign", "SubtractSkyStdRatio", 2.5));
    ASSERT_TRUE(CRegistry::Write("PrcStarAlign", "UseModeCount", std::string("1")));
    ASSERT_TRUE(CRegistry::Write("PrcStarAlign", "UseModeCountStdRatio", 0.75));
    {
        CPrcStarAlign align;
        EXPECT_EQ(align.GetRectSize(), 2048);
        EXPECT_EQ(align.GetZeroFill(), 1);
        EXPECT_EQ(align.GetBlurR(), 1.5);
        EXPECT_EQ(align.GetSubtractSkyStdRatio(), 2.5);
        EXPECT_EQ(align.GetUseModeCount(), 1);
        EXPECT_EQ(align.GetUseModeCountStdRatio(), 0.75);
        CPrcStarAlignContext context(nullptr);
        EXPECT_EQ(context.GetZeroFill(), 1);
        EXPECT_EQ(context.GetUseModeCount(), 1);
        context.SetZeroFill(0);
    }
    EXPECT_EQ(Stored("PrcStarAlign", "ZeroFill"), "yes");  // the aligner, destroyed last, wrote its own
    ClearSettings();
}

TEST(AlignSetting, DefaultsRegistryRoundTripAndSkyChoice) {
    ClearSettings();
    {
        CPrcAlignSetting s;
        EXPECT_EQ(s.IsRefPos(), 0);
        EXPECT_EQ(s.GetRefPosRange(), 10);
        EXPECT_EQ(s.GetAutoLimit(), 0);
        EXPECT_EQ(s.IsAutoCalcRotate(), 1);
        EXPECT_EQ(s.GetMatchingGap(), 10);
        EXPECT_EQ(s.IsMatchingCalcSubpixel(), 0);
        EXPECT_EQ(s.GetEnableRefPos(), 0);
        EXPECT_EQ(s.GetEnableAuto(), 1);
        EXPECT_EQ(s.GetEnableMatching(), 1);
        EXPECT_EQ(CPrcAlignSetting::GetSkySubtract(), 1);
    }
    const std::pair<const char*, const char*> written[] = {{"RefPos", "no"},         {"RefPosRange", "10"},
                                                           {"AutoLimit", "0"},       {"AutoCalcRotate", "yes"},
                                                           {"MatchingMaxGap", "10"}, {"MatchingCalcSubpixel", "no"}};
    for (const auto& [name, text] : written) EXPECT_EQ(Stored("PrcAlignSetting", name), text) << name;

    ASSERT_TRUE(CRegistry::Write("PrcAlignSetting", "RefPos", std::string("Yes")));
    ASSERT_TRUE(CRegistry::Write("PrcAlignSetting", "AutoLimit", 2048, CRegistry::TYPE_INT));
    ASSERT_TRUE(CRegistry::Write("PrcAlignSetting", "MatchingMaxGap", 25, CRegistry::TYPE_INT));
    ASSERT_TRUE(CRegistry::Write("PrcStarAlign", "DialogSkySubtract", std::string("no")));
    CPrcAlignSetting s;
    EXPECT_EQ(s.IsRefPos(), 1);
    EXPECT_EQ(s.GetAutoLimit(), 2048);
    EXPECT_EQ(s.GetMatchingGap(), 25);
    EXPECT_EQ(CPrcAlignSetting::GetSkySubtract(), 0);
    CPrcAlignSetting copy;
    copy = s;
    EXPECT_EQ(copy.GetMatchingGap(), 25);
    ClearSettings();
}

// --- Dialogs through scripted hooks -----------------------------------------

TEST(AlignSetting, DialogTakesBackTheEditedValuesOnlyOnOk) {
    ClearSettings();
    struct Case {
        std::int64_t answer;
        bool changed;
    };
    for (const Case& c : {Case{lumivex::IDOK, true}, Case{lumivex::IDCANCEL, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.answer);
        CPrcAlignSetting s;
        s.SetEnableRefPos(1);
        s.SetEnableMatching(0);
        lumivex::AlignSettingDialogData seen;
        lumivex::SetAlignSettingDialogHook([&](lumivex::AlignSettingDialogData& d) {
            seen = d;
            d.refPos = 1;
            d.searchRange = 77;
            d.sizeLimit = 1024;
            d.calcRotate = 0;
            d.maxGap = 33;
            d.subpixel = 1;
            d.enableRefPos = 0;
            d.enableAuto = 0;
            return c.answer;
        });
        EXPECT_EQ(s.Dialog(), c.answer);
        EXPECT_EQ(seen.searchRange, 10);
        EXPECT_EQ(seen.calcRotate, 1);
        EXPECT_EQ(seen.maxGap, 10);
        EXPECT_EQ(seen.enableRefPos, 1);
        EXPECT_EQ(seen.enableAuto, 1);
        EXPECT_EQ(seen.enableMatching, 0);
        EXPECT_EQ(s.IsRefPos(), c.changed ? 1 : 0);
        EXPECT_EQ(s.GetRefPosRange(), c.changed ? 77 : 10);
        EXPECT_EQ(s.GetAutoLimit(), c.changed ? 1024 : 0);
        EXPECT_EQ(s.IsAutoCalcRotate(), c.changed ? 0 : 1);
        EXPECT_EQ(s.GetMatchingGap(), c.changed ? 33 : 10);
        EXPECT_EQ(s.IsMatchingCalcSubpixel(), c.changed ? 1 : 0);
        EXPECT_EQ(s.GetEnableRefPos(), 1);  // input only
        EXPECT_EQ(s.GetEnableAuto(), 1);
        s.UpdateRegistry(0);  // keep the section as it was for the next case
    }
    lumivex::SetAlignSettingDialogHook({});
    CPrcAlignSetting s;
    EXPECT_EQ(s.Dialog(), lumivex::IDCANCEL);
    ClearSettings();
}

TEST(StarAlign, SizeLimitDialogConvertsTheChosenIndex) {
    ClearSettings();
    struct Case {
        int before;
        int index;
        std::int64_t answer;
        int after;
    };
    const Case cases[] = {{0, 2, lumivex::IDOK, 2048},
                          {4096, 0, lumivex::IDOK, 0},
                          {1024, 1, lumivex::IDCANCEL, 1024},
                          {3000, 0, lumivex::IDOK, 0},
                          {2048, 3, lumivex::IDOK, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.index);
        CPrcStarAlign align;
        align.SetRectSize(c.before);
        int handedOver = -1;
        lumivex::SetStarAlignDialogHook([&](lumivex::StarAlignDialogData& d) {
            handedOver = d.sizeLimit;
            d.sizeIndex = c.index;
            return c.answer;
        });
        EXPECT_EQ(align.Dialog(), c.answer);
        EXPECT_EQ(handedOver, c.before);
        EXPECT_EQ(align.GetRectSize(), c.after);
    }
    lumivex::SetStarAlignDialogHook({});
    CPrcStarAlign align;
    EXPECT_EQ(align.Dialog(), lumivex::IDCANCEL);
    ClearSettings();
}

// --- Dialog models -------------------------------------------------------

TEST(AlignSettingModel, SizeLimitListSpinsAndClamps) {
    for (const auto& [pixels, index] :
         std::vector<std::pair<int, int>>{{0, 0}, {4096, 1}, {2048, 2}, {1024, 3}, {3000, 0}, {-5, 0}, {512, 0}})
        EXPECT_EQ(lumivex::SizeLimitToIndex(pixels), index) << pixels;
    for (const auto& [index, pixels] :
         std::vector<std::pair<int, int>>{{0, 0}, {1, 4096}, {2, 2048}, {3, 1024}, {4, 0}, {-1, 0}})
        EXPECT_EQ(lumivex::IndexToSizeLimit(index), pixels) << index;

    struct Spin {
        int value, delta;
        bool shift;
        int result;
    };
    for (const Spin& s :
         {Spin{5, -1, false, 6}, Spin{5, 1, false, 4}, Spin{5, -1, true, 15}, Spin{5, 1, true, 0},
          Spin{2995, -1, true, 3000}, Spin{3000, -1, false, 3000}, Spin{0, 1, false, 0}, Spin{4000, 1, false, 3000}})
        EXPECT_EQ(lumivex::SpinAlignPixels(s.value, s.delta, s.shift), s.result)
            << s.value << " " << s.delta << " " << s.shift;
    for (const auto& [in, out] :
         std::vector<std::pair<int, int>>{{5000, 3000}, {-4, 0}, {3000, 3000}, {0, 0}, {17, 17}})
        EXPECT_EQ(lumivex::ClampAlignPixels(in), out) << in;
}

TEST(AlignSettingModel, EnablingRules) {
    using namespace lumivex;
    const int refControls[] = {IDC_REF_GROUP, IDC_REF_POS};
    const int rangeControls[] = {IDC_REF_RANGE_LABEL, IDC_REF_RANGE, IDC_REF_RANGE_SPIN, IDC_REF_RANGE_UNIT};
    const int autoControls[] = {IDC_AUTO_GROUP, IDC_AUTO_LIMIT_LABEL, IDC_AUTO_LIMIT, IDC_AUTO_ROTATE};
    const int matchingControls[] = {IDC_MATCHING_GROUP,    IDC_MATCHING_GAP_LABEL, IDC_MATCHING_GAP,
                                    IDC_MATCHING_GAP_SPIN, IDC_MATCHING_SUBPIXEL,  IDC_MATCHING_GAP_UNIT};
    for (int mask = 0; mask < 16; ++mask) {
        AlignSettingDialogData d;
        d.enableRefPos = mask & 1;
        d.refPos = (mask >> 1) & 1;
        d.enableAuto = (mask >> 2) & 1;
        d.enableMatching = (mask >> 3) & 1;
        const AlignSettingModel m(d);
        SCOPED_TRACE(mask);
        for (int id : refControls) EXPECT_EQ(m.IsEnabled(id), d.enableRefPos != 0) << id;
        for (int id : rangeControls) EXPECT_EQ(m.IsEnabled(id), d.enableRefPos && d.refPos) << id;
        for (int id : autoControls) EXPECT_EQ(m.IsEnabled(id), d.enableAuto != 0) << id;
        for (int id : matchingControls) EXPECT_EQ(m.IsEnabled(id), d.enableMatching != 0) << id;
        EXPECT_TRUE(m.IsEnabled(IDC_SKY_SUBTRACT));
    }
}

TEST(AlignSettingModel, HandlersFollowTheDialogsFlow) {
    ClearSettings();
    lumivex::AlignSettingDialogData d;
    d.sizeLimit = 3000;
    d.searchRange = 5000;
    d.maxGap = -4;
    lumivex::AlignSettingModel m(d);
    m.Init();
    EXPECT_EQ(m.Data().sizeIndex, 0);
    EXPECT_EQ(m.Data().skySubtract, 1);  // "DialogSkySubtract" absent
    m.EditChanged(lumivex::IDC_REF_RANGE);
    m.EditChanged(lumivex::IDC_MATCHING_GAP);
    EXPECT_EQ(m.Data().searchRange, 3000);
    EXPECT_EQ(m.Data().maxGap, 0);
    m.Data().maxGap = 2995;
    m.Spin(lumivex::IDC_MATCHING_GAP_SPIN, -1, true);
    EXPECT_EQ(m.Data().maxGap, 3000);
    m.Spin(lumivex::IDC_REF_RANGE_SPIN, 1, false);
    EXPECT_EQ(m.Data().searchRange, 2999);

    m.Data().skySubtract = 0;
    m.SkyClicked();
    EXPECT_EQ(Stored("PrcStarAlign", "DialogSkySubtract"), "no");  // at once, before OK or Cancel
    m.Ok();
    EXPECT_EQ(m.Data().sizeLimit, 0);  // an unlisted size is saved as fitted
    m.Data().sizeIndex = 2;
    m.Ok();
    EXPECT_EQ(m.Data().sizeLimit, 2048);

    lumivex::StarAlignDialogData s;
    s.sizeLimit = 1024;
    lumivex::StarAlignSettingModel sm(s);
    sm.Init();
    EXPECT_EQ(sm.Data().sizeIndex, 3);
    ClearSettings();
}

}  // namespace
