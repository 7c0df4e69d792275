// Brightness, arithmetic and colour balance by name: each executor against
// its class called directly with the converted arguments, bit for bit, and
// the refusals, which leave the destination as it was; and the registration
// of every adjusting and assembling operation (kind, response, planes, edit
// mode, parameter types and defaults).
#include "AdjustTestSupport.h"
#include "adjust/AdjustExecutors.h"

#include "qorcim/AutoNamingContext.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace spitest {
namespace {

using Resp = lumivex::ImageProcSpecification::ExpectResponse;
using Direct = std::function<void(CZylImage& dst, CZylImage* src)>;
using Executor = std::function<R(CZylImage*, CZylImage*, const Params&)>;

// One row of the table that RunCases walks. A refusal row leaves `direct` as {}, an empty
// function, which is never called because RunCases moves on to the next case before reaching it. A
// Success row has to supply one, since calling an empty std::function throws
// std::bad_function_call.
struct UnaryCase {
    const char* what;
    const char* op;
    // Planes of the source. The destination gets the same number unless the operation's response
    // is Color, in which case it gets three.
    int planes;
    // The arguments as a caller gives them, with defaults left out. The registry takes them in
    // this form, while the bare executor gets them through Resolved.
    Params params;
    R expected;
    Direct direct;  // the class called directly (successes only)
};

// Binds an operation's name to its executor function with a null context, the same context
// RunCases hands to the registry. An operation that joins the case table needs an entry here too:
// std::map::at throws std::out_of_range for a name it does not hold.
Executor ExecutorOf(const std::string& op) {
    namespace s = lumivex::spi;
    static const std::map<std::string, R (*)(CZylImage*, CZylImage*, const Params&, lumivex::ImageProcExecuteContext*)>
        table = {{"brightness_adjustment", &s::execute_brightness_adjustment},
                 {"arithmetic_calculation", &s::execute_arithmetic_calculation},
                 {"color_balance", &s::execute_color_balance},
                 {"color_level_balance", &s::execute_color_level_balance},
                 {"color_adjustment", &s::execute_color_adjustment}};
    // The function pointer is copied out of the table, so the returned closure holds no reference
    // into it.
    const auto f = table.at(op);
    return [f](CZylImage* d, CZylImage* src, const Params& p) { return f(d, src, p, nullptr); };
}

// Runs every case through the registry (result, and an untouched
// destination on refusal) and, for the successes, the executor and the
// class on copies of the source.
void RunCases(const std::vector<UnaryCase>& cases) {
    // Raised before each image, so no two images share a seed: the first case uses 101 for its
    // source and 102 for its destination. With different noise in the two, a destination that was
    // never written cannot pass for a correct result.
    std::uint32_t seed = 100;
    for (const UnaryCase& c : cases) {
        // The destination starts with the source's shape and levels, so that
        // the registry's preparation (levels copied, or a colour image made
        // and its state reset) leaves the pixels and levels the classes read
        // as they are on a copy of the source.
        auto src = Noise(37, 23, c.planes, ++seed, 100.0f, 900.0f);
        // A colour operation gets a three-plane destination even when the source is grey. In
        // "balance of a grey source" the source has one plane and the destination three, so a
        // refusal must leave all three as they were.
        const bool colour = Registry().get(c.op)->record().response() == Resp::Color;
        auto dst = Noise(37, 23, colour ? 3 : c.planes, ++seed, 100.0f, 900.0f);
        // Taken before the run, as it is the only record of the destination's noise to hold a
        // refusal against.
        const auto before = Pixels(*dst);
        // Goes by name through the registry, so its checks and its preparation of the destination
        // are tested along with the executor.
        const R got = Registry().execute_unary(c.op, dst.get(), src.get(), c.params, nullptr);
        EXPECT_EQ(got, c.expected) << c.what;
        if (c.expected != R::Success) {
            EXPECT_EQ(Pixels(*dst), before) << c.what << ": the destination was written";
            continue;
        }
        // The executor and the class write to separate copies of the source, so neither sees the
        // other's output and both start from the same pixels and levels. The source itself stays
        // available as the input for both.
        auto executed = Copy(*src), direct = Copy(*src);
        // Calling the executor directly skips the registry, so Resolved has to fill in what the
        // case left out. "divide, cut_zero omitted" gets its False this way, which the direct call
        // writes as 0.
        EXPECT_EQ(ExecutorOf(c.op)(executed.get(), src.get(), Resolved(c.op, c.params)), R::Success) << c.what;
        c.direct(*direct, src.get());
        EXPECT_EQ(Difference(*executed, *direct), "") << c.what;
        // Compares the registry's result with the class's. Together with the line above, this
        // makes all three routes agree bit for bit.
        EXPECT_EQ(Difference(*dst, *direct), "") << c.what << " (through the registry)";
    }
}

// The mean grey level: a colour image adds its plane means in float, green
// first, and divides in double.
double MeanGrey(CZylImage& s) {
    // The order of the additions matters: a float sum is rounded after each step, so adding plane
    // 0 first could change the last bit of the mean, and the comparison in RunCases allows no
    // tolerance. Casting the planes to double before adding would change the result in the same
    // way.
    if (s.GetPlanes() == 3) return double(s.GetAvrGray256f(1) + s.GetAvrGray256f(0) + s.GetAvrGray256f(2)) / 3.0;
    return s.GetAvrGray256f(0);
}

// The arrays are captured by value because the closure outlives the call that made it. The
// pointers from data() therefore point into the closure and stay valid while Do runs.
Direct Bright(std::array<float, 3> b, std::array<float, 3> c) {
    return [=](CZylImage& d, CZylImage* s) {
        // The mean is taken from the source when the case runs, since no image exists yet while
        // the table is being built.
        lumivex::LentImage<CImgBright>(d)->Do(b.data(), c.data(), MeanGrey(*s), s, nullptr, 0);
    };
}

TEST(SpiBrightnessColour, ExecutorsMatchTheirClassesAndRefuseBeforeWriting) {
    using V = std::vector<double>;
    // The params carry 1.2 as a double, while the class takes floats. Rounding it here gives the
    // class the nearest float, about 1.2000000477, as the converted argument.
    const float c12 = float(1.2);
    // The same nine numbers as `mv` below, in the same order: this form is for the class, the list
    // is for the params. Change both together, or the matrix cases compare two different
    // corrections.
    const tagMATRIX m{0.9, 0.1, 0.0, 0.05, 0.9, 0.05, 0.0, 0.2, 0.8};
    const V mv = {0.9, 0.1, 0.0, 0.05, 0.9, 0.05, 0.0, 0.2, 0.8};
    // Builds the direct call for the matrix cases. The inner closure copies the matrix, so &m
    // there points to its own copy. The strength is fixed at 0.7, which the successful matrix rows
    // must also give. A failed ASSERT_TRUE leaves only this closure, and RunCases still goes on to
    // its comparisons.
    const auto colour = [&](ToneOffset tone, float offset, int round) {
        return [=](CZylImage& d, CZylImage* s) {
            ASSERT_TRUE(lumivex::LentImage<CImgColorCorrect>(d)->Do(&m, 0.7, tone, offset, round, s, nullptr, 0));
        };
    };
    // InvalidParameters rows have a source with enough planes and one wrong argument: a list not
    // of the right length, a list beside a scalar, 10 where 10.0 is taken, a foreign enumeration,
    // or VALUE without its offset. UnexpectedImage rows have good arguments and a grey source.
    // Keeping one cause per row makes the expected code unambiguous. The direct call for dividing
    // by 0 does nothing, because its destination already starts as a copy of the source.
    const std::vector<UnaryCase> cases = {
        {"brightness scalars on colour", "brightness_adjustment", 3,
         Params().set("brightness", 10.0).set("contrast", 1.2), R::Success, Bright({10, 10, 10}, {c12, c12, c12})},
        {"brightness per plane", "brightness_adjustment", 3,
         Params().set("brightness", V{10, 0, -10}).set("contrast", V{1, 1, 1}), R::Success,
         Bright({10, 0, -10}, {1, 1, 1})},
        {"brightness on grey: plane 0's mean", "brightness_adjustment", 1,
         Params().set("brightness", -5.5).set("contrast", 0.8), R::Success,
         Bright({-5.5f, -5.5f, -5.5f}, {0.8f, 0.8f, 0.8f})},
        {"brightness list of two",
         "brightness_adjustment",
         3,
         Params().set("brightness", V{10, 0}).set("contrast", V{1, 1, 1}),
         R::InvalidParameters,
         {}},
        {"contrast list of four",
         "brightness_adjustment",
         3,
         Params().set("brightness", V{1, 2, 3}).set("contrast", V{1, 1, 1, 1}),
         R::InvalidParameters,
         {}},
        {"brightness list, contrast scalar",
         "brightness_adjustment",
         3,
         Params().set("brightness", V{1, 2, 3}).set("contrast", 1.0),
         R::InvalidParameters,
         {}},
        {"brightness as int32",
         "brightness_adjustment",
         3,
         Params().set("brightness", 10).set("contrast", 1.0),
         R::InvalidParameters,
         {}},

        {"divide, cut_zero omitted", "arithmetic_calculation", 3,
         Params().set("value", 4.0).set("method", Enum("ArithmeticOperator", "DIV")), R::Success,
         [](CZylImage& d, CZylImage* s) { CImgCalculation::Run(d, 4.0, CImgCalculation::DIV, 0, s, nullptr, 0); }},
        {"subtract with cut", "arithmetic_calculation", 1,
         Params().set("value", 500.0).set("method", Enum("ArithmeticOperator", "SUB")).set("cut_zero", true),
         R::Success,
         [](CZylImage& d, CZylImage* s) { CImgCalculation::Run(d, 500.0, CImgCalculation::SUB, 1, s, nullptr, 0); }},
        {"divide by 0 copies the source", "arithmetic_calculation", 1,
         Params().set("value", 0.0).set("method", Enum("ArithmeticOperator", "DIV")), R::Success,
         [](CZylImage&, CZylImage*) {}},
        {"operator of another enumeration",
         "arithmetic_calculation",
         1,
         Params().set("value", 1.0).set("method", Enum("StackingMethod", "ADD")),
         R::InvalidParameters,
         {}},

        {"balance", "color_balance", 3, Params().set("red", 5.0).set("green", -3.0).set("blue", 12.5), R::Success,
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<CImgColorBalance>(d)->Do(5.0, -3.0, 12.5, s, nullptr, 0);
         }},
        {"balance of a grey source",
         "color_balance",
         1,
         Params().set("red", 5.0).set("green", 0.0).set("blue", 0.0),
         R::UnexpectedImage,
         {}},

        {"level balance, green 0", "color_level_balance", 3,
         Params().set("red", 2.0).set("green", 0.0).set("blue", 0.5), R::Success,
         [](CZylImage& d, CZylImage* s) {
             // The copy comes first because a green of 0 keeps the levels it brings, as the check
             // after the table shows.
             ASSERT_TRUE(d.CopyImage(*s, CZylImage::ProgressTarget{}, nullptr));
             lumivex::LentImage<CImgColorLevelBalance>(d)->Do(2.0, 0.0, 0.5, s, 0);
         }},
        {"level balance of a grey source",
         "color_level_balance",
         1,
         Params().set("red", 2.0).set("green", 1.0).set("blue", 1.0),
         R::UnexpectedImage,
         {}},

        {"matrix, MIN without offset", "color_adjustment", 3,
         Params().set("matrix", mv).set("strength", 0.7).set("tone", Enum("ToneMode", "MIN")).set("round_zero", true),
         R::Success, colour(ToneOffset::MIN, 0.0f, 1)},
        {"matrix, VALUE with offset", "color_adjustment", 3,
         Params()
             .set("matrix", mv)
             .set("strength", 0.7)
             .set("tone", Enum("ToneMode", "VALUE"))
             .set("tone_offset", 321.25f)
             .set("round_zero", false),
         R::Success, colour(ToneOffset::VALUE, 321.25f, 0)},
        {"matrix, VALUE without offset",
         "color_adjustment",
         3,
         Params().set("matrix", mv).set("strength", 0.7).set("tone", Enum("ToneMode", "VALUE")).set("round_zero", true),
         R::InvalidParameters,
         {}},
        {"matrix of eight",
         "color_adjustment",
         3,
         Params()
             .set("matrix", V{1, 0, 0, 0, 1, 0, 0, 0})
             .set("strength", 1.0)
             .set("tone", Enum("ToneMode", "NONE"))
             .set("round_zero", true),
         R::InvalidParameters,
         {}},
        {"offset as float64",
         "color_adjustment",
         3,
         Params()
             .set("matrix", mv)
             .set("strength", 0.7)
             .set("tone", Enum("ToneMode", "VALUE"))
             .set("tone_offset", 321.25)
             .set("round_zero", true),
         R::InvalidParameters,
         {}},
        {"matrix of a grey source",
         "color_adjustment",
         1,
         Params().set("matrix", mv).set("strength", 0.7).set("tone", Enum("ToneMode", "NONE")).set("round_zero", true),
         R::UnexpectedImage,
         {}},
    };
    RunCases(cases);

    // Divide by 0 leaves the source's pixels in the destination.
    auto src = Noise(16, 9, 1, 5);
    // Starts empty, unlike the destinations in RunCases, so the shape as well as the pixels must
    // come from the run.
    CZylImage dst;
    ASSERT_EQ(
        Registry().execute_unary("arithmetic_calculation", &dst, src.get(),
                                 Params().set("value", 0.0).set("method", Enum("ArithmeticOperator", "DIV")), nullptr),
        R::Success);
    EXPECT_EQ(Pixels(dst), Pixels(*src));
    // Green 0 keeps plane 1's levels as copied.
    auto colourSrc = Noise(16, 9, 3, 6, 100.0f, 900.0f);
    // Levels set by hand on plane 1 alone, so that finding 123 and 456 in the result shows they
    // came from this plane of the source.
    ASSERT_TRUE(colourSrc->SetLevel(1, 123.0, 456.0));
    CZylImage balanced;
    ASSERT_EQ(Registry().execute_unary("color_level_balance", &balanced, colourSrc.get(),
                                       Params().set("red", 2.0).set("green", 0.0).set("blue", 0.5), nullptr),
              R::Success);
    EXPECT_EQ(balanced.GetLevelMin(1), 123.0);
    EXPECT_EQ(balanced.GetLevelMax(1), 456.0);
    // Red 2.0 halves the maximum of plane 0, so 900 would become 450. Halving is exact in binary,
    // which is why the doubles can be compared without a tolerance.
    EXPECT_EQ(balanced.GetLevelMax(0), colourSrc->GetLevelMax(0) / 2.0);
}

// Covers the form of execute_unary that takes no source: the image is both input and output, so
// the expected result has to be made on a second copy.
TEST(SpiBrightnessColour, ColourMatrixInPlace) {
    const std::vector<double> mv = {0.9, 0.1, 0.0, 0.05, 0.9, 0.05, 0.0, 0.2, 0.8};
    const tagMATRIX m{0.9, 0.1, 0.0, 0.05, 0.9, 0.05, 0.0, 0.2, 0.8};
    const auto params =
        Params().set("matrix", mv).set("strength", 0.5).set("tone", Enum("ToneMode", "MIN")).set("round_zero", false);
    // The copy must be made before the run below, which overwrites `image`.
    auto image = Noise(30, 20, 3, 11), direct = Copy(*image);
    ASSERT_EQ(Registry().execute_unary("color_adjustment", image.get(), params, nullptr), R::Success);
    // No source is handed over, so the class works on `direct` itself. The offset is 0.0f because
    // the params give none, and round_zero false becomes 0.
    ASSERT_TRUE(lumivex::LentImage<CImgColorCorrect>(*direct)->Do(&m, 0.5, ToneOffset::MIN, 0.0f, 0, 0));
    EXPECT_EQ(Difference(*image, *direct), "");
    // The in-place executor refuses a grey image of its own.
    auto grey = Noise(30, 20, 1, 12);
    // Serves both refusals below, so the second check also shows that the two runs together left
    // the grey image alone.
    const auto before = Pixels(*grey);
    EXPECT_EQ(
        lumivex::spi::execute_color_adjustment_in_place(grey.get(), Resolved("color_adjustment", params), nullptr),
        R::UnexpectedImage);
    EXPECT_EQ(Pixels(*grey), before);
    // Through the registry the planes are checked before the colour
    // preparation could give the grey image three planes.
    EXPECT_EQ(Registry().execute_unary("color_adjustment", grey.get(), params, nullptr), R::UnexpectedImage);
    EXPECT_EQ(grey->GetPlanes(), 1);
    EXPECT_EQ(Pixels(*grey), before);
}

// --- Registrations ---

using Kind = lumivex::ImageProcExecutor::Kind;
using Pl = lumivex::ImageProcSpecification::ExpectPlanes;

// What the registry is expected to report for one operation. `op` is the lookup key and must be
// spelled as registered, "lab_composit" included.
struct Registration {
    const char* op;
    Kind kind;
    Resp response;
    // One entry for each source, in argument order: {M, C} asks for a mono first image and a
    // colour second one. The whole vector is compared, so its length counts too.
    std::vector<Pl> planes;
    // The test expects instant processing to be the exact opposite, so rotate90, flip and
    // select_channel, with false here, must report as instant.
    bool editable;
    // Whether the executor has a form without a separate source and one with it. These are
    // compared for unary rows only.
    bool in_place, out_of_place;
};

TEST(SpiAdjustRegistrations, KindsResponsesPlanesAndEditModes) {
    const Pl A = Pl::Any, M = Pl::Mono, C = Pl::Color;
    const Registration table[] = {
        {"brightness_adjustment", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"arithmetic_calculation", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"color_balance", Kind::Unary, Resp::Color, {C}, true, false, true},
        {"color_level_balance", Kind::Unary, Resp::Color, {C}, true, false, true},
        {"color_adjustment", Kind::Unary, Resp::Color, {C}, true, true, true},
        {"cmy_composite", Kind::Ternary, Resp::Color, {M, M, M}, true, false, true},
        {"stack", Kind::Binary, Resp::Same, {A, A}, true, false, true},
        {"crop", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"change_resolution", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"rotate", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"rotate90", Kind::Unary, Resp::Same, {A}, false, false, true},
        {"flip", Kind::Unary, Resp::Same, {A}, false, false, true},
        {"resize", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"soft_binning", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"roll", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"cutoff", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"pinpoint_tone_curve_adjustment", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"histogram_equalization", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"select_channel", Kind::Unary, Resp::Mono, {C}, false, false, true},
        {"pseudo_color", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"hue_adjustment", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"lab_color_adjustment", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"posterize", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"tone_curve_adjustment", Kind::Unary, Resp::Same, {A}, true, false, true},
        {"rgb_composite", Kind::Ternary, Resp::Color, {M, M, M}, true, false, true},
        {"lrgb_composite", Kind::Binary, Resp::Color, {M, C}, true, false, true},
        {"lab_composit", Kind::Binary, Resp::Color, {M, A}, true, false, true},
        {"lrgb_composite_preview", Kind::Binary, Resp::Color, {M, C}, true, false, true},
        {"mosaic", Kind::Binary, Resp::Same, {A, A}, true, false, true},
    };
    auto& r = Registry();
    for (const Registration& g : table) {
        const auto e = r.get(g.op);
        // Must be an ASSERT because the lines below dereference `e`. A missing name therefore ends
        // the test, and the rows after it are not checked.
        ASSERT_TRUE(e) << g.op;
        EXPECT_EQ(e->kind(), g.kind) << g.op;
        EXPECT_EQ(e->record().response(), g.response) << g.op;
        EXPECT_EQ(e->record().planes(), g.planes) << g.op;
        EXPECT_EQ(r.is_editable_processing(g.op), g.editable) << g.op;
        EXPECT_EQ(r.is_instant_processing(g.op), !g.editable) << g.op;
        // as_unary is asked only of executors whose row says Unary, since the two forms are a
        // matter for that kind.
        if (g.kind == Kind::Unary) {
            EXPECT_EQ(e->as_unary()->has_inplace(), g.in_place) << g.op;
            EXPECT_EQ(e->as_unary()->has_out_of_place(), g.out_of_place) << g.op;
        }
        EXPECT_FALSE(r.is_discard_history_commit(g.op)) << g.op;
    }
}

// Parameters in definition order with their types and defaults (the
// defaults' texts as scripts write them).
TEST(SpiAdjustRegistrations, DefaultsAsTheirOperationsDefineThem) {
    struct Default {
        const char* op;
        const char* name;
        std::string text;
    };
    // Each row names a parameter that the params built below leave out. Operations without a
    // branch there, such as rotate90 or rgb_composite, must resolve from no arguments at all.
    const Default defaults[] = {
        {"arithmetic_calculation", "cut_zero", "False"},
        {"change_resolution", "method", "lumivex.InterpolationMethod.BICUBIC"},
        {"rotate", "expand", "True"},
        {"rotate", "interpolation_method", "lumivex.InterpolationMethod.BICUBIC"},
        {"rotate90", "clockwise", "True"},
        {"roll", "fits_coord", "True"},
        {"histogram_equalization", "DEBUG", "False"},
        {"tone_curve_adjustment", "preset", "lumivex.ToneCurvePreset.LINEAR"},
        {"tone_curve_adjustment", "preset_b", "lumivex.ToneCurvePreset.LINEAR"},
        {"stack", "use_level", "False"},
        {"rgb_composite", "r_scale", "1.0"},
        {"rgb_composite", "g_shift_x", "0.0"},
        {"rgb_composite", "interpolation", "lumivex.InterpolationMethod.BILINEAR"},
        {"lrgb_composite", "interpolation", "lumivex.InterpolationMethod.BICUBIC"},
        {"lrgb_composite", "level_cut", "False"},
        {"lab_composit", "interpolation", "lumivex.InterpolationMethod.BICUBIC"},
        {"lrgb_composite_preview", "scale", "1.0"},
    };
    lumivex::AutoNamingContext naming;
    for (const Default& d : defaults) {
        // The lambda is called on the spot to build the arguments for this row. It must not set
        // the parameter under test, or the check would read back the given value and not the
        // default.
        auto params = Resolved(d.op, [&] {
            // The fewest given parameters that let the operation resolve.
            Params p;
            // Both sizes are int32 and no unit is given; the percent case in
            // test_by_name_steps.cpp passes 50.0 with a unit instead.
            if (std::string(d.op) == "change_resolution") p.set("width", 10).set("height", 10);
            if (std::string(d.op) == "rotate") p.set("degrees", 1.0);
            if (std::string(d.op) == "roll") p.set("shift", 1).set("horizontal", true);
            if (std::string(d.op) == "tone_curve_adjustment") p.set("resolution", 256);
            if (std::string(d.op) == "arithmetic_calculation")
                p.set("value", 1.0).set("method", Enum("ArithmeticOperator", "ADD"));
            // Everything but use_level is given here, so that is the value Resolved has to supply
            // for the stack row.
            if (std::string(d.op) == "stack")
                p.set("shift_x", 0.0)
                    .set("shift_y", 0.0)
                    .set("rotate", 0.0)
                    .set("method", Enum("StackingMethod", "MEAN"))
                    .set("interpolation_method", Enum("InterpolationMethod", "NEAREST"));
            return p;
        }());
        // Checked before get, so that a default that was not filled in is reported with its
        // operation and name.
        ASSERT_TRUE(params.contains(d.name)) << d.op << " " << d.name;
        // Comparing text covers the kind of value along with the value: a scale reads "1.0", a
        // flag "False", and an enumeration its full dotted name.
        EXPECT_EQ(params.get(d.name).to_string(naming), d.text) << d.op << " " << d.name;
    }
}

}  // namespace
}  // namespace spitest
