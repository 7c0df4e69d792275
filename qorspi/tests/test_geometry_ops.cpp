// Geometry by name: each executor against its class called directly with the
// converted arguments, bit for bit; the pure moves (quarter turns, flips,
// rolls, crops) and the size arithmetic of the resolution change against
// numpy; the refusals, which leave the destination as it was.
#include "AdjustTestSupport.h"
#include "adjust/AdjustExecutors.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgMapping.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace spitest {
namespace {

using Direct = std::function<void(CZylImage& dst, CZylImage* src)>;
using ExecFn = R (*)(CZylImage*, CZylImage*, const Params&, lumivex::ImageProcExecuteContext*);

// Gives the executor behind an operation name, so that RunCases can call it without going through
// the registry. A name that isn't in the table makes at() throw std::out_of_range, so a case for a
// new operation needs a row here as well.
ExecFn ExecutorOf(const std::string& op) {
    namespace s = lumivex::spi;
    // Built once, on the first call. The executors share one signature, which is what lets a
    // single pointer type hold them.
    static const std::map<std::string, ExecFn> table = {{"crop", &s::execute_crop},
                                                        {"change_resolution", &s::execute_change_resolution},
                                                        {"rotate", &s::execute_rotate},
                                                        {"rotate90", &s::execute_rotate90},
                                                        {"flip", &s::execute_flip},
                                                        {"resize", &s::execute_resize},
                                                        {"soft_binning", &s::execute_soft_binning},
                                                        {"roll", &s::execute_roll}};
    return table.at(op);
}

// One call by name and what must come of it. RunCases calls direct only when expected is Success,
// so the refusals leave it empty; calling an empty std::function would throw.
struct Case {
    const char* what;
    const char* op;
    int planes;
    Params params;
    R expected;
    Direct direct;                                             // successes
    // Appended to the arguments that describe the source image, and used only when command is set.
    std::vector<std::pair<std::string, std::string>> numpy{};  // a numpy model of the result, if any
    // Left empty, the result is compared with the class alone and nothing is queued for numpy.
    std::string command{};
};

// Runs each case through the registry, through the executor and through the class itself, and
// requires the same image from all three. The default width and height differ, so a result with
// the two swapped can't pass for the right one.
void RunCases(const std::vector<Case>& cases, int w = 41, int h = 29) {
    Oracle oracle;
    // A result waiting for its numpy model. The pixels are copied because the destination ends
    // with its loop pass; c points into the caller's vector, which outlives the call.
    struct Pending {
        const Case* c;
        int id;
        std::vector<float> got;
    };
    std::vector<Pending> models;
    // Raised before each use, so the first case takes 301 for its source and 302 for its
    // destination, and no two images in a run share a seed.
    std::uint32_t seed = 300;
    for (const Case& c : cases) {
        auto src = Noise(w, h, c.planes, ++seed, 100.0f, 1100.0f);
        // The destination starts with its own noise instead of a blank, so a refusal that writes
        // to it or copies the source into it shows up.
        auto dst = Noise(w, h, c.planes, ++seed, 100.0f, 1100.0f);
        const auto before = Pixels(*dst);
        // The registry gets the parameters just as the case wrote them, with defaults left out.
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch.
        EXPECT_EQ(Registry().execute_unary(c.op, dst.get(), src.get(), c.params, nullptr), c.expected) << c.what;
        if (c.expected != R::Success) {
            EXPECT_EQ(Pixels(*dst), before) << c.what << ": the destination was written";
            // The pixel list carries no shape of its own, so the width is checked apart from it.
            EXPECT_EQ(dst->GetWidth(), w) << c.what;
            // A refusal ends here: it has no direct call to compare with and no model.
            continue;
        }
        // Both start from the same content, so whatever an operation leaves alone can't make them
        // differ.
        auto executed = Copy(*src), direct = Copy(*src);
        // Without the registry in between, the parameters go through Resolved before the executor
        // sees them.
        EXPECT_EQ(ExecutorOf(c.op)(executed.get(), src.get(), Resolved(c.op, c.params), nullptr), R::Success) << c.what;
        // An ASSERT_TRUE that fails inside the lambda returns from the lambda only, so the
        // comparisons below still run and may report the same case again.
        c.direct(*direct, src.get());
        EXPECT_EQ(Difference(*executed, *direct), "") << c.what;
        // The registry's destination began as unrelated noise, so equality here also shows that
        // nothing of its earlier content survives.
        EXPECT_EQ(Difference(*dst, *direct), "") << c.what << " (through the registry)";
        if (!c.command.empty()) {
            // The source image's arguments come first, then the case's own.
            auto args = oracle.Image(*src);
            args.insert(args.end(), c.numpy.begin(), c.numpy.end());
            // Add only queues the command and returns its id; the values are read back after Run.
            models.push_back({&c, oracle.Add(c.command, args), Pixels(*dst)});
        }
    }
    // A run whose cases name no command, such as the resampling test, stops here without starting
    // the oracle.
    if (models.empty()) return;
    // All queued models are computed in one run. A failed ASSERT leaves this helper, not the test
    // that called it.
    ASSERT_TRUE(oracle.Run());
    // Exact equality of floats, with no tolerance: these operations move pixels and don't compute
    // new values.
    for (const auto& m : models) EXPECT_EQ(m.got, oracle.Floats(m.id)) << m.c->what << " against numpy";
}

// Two kinds of refusal appear here. A crop with right at 42 in an image 41 wide, or with left and
// right both 5, answers Failed; a flip method taken from another enumeration answers
// InvalidParameters.
TEST(SpiGeometry, MovesMatchTheirClassesAndNumpy) {
    const auto flipMethod = [](const char* name) { return Enum("FlipMethod", name); };
    // The rolls pin down the sign. A vertical shift of 10 reaches the class as -10 in screen
    // coordinates and as 10 in FITS coordinates, which is the default when fits_coord is left out.
    // The horizontal shift of -7 in screen coordinates is passed on unchanged.
    const std::vector<Case> cases = {
        {"crop inside",
         "crop",
         3,
         Params().set("left", 3).set("top", 2).set("right", 20).set("bottom", 15),
         R::Success,
         [](CZylImage& d, CZylImage* s) {
             // The rectangle is given as left, top, right, bottom, the order of the parameters in
             // the case.
             ASSERT_TRUE(lumivex::LentImage<CImgCrop>(d)->Do({3, 2, 20, 15}, s, 0));
         },
         {{"left", "3"}, {"top", "2"}, {"right", "20"}, {"bottom", "15"}},
         "crop"},
        {"crop beyond the source",
         "crop",
         1,
         Params().set("left", 3).set("top", 2).set("right", 42).set("bottom", 15),
         R::Failed,
         {}},
        {"crop empty",
         "crop",
         1,
         Params().set("left", 5).set("top", 2).set("right", 5).set("bottom", 15),
         R::Failed,
         {}},
        {"quarter turn clockwise (default)",
         "rotate90",
         3,
         Params(),
         R::Success,
         [](CZylImage& d, CZylImage* s) { ASSERT_TRUE(lumivex::LentImage<CImgRotate>(d)->Do90(1, s, 0)); },
         {{"clockwise", "1"}},
         "rot90"},
        {"quarter turn anticlockwise",
         "rotate90",
         1,
         Params().set("clockwise", false),
         R::Success,
         [](CZylImage& d, CZylImage* s) { ASSERT_TRUE(lumivex::LentImage<CImgRotate>(d)->Do90(0, s, 0)); },
         {{"clockwise", "0"}},
         "rot90"},
        {"flip upside down",
         "flip",
         3,
         Params().set("method", flipMethod("UPDOWN")),
         R::Success,
         [](CZylImage& d, CZylImage* s) { lumivex::LentImage<CImgFlip>(d)->Do(CImgFlip::UPDOWN, s, 0); },
         {{"method", "0"}},
         "flip"},
        {"flip mirror",
         "flip",
         1,
         Params().set("method", flipMethod("MIRROR")),
         R::Success,
         [](CZylImage& d, CZylImage* s) { lumivex::LentImage<CImgFlip>(d)->Do(CImgFlip::MIRROR, s, 0); },
         {{"method", "1"}},
         "flip"},
        {"flip of another enumeration",
         "flip",
         1,
         Params().set("method", Enum("ResizeAlign", "LEFT_TOP")),
         R::InvalidParameters,
         {}},
        {"roll down the screen",
         "roll",
         3,
         Params().set("shift", 10).set("horizontal", false).set("fits_coord", false),
         R::Success,
         [](CZylImage& d, CZylImage* s) { lumivex::LentImage<CImgScroll>(d)->Do(-10, 0, s, 0); },
         {{"shift", "10"}, {"horizontal", "0"}, {"fits", "0"}},
         "roll"},
        {"roll in FITS coordinates (default)",
         "roll",
         1,
         Params().set("shift", 10).set("horizontal", false),
         R::Success,
         [](CZylImage& d, CZylImage* s) { lumivex::LentImage<CImgScroll>(d)->Do(10, 0, s, 0); },
         {{"shift", "10"}, {"horizontal", "0"}, {"fits", "1"}},
         "roll"},
        {"roll across in screen coordinates",
         "roll",
         1,
         Params().set("shift", -7).set("horizontal", true).set("fits_coord", false),
         R::Success,
         [](CZylImage& d, CZylImage* s) { lumivex::LentImage<CImgScroll>(d)->Do(-7, 1, s, 0); },
         {{"shift", "-7"}, {"horizontal", "1"}, {"fits", "0"}},
         "roll"},
    };
    RunCases(cases);
}

// No case here names a numpy command, so the class called with hand-converted arguments is the
// only reference. What is tested is the conversion: units, defaults, the number of outside values
// and the enumeration types.
TEST(SpiGeometry, ResamplingOperationsConvertTheirArgumentsAsTheClassesTakeThem) {
    const auto interp = [](const char* name) { return Enum("InterpolationMethod", name); };
    const auto unit = [](const char* name) { return Enum("ResolutionUnit", name); };
    const auto align = [](const char* name) { return Enum("ResizeAlign", name); };
    using V = std::vector<double>;
    // The type of a size depends on the unit: without one the sizes are integers, with one they
    // must be doubles, so 20 and 9 with PIXEL are refused. 1e12 doesn't fit an int and is refused
    // as a parameter, while a size of 0 gets as far as the class and comes back as Failed.
    const std::vector<Case> cases = {
        {"resolution in pixels, BICUBIC by default", "change_resolution", 3,
         Params().set("width", 50).set("height", 20), R::Success,
         [](CZylImage& d, CZylImage* s) {
             // Integer sizes without a unit pass through as they are.
             ASSERT_TRUE(lumivex::LentImage<CImgResolution>(d)->DoChange(s, 50, 20, CInterp::BICUBIC, 0));
         }},
        {"resolution in percent, truncated", "change_resolution", 1,
         Params().set("width", 50.0).set("height", 33.3).set("unit", unit("PERCENT")).set("method", interp("NEAREST")),
         R::Success,
         [](CZylImage& d, CZylImage* s) {
             // Percent of a 41 x 29 source: 50 % of 41 is 20.5 and gives 20, 33.3 % of 29 is 9.657
             // and gives 9. Rounding to nearest would give 10 for the height.
             ASSERT_TRUE(lumivex::LentImage<CImgResolution>(d)->DoChange(s, 20, 9, CInterp::NEAREST, 0));
         }},
        {"resolution in real pixels, truncated", "change_resolution", 1,
         Params().set("width", 20.9).set("height", 9.99).set("unit", unit("PIXEL")), R::Success,
         [](CZylImage& d, CZylImage* s) {
             // 20.9 becomes 20 and 9.99 becomes 9. The method is left out here, so BICUBIC applies
             // with a unit too.
             ASSERT_TRUE(lumivex::LentImage<CImgResolution>(d)->DoChange(s, 20, 9, CInterp::BICUBIC, 0));
         }},
        {"int32 sizes with a unit",
         "change_resolution",
         1,
         Params().set("width", 20).set("height", 9).set("unit", unit("PIXEL")),
         R::InvalidParameters,
         {}},
        {"a unit of another enumeration",
         "change_resolution",
         1,
         Params().set("width", 20.0).set("height", 9.0).set("unit", interp("BICUBIC")),
         R::InvalidParameters,
         {}},
        {"a size beyond an int",
         "change_resolution",
         1,
         Params().set("width", 1e12).set("height", 9.0).set("unit", unit("PIXEL")),
         R::InvalidParameters,
         {}},
        {"a size of 0 (the class refuses)",
         "change_resolution",
         1,
         Params().set("width", 0).set("height", 9),
         R::Failed,
         {}},

        {"rotate with one outside value", "rotate", 3, Params().set("degrees", 17.5).set("outside", V{5}), R::Success,
         [](CZylImage& d, CZylImage* s) {
             // A single outside value is repeated for the three planes. The 1 after the source is
             // expand, which is on by default.
             const double o[3] = {5, 5, 5};
             ASSERT_TRUE(lumivex::LentImage<CImgRotate>(d)->Do(17.5, o, s, 1, CInterp::BICUBIC, 0));
         }},
        {"rotate with three, not expanded, bilinear", "rotate", 3,
         Params()
             .set("degrees", -30.0)
             .set("outside", V{1, 2, 3})
             .set("expand", false)
             .set("interpolation_method", interp("BILINEAR")),
         R::Success,
         [](CZylImage& d, CZylImage* s) {
             // Three values go to the planes in order, and expand false arrives as 0.
             const double o[3] = {1, 2, 3};
             ASSERT_TRUE(lumivex::LentImage<CImgRotate>(d)->Do(-30.0, o, s, 0, CInterp::BILINEAR, 0));
         }},
        {"rotate five planes, one outside value each (the list the step records)", "rotate", 5,
         Params().set("degrees", 12.0).set("outside", V{1, 2, 3, 4, 5}), R::Success,
         [](CZylImage& d, CZylImage* s) {
             // Beyond three planes, a list with one value per plane is taken whole.
             const double o[5] = {1, 2, 3, 4, 5};
             ASSERT_TRUE(lumivex::LentImage<CImgRotate>(d)->Do(12.0, o, s, 1, CInterp::BICUBIC, 0));
         }},
        {"rotate two planes with three values", "rotate", 2, Params().set("degrees", 12.0).set("outside", V{7, 8, 9}),
         R::Success,
         [](CZylImage& d, CZylImage* s) {
             // Three values are accepted for two planes as well. Two values are refused for three
             // planes and for four, being neither one, nor three, nor one per plane.
             const double o[3] = {7, 8, 9};
             ASSERT_TRUE(lumivex::LentImage<CImgRotate>(d)->Do(12.0, o, s, 1, CInterp::BICUBIC, 0));
         }},
        {"rotate four planes with two values",
         "rotate",
         4,
         Params().set("degrees", 12.0).set("outside", V{7, 8}),
         R::InvalidParameters,
         {}},
        {"rotate grey without outside: its level minimum", "rotate", 1, Params().set("degrees", 45.0), R::Success,
         [](CZylImage& d, CZylImage* s) {
             // With outside left out, the fill comes from the source's own lower level, so it has
             // to be read from the image at run time.
             const double m = s->GetLevelMin(0), o[3] = {m, m, m};
             ASSERT_TRUE(lumivex::LentImage<CImgRotate>(d)->Do(45.0, o, s, 1, CInterp::BICUBIC, 0));
         }},
        {"rotate with two outside values",
         "rotate",
         3,
         Params().set("degrees", 5.0).set("outside", V{1, 2}),
         R::InvalidParameters,
         {}},
        {"rotate with an interpolation of another enumeration",
         "rotate",
         1,
         Params().set("degrees", 5.0).set("interpolation_method", align("LEFT_TOP")),
         R::InvalidParameters,
         {}},

        {"resize grey, one outside value converted", "resize", 1,
         Params().set("width", 60).set("height", 40).set("align", align("CENTER_CENTER")).set("outside", V{600}),
         R::Success,
         [](CZylImage& d, CZylImage* s) {
             // Levels 100 .. 1100: raw 600 is 127.5 on the display scale.
             const float o[3] = {127.5f, 0.0f, 0.0f};
             // Resize takes display-scale floats where rotate takes raw doubles. A grey image has
             // one value to convert; the other two entries stay 0.
             ASSERT_TRUE(lumivex::LentImage<CImgResize>(d)->Do(60, 40, CImgResize::CENTER_CENTER, o, s, 0));
         }},
        {"resize colour, extra values left out", "resize", 3,
         Params()
             .set("width", 30)
             .set("height", 50)
             .set("align", align("RIGHT_BOTTOM"))
             .set("outside", V{100, 1100, 350, 9}),
         R::Success,
         [](CZylImage& d, CZylImage* s) {
             // With levels 100 to 1100, raw 100 gives 0, 1100 gives 255 and 350 gives 250 / 1000 *
             // 255 = 63.75. The fourth value, 9, is dropped.
             const float o[3] = {0.0f, 255.0f, 63.75f};
             ASSERT_TRUE(lumivex::LentImage<CImgResize>(d)->Do(30, 50, CImgResize::RIGHT_BOTTOM, o, s, 0));
         }},
        {"resize colour with two values",
         "resize",
         3,
         Params().set("width", 30).set("height", 50).set("align", align("LEFT_TOP")).set("outside", V{1, 2}),
         R::InvalidParameters,
         {}},
        {"resize with no value",
         "resize",
         1,
         Params().set("width", 30).set("height", 50).set("align", align("LEFT_TOP")).set("outside", V{}),
         R::InvalidParameters,
         {}},
        {"resize to width 0",
         "resize",
         1,
         Params().set("width", 0).set("height", 50).set("align", align("LEFT_TOP")).set("outside", V{1}),
         R::InvalidParameters,
         {}},
        {"resize with an alignment of another enumeration",
         "resize",
         1,
         Params().set("width", 30).set("height", 50).set("align", Enum("FlipMethod", "MIRROR")).set("outside", V{1}),
         R::InvalidParameters,
         {}},

        {"soft binning 2 x 3", "soft_binning", 3,
         Params().set("x", 2).set("y", 3).set("ceiling", true).set("update_level", false), R::Success,
         [](CZylImage& d, CZylImage* s) { ASSERT_TRUE(lumivex::LentImage<CImgSoftBinning>(d)->Do(2, 3, 1, 0, s, 0)); }},
        {"soft binning by 0",
         "soft_binning",
         1,
         Params().set("x", 0).set("y", 3).set("ceiling", true).set("update_level", true),
         R::InvalidParameters,
         {}},
    };
    // A resize to width 0 and a binning by 0 answer InvalidParameters, unlike the resolution
    // change to 0 above, which answers Failed. In the binning call, the 1 and 0 after the factors
    // are ceiling and update_level.
    RunCases(cases);
}

// Checks only the size of the result, computed once by the operation and once by the numpy model,
// for sources and requests that don't divide evenly.
TEST(SpiGeometry, ResolutionSizesAgainstNumpy) {
    // w and h are the source's size; width and height are the request, in percent or in pixels
    // according to the flag.
    struct Size {
        int w, h;
        double width, height;
        bool percent;
    };
    // The four rows work out to 500 x 199, 5 x 58, 99 x 3 and 213 x 320. The second row shrinks
    // one side while it doubles the other, and the third enlarges the width with a fractional
    // pixel count.
    const Size sizes[] = {{1001, 600, 50.0, 33.3, true},
                          {41, 29, 12.5, 200.0, true},
                          {7, 5, 99.99, 3.5, false},
                          {640, 480, 100.0 / 3.0, 66.7, true}};
    Oracle oracle;
    std::vector<std::pair<int, std::pair<int, int>>> got;
    for (const Size& s : sizes) {
        auto src = Noise(s.w, s.h, 1, 7);
        // Starts empty, so the size read below can only come from the operation.
        CZylImage dst;
        auto p = Params()
                     .set("width", s.width)
                     .set("height", s.height)
                     .set("unit", Enum("ResolutionUnit", s.percent ? "PERCENT" : "PIXEL"))
                     .set("method", Enum("InterpolationMethod", "NEAREST"));
        ASSERT_EQ(Registry().execute_unary("change_resolution", &dst, src.get(), p, nullptr), R::Success);
        // The id is stored beside the size that was obtained, since the model's answer exists only
        // after Run.
        got.push_back({oracle.Add("resolution", {{"w", std::to_string(s.w)},
                                                 {"h", std::to_string(s.h)},
                                                 {"width", Num(s.width)},
                                                 {"height", Num(s.height)},
                                                 {"percent", s.percent ? "1" : "0"}}),
                       {dst.GetWidth(), dst.GetHeight()}});
    }
    ASSERT_TRUE(oracle.Run());
    for (const auto& [id, size] : got)
        EXPECT_EQ(oracle.Ints(id), (std::vector<std::int32_t>{size.first, size.second})) << "case " << id;
    // A fixed answer that doesn't depend on the model: 50 % of 1001 is 500.5 and 33.3 % of 600 is
    // 199.8, both cut down. If the operation and the model both took to rounding, the loop above
    // would still pass and this line would fail.
    EXPECT_EQ(got[0].second, (std::pair<int, int>{500, 199}));
}

}  // namespace
}  // namespace spitest
