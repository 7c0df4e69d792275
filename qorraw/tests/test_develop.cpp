// The mosaic development step on synthetic RGGB mosaics through the real
// Bayer development: the argument block of each branch (seen by a recording
// wrapper around the development), the dark frame's moment, RAW and GRAY,
// source types and levels, the preview reference and the failures.
#include "qorraw/RawDevelop.h"

#include "qorcim/Header.h"
#include "qorreg/Registry.h"

#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>

namespace {

namespace raw = lumivex::raw;
using Policy = CVmManager::AllocationPolicy;
// Both sides are even, so the mosaic consists of whole 2 x 2 cells.
constexpr int W = 16, H = 12;
using Stored = std::map<std::string, std::string>;
// In the order of the RGGB cell: red, the two greens, blue.
const double kShotGains[4] = {2.0, 1.0, 1.0, 1.5};

// The seed is fixed, so every call gives the same pixels, and a test may build a second mosaic in
// place of the first. The values are whole numbers from 1000 to 2999, well inside the 14 bits set
// as source type. Without the pattern the header still gets the shot's gains.
std::unique_ptr<CZylImage> Mosaic(const std::shared_ptr<CVmManager>& m, bool withPattern = true) {
    auto img = std::make_unique<CZylImage>(m, DataTypeReal32, W, H, 1, 1.0, 0.0, 0);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(1000, 3000);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) img->SetPixelGrayRaw(x, y, std::floor(u(rng)), 0);
    img->SetSourceType(SourceTypeInt14);
    if (withPattern) img->GetHeader()->SetCFAPattern(CFAPattern::RGGB);
    img->GetHeader()->SetWBShootingGainBayer(kShotGains);
    return img;
}

// Plane after plane and row after row, so element i belongs to plane i / (W * H) and column i % W.
// The dark test relies on this.
std::vector<float> Pixels(const CImage& c) {
    const auto& img = static_cast<const CZylImage&>(c);
    std::vector<float> out;
    for (int p = 0; p < img.GetPlanes(); ++p)
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x) out.push_back(img.GetPixelGrayRaw(x, y, p));
    return out;
}

// What the development was handed, and the pixels around it.
struct Seen {
    int calls = 0;
    tagBayerStruct args;
    // A copy of the four gains: the argument block holds only a pointer to them, which need not be
    // valid once the step has returned.
    std::array<double, 4> gains{};
    std::vector<float> mosaic, developed;
    bool thumbnail = false;
};

// One run of the step with its own mosaic, settings section and recorder. The callbacks capture
// this and the input holds a plain pointer to the image, so a Case must stay where it was built,
// and a test that replaces the image must also set in.image again.
struct Case {
    // Must stay ahead of image, whose initialiser uses it; members are initialised in the order of
    // their declaration.
    std::shared_ptr<CVmManager> manager = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
    std::unique_ptr<CZylImage> image = Mosaic(manager);
    raw::MosaicDevelopInput in;
    Seen seen;
    std::string section;
    // 0 makes the recording wrapper report a failed development without running the real one.
    int developResult = 1;
    // What the preview callback returns. Any value but 0 means no preview, so by default a run has
    // none.
    int viewResult = 9;

    explicit Case(const Stored& stored = {}) {
        // The counter gives every Case a section of its own, so settings stored by one do not
        // reach the next.
        static int n = 0;
        section = "Test\\Develop" + std::to_string(n++);
        for (const auto& [name, text] : stored)
            EXPECT_EQ(lumivex::CRegistry::Write(section + "\\BayerToRgbCorrect", name, text), 1);
        in.image = image.get();
        in.path = lumivex::test::TempRoot() / "absent.cr2";
        // Goes through the real registry code, so the stored texts are parsed as in normal use;
        // only the section is the test's own.
        in.updateRegistry = [this](int save, tagImgRawToRgb_InterfaceDevParam* p) {
            raw::UpdateRegistry({section, false}, save, p);
        };
        in.readViewImage = [this](CZylImage* preview) {
            // Returns before the note is made, so seen.thumbnail means that a preview was
            // delivered, not merely that one was asked for.
            if (viewResult != 0) return viewResult;
            seen.thumbnail = true;
            CZylImage view(manager, DataTypeReal32, W, H, 3, 1.0, 0.0, 0);
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) view.SetPixelGrayRaw(x, y, 128.0f, p);
            preview->CImage::Swap(view);
            return 0;
        };
        // The order matters: the arguments and the mosaic are recorded before Do, which replaces
        // the pixels with the developed planes, and the result right after it. Whatever the step
        // does to the image later shows up as a difference from seen.developed.
        in.develop = [this](CImgBayerToRgb& img, const tagBayerStruct& a) {
            ++seen.calls;
            seen.args = a;
            if (a.cfa_gain) std::copy(a.cfa_gain, a.cfa_gain + 4, seen.gains.begin());
            seen.mosaic = Pixels(img);
            if (!developResult) return 0;
            const int ok = img.Do(a, 1);
            seen.developed = Pixels(img);
            return ok;
        };
    }
    int Run() { return raw::DevelopMosaic(in); }
};

// The minimum decision on a copy, as the step is to make it.
std::array<float, 4> MinimumsOf(const CZylImage& mosaic, const tagImgRawToRgb_InterfaceDevParam* settings) {
    // Works on a copy, since the probe takes the pixels over by swapping and the case's own mosaic
    // is still to be developed. Null settings select the camera's fixed rule instead of the stored
    // one.
    CZylImage copy(mosaic);
    copy.SetBayerImage(true);
    CImgBayerToRgb probe;
    probe.CImage::Swap(copy);
    tagBayerStruct a;
    a.cfa = BayerCFA::RGGB;
    if (settings)
        (void)probe.GetSubMinCount(settings, &a, nullptr);
    else
        (void)probe.GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE, BayerCFA::RGGB, 1, 2.6, a.cfa_min,
                                   nullptr);
    return {a.cfa_min[0], a.cfa_min[1], a.cfa_min[2], a.cfa_min[3]};
}

std::array<float, 4> MinOf(const tagBayerStruct& a) { return {a.cfa_min[0], a.cfa_min[1], a.cfa_min[2], a.cfa_min[3]}; }

TEST(MosaicDevelop, TheArgumentBlockOfEachBranch) {
    // Each row lists the stored settings and the argument values that must follow from them.
    // Settings a row does not store keep their defaults.
    struct Row {
        const char* what;
        raw::MosaicReader reader;
        int colorInfo;
        std::map<std::string, std::string> stored;
        int gainCorrection, curve, postGamma;
        double postGammaValue;
        std::array<double, 4> gains;
        bool minimumsByCamera;  // the camera's minimum rule (method 3, ratio 2.6)
        bool noMinimums;
    } rows[] = {
        {"camera colour",
         raw::MosaicReader::Canon,
         1,
         {{"Gamma", "yes"}, {"GammaValue", "2.2"}},
         1,
         1,
         0,
         2.2,
         {2.0, 1.0, 1.0, 1.5},
         true,
         false},
        {"settings, as shot", raw::MosaicReader::Canon, 0, {}, 1, 1, 0, 1.0, {2.0, 1.0, 1.0, 1.5}, false, false},
        {"settings, linear gains and gamma",
         raw::MosaicReader::Nikon,
         0,
         {{"WBGainMethod", "0"}, {"Gamma", "yes"}, {"GammaValue", "2.2"}},
         1,
         0,
         1,
         2.2,
         {2.0, 1.0, 1.0, 1.5},
         false,
         false},
        {"settings, manual gains in the pattern's order",
         raw::MosaicReader::Canon,
         0,
         {{"WBGainValue", "2"}, {"WBGainValueR", "2.5"}, {"WBGainValueG", "1.25"}, {"WBGainValueB", "0.5"}},
         1,
         1,
         0,
         1.0,
         {2.5, 1.25, 1.25, 0.5},
         false,
         false},
        {"white balance off keeps gains of 1",
         raw::MosaicReader::Canon,
         0,
         {{"WBGain", "no"}, {"WBGainValue", "2"}, {"WBGainValueR", "2.5"}},
         0,
         1,
         0,
         1.0,
         {1, 1, 1, 1},
         false,
         false},
        {"an unknown gain source is as shot",
         raw::MosaicReader::Canon,
         0,
         {{"WBGainValue", "7"}},
         1,
         1,
         0,
         1.0,
         {2.0, 1.0, 1.0, 1.5},
         false,
         false},
        {"the Sony camera colour", raw::MosaicReader::Sony, 1, {}, 0, 0, 0, 1.0, {1, 1, 1, 1}, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Case c(r.stored);
        c.in.reader = r.reader;
        c.in.colorInfo = r.colorInfo;
        auto settings = raw::DefaultSettings();
        // Reads the same section as the step will, so the expected minimums and pre-gamma follow
        // from the row's stored values.
        raw::UpdateRegistry({c.section, false}, 0, &settings);
        // Has to come before Run, which replaces the mosaic with three developed planes.
        const auto minimums = MinimumsOf(*c.image, r.minimumsByCamera ? nullptr : &settings);
        ASSERT_EQ(c.Run(), 0);
        ASSERT_EQ(c.seen.calls, 1);
        const auto& a = c.seen.args;
        EXPECT_EQ(a.cfa, BayerCFA::RGGB);
        EXPECT_EQ(a.bits, SourceTypeInt14);
        EXPECT_EQ(a.color_bits, SourceTypeInt16);
        EXPECT_EQ(a.brightness, 0);
        EXPECT_EQ(a.gain_correction, r.gainCorrection);
        EXPECT_EQ(a.manufacturer_curve, r.curve);
        EXPECT_EQ(a.correction_curve, r.curve);
        // The gamma's value and its use are separate. The camera colour row passes 2.2 with the
        // use switched off, and only the row with linear gains switches it on.
        EXPECT_EQ(a.use_post_gamma, r.postGamma);
        EXPECT_EQ(a.post_gamma, r.postGammaValue);
        EXPECT_EQ(a.pre_gamma, settings.WBGainMethodCurve);
        // Manual gains are stored per colour and spread over the cell: 2.5, 1.25 and 0.5 become
        // 2.5, 1.25, 1.25, 0.5, with green used twice.
        EXPECT_EQ(c.seen.gains, r.gains);
        if (r.noMinimums) {
            EXPECT_EQ(a.subtract_min, 0);
        } else {
            EXPECT_EQ(MinOf(a), minimums);
        }
        EXPECT_EQ(a.thumbnail_adjust, 0);
        EXPECT_EQ(c.image->GetPlanes(), 3);
        EXPECT_EQ(c.image->HasOwnLevel(), r.reader != raw::MosaicReader::Sony);
    }
}

TEST(MosaicDevelop, AutomaticGainsComeFromTheMosaicLessItsMinimums) {
    // A WBGainValue of 1 selects the automatic gains; 2 selects the manual ones, as in the table
    // above.
    Case c(Stored{{"WBGainValue", "1"}});
    auto settings = raw::DefaultSettings();
    raw::UpdateRegistry({c.section, false}, 0, &settings);
    const auto minimums = MinimumsOf(*c.image, &settings);
    CZylImage copy(*c.image);
    copy.SetBayerImage(true);
    CImgBayerToRgb probe;
    probe.CImage::Swap(copy);
    double gains[4];
    // The expected gains are worked out with the minimums found just before, on the same pixels,
    // so the step has to settle its minimums before its gains.
    ASSERT_TRUE(probe.GetWBGainAuto(BayerCFA::RGGB, minimums.data(), gains));
    ASSERT_EQ(c.Run(), 0);
    EXPECT_EQ(c.seen.gains, (std::array<double, 4>{gains[0], gains[1], gains[2], gains[3]}));
}

TEST(MosaicDevelop, BorderByMemoryAndGreyOutput) {
    for (Policy policy : {Policy::WholeImage, Policy::PerPlane, Policy::FixedSize}) {
        for (RawReadType type : {RawReadType::COLOR, RawReadType::GRAY}) {
            SCOPED_TRACE(testing::Message() << int(policy) << " " << int(type));
            Case c;
            c.manager = lumivex::test::MakeManager(policy, policy == Policy::FixedSize ? 256 : 1 << 16);
            // The mosaic is built again on the new manager. This frees the old one, so in.image
            // must be set to the new pointer before the run.
            c.image = Mosaic(c.manager);
            c.in.image = c.image.get();
            c.in.rawType = type;
            ASSERT_EQ(c.Run(), 0);
            // Only the fixed-size policy cuts a border, 3 pixels on each side; the other two keep
            // the full area.
            const int border = policy == Policy::FixedSize ? 3 : 0;
            for (int side : c.seen.args.cut_exterior) EXPECT_EQ(side, border);
            // Grey output is requested from the development itself through the brightness flag,
            // which gives one plane instead of three.
            EXPECT_EQ(c.seen.args.brightness, type == RawReadType::GRAY ? 1 : 0);
            EXPECT_EQ(c.image->GetPlanes(), type == RawReadType::GRAY ? 1 : 3);
        }
    }
}

// The normal method ends at 16 bits whatever the source. Round-up keeps the source's width, so its
// top level is 2^14 - 1 = 16383 or 2^12 - 1 = 4095.
TEST(MosaicDevelop, SourceTypesAndLevelsByTheDevelopmentMethod) {
    struct Row {
        const char* what;
        const char* dispose;
        ImageSourceType source;
        ImageSourceType result;
        double top;  // < 0: the largest value of the planes
    } rows[] = {
        {"normal on 14 bits", "0", SourceTypeInt14, SourceTypeInt16, 65535},
        {"round-up on 14 bits", "1", SourceTypeInt14, SourceTypeInt14, 16383},
        {"round-up on 12 bits", "1", SourceTypeInt12, SourceTypeInt12, 4095},
        {"round-up without bits", "1", SourceTypeReal32, SourceTypeReal32, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Case c;
        // The section name exists only once the Case is built. The step reads its settings during
        // Run, so storing the value here is early enough.
        ASSERT_EQ(lumivex::CRegistry::Write(c.section + "\\BayerToRgbCorrect", "DisposeMethod", r.dispose), 1);
        c.image->SetSourceType(r.source);
        ASSERT_EQ(c.Run(), 0);
        EXPECT_EQ(c.seen.args.bits, r.source);
        EXPECT_EQ(c.image->GetSourceType(), r.result);
        EXPECT_EQ(c.image->GetOrgPlanes(), 3);
        double top = r.top;
        // A real-valued source has no bit width to give a top level. The expected top is then the
        // largest value of the three planes together, and all planes share it.
        if (top < 0) {
            top = 0;
            for (float v : Pixels(*c.image)) top = std::max(top, double(v));
        }
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(c.image->GetLevelMin(p), 0.0);
            EXPECT_EQ(c.image->GetLevelMax(p), top);
        }
    }
}

TEST(MosaicDevelop, ThePreviewReference) {
    struct Row {
        const char* what;
        int colorInfo;
        const char* adjust;
        int view;
        // asked is the recorder's note of a delivered preview, so it is false for the unreadable
        // one although the setting is on.
        bool asked, on;
    } rows[] = {
        {"a readable preview", 0, "yes", 0, true, true},
        {"no readable preview", 0, "yes", 9, false, false},
        {"not asked for", 0, "no", 0, false, false},
        {"camera colour never asks", 1, "yes", 0, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Case c(Stored{{"ThumbnailAdjust", r.adjust}});
        c.in.colorInfo = r.colorInfo;
        c.viewResult = r.view;
        ASSERT_EQ(c.Run(), 0);
        EXPECT_EQ(c.seen.thumbnail, r.asked);
        EXPECT_EQ(c.seen.args.thumbnail_adjust, r.on ? 1 : 0);
        // The flag and the image go together: the flag is set only when there is a preview to
        // compare with.
        EXPECT_EQ(c.seen.args.thumbnail_image != nullptr, r.on);
        if (!r.on) {
            EXPECT_EQ(c.image->GetLevelMax(0), 65535.0);
        }
    }
}

TEST(MosaicDevelop, DarksBeforeOrAfterTheDevelopmentByTheirKind) {
    for (RawReadType type : {RawReadType::COLOR, RawReadType::RAW}) {
        for (bool bayerDark : {true, false}) {
            SCOPED_TRACE(testing::Message() << int(type) << " bayer dark " << bayerDark);
            Case c;
            c.in.rawType = type;
            const auto mosaic = Pixels(*c.image);
            auto dark = std::make_unique<CZylImage>(c.manager, DataTypeReal32, W, H, bayerDark ? 1 : 3, 1.0, 0.0, 0);
            for (int p = 0; p < dark->GetPlanes(); ++p)
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) dark->SetPixelGrayRaw(x, y, float(100 * (p + 1) + x), p);
            // This flag tells the two kinds of dark apart.
            dark->SetBayerImage(bayerDark);
            c.in.dark = dark.get();
            ASSERT_EQ(c.Run(), 0);
            const auto result = Pixels(*c.image);
            if (type == RawReadType::RAW) {
                // The mosaic loses the dark whatever its kind, and stays one plane.
                EXPECT_EQ(c.seen.calls, 0);
                ASSERT_EQ(result.size(), mosaic.size());
                // Even a dark of three planes takes only its first plane, 100 + x, from the
                // mosaic. Negative results would be stored as 0.
                for (int i = 0; i < W * H; ++i) EXPECT_EQ(result[i], std::max(mosaic[i] - float(100 + i % W), 0.0f));
                continue;
            }
            ASSERT_EQ(c.seen.calls, 1);
            if (bayerDark) {
                for (int i = 0; i < W * H; ++i)
                    EXPECT_EQ(c.seen.mosaic[i], std::max(mosaic[i] - float(100 + i % W), 0.0f));
                // Equality with the recorded result shows that the dark is not taken off a second
                // time after the development.
                EXPECT_EQ(result, c.seen.developed);
            } else {
                // A developed dark must leave the mosaic alone until the development is over.
                EXPECT_EQ(c.seen.mosaic, mosaic);
                ASSERT_EQ(result.size(), c.seen.developed.size());
                for (std::size_t i = 0; i < result.size(); ++i) {
                    // With 192 pixels to a plane, i = 197 is plane 1, column 5, and the dark there
                    // is 100 * 2 + 5 = 205.
                    const int p = int(i / (W * H)), x = int(i % W);
                    EXPECT_EQ(result[i], std::max(c.seen.developed[i] - float(100 * (p + 1) + x), 0.0f));
                }
            }
        }
    }
}

TEST(MosaicDevelop, PatternsAndFailures) {
    {
        SCOPED_TRACE("no pattern anywhere");
        Case c;
        c.image->GetHeader()->SetCFAPattern(CFAPattern::NONE);
        c.image = Mosaic(c.manager, false);
        c.in.image = c.image.get();
        // Refused before the development is called, and the image keeps its single plane.
        EXPECT_EQ(c.Run(), raw::kWrongFormat);
        EXPECT_EQ(c.seen.calls, 0);
        EXPECT_EQ(c.image->GetPlanes(), 1);
    }
    {
        SCOPED_TRACE("the converter's stored pattern");
        Case c;
        c.image = Mosaic(c.manager, false);
        c.in.image = c.image.get();
        c.in.reader = raw::MosaicReader::CanonDng;
        // Differs from the RGGB used elsewhere, so the argument block can only have it from the
        // stored pattern.
        c.in.storedPattern = BayerCFA::GBRG;
        ASSERT_EQ(c.Run(), 0);
        EXPECT_EQ(c.seen.args.cfa, BayerCFA::GBRG);
        EXPECT_TRUE(c.image->IsOrgBayerImage());
    }
    {
        SCOPED_TRACE("a failed development");
        Case c;
        // The wrapper returns 0 without developing, and the step must turn that into its own code.
        c.developResult = 0;
        EXPECT_EQ(c.Run(), raw::kReadFailed);
    }
}

TEST(MosaicDevelop, TheSonyColourMatrixOnlyForColour) {
    for (RawReadType type : {RawReadType::COLOR, RawReadType::GRAY}) {
        Case c;
        c.in.reader = raw::MosaicReader::Sony;
        c.in.rawType = type;
        ASSERT_EQ(c.Run(), 0);
        if (type == RawReadType::GRAY) {
            EXPECT_EQ(Pixels(*c.image), c.seen.developed);
        } else {
            // seen.developed was taken straight after the development, so a difference shows that
            // the step changed the colours afterwards. Grey output has to come through unchanged.
            EXPECT_NE(Pixels(*c.image), c.seen.developed);
        }
        EXPECT_FALSE(c.image->HasOwnLevel());
    }
}

}  // namespace
