// The composites, the stack and the mosaic by name: each executor against
// its class called directly with the converted arguments, bit for bit; a
// refused call leaves every source's standard centre as it was; the form of
// the RGB composite a call takes; the mosaic canvas against a numpy model;
// and the colours of resize and mosaic replayed from our own histories (raw
// values) and from "10.0" histories (display values).
#include "AdjustTestSupport.h"
#include "adjust/AdjustExecutors.h"
#include "composite/CompositeForms.h"

#include "qorspi/CompositeGeometry.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgLrgbCmpst.h"
#include "qorimg/ImgMosaic.h"
#include "qorimg/ImgRgbCmpst.h"
#include "qorimg/LentImage.h"

#include "qorcim/ImageHistoryNode.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace spitest {
namespace {

using V = std::vector<double>;
using Images = std::vector<CZylImage*>;
using Direct = std::function<void(CZylImage& dst, const Images& sources)>;

// One call and the answer it must give. The direct member is left empty for a refused call, which
// is fine because RunCases goes on to the next case before it would be called.
struct Case {
    const char* what;
    const char* op;
    // The number of entries also picks the arity of the call: {1, 1, 1} goes through
    // execute_ternary, {1, 3} through execute_binary.
    std::vector<int> planes;  // of each source
    Params params;
    R expected;
    Direct direct;  // successes
};

// Three sources take the ternary entry and everything else the binary one, so the list must hold
// at least two images.
R RunByName(const std::string& op, CZylImage* dst, const Images& s, const Params& p) {
    auto& r = Registry();
    if (s.size() == 3) return r.execute_ternary(op, dst, s[0], s[1], s[2], p, nullptr);
    return r.execute_binary(op, dst, s[0], s[1], p, nullptr);
}

// Takes the centres by value, so a snapshot stays as it was when a later call stores new centres
// in the same images.
std::vector<CfPoint> Centres(const std::vector<std::unique_ptr<CZylImage>>& images) {
    std::vector<CfPoint> c;
    for (const auto& i : images) c.push_back(i->GetStdCtr());
    return c;
}

// Compares exactly, without a tolerance: a centre is stored or left alone, never computed here, so
// even a tiny change means that a call touched it.
bool SameCentres(const std::vector<CfPoint>& a, const std::vector<CfPoint>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

// Sources of one call: noise with centres of their own, so that a centre the
// call stores is seen.
std::vector<std::unique_ptr<CZylImage>> Sources(const std::vector<int>& planes, std::uint32_t seed) {
    std::vector<std::unique_ptr<CZylImage>> s;
    for (int p : planes) {
        // The seed is raised before use, so each source has noise of its own. The same planes and
        // seed give the same images again, which is how RunCases gets equal sources for its three
        // runs.
        s.push_back(Noise(31, 19, p, ++seed, 100.0f, 900.0f));
        s.back()->SetStdCtr(7.25, 3.5);
    }
    return s;
}

// The pointers do not own the images: the vector passed in must outlive the result. The order of
// the sources is kept, as the calls tell them apart by position.
Images Raw(const std::vector<std::unique_ptr<CZylImage>>& s) {
    Images r;
    for (const auto& i : s) r.push_back(i.get());
    return r;
}

// Runs each case up to three times on equal inputs: through the registry by name, through the
// executor, and through the class. A refused case ends after the first run, with checks that
// nothing was touched.
void RunCases(const std::vector<Case>& cases) {
    std::uint32_t seed = 700;
    for (const Case& c : cases) {
        // Steps of ten keep the cases apart: the first case has seed 710, its sources use 711 to
        // 713 at most and its destination 719.
        seed += 10;
        auto sources = Sources(c.planes, seed);
        const auto centres = Centres(sources);
        // The destination starts as the registry leaves it for these
        // operations: the first source's size, three planes for the colour
        // composites, the sources' levels.
        const bool colour =
            Registry().get(c.op)->record().response() == lumivex::ImageProcSpecification::ExpectResponse::Color;
        // Noise rather than a blank image, so that a refused call which writes the destination is
        // noticed.
        auto dst = Noise(31, 19, colour ? 3 : c.planes[0], seed + 9, 100.0f, 900.0f);
        // Copied before the call by name writes dst. All three destinations begin equal, so pixels
        // that an operation leaves alone cannot make the runs differ.
        auto executedDst = Copy(*dst), directDst = Copy(*dst);
        const auto before = Pixels(*dst);
        // An EXPECT, not an ASSERT, so that one failing case does not hide the results of those
        // after it.
        EXPECT_EQ(RunByName(c.op, dst.get(), Raw(sources), c.params), c.expected) << c.what;
        if (c.expected != R::Success) {
            // A refusal has to come before the first write. A call that stored the first centre
            // and then refused the second would keep the pixels but fail the check of the centres.
            EXPECT_EQ(Pixels(*dst), before) << c.what << ": the destination was written";
            EXPECT_TRUE(SameCentres(Centres(sources), centres)) << c.what << ": a source's centre was changed";
            continue;
        }
        // Kept from the registry's run, to be compared at the end with the centres that the direct
        // run leaves on s3.
        const auto after = Centres(sources);
        // The executor and the class, each on sources of their own.
        auto s2 = Sources(c.planes, seed), s3 = Sources(c.planes, seed);
        // The executor is called without the registry in between, so it is given the resolved
        // parameters, while the call by name above got them as the case states them.
        const Params resolved = Resolved(c.op, c.params);
        namespace s = lumivex::spi;
        const std::string op = c.op;
        // Stays NotImplemented when no branch below knows the operation, so a case for a new
        // operation fails here until its branch is added.
        R r = R::NotImplemented;
        const auto i2 = Raw(s2);
        if (op == "cmy_composite")
            r = s::execute_cmy_composite(executedDst.get(), i2[0], i2[1], i2[2], resolved, nullptr);
        if (op == "rgb_composite")
            r = s::execute_rgb_composite(executedDst.get(), i2[0], i2[1], i2[2], resolved, nullptr);
        if (op == "stack") r = s::execute_stack(executedDst.get(), i2[0], i2[1], resolved, nullptr);
        if (op == "lrgb_composite") r = s::execute_lrgb_composite(executedDst.get(), i2[0], i2[1], resolved, nullptr);
        if (op == "lab_composit") r = s::execute_lab_composit(executedDst.get(), i2[0], i2[1], resolved, nullptr);
        if (op == "lrgb_composite_preview")
            r = s::execute_lrgb_composite_preview(executedDst.get(), i2[0], i2[1], resolved, nullptr);
        if (op == "mosaic") r = s::execute_mosaic(executedDst.get(), i2[0], i2[1], resolved, nullptr);
        EXPECT_EQ(r, R::Success) << c.what;
        // The direct call sets the centres on its sources itself, as the executor is expected to
        // do. That makes s3 the reference for the centres as well as directDst for the pixels.
        c.direct(*directDst, Raw(s3));
        // The class is the reference for both comparisons. If only the second one fails, the
        // difference comes from the way through the registry and not from the executor.
        EXPECT_EQ(Difference(*executedDst, *directDst), "") << c.what;
        EXPECT_EQ(Difference(*dst, *directDst), "") << c.what << " (through the registry)";
        EXPECT_TRUE(SameCentres(Centres(s2), Centres(s3))) << c.what << ": centres of the direct run";
        EXPECT_TRUE(SameCentres(after, Centres(s3))) << c.what << ": centres of the registry's run";
    }
}

// Joins prefix and name to one key: i = 0, k = 1 sets "c_shift_y" to -2.0, and i = 1, k = 3 sets
// "m_scale" to 1.1. The same twelve numbers stand as literals in Cmy and must be changed together
// with these.
Params CmyGeometry() {
    Params p;
    const double v[3][4] = {{1.5, -2.0, 3.0, 1.0}, {0.0, 0.5, -1.0, 1.1}, {-1.25, 0.0, 0.0, 0.9}};
    const char* prefix[3] = {"c_", "m_", "y_"};
    const char* names[4] = {"shift_x", "shift_y", "rotate", "scale"};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) p.set(std::string(prefix[i]) + names[k], v[i][k]);
    return p;
}

// The direct call that goes with CmyGeometry. The flag says whether the class turns about stored
// centres.
Direct Cmy(int flag, CInterp::Method m) {
    return [=](CZylImage& d, const Images& s) {
        // With flag 0 the loop ends before its first pass and the centres stay alone. With flag 1
        // it stores (10, 5), (11, 4) and (12, 3), the values the case with given centres passes as
        // parameters.
        for (int i = 0; i < 3 && flag; ++i) s[std::size_t(i)]->SetStdCtr(10.0 + i, 5.0 - i);
        // The lent wrapper is a temporary that ends with this statement, so it is gone before
        // RunCases reads the destination.
        lumivex::LentImage<CImgCmyComposit>(d)->Do(s[0], 1.5, -2.0, 3.0, 1.0, s[1], 0.0, 0.5, -1.0, 1.1, s[2], -1.25,
                                                   0.0, 0.0, 0.9, flag, m, nullptr, 0, 0);
    };
}

TEST(SpiComposites, CmyAndStackMatchTheirClassesAndRefuseWithCentresUnchanged) {
    const auto interp = [](const char* n) { return Enum("InterpolationMethod", n); };
    const auto stacking = [](const char* n) { return Enum("StackingMethod", n); };
    // The changes of a case are applied last, so they can replace a value set here, as the case
    // with an interpolation of another enumeration does.
    const auto cmy = [&](std::function<void(Params&)> more) {
        auto p = CmyGeometry();
        p.set("interpolation", interp("BILINEAR"));
        more(p);
        return p;
    };
    // As for cmy, the changes come last. The shifts and the angle are repeated as literals in
    // doStack, and the two must agree.
    const auto stack = [&](const char* method, std::function<void(Params&)> more) {
        auto p = Params()
                     .set("shift_x", 2.5)
                     .set("shift_y", -1.0)
                     .set("rotate", 4.0)
                     .set("method", stacking(method))
                     .set("interpolation_method", interp("BICUBIC"));
        more(p);
        return p;
    };
    const auto none = [](Params&) {};
    // Builds the direct call of a stack. A null scale selects Do and any other pointer DoMag, even
    // when it points to 1.0. The defaults the cases rely on show in the arguments: weight 0.5,
    // level 1.0 and 0 pixels where none are given.
    const auto doStack = [](CImgComposit::Method m, double weight, double level, int pixels, bool centre,
                            const double* scale) {
        return [=](CZylImage& d, const Images& s) {
            // Only the second image gets the centre. The first keeps the one from Sources, and the
            // comparison of centres would show it if the executor stored there too.
            if (centre) s[1]->SetStdCtr(10.5, -3.0);
            lumivex::LentImage<CImgComposit> lent(d);
            auto& op = *lent;
            if (scale)
                op.DoMag(s[0], s[1], 2.5, -1.0, 4.0, centre, *scale, m, CInterp::BICUBIC, weight, 0, 0, level, pixels,
                         nullptr, 0, -1);
            else
                op.Do(s[0], s[1], 2.5, -1.0, 4.0, centre, m, CInterp::BICUBIC, weight, 0, 0, level, pixels, nullptr, 0,
                      -1);
        };
    };
    // The lambda from doStack keeps the pointer and not the number, so the value has to live for
    // as long as the cases do.
    static const double one = 1.0;
    const std::vector<Case> cases = {
        {"cmy without centres", "cmy_composite", {1, 1, 1}, cmy(none), R::Success, Cmy(0, CInterp::BILINEAR)},
        {"cmy about given centres",
         "cmy_composite",
         {1, 1, 1},
         cmy([](Params& p) {
             p.set("c_center", V{10, 5}).set("m_center", V{11, 4}).set("y_center", V{12, 3});
         }),
         R::Success,
         Cmy(1, CInterp::BILINEAR)},
        {"cmy with only a magenta centre",
         "cmy_composite",
         {1, 1, 1},
         cmy([](Params& p) {
             // Centres are given for all three colours or for none. This case leaves out the first
             // and the next one the middle, so looking at cyan alone would not be enough to find
             // the gap.
             p.set("m_center", V{11, 4});
         }),
         R::MissingParameter,
         {}},
        {"cmy with a cyan centre but none for magenta",
         "cmy_composite",
         {1, 1, 1},
         cmy([](Params& p) {
             p.set("c_center", V{10, 5}).set("y_center", V{12, 3});
         }),
         R::MissingParameter,
         {}},
        {"cmy with a centre of three values",
         "cmy_composite",
         {1, 1, 1},
         cmy([](Params& p) {
             // A centre that is present but has the wrong length is InvalidParameters, not
             // MissingParameter. The other two are valid, so the answer can only come from the
             // length.
             p.set("c_center", V{10, 5, 1}).set("m_center", V{11, 4}).set("y_center", V{12, 3});
         }),
         R::InvalidParameters,
         {}},
        {"cmy with centres and an interpolation of another enumeration",
         "cmy_composite",
         {1, 1, 1},
         cmy([&](Params& p) {
             p.set("c_center", V{10, 5}).set("m_center", V{11, 4}).set("y_center", V{12, 3});
             // The centres are valid and the fault lies elsewhere, so an executor that stored them
             // before it checked the interpolation would be caught by the comparison of centres.
             p.set("interpolation", stacking("MEAN"));
         }),
         R::InvalidParameters,
         {}},

        {"stack by mean, weight 0.5",
         "stack",
         {3, 3},
         stack("MEAN", none),
         R::Success,
         doStack(CImgComposit::MEAN, 0.5, 1.0, 0, false, nullptr)},
        {"stack about a centre, negatives accepted",
         "stack",
         {1, 1},
         stack("ADD",
               [](Params& p) {
                   // The centre lies above the image, at y = -3, and is still accepted: the limit
                   // tested further down applies at the far edges.
                   p.set("center", V{10.5, -3.0});
               }),
         R::Success,
         doStack(CImgComposit::ADD, 0.5, 1.0, 0, true, nullptr)},
        {"stack weighted",
         "stack",
         {1, 1},
         stack("WEIGHTED_MEAN", [](Params& p) { p.set("weight", 0.25); }),
         R::Success,
         doStack(CImgComposit::WEIGHTED_MEAN, 0.25, 1.0, 0, false, nullptr)},
        {"stack by neighbours",
         "stack",
         {1, 1},
         stack("NBR", [](Params& p) { p.set("nbr_level", 0.8).set("nbr_pixel", 2); }),
         R::Success,
         doStack(CImgComposit::NBR, 0.5, 0.8, 2, false, nullptr)},
        {"stack with scale 1 takes the scaled form",
         "stack",
         {1, 1},
         stack("DARKER", [](Params& p) { p.set("scale", 1.0); }),
         R::Success,
         doStack(CImgComposit::DARKER, 0.5, 1.0, 0, false, &one)},
        {"stack about x at the second image's width",
         "stack",
         {1, 1},
         stack("MEAN",
               [](Params& p) {
                   // The sources are 31 x 19, so x = 31 is the first value past the last column
                   // and is refused; the limit itself is excluded. The y of 2 is in range, so only
                   // x can be the cause.
                   p.set("center", V{31.0, 2.0});
               }),
         R::InvalidParameters,
         {}},
        {"stack about y at the second image's height",
         "stack",
         {1, 1},
         stack("MEAN",
               [](Params& p) {
                   // The same limit for the height: y = 19 is refused while x = 3 is in range.
                   p.set("center", V{3.0, 19.0});
               }),
         R::InvalidParameters,
         {}},
        {"stack about a centre of one value",
         "stack",
         {1, 1},
         stack("MEAN", [](Params& p) { p.set("center", V{3.0}); }),
         R::InvalidParameters,
         {}},
        {"stack weighted without weight",
         "stack",
         {1, 1},
         stack("WEIGHTED_MEAN",
               [](Params& p) {
                   // The mean runs without a weight, but the weighted mean must be given one. The
                   // valid centre (3, 2) differs from the (7.25, 3.5) of Sources, so storing it
                   // before the refusal would show.
                   p.set("center", V{3.0, 2.0});
               }),
         R::InvalidParameters,
         {}},
        {"stack by neighbours without pixels",
         "stack",
         {1, 1},
         stack("NBR",
               [](Params& p) {
                   // The level alone is not enough for this method. The answer is
                   // InvalidParameters and not MissingParameter, as with the absent weight.
                   p.set("center", V{3.0, 2.0}).set("nbr_level", 0.8);
               }),
         R::InvalidParameters,
         {}},
        {"stack with a centre and a method of another enumeration",
         "stack",
         {1, 1},
         stack("MEAN",
               [&](Params& p) {
                   // Replaces the valid method set by the helper; the centre is good, so it must
                   // still be unstored when the method is refused.
                   p.set("center", V{3.0, 2.0}).set("method", interp("NONE"));
               }),
         R::InvalidParameters,
         {}},
    };
    RunCases(cases);
}

// Which RGB form each call takes.
std::vector<std::string> g_forms;
// Stands in for the unscaled form and only notes the call. The forms are handed over as plain
// function addresses, which can carry no state, so the notes go to g_forms.
void RecordUnscaled(CZylImage&, const std::array<CZylImage*, 3>&, const std::array<lumivex::spi::ChannelPlacement, 3>&,
                    int flag, CInterp::Method m, lumivex::ImageProcExecuteContext*) {
    g_forms.push_back("unscaled " + std::to_string(flag) + " " + std::to_string(int(m)));
}
void RecordScaled(CZylImage&, const std::array<CZylImage*, 3>&, const std::array<lumivex::spi::ChannelPlacement, 3>& c,
                  int flag, CInterp::Method m, lumivex::ImageProcExecuteContext*) {
    // The scale noted is that of the second channel, green, whichever channel caused the scaled
    // form to be taken.
    g_forms.push_back("scaled " + std::to_string(flag) + " " + std::to_string(int(m)) + " " + Num(c[1].scale));
}

TEST(SpiComposites, RgbTakesTheUnscaledFormOnlyWhenEveryScaleIsExactlyOne) {
    // The order matters: the unscaled form comes first and the scaled one second.
    const lumivex::spi::RgbCompositeForms recorder{&RecordUnscaled, &RecordScaled};
    struct Form {
        Params params;
        std::string form;
    };
    // Scales of 1 given in full count the same as none given, while 1.0000001 is already a scale,
    // so the test has no tolerance. In the last entry blue's 0.5 forces the scaled form, yet the
    // text ends in 1 because green's scale is the one noted; its leading 1 is the flag raised by
    // the three centres.
    const Form forms[] = {
        {Params(), "unscaled 0 0"},
        {Params().set("g_scale", 1.0000001), "scaled 0 0 1.0000001"},
        {Params()
             .set("r_scale", 1.0)
             .set("g_scale", 1.0)
             .set("b_scale", 1.0)
             .set("interpolation", Enum("InterpolationMethod", "LANCZOS3")),
         "unscaled 0 3"},
        {Params().set("b_scale", 0.5).set("r_center", V{1, 2}).set("g_center", V{3, 4}).set("b_center", V{5, 6}),
         "scaled 1 0 1"},
    };
    for (const Form& f : forms) {
        auto s = Sources({1, 1, 1}, 900);
        auto dst = Noise(31, 19, 3, 901);
        // Emptied for each entry, so that the comparison of the whole list below also fails when a
        // call takes both forms or none.
        g_forms.clear();
        ASSERT_EQ(lumivex::spi::run_rgb_composite(dst.get(), s[0].get(), s[1].get(), s[2].get(),
                                                  Resolved("rgb_composite", f.params), nullptr, recorder),
                  R::Success);
        EXPECT_EQ(g_forms, std::vector<std::string>{f.form});
    }
}

TEST(SpiComposites, ColourCompositesMatchTheirClassesAndRefuseWithCentresUnchanged) {
    const auto interp = [](const char* n) { return Enum("InterpolationMethod", n); };
    // Repeats the numbers of rgbParams. What those leave unset appears here as its default: all of
    // green at 0, blue's vertical shift at 0 and bilinear interpolation.
    const auto rgbUnscaled = [](int flag) {
        return [=](CZylImage& d, const Images& s) {
            // The comma operators keep all three calls under the one condition; with semicolons
            // the last two would run for flag 0 as well.
            if (flag) s[0]->SetStdCtr(10, 20), s[1]->SetStdCtr(11, 21), s[2]->SetStdCtr(12, 22);
            lumivex::LentImage<CImgRgbCmpst>(d)->Do(s[0], 1.0, 2.0, 0.5, s[1], 0.0, 0.0, 0.0, s[2], -1.0, 0.0, -0.5,
                                                    flag, CInterp::BILINEAR, nullptr, nullptr, 0, std::string());
        };
    };
    const auto rgbParams = [](std::function<void(Params&)> more) {
        auto p = Params().set("r_shift_x", 1.0).set("r_shift_y", 2.0).set("r_rotate", 0.5);
        p.set("b_shift_x", -1.0).set("b_rotate", -0.5);
        more(p);
        return p;
    };
    const auto none = [](Params&) {};
    const std::vector<Case> cases = {
        {"rgb without centres", "rgb_composite", {1, 1, 1}, rgbParams(none), R::Success, rgbUnscaled(0)},
        {"rgb about given centres",
         "rgb_composite",
         {1, 1, 1},
         rgbParams([](Params& p) {
             p.set("r_center", V{10, 20}).set("g_center", V{11, 21}).set("b_center", V{12, 22});
         }),
         R::Success,
         rgbUnscaled(1)},
        {"rgb scaled",
         "rgb_composite",
         {1, 1, 1},
         rgbParams([](Params& p) { p.set("g_scale", 1.25); }),
         R::Success,
         [](CZylImage& d, const Images& s) {
             // The form of Do with a scale after each angle. One scale other than 1 sends all
             // three channels through it, red and blue with 1.0.
             lumivex::LentImage<CImgRgbCmpst>(d)->Do(s[0], 1.0, 2.0, 0.5, 1.0, s[1], 0.0, 0.0, 0.0, 1.25, s[2], -1.0,
                                                     0.0, -0.5, 1.0, 0, CInterp::BILINEAR, nullptr, nullptr, 0,
                                                     std::string());
         }},
        {"rgb with only a red centre",
         "rgb_composite",
         {1, 1, 1},
         rgbParams([](Params& p) {
             // As with cmy, one centre calls for the other two.
             p.set("r_center", V{10, 20});
         }),
         R::MissingParameter,
         {}},
        {"rgb with a green centre of one value",
         "rgb_composite",
         {1, 1, 1},
         rgbParams([](Params& p) {
             // All three centres are present and green's is too short, so this is
             // InvalidParameters where the case before was MissingParameter.
             p.set("r_center", V{10, 20}).set("g_center", V{11}).set("b_center", V{12, 22});
         }),
         R::InvalidParameters,
         {}},
        {"rgb with an interpolation of another enumeration",
         "rgb_composite",
         {1, 1, 1},
         rgbParams([](Params& p) {
             p.set("r_center", V{10, 20}).set("g_center", V{11, 21}).set("b_center", V{12, 22});
             // The value belongs to the mosaic's enumeration. The centres are valid, so this too
             // shows whether they are stored before every parameter has been checked.
             p.set("interpolation", Enum("MosaicMethod", "DARK"));
         }),
         R::InvalidParameters,
         {}},
        {"rgb of a colour source (the registry)", "rgb_composite", {3, 1, 1}, rgbParams(none), R::UnexpectedImage, {}},

        {"lrgb",
         "lrgb_composite",
         {1, 3},
         Params().set("l_shift_x", 1.0).set("rgb_rotate", 2.0).set("scale", 1.05).set("level_cut", true),
         R::Success,
         [](CZylImage& d, const Images& s) {
             // Lightness is taken from the first source and colour from the second. Both planes
             // are owned here and must live until DoLab returns, as it gets bare pointers.
             const auto l = s[0]->MakeLPlane();
             // The level cut is passed twice, here and near the end of DoLab's arguments, and both
             // follow the parameter level_cut.
             const auto ab = s[1]->MakeAbPlane(1);
             lumivex::LentImage<CImgLrgbCmpst>(d)->DoLab(l.get(), 1.0, 0.0, 0.0, ab.get(), 0.0, 0.0, 2.0, 0, 1.05,
                                                         CInterp::BICUBIC, 1, nullptr, 0);
         }},
        {"lrgb about centres",
         "lrgb_composite",
         {1, 3},
         Params().set("l_center", V{4, 5}).set("rgb_center", V{6, 7}).set("interpolation", interp("NEAREST")),
         R::Success,
         [](CZylImage& d, const Images& s) {
             // DoLab is given the planes and not the sources, so the centres go onto the sources
             // before the planes are made from them.
             s[0]->SetStdCtr(4, 5), s[1]->SetStdCtr(6, 7);
             const auto l = s[0]->MakeLPlane();
             const auto ab = s[1]->MakeAbPlane(0);
             lumivex::LentImage<CImgLrgbCmpst>(d)->DoLab(l.get(), 0.0, 0.0, 0.0, ab.get(), 0.0, 0.0, 0.0, 1, 1.0,
                                                         CInterp::NEAREST, 0, nullptr, 0);
         }},
        {"lrgb with a grey second source (the registry)", "lrgb_composite", {1, 1}, Params(), R::UnexpectedImage, {}},
        {"lrgb with only an L centre",
         "lrgb_composite",
         {1, 3},
         Params().set("l_center", V{4, 5}),
         R::MissingParameter,
         {}},

        {"lab, never a level cut",
         "lab_composit",
         {1, 3},
         Params().set("ab_shift_y", 1.5).set("l_rotate", 3.0).set("scale", 0.95),
         R::Success,
         [](CZylImage& d, const Images& s) {
             // Unlike lrgb, the sources go to DoLab as they are, with no planes made from them,
             // and the argument for the level cut is a fixed 0.
             lumivex::LentImage<CImgLrgbCmpst>(d)->DoLab(s[0], 0.0, 0.0, 3.0, s[1], 0.0, 1.5, 0.0, 0, 0.95,
                                                         CInterp::BICUBIC, 0, nullptr, 0);
         }},
        {"lab with a level cut given",
         "lab_composit",
         {1, 3},
         Params().set("level_cut", true),
         R::InvalidParameters,
         {}},
        {"lab with an ab centre of three",
         "lab_composit",
         {1, 3},
         Params().set("l_center", V{4, 5}).set("ab_center", V{6, 7, 8}),
         R::InvalidParameters,
         {}},

        {"lrgb preview",
         "lrgb_composite_preview",
         {1, 3},
         Params().set("rgb_shift_x", -2.0).set("l_center", V{4, 5}).set("rgb_center", V{6, 7}),
         R::Success,
         [](CZylImage& d, const Images& s) {
             // The preview uses DoLrgb on the sources themselves, again with no planes made, but
             // with the centres stored first.
             s[0]->SetStdCtr(4, 5), s[1]->SetStdCtr(6, 7);
             lumivex::LentImage<CImgLrgbCmpst>(d)->DoLrgb(s[0], 0.0, 0.0, 0.0, s[1], -2.0, 0.0, 0.0, 1, 1.0, nullptr, 0,
                                                          0, 0);
         }},
    };
    RunCases(cases);

    // Called directly, the LRGB composite answers a grey colour source itself.
    auto l = Noise(31, 19, 1, 1), grey = Noise(31, 19, 1, 2);
    // The same pair of images through the registry is refused as UnexpectedImage in the cases
    // above; without the registry the executor answers Failed.
    auto dst = Noise(31, 19, 3, 3);
    EXPECT_EQ(
        lumivex::spi::execute_lrgb_composite(dst.get(), l.get(), grey.get(), Resolved("lrgb_composite", {}), nullptr),
        R::Failed);
}

// Compares the bounds of the turned second image, the canvas and the position of the first image
// with the model. All are whole numbers, so the comparison is exact.
TEST(SpiMosaic, CanvasMatchesTheNumpyModelOfTheTurnedCorners) {
    // Sizes of the two images, then the centre of the turn, the shift and the angle in degrees, in
    // the order mosaic_canvas takes them.
    struct Placement {
        int w1, h1, w2, h2;
        double cx, cy, sx, sy, rotate;
    };
    // In the first entry the second image spans -10.2 to 89.8, which rounds outwards to -11 and
    // 90. The union with 0 to 100 is 111 wide and puts the first image at x = 11. The fifth entry
    // lies clear of the first image, and the last one lies wholly inside it.
    const Placement placements[] = {
        {100, 80, 100, 80, 50, 40, -10.2, 5.0, 0.0},   {100, 80, 60, 50, 30, 25, 20.5, -7.5, 0.0},
        {100, 80, 100, 80, 50, 40, 0.0, 0.0, 30.0},    {64, 48, 80, 40, 10.5, 33.25, -3.3, 60.7, -75.0},
        {50, 50, 50, 50, 25, 25, 200.0, -150.0, 90.0}, {30, 20, 10, 10, 5, 5, 5.0, 5.0, 180.0},
    };
    Oracle oracle;
    std::vector<std::pair<int, std::vector<std::int32_t>>> got;
    for (const Placement& p : placements) {
        const auto m = lumivex::spi::mosaic_canvas(p.w1, p.h1, p.w2, p.h2, p.cx, p.cy, p.sx, p.sy, p.rotate);
        ASSERT_TRUE(m);
        // The order of the ten numbers is part of the agreement with the model: the four edges of
        // the second image, the four of the canvas, then the place of the first image. The id ties
        // them to the model's answer.
        got.emplace_back(
            oracle.Add("canvas", {{"w1", std::to_string(p.w1)},
                                  {"h1", std::to_string(p.h1)},
                                  {"w2", std::to_string(p.w2)},
                                  {"h2", std::to_string(p.h2)},
                                  {"cx", Num(p.cx)},
                                  {"cy", Num(p.cy)},
                                  {"sx", Num(p.sx)},
                                  {"sy", Num(p.sy)},
                                  {"rotate", Num(p.rotate)}}),
            std::vector<std::int32_t>{m->second.left, m->second.top, m->second.right, m->second.bottom, m->canvas.left,
                                      m->canvas.top, m->canvas.right, m->canvas.bottom, m->base_x, m->base_y});
    }
    // One run answers every placement added above, so the answers can be read only after it.
    ASSERT_TRUE(oracle.Run());
    for (const auto& [id, values] : got) EXPECT_EQ(values, oracle.Ints(id)) << "placement " << id;
    // The example of the operation: the second image at (-11, 5, 90, 85), the
    // canvas 111 x 85 with the first image at (11, 0).
    EXPECT_EQ(got[0].second, (std::vector<std::int32_t>{-11, 5, 90, 85, -11, 0, 100, 85, 11, 0}));
    // Edges beyond an int are refused.
    EXPECT_FALSE(lumivex::spi::mosaic_canvas(10, 10, 10, 10, 5, 5, 3e9, 0, 0));
    // An empty rectangle adds nothing to the union. If it counted as the point (0, 0), the result
    // would be {0, 0, 4, 5}.
    EXPECT_EQ(lumivex::spi::united({0, 0, 0, 0}, {2, 3, 4, 5}), (lumivex::Rect{2, 3, 4, 5}));
}

TEST(SpiMosaic, ExecutorMatchesTheClassOnItsCanvas) {
    const auto method = [](const char* n) { return Enum("MosaicMethod", n); };
    // The colour always has three values here, also for one-plane sources, unless a case replaces
    // it. The shifts are repeated in the direct call below.
    const auto mosaic = [&](const char* m, bool level, std::function<void(Params&)> more) {
        auto p = Params()
                     .set("shift_x", -10.2)
                     .set("shift_y", 5.0)
                     .set("rotate", 0.0)
                     .set("method", method(m))
                     .set("outside_color", V{600, 350, 100})
                     .set("use_level", level);
        more(p);
        return p;
    };
    // Levels 100 .. 900: raw 600, 350, 100 are 159.375, 79.6875, 0 on the
    // display scale.
    const auto direct = [](CImgMosaic::METHOD m, std::array<float, 3> trans, std::array<float, 3> out, int level) {
        // The colours are captured as arrays by value, so the pointers passed to the class stay
        // valid when the case runs later.
        return [=](CZylImage& d, const Images& s) {
            // The second image spans -10.2 to 20.8 across and 5 to 24 down, rounded outwards to
            // -11 and 21. With the first image at 31 x 19 the canvas is 42 x 24, and the first
            // image starts at (11, 0). The class is given a canvas already of that size.
            ASSERT_TRUE(d.ChangeSize(42, 24));
            lumivex::LentImage<CImgMosaic>(d)->Do(s[0], 11, 0, s[1], -10.2, 5.0, 0.0, m, trans.data(), out.data(),
                                                  level, 0, nullptr, 0);
        };
    };
    // Only as many colour values are converted as the image has planes: with one plane, 600, 350,
    // 100 becomes 159.375, 350, 100. Missing values are filled with 0, as in the case with raw
    // levels.
    const std::vector<Case> cases = {
        {"overlap, colours converted",
         "mosaic",
         {3, 3},
         mosaic("OVERLAP", false, [](Params&) {}),
         R::Success,
         direct(CImgMosaic::OVERLAP, {0, 0, 0}, {159.375f, 79.6875f, 0.0f}, 0)},
        {"overlap ignores a transparent colour",
         "mosaic",
         {1, 1},
         mosaic("OVERLAP", false, [](Params& p) { p.set("transparent_color", V{500}); }),
         R::Success,
         direct(CImgMosaic::OVERLAP, {0, 0, 0}, {159.375f, 350.0f, 100.0f}, 0)},
        {"transparent, both converted",
         "mosaic",
         {3, 3},
         mosaic("TRANSPARENT", false,
                [](Params& p) {
                    // On levels 100 to 900 these are the top, the middle and the bottom: (500 -
                    // 100) / 800 * 255 is 127.5, and the other two become 255 and 0.
                    p.set("transparent_color", V{900, 500, 100});
                }),
         R::Success,
         direct(CImgMosaic::TRANSPARENT, {255.0f, 127.5f, 0.0f}, {159.375f, 79.6875f, 0.0f}, 0)},
        {"raw levels pass unconverted",
         "mosaic",
         {1, 1},
         mosaic("BRIGHT", true, [](Params& p) { p.set("outside_color", V{600}); }),
         R::Success,
         direct(CImgMosaic::BRIGHT, {0, 0, 0}, {600.0f, 0.0f, 0.0f}, 1)},
        {"transparent without its colour",
         "mosaic",
         {1, 1},
         mosaic("TRANSPARENT", false, [](Params&) {}),
         R::MissingParameter,
         {}},
        {"a method of another enumeration",
         "mosaic",
         {1, 1},
         mosaic("DARK", false, [](Params& p) { p.set("method", Enum("FlipMethod", "UPDOWN")); }),
         R::InvalidParameters,
         {}},
    };
    RunCases(cases);
    // A level range of 0 cannot be converted.
    auto a = Noise(31, 19, 1, 5), b = Noise(31, 19, 1, 6);
    // The maximum and the range are changed together so that the levels agree with each other.
    // Only the first source is altered, and that is enough for the refusal.
    a->LevelMaxRef()[0] = a->LevelMinRef()[0];
    a->LevelRangeRef()[0] = 0.0;
    CZylImage dst;
    EXPECT_EQ(
        Registry().execute_binary("mosaic", &dst, a.get(), b.get(), mosaic("OVERLAP", false, [](Params&) {}), nullptr),
        R::InvalidParameters);
}

// --- Replays of the colours ---

// A source whose history regenerates it: a fixture file opened by name.
std::unique_ptr<CZylImage> OpenFixture(const std::string& name) {
    auto image = std::make_unique<CZylImage>();
    // An EXPECT, because the ASSERT macros need a function that returns nothing. After a failed
    // opening the image is still returned and the caller goes on.
    EXPECT_EQ(Registry().execute_open_image("open_fits", image.get(), Fixture(name), {}, nullptr), R::Success);
    return image;
}

// The raw colours of the run's node, as display values of the image's
// levels.
std::vector<double> AsDisplay(const std::vector<double>& raw, const CZylImage& image) {
    // Values beyond the image's planes are copied unchanged, in line with the conversion the
    // mosaic makes. The image must have a level range other than 0, as the result of the
    // conversion is used directly.
    std::vector<double> v;
    for (std::size_t i = 0; i < raw.size(); ++i)
        v.push_back(i < std::size_t(image.GetPlanes()) ? *lumivex::spi::raw_to_display(image, int(i), raw[i]) : raw[i]);
    return v;
}

// The run's own history, then the same step as a "10.0" history recorded it
// (display values), both regenerated.
void ExpectReplays(const CZylImage& direct, const std::vector<std::string>& colours, const CZylImage& levels,
                   const std::string& what, bool colours_seen) {
    const auto node = direct.HistoryNode();
    ASSERT_TRUE(node) << what;
    const auto own = lumivex::generate(node, nullptr);
    ASSERT_TRUE(own) << what;
    EXPECT_EQ(Difference(direct, *own), "") << what << " from our own history";

    // The edits are made on a clone, so the node of the direct run keeps its raw colours.
    auto old = node->clone();
    for (const auto& name : colours)
        old->params().set(name, AsDisplay(old->params().get(name).get_float64_array(), levels));
    // The version tells generate to read the colours as display values. The new values and this
    // mark belong together: either one alone would give other colours.
    old->set_serialized_version("10.0");
    const auto replayed = lumivex::generate(old, nullptr);
    ASSERT_TRUE(replayed) << what;
    EXPECT_EQ(Difference(direct, *replayed), "") << what << " from a 10.0 history";

    // A version with an update letter is ours: its display values would be
    // converted once more.
    if (!colours_seen) return;
    // Only the version changes and the display values stay, so they are now read as raw ones. The
    // pixels can differ only where a colour is visible in the result, which is why the caller says
    // whether it is.
    auto updated = old->clone();
    updated->set_serialized_version("10.0a");
    const auto twice = lumivex::generate(updated, nullptr);
    ASSERT_TRUE(twice) << what;
    EXPECT_NE(Difference(direct, *twice), "") << what << " from a 10.0a history";
}

TEST(SpiColourReplays, ResizeAndMosaicGiveTheDirectRunsColours) {
    auto grey = OpenFixture("gray.fits");
    auto colour = OpenFixture("color.fits");

    // The new size has to leave a margin around the image. Without one the outside colour would
    // not reach any pixel and the last check of ExpectReplays could not hold.
    CZylImage resized;
    ASSERT_EQ(Registry().execute_unary("resize", &resized, colour.get(),
                                       Params()
                                           .set("width", 15)
                                           .set("height", 11)
                                           .set("align", Enum("ResizeAlign", "CENTER_CENTER"))
                                           .set("outside", V{250, 600, 800}),
                                       nullptr),
              R::Success);
    // The levels are those of the source, since they are the ones the colour was converted with.
    ExpectReplays(resized, {"outside"}, *colour, "resize", true);

    CZylImage joined;
    // The grey image serves as both sources, so one set of levels is enough to convert both
    // colours back.
    ASSERT_EQ(Registry().execute_binary("mosaic", &joined, grey.get(), grey.get(),
                                        Params()
                                            .set("shift_x", 4.5)
                                            .set("shift_y", -3.0)
                                            .set("rotate", 0.0)
                                            .set("method", Enum("MosaicMethod", "TRANSPARENT"))
                                            .set("outside_color", V{700})
                                            .set("use_level", false)
                                            .set("transparent_color", V{240}),
                                        nullptr),
              R::Success);
    // Shifted by 4.5, an image 9 wide ends at 13.5, which rounds outwards to 14. This confirms
    // that the canvas has grown beyond the image before the replays are compared.
    ASSERT_EQ(joined.GetWidth(), 14);
    // Without the level scale the grey canvas shows neither colour where no
    // image lies (the class fills 0 there), so only the equal replays tell.
    ExpectReplays(joined, {"outside_color", "transparent_color"}, *grey, "mosaic", false);
}

}  // namespace
}  // namespace spitest
