// The calibration and raw development operations: their arithmetic against
// numpy on frames written with astropy, each executor against its class
// called directly (bit for bit), the development records field by field,
// and the refusals of frames that do not fit.
#include "AdjustTestSupport.h"
#include "LeadingNames.h"

#include "calibration/CalibrationExecutors.h"

#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ImgDark.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgHoneyCombToRgb.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include "qorcim/ImageHistoryNode.h"
#include "qordng/Dng.h"
#include "qordng/DngLibrary.h"
#include "qorios/ImageReaders.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace spitest {
namespace {

namespace spi = lumivex::spi;
using V = std::vector<double>;
using I = std::vector<std::int32_t>;

// Opens a FITS file through the registry, the way a caller of the library would. A failed open is
// recorded as a non-fatal failure that names the path, and the image is still returned, because
// ASSERT macros cannot be used in a function that returns a value.
std::unique_ptr<CZylImage> OpenFits(const std::filesystem::path& path) {
    auto image = std::make_unique<CZylImage>();
    EXPECT_EQ(Registry().execute_open_image("open_fits", image.get(), path, {}, nullptr), R::Success) << path;
    return image;
}

// Compares two pixel lists with a tolerance of 2e-5 of the expected value plus 1e-4. For an
// expected 500 that allows 0.01 + 0.0001 = 0.0101, and for an expected 0 the fixed part alone
// still allows 0.0001. A size mismatch returns from this helper but does not stop the calling
// test.
void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    // The size of the list, which is no valid index, stands for "no mismatch yet". The failure
    // message tests for it before it reads a pixel at that position.
    std::size_t bad = 0, first = actual.size();
    // The comparison below is written as "not within tolerance" so that a NaN counts as bad: a
    // comparison with NaN is false, and the negation turns that into a mismatch. Testing for
    // "greater than" would let NaN pass.
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= 2e-5f * std::fabs(expected[i]) + 1e-4f)) {
            if (first == actual.size()) first = i;
            ++bad;
        }
    // One expectation on the count reports the number of bad pixels and the first one with both
    // values, instead of one failure per pixel.
    EXPECT_EQ(bad, 0u) << what << ": first at " << first << " "
                       << (first < actual.size()
                               ? std::to_string(actual[first]) + " vs " + std::to_string(expected[first])
                               : std::string());
}

TEST(CalibrationOps, ArithmeticEqualsNumpyOnAstropyFrames) {
    const auto dir = lumivex::test::MakeTempDir("calibration");
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON,
                                            (std::filesystem::path(SPI_TEST_DIR) / "calibration_oracle.py").string(),
                                            "frames", dir.string()});
    // The child process writes the frames and the expected pixel files that the rest of the test
    // reads from the directory, so nothing can go on without it. Its output becomes the failure
    // message.
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto light = OpenFits(dir / "light.fits"), dark = OpenFits(dir / "dark.fits"),
               dark_long = OpenFits(dir / "dark_long.fits"), flat = OpenFits(dir / "flat.fits");
    // Reads the wanted pixels for one case from the .bin file of that name, as raw floats. They
    // come from the script, not from the library under test.
    const auto expected = [&](const char* name) { return ReadValues<float>(dir / (std::string(name) + ".bin")); };

    // A case for the operations that change the image they are given: the light frame is both
    // input and output, and the second frame is only lent by pointer from the images opened above.
    struct InPlace {
        const char* op;
        CZylImage* frame;
        Params params;
        std::vector<float> want;
    };
    // The two dark cases differ in the protection flag alone and have separate expected files, so
    // an executor that ignored the flag would have to match both. The last case expects the pixels
    // of the light frame itself.
    const std::vector<InPlace> cases = {
        {"dark_calibration", dark.get(), Params().set("protected_minus_count", true), expected("dark_protect")},
        {"dark_calibration", dark.get(), Params().set("protected_minus_count", false), expected("dark_clip")},
        {"flat_calibration", flat.get(), Params().set("offset", 0.05).set("gamma", 1.2), expected("flat")},
        {"flat_calibration", flat.get(), Params().set("offset", 0.0).set("gamma", 1.0), expected("flat_linear")},
        // A gamma of 0 changes nothing and is no error.
        {"flat_calibration", flat.get(), Params().set("offset", 0.05).set("gamma", 0.0), Pixels(*light)},
    };
    for (const auto& c : cases) {
        // A fresh copy per case, because the operation overwrites its first image and the next
        // case must again start from the uncalibrated light frame.
        auto image = Copy(*light);
        EXPECT_EQ(Registry().execute_binary(c.op, image.get(), c.frame, c.params, nullptr), R::Success) << c.op;
        ExpectNear(Pixels(*image), c.want, c.op);
        // The step recorded in the history carries the name under which the operation was called
        // in the registry.
        EXPECT_EQ(image->HistoryNode()->name(), c.op);
    }

    // Unlike the binary calibrations above, this operation takes the light frame as a separate
    // input and writes into an image that starts out empty.
    CZylImage both;
    EXPECT_EQ(Registry().execute_ternary(
                  "dark_flat_calibration", &both, light.get(), dark.get(), flat.get(),
                  Params().set("protected_minus_count", false).set("offset", 0.05).set("gamma", 1.2), nullptr),
              R::Success);
    ExpectNear(Pixels(both), expected("dark_flat"), "dark_flat_calibration");

    // Every pixel stays between the two darks' values.
    const struct {
        // The darks stand at the scores 30 (under) and 60 (over). A target of 45 lies halfway and
        // is checked against the script's file. The targets 30 and 60 must give back the dark of
        // that score, and 10 and 90 lie outside the range and must give the nearer dark, so
        // nothing is extrapolated.
        double target;
        std::vector<float> want;
    } scores[] = {{45.0, expected("interpolated")},
                  {30.0, Pixels(*dark)},
                  {60.0, Pixels(*dark_long)},
                  {10.0, Pixels(*dark)},
                  {90.0, Pixels(*dark_long)}};
    for (const auto& s : scores) {
        CZylImage out;
        EXPECT_EQ(
            Registry().execute_binary("exposure_interpolation", &out, dark.get(), dark_long.get(),
                                      Params().set("target", s.target).set("under", 30.0).set("over", 60.0), nullptr),
            R::Success);
        ExpectNear(Pixels(out), s.want, "exposure_interpolation at " + Num(s.target));
    }
}

// Each executor beside its class called directly with the converted
// arguments, on equal images.
TEST(CalibrationOps, ExecutorsEqualTheirClasses) {
    const auto light = Noise(11, 9, 1, 1, 100, 900), light3 = Noise(11, 9, 3, 2, 100, 900);
    const auto dark = Noise(11, 9, 1, 3, 0, 300), dark3 = Noise(11, 9, 3, 4, 0, 300);
    const auto flat = Noise(11, 9, 1, 5, 700, 1300), flat3 = Noise(11, 9, 3, 6, 700, 1300);
    // Marks with 1 the sites where x * 7 + y * 3 divides by 5, and leaves 0 elsewhere. Site (1, 1)
    // gives 10 and is marked, site (1, 0) gives 7 and is not. Along a row the marks come every
    // fifth pixel, so marked sites have unmarked neighbours beside them.
    auto map = MakeImage(11, 9, 1, [](int x, int y, int) { return float((x * 7 + y * 3) % 5 == 0); });
    using Run = std::function<R(CZylImage&)>;
    using Direct = std::function<void(CZylImage&)>;
    // Both functions get their own copy of the same start image. The executor returns a result
    // that is checked, while the direct call returns nothing and is judged by its pixels.
    struct Case {
        std::string what;
        const CZylImage* start;  // copied into both images first
        Run executor;
        Direct direct;
    };
    // Prepares the flat's minimum, maximum and mean, which DarkFlat expects from its caller. The
    // statistics are computed first and then read per plane. For a flat that is not colour, plane
    // 0 is read three times, so the three entries of each array are filled in either case.
    const auto flat_stats = [](CZylImage& f, float lo[3], float hi[3], float mean[3]) {
        f.CalcMinMax();
        for (int p = 0; p < 3; ++p) {
            const auto [a, b, m] = f.GetMinMaxAvr(f.IsColor() ? p : 0);
            lo[p] = float(a), hi[p] = float(b), mean[p] = float(m);
        }
    };
    // Builds a dark-flat case for one choice of frames. The inner lambdas capture by value because
    // l, d, f and protect are parameters of this function and are gone when the returned case
    // runs. The images behind the pointers belong to the test and outlive the table.
    const auto dark_flat = [&](CZylImage* l, CZylImage* d, CZylImage* f, bool protect) -> Case {
        return {std::string("dark_flat_calibration ") + (f->IsColor() ? "colour flat" : "one-plane flat"), l,
                [=](CZylImage& out) {
                    return spi::execute_dark_flat_calibration(
                        &out, l, d, f,
                        Resolved("dark_flat_calibration",
                                 Params().set("protected_minus_count", protect).set("offset", 0.05).set("gamma", 1.2)),
                        nullptr);
                },
                [=](CZylImage& out) {
                    // The direct side has to derive the flat's statistics itself, whereas the
                    // executor is handed nothing but the frames and the parameters. Equal pixels
                    // therefore also show that the executor arrives at the same statistics.
                    float lo[3], hi[3], mean[3];
                    flat_stats(*f, lo, hi, mean);
                    (void)out.DarkFlat(l, d, protect ? 1 : 0, f, lo, hi, mean, 0.05f, 1.2, nullptr, 0);
                }};
    };
    const std::vector<Case> cases = {
        {"dark_calibration protected", light.get(),
         [&](CZylImage& i) {
             return spi::execute_dark_calibration(&i, dark.get(), Params().set("protected_minus_count", true), nullptr);
         },
         [&](CZylImage& i) { i.DarkClbrtn(dark.get(), 1, 0); }},
        {"dark_calibration colour by one-plane dark", light3.get(),
         [&](CZylImage& i) {
             // A one-plane dark applied to a three-plane light frame, this time with the
             // protection off, which is the 0 in the direct call.
             return spi::execute_dark_calibration(&i, dark.get(), Params().set("protected_minus_count", false),
                                                  nullptr);
         },
         [&](CZylImage& i) { i.DarkClbrtn(dark.get(), 0, 0); }},
        {"flat_calibration", light3.get(),
         [&](CZylImage& i) {
             return spi::execute_flat_calibration(&i, flat3.get(), Params().set("offset", 0.05).set("gamma", 1.2),
                                                  nullptr);
         },
         [&](CZylImage& i) { i.FlatClbrtn(flat3.get(), 0.05f, 1.2, 0); }},
        dark_flat(light.get(), dark.get(), flat.get(), false),
        dark_flat(light3.get(), dark3.get(), flat.get(), true),
        dark_flat(light3.get(), dark.get(), flat3.get(), false),
        {"exposure_interpolation", dark.get(),
         [&](CZylImage& out) {
             // The light frame merely serves as the second frame here. With scores 1.0 and 4.0,
             // the target 2.0 lies a third of the way, (2 - 1) / (4 - 1), so swapped frames or
             // swapped scores would not give the same pixels.
             return spi::execute_exposure_interpolation(&out, dark.get(), light.get(),
                                                        Params().set("target", 2.0).set("under", 1.0).set("over", 4.0),
                                                        nullptr);
         },
         [&](CZylImage& out) {
             // The class interpolates inside the image it works on, so the lower frame has to be
             // in it before the call; the other frame is passed as an argument. A failing ASSERT
             // here leaves just this lambda.
             ASSERT_TRUE(out.CopyImage(*dark, CZylImage::ProgressTarget{}, nullptr));
             (void)lumivex::LentImage<CImgDark>(out)->DoInterpolateByScore(light.get(), 2.0, 1.0, 4.0, 0);
         }},
        {"pixel_mapping without a pattern", light3.get(),
         [&](CZylImage& out) {
             // No pattern is given, so the default has to mean the same as the CFAPattern::NONE
             // passed to the class directly.
             return spi::execute_pixel_mapping(&out, light3.get(), map.get(), Resolved("pixel_mapping", {}), nullptr);
         },
         [&](CZylImage& out) {
             // The wrapper is a temporary that lets the filter class work on this image for the
             // length of the statement. The comparison afterwards reads the image itself, so the
             // result has to be in it by then.
             lumivex::LentImage<CImgFilterMisc>(out)->PixelMapping(map.get(), CFAPattern::NONE, light3.get(), nullptr,
                                                                   0);
         }},
        {"pixel_mapping site by site", light.get(),
         [&](CZylImage& out) {
             // The same map on a one-plane mosaic, where the GBRG pattern takes part in the
             // mapping and has to reach the class unchanged.
             return spi::execute_pixel_mapping(&out, light.get(), map.get(),
                                               Params().set("cfa", Enum("CFAPattern", "GBRG")), nullptr);
         },
         [&](CZylImage& out) {
             lumivex::LentImage<CImgFilterMisc>(out)->PixelMapping(map.get(), CFAPattern::GBRG, light.get(), nullptr,
                                                                   0);
         }},
    };
    // Two separate copies keep the runs apart: the second one must not start from what the first
    // one wrote.
    for (const auto& c : cases) {
        auto a = Copy(*c.start), b = Copy(*c.start);
        EXPECT_EQ(c.executor(*a), R::Success) << c.what;
        c.direct(*b);
        EXPECT_EQ(Difference(*a, *b), "") << c.what;
        // Equality alone would also hold if neither side did anything, so the result must differ
        // from the start image too.
        EXPECT_NE(Difference(*a, *c.start), "") << c.what << " changed nothing";
    }
}

// A frame that does not fit the light frame, equal scores and a pattern
// for a colour image: refused before anything changes, no step recorded.
TEST(CalibrationOps, RefusalsChangeNothing) {
    const auto light = Noise(10, 8, 1, 7, 100, 900), light3 = Noise(10, 8, 3, 8, 100, 900);
    // One frame is a column narrower and one a row lower than the light frame, so the width and
    // the height are tested separately. The third has the light frame's size and fills the places
    // that are meant to fit.
    const auto narrow = Noise(9, 8, 1, 9), low = Noise(10, 7, 1, 10), frame = Noise(10, 8, 1, 11);
    struct Case {
        std::string what;
        const CZylImage* start;
        std::function<R(CZylImage&)> run;
        R want;
    };
    auto& reg = Registry();
    // These parameter sets are valid for their operations, so the refusals of the cases that use
    // them come from the sizes of the frames. Note that dark and flat name parameters here, not
    // images.
    const auto dark = Params().set("protected_minus_count", true);
    const auto flat = Params().set("offset", 0.0).set("gamma", 1.0);
    const auto both = Params().set("protected_minus_count", true).set("offset", 0.0).set("gamma", 1.0);
    const std::vector<Case> cases = {
        {"dark of another width", light.get(),
         [&](CZylImage& i) { return reg.execute_binary("dark_calibration", &i, narrow.get(), dark, nullptr); },
         R::UnexpectedImage},
        {"flat of another height", light.get(),
         [&](CZylImage& i) { return reg.execute_binary("flat_calibration", &i, low.get(), flat, nullptr); },
         R::UnexpectedImage},
        {"dark-flat with a narrow dark", light.get(),
         [&](CZylImage& i) {
             // The flat fits and just the dark is too narrow; the next case swaps the roles.
             // Together they show that both extra frames are checked, not merely the first.
             return reg.execute_ternary("dark_flat_calibration", &i, light.get(), narrow.get(), frame.get(), both,
                                        nullptr);
         },
         R::UnexpectedImage},
        {"dark-flat with a low flat", light.get(),
         [&](CZylImage& i) {
             return reg.execute_ternary("dark_flat_calibration", &i, light.get(), frame.get(), low.get(), both,
                                        nullptr);
         },
         R::UnexpectedImage},
        {"pixel map of another width", light.get(),
         [&](CZylImage& i) { return reg.execute_binary("pixel_mapping", &i, light.get(), narrow.get(), {}, nullptr); },
         R::UnexpectedImage},
        {"pattern on a colour image", light3.get(),
         [&](CZylImage& i) {
             // The frame sizes agree and the pattern is a valid one. The refusal comes from the
             // three planes: a colour pattern describes a mosaic with one value per site. It
             // therefore counts as an unexpected image, not as a bad parameter.
             return reg.execute_binary("pixel_mapping", &i, light3.get(), frame.get(),
                                       Params().set("cfa", Enum("CFAPattern", "RGGB")), nullptr);
         },
         R::UnexpectedImage},
        {"pattern of another type", light.get(),
         [&](CZylImage& i) {
             // An enum value carries its type as well as its name. A SourceType where a CFAPattern
             // belongs is refused as a parameter, although the images would fit.
             return reg.execute_binary("pixel_mapping", &i, light.get(), frame.get(),
                                       Params().set("cfa", Enum("SourceType", "REAL32")), nullptr);
         },
         R::InvalidParameters},
        {"equal scores", light.get(),
         [&](CZylImage& i) {
             // Under and over are both 3.0, so the range between the scores has the width 0 and
             // the target has no position in it.
             return reg.execute_binary("exposure_interpolation", &i, light.get(), frame.get(),
                                       Params().set("target", 2.0).set("under", 3.0).set("over", 3.0), nullptr);
         },
         R::InvalidParameters},
        {"interpolation between darks of two widths", light.get(),
         [&](CZylImage& i) {
             return reg.execute_binary("exposure_interpolation", &i, light.get(), narrow.get(),
                                       Params().set("target", 2.0).set("under", 1.0).set("over", 3.0), nullptr);
         },
         R::UnexpectedImage},
    };
    for (const auto& c : cases) {
        auto image = Copy(*c.start);
        // The step at the head of the history is kept before the run. Finding the same one
        // afterwards shows that a refused operation recorded nothing.
        const auto before = image->HistoryNode();
        EXPECT_EQ(c.run(*image), c.want) << c.what;
        EXPECT_EQ(Difference(*image, *c.start), "") << c.what;
        EXPECT_EQ(image->HistoryNode(), before) << c.what << " recorded a step";
    }
}

// --- Raw development ---

std::vector<std::string> Fields(const tagBayerStruct& a) {
    // Turns the record into labelled strings, so that a failed vector comparison prints the name
    // and value of the field that differs. Enums are cast to int to be printable, and the
    // thumbnail image is reported by presence alone, not by its content.
    std::vector<std::string> f = {
        "cfa " + std::to_string(int(a.cfa)),
        "bits " + std::to_string(int(a.bits)),
        "color_bits " + std::to_string(int(a.color_bits)),
        "cut " + std::to_string(a.cut_exterior[0]) + "," + std::to_string(a.cut_exterior[1]) + "," +
            std::to_string(a.cut_exterior[2]) + "," + std::to_string(a.cut_exterior[3]),
        "brightness " + std::to_string(a.brightness),
        "dynamic_range " + std::to_string(a.dynamic_range),
        "subtract_min " + std::to_string(a.subtract_min),
        "gain_correction " + std::to_string(a.gain_correction),
        "manufacturer_curve " + std::to_string(a.manufacturer_curve),
        "correction_curve " + std::to_string(a.correction_curve),
        "pre_gamma " + Num(a.pre_gamma),
        "level_cut " + std::to_string(a.level_cut),
        "post_gamma " + std::to_string(a.use_post_gamma) + " " + Num(a.post_gamma),
        "dispose " + std::to_string(int(a.dispose_method)),
        "roundup " + std::to_string(int(a.roundup_g_method)),
        "thumbnail " + std::to_string(a.thumbnail_adjust) + (a.thumbnail_image ? " image" : " none"),
    };
    // The gains are reached through a pointer that may be null, hence the test in the loop
    // condition. They are printed by value, so two records that point to different arrays with
    // equal numbers compare as equal.
    std::string mins = "cfa_min", gains = "cfa_gain";
    for (int i = 0; i < 4; ++i) mins += " " + Num(a.cfa_min[i]);
    if (!a.cfa_gain) gains += " null";
    for (int i = 0; a.cfa_gain && i < 4; ++i) gains += " " + Num(a.cfa_gain[i]);
    f.push_back(mins);
    f.push_back(gains);
    return f;
}

// The honeycomb counterpart. This record has a direction but no dispose method, round-up method or
// thumbnail, and it holds eight minima and up to eight gains instead of four.
std::vector<std::string> Fields(const tagHoneyCombStruct& a) {
    std::vector<std::string> f = {
        "cfa " + std::to_string(int(a.cfa)),
        "bits " + std::to_string(int(a.bits)),
        "color_bits " + std::to_string(int(a.color_bits)),
        "cut " + std::to_string(a.cut_exterior[0]) + "," + std::to_string(a.cut_exterior[1]) + "," +
            std::to_string(a.cut_exterior[2]) + "," + std::to_string(a.cut_exterior[3]),
        "brightness " + std::to_string(a.brightness),
        "dynamic_range " + std::to_string(a.dynamic_range),
        "direction " + std::to_string(int(a.direction)),
        "subtract_min " + std::to_string(a.subtract_min),
        "gain_correction " + std::to_string(a.gain_correction),
        "manufacturer_curve " + std::to_string(a.manufacturer_curve),
        "correction_curve " + std::to_string(a.correction_curve),
        "pre_gamma " + Num(a.pre_gamma),
        "level_cut " + std::to_string(a.level_cut),
        "post_gamma " + std::to_string(a.use_post_gamma) + " " + Num(a.post_gamma),
    };
    std::string mins = "cfa_min", gains = "cfa_gain";
    for (int i = 0; i < 8; ++i) mins += " " + Num(a.cfa_min[i]);
    if (!a.cfa_gain) gains += " null";
    for (int i = 0; a.cfa_gain && i < 8; ++i) gains += " " + Num(a.cfa_gain[i]);
    f.push_back(mins);
    f.push_back(gains);
    return f;
}

// The parameters that the Bayer operation is given in these tests before a case adds its own. It
// returns a new set on each call, so a case can change it freely. Empty lists for gains and minima
// mean that none are given.
Params BayerGiven() {
    return Params()
        .set("cfa", Enum("CFAPattern", "GRBG"))
        .set("bits", Enum("SourceType", "INT14"))
        .set("color_bits", Enum("SourceType", "INT16"))
        .set("cfa_gain", V{})
        .set("level_cut", true)
        .set("subtract_min", false)
        .set("cfa_min", V{})
        .set("dispose_method", Enum("BayerDisposeMethod", "ROUNDUP"))
        .set("roundup_g_method", Enum("BayerRoundUpGMethod", "MAX"));
}

// The record of the required parameters alone: every other field 0 or off.
tagBayerStruct BayerBase() {
    // Value initialisation zeroes the record, which also makes the gain pointer null and the
    // thumbnail pointer null. The assignments below are what the required parameters and the
    // defaults add.
    tagBayerStruct a{};
    a.cfa = BayerCFA::GRBG;
    a.bits = SourceTypeInt14;
    a.color_bits = SourceTypeInt16;
    a.pre_gamma = 0.0;
    a.level_cut = 1;
    // The post-gamma value is 1.0 even when none was asked for; the separate use_post_gamma flag,
    // left at 0, says that it is off.
    a.post_gamma = 1.0;
    a.dispose_method = eBAYER_DISPOSEMETHOD::ROUNDUP;
    a.roundup_g_method = eBAYER_ROUNDUPGMETHOD::MAX;
    return a;
}

TEST(DevelopmentOps, BayerRecordFieldByField) {
    // Static, so that the lambdas in the table can point a record at it without capturing
    // anything.
    static double gains[4] = {1.5, 1.0, 0.75, 2.0};
    // Each case states a difference twice: once as a change to the given parameters and once as a
    // change to the expected record. Fields that a case does not mention must therefore stay as in
    // BayerBase, which catches side effects on other fields.
    struct Case {
        std::string what;
        std::function<void(Params&)> given;
        std::function<void(tagBayerStruct&)> want;
    };
    const std::vector<Case> cases = {
        {"required only", [](Params&) {}, [](tagBayerStruct&) {}},
        {"flags and cut",
         [](Params& p) {
             p.set("brightness", true).set("dynamic_range", true).set("gain_correction", true);
             p.set("manufacturer_curve", true).set("correction_curve", true).set("cut_exterior", I{1, 2, 3, 4});
         },
         [](tagBayerStruct& a) {
             // The boolean parameters become integer flags of 1 in the record. The four cut values
             // all differ, so an exchanged order would show.
             a.brightness = a.dynamic_range = a.gain_correction = a.manufacturer_curve = a.correction_curve = 1;
             a.cut_exterior[0] = 1, a.cut_exterior[1] = 2, a.cut_exterior[2] = 3, a.cut_exterior[3] = 4;
         }},
        {"four gains and minima, pre-gamma",
         [](Params& p) {
             p.set("cfa_gain", V{1.5, 1.0, 0.75, 2.0}).set("cfa_min", V{10.25, 20, 30, 40.1}).set("pre_gamma", 0.45);
         },
         [](tagBayerStruct& a) {
             a.cfa_gain = gains;
             // The last minimum is written as a float because 40.1 has no exact binary form and
             // rounds differently as float and as double; 10.25 is exact in both.
             a.cfa_min[0] = 10.25f, a.cfa_min[1] = 20, a.cfa_min[2] = 30, a.cfa_min[3] = 40.1f;
             a.pre_gamma = 0.45;
         }},
        {"three gains and five minima are none",
         [](Params& p) {
             // Lists of any other length than four are not refused here: three gains leave the
             // pointer null and five minima leave the zeros. The expected record is the unchanged
             // base.
             p.set("cfa_gain", V{1.5, 1.0, 0.75}).set("cfa_min", V{1, 2, 3, 4, 5});
         },
         [](tagBayerStruct&) {}},
        {"post-gamma 2.2", [](Params& p) { p.set("post_gamma", 2.2); },
         [](tagBayerStruct& a) { a.use_post_gamma = 1, a.post_gamma = 2.2; }},
        {"post-gamma 1 stays off", [](Params& p) { p.set("post_gamma", 1.0); }, [](tagBayerStruct&) {}},
        {"GMYC passes to the class", [](Params& p) { p.set("cfa", Enum("CFAPattern", "GMYC")); },
         [](tagBayerStruct& a) { a.cfa = BayerCFA::GMYC; }},
        // A source opened from a FITS file has no preview to read.
        {"thumbnail of a FITS source", [](Params& p) { p.set("thumbnail_adjust", true); }, [](tagBayerStruct&) {}},
    };
    const auto source = OpenFits(Fixture("bayer.fits"));
    for (const auto& c : cases) {
        auto given = BayerGiven();
        c.given(given);
        // The run holds the storage for the gains beside the record, so it has to live as long as
        // its args are in use.
        spi::BayerRun run;
        ASSERT_EQ(spi::fill_bayer_run(Resolved("bayer_to_rgb", given), *source, run), R::Success) << c.what;
        auto want = BayerBase();
        c.want(want);
        EXPECT_EQ(Fields(run.args), Fields(want)) << c.what;
        if (run.args.cfa_gain) {
            // The pointer must lead into the run itself, not into the parameters, which are a
            // temporary in the call above and already gone here.
            EXPECT_EQ(run.args.cfa_gain, run.gains.data()) << c.what;
        }
    }

    // Parameters the Bayer operation must refuse. Wrong lengths are treated differently per field:
    // a cut of zero or three values is an error, while gains or minima of the wrong count are just
    // taken as none.
    const struct {
        std::string what;
        std::function<void(Params&)> given;
    } refused[] = {
        {"NONE", [](Params& p) { p.set("cfa", Enum("CFAPattern", "NONE")); }},
        {"a honeycomb pattern", [](Params& p) { p.set("cfa", Enum("CFAPattern", "HC_GRGB")); }},
        {"bits of another type", [](Params& p) { p.set("bits", Enum("CFAPattern", "RGGB")); }},
        {"an empty cut", [](Params& p) { p.set("cut_exterior", I{}); }},
        {"a cut of three",
         [](Params& p) {
             p.set("cut_exterior", I{1, 2, 3});
         }},
    };
    for (const auto& c : refused) {
        auto given = BayerGiven();
        c.given(given);
        spi::BayerRun run;
        EXPECT_EQ(spi::fill_bayer_run(Resolved("bayer_to_rgb", given), *source, run), R::InvalidParameters) << c.what;
        auto out = std::make_unique<CZylImage>();
        // The refusal must also come through the registry, with the same result as from filling
        // the record directly.
        EXPECT_EQ(Registry().execute_unary("bayer_to_rgb", out.get(), source.get(), given, nullptr),
                  R::InvalidParameters)
            << c.what;
        // The image may have no history at all, so the node is tested before its name is read.
        EXPECT_FALSE(out->HistoryNode() && out->HistoryNode()->name() == "bayer_to_rgb") << c.what;
    }
}

// The thumbnail tone reads the view image of the file the source's name led
// to when it was read, not the name again: after the working folder changes
// (to one holding a file of that name without a preview) and after a link
// on the name's way is renamed.
TEST(DevelopmentOps, BayerThumbnailReadsTheFileTheNameLedTo) {
    namespace fs = std::filesystem;
    lumivex::dng::RegisterDngLibrary();
    const auto dir = lumivex::test::MakeTempDir("spi-thumbnail-names");
    const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, DNG_FIXTURE_SCRIPT, dir.string()});
    ASSERT_EQ(made.exit_code, 0) << made.out;
    fs::create_directories(dir / "deep");
    // Two files now share the name own.dng: the one in deep has a preview, the one above it has
    // none. If the name were followed again after it leads elsewhere, the wrong file would yield
    // no thumbnail and the test would notice.
    fs::rename(dir / "preview.dng", dir / "deep" / "own.dng");
    fs::copy_file(dir / "cfa_rggb.dng", dir / "own.dng");  // no preview
    const auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    // Declared outside the callbacks because the first one fills it and the second one uses it. It
    // is replaced for every name tried.
    std::unique_ptr<CZylImage> source;
    // The first callback reads the source while the name still leads to the file with the preview;
    // the second runs once the name leads elsewhere. The order matters, since the source must have
    // settled on its file before the change.
    lumivex::test::ForEachNameThatLeadsElsewhere(
        dir, ".dng",
        [&](const std::string& name) {
            source = std::make_unique<CZylImage>();
            ASSERT_EQ(CDng::Read(manager, source.get(), name, 0, RawReadType::RAW, nullptr), 0);
        },
        [&] {
            auto given = BayerGiven();
            given.set("thumbnail_adjust", true);
            spi::BayerRun run;
            ASSERT_EQ(spi::fill_bayer_run(Resolved("bayer_to_rgb", given), *source, run), R::Success);
            EXPECT_EQ(run.args.thumbnail_adjust, 1);
            // The flag alone would not prove that a preview was read, so the view image must be
            // present and hold something.
            EXPECT_TRUE(run.args.thumbnail_image && !run.args.thumbnail_image->IsEmpty());
        });
    lumivex::ImageReaders::Reset();
}

TEST(DevelopmentOps, HoneycombRecordFieldByField) {
    static double gains[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The expected record for the parameters below. Both bit types are REAL32 although given()
    // sets neither, so this also pins the defaults that Resolved supplies.
    const auto base = [] {
        tagHoneyCombStruct a{};
        a.cfa = HoneycombCFA::RGBG;
        a.bits = a.color_bits = SourceTypeReal32;
        a.direction = HONEYCOMB_DIRECT_VERTICAL;
        a.pre_gamma = 0.0;
        a.post_gamma = 1.0;
        return a;
    };
    const auto given = [] {
        return Params()
            .set("cfa", Enum("CFAPattern", "HC_RGBG"))
            .set("cfa_gain", V{})
            .set("direction", Enum("HoneycombDirection", "VERTICAL"));
    };
    struct Case {
        std::string what;
        std::function<void(Params&)> given;
        std::function<void(tagHoneyCombStruct&)> want;
    };
    const std::vector<Case> cases = {
        {"defaults: REAL32, no cut, eight zero minima", [](Params&) {}, [](tagHoneyCombStruct&) {}},
        {"an empty cut cuts nothing", [](Params& p) { p.set("cut_exterior", I{}); }, [](tagHoneyCombStruct&) {}},
        {"eight gains and minima, bits",
         [](Params& p) {
             // The lists agree except in the last place, 8 against 8.5, so gains and minima put
             // into each other's fields would be noticed.
             p.set("cfa_gain", V{1, 2, 3, 4, 5, 6, 7, 8}).set("cfa_min", V{1, 2, 3, 4, 5, 6, 7, 8.5});
             p.set("bits", Enum("SourceType", "INT12")).set("color_bits", Enum("SourceType", "INT16"));
             p.set("cut_exterior", I{4, 3, 2, 1}).set("level_cut", true).set("post_gamma", 0.5);
         },
         [](tagHoneyCombStruct& a) {
             a.cfa_gain = gains;
             // Fills in 1 to 8; the last entry is then replaced with 8.5 to match the given list.
             for (int i = 0; i < 8; ++i) a.cfa_min[i] = float(i + 1);
             a.cfa_min[7] = 8.5f;
             a.bits = SourceTypeInt12, a.color_bits = SourceTypeInt16;
             a.cut_exterior[0] = 4, a.cut_exterior[1] = 3, a.cut_exterior[2] = 2, a.cut_exterior[3] = 1;
             a.level_cut = 1, a.use_post_gamma = 1, a.post_gamma = 0.5;
         }},
        {"four gains and minima are none",
         [](Params& p) {
             // Four values would be a full set for a Bayer mosaic, but here eight are needed. The
             // shorter lists are accepted and ignored, leaving a null gain pointer and zero
             // minima.
             p.set("cfa_gain", V{1, 2, 3, 4}).set("cfa_min", V{1, 2, 3, 4});
         },
         [](tagHoneyCombStruct&) {}},
    };
    for (const auto& c : cases) {
        auto p = given();
        c.given(p);
        spi::HoneycombRun run;
        // Filling this record takes no source image, unlike the Bayer one, which needs the source
        // for its thumbnail.
        ASSERT_EQ(spi::fill_honeycomb_run(Resolved("honeycomb_to_rgb", p), run), R::Success) << c.what;
        auto want = base();
        c.want(want);
        EXPECT_EQ(Fields(run.args), Fields(want)) << c.what;
    }
    // Refused are a Bayer pattern and cuts of two or three values. An empty cut is valid here, as
    // the table above shows, though the Bayer operation refuses it.
    for (const auto& bad :
         {Params(given()).set("cfa", Enum("CFAPattern", "RGGB")), Params(given()).set("cut_exterior", I{1, 2}),
          Params(given()).set("cut_exterior", I{1, 2, 3})}) {
        spi::HoneycombRun run;
        EXPECT_EQ(spi::fill_honeycomb_run(Resolved("honeycomb_to_rgb", bad), run), R::InvalidParameters);
    }
}

// The executors develop exactly as the classes do with the record; a
// uniform mosaic gives three equal planes; a colour source is refused.
TEST(DevelopmentOps, DevelopmentsEqualTheirClasses) {
    const auto bayer = OpenFits(Fixture("bayer.fits")), honeycomb = OpenFits(Fixture("honeycomb.fits"));
    // Unequal gains, gain correction and a post-gamma are switched on together, so the comparison
    // with the class covers more than a plain development.
    auto bayer_params = BayerGiven()
                            .set("bits", Enum("SourceType", "REAL32"))
                            .set("color_bits", Enum("SourceType", "REAL32"))
                            .set("dispose_method", Enum("BayerDisposeMethod", "NORMAL"))
                            .set("cfa_gain", V{1.2, 1, 1, 1.5})
                            .set("gain_correction", true)
                            .set("post_gamma", 2.2);
    const std::vector<std::pair<CZylImage*, Params>> bayer_cases = {
        {bayer.get(), bayer_params},
        {bayer.get(), Params(bayer_params).set("dispose_method", Enum("BayerDisposeMethod", "ROUNDUP"))},
    };
    for (const auto& [src, given] : bayer_cases) {
        // Resolved once and used for both sides, so the executor and the directly filled record
        // start from identical parameters.
        const auto params = Resolved("bayer_to_rgb", given);
        CZylImage a;
        CImgBayerToRgb b;
        EXPECT_EQ(spi::execute_bayer_to_rgb(&a, src, params, nullptr), R::Success);
        // The class gets a record filled separately from the executor's. The run must stay alive
        // until Do returns, because the gains in args point into it.
        spi::BayerRun run;
        ASSERT_EQ(spi::fill_bayer_run(params, *src, run), R::Success);
        ASSERT_TRUE(b.Do(run.args, src, 0));
        EXPECT_EQ(a.GetPlanes(), b.GetPlanes());
        EXPECT_EQ(Difference(a, b), "");
    }
    const auto hc = Resolved("honeycomb_to_rgb", Params()
                                                     .set("cfa", Enum("CFAPattern", "HC_GBGR"))
                                                     .set("cfa_gain", V{})
                                                     .set("direction", Enum("HoneycombDirection", "BOTH")));
    CZylImage a;
    CImgHoneyCombToRgb b;
    EXPECT_EQ(spi::execute_honeycomb_to_rgb(&a, honeycomb.get(), hc, nullptr), R::Success);
    spi::HoneycombRun run;
    ASSERT_EQ(spi::fill_honeycomb_run(hc, run), R::Success);
    ASSERT_TRUE(b.Do(run.args, honeycomb.get(), 0));
    EXPECT_EQ(Difference(a, b), "");
    EXPECT_EQ(a.GetPlanes(), 3);

    // With the same value at every site and no gains, red, green and blue sites cannot be told
    // apart, so interpolating between neighbours must give the same result for each colour.
    auto uniform = MakeImage(
        16, 12, 1, [](int, int, int) { return 500.0f; }, 0, 1000);
    CZylImage out;
    const auto rggb = BayerGiven()
                          .set("cfa", Enum("CFAPattern", "RGGB"))
                          .set("bits", Enum("SourceType", "REAL32"))
                          .set("color_bits", Enum("SourceType", "REAL32"))
                          .set("dispose_method", Enum("BayerDisposeMethod", "NORMAL"))
                          .set("level_cut", false);
    ASSERT_EQ(Registry().execute_unary("bayer_to_rgb", &out, uniform.get(), rggb, nullptr), R::Success);
    // Fatal on purpose: the loop below reads planes 1 and 2, which exist only in a three-plane
    // result.
    ASSERT_EQ(out.GetPlanes(), 3);
    for (int y = 0; y < out.GetHeight(); ++y)
        for (int x = 0; x < out.GetWidth(); ++x) {
            // The planes are compared with one another, exactly and not with the input's 500, so
            // the test does not fix how the development scales its values.
            EXPECT_EQ(out.GetPixelGrayRaw(x, y, 0), out.GetPixelGrayRaw(x, y, 1)) << x << "," << y;
            EXPECT_EQ(out.GetPixelGrayRaw(x, y, 0), out.GetPixelGrayRaw(x, y, 2)) << x << "," << y;
        }

    // The same width and height as the uniform mosaic, which has just been developed with these
    // Bayer parameters. The refusals that follow are thus due to the three planes.
    const auto colour = Noise(16, 12, 3, 12);
    CZylImage refused;
    EXPECT_EQ(Registry().execute_unary("bayer_to_rgb", &refused, colour.get(), rggb, nullptr), R::UnexpectedImage);
    EXPECT_EQ(Registry().execute_unary("honeycomb_to_rgb", &refused, colour.get(), hc, nullptr), R::UnexpectedImage);
}

}  // namespace
}  // namespace spitest
