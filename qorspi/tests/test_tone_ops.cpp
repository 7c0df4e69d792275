// Tone and palette operations by name: each executor against its class
// called directly with the converted arguments, bit for bit; the channel
// selection against the source's plane; the refusals, which leave the
// destination as it was.
#include "AdjustTestSupport.h"
#include "adjust/AdjustExecutors.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace spitest {
namespace {

using Direct = std::function<void(CZylImage& dst, CZylImage* src)>;
using ExecFn = R (*)(CZylImage*, CZylImage*, const Params&, lumivex::ImageProcExecuteContext*);

// Gives the executor itself, so that a case can run it without the registry in between. The map is
// built on the first call and kept. A name missing from it makes at() throw std::out_of_range, so
// a case for a further operation needs an entry here as well.
ExecFn ExecutorOf(const std::string& op) {
    namespace s = lumivex::spi;
    static const std::map<std::string, ExecFn> table = {
        {"cutoff", &s::execute_cutoff},
        {"pinpoint_tone_curve_adjustment", &s::execute_pinpoint_tone_curve_adjustment},
        {"histogram_equalization", &s::execute_histogram_equalization},
        {"select_channel", &s::execute_select_channel},
        {"pseudo_color", &s::execute_pseudo_color},
        {"hue_adjustment", &s::execute_hue_adjustment},
        {"lab_color_adjustment", &s::execute_lab_color_adjustment},
        {"posterize", &s::execute_posterize}};
    return table.at(op);
}

// One row of the comparison below. A row that expects Success needs a callable in direct, because
// the loop calls it unconditionally and an empty std::function throws; a refused row leaves it as
// {} since the loop moves on before reaching it.
struct Case {
    const char* what;
    const char* op;
    // Planes of the source and of the destination alike.
    int planes;
    Params params;
    R expected;
    Direct direct;
};

// Each accepted case reaches the class by three routes, through the registry, through the executor
// and directly, and the three results must agree exactly. A refused case runs through the registry
// alone and is judged by its code and by the untouched destination.
TEST(SpiTonePalette, ExecutorsMatchTheirClassesAndRefuseBeforeWriting) {
    const auto palette = [](const char* name) { return Enum("PseudoColorPalette", name); };
    const auto channel = [](const char* name) { return Enum("SelectChannel", name); };
    // Builds the direct call for one channel. The destination is cut to one plane first, as the
    // executor does it, so both results have the same shape. The channel is captured by value
    // because the returned lambda outlives this call.
    const auto select = [](CImgSeparation::SelectChannel c) {
        return [c](CZylImage& d, CZylImage* s) {
            ASSERT_TRUE(d.ChangePlanes(1));
            lumivex::LentImage<CImgSeparation>(d)->Do(s, c, 0);
        };
    };
    const std::vector<Case> cases = {
        {"cutoff", "cutoff", 3, Params().set("min", 250.5f).set("max", 700.25f), R::Success,
         [](CZylImage& d, CZylImage* s) { lumivex::LentImage<CImgCutOff>(d)->Do(s, 250.5f, 700.25f, nullptr, 0); }},
        {"cutoff bounds in float64",
         "cutoff",
         1,
         Params().set("min", 250.5).set("max", 700.25),
         R::InvalidParameters,
         {}},
        {"pinpoint curve, shape first and points after", "pinpoint_tone_curve_adjustment", 3,
         Params()
             .set("stretch_point", 400.0)
             .set("shadow", 200.0)
             .set("highlight", 800.0)
             .set("strength", 3.0)
             .set("local_contrast", 1.5),
         R::Success,
         [](CZylImage& d, CZylImage* s) {
             // All five numbers are doubles, so the compiler would accept them in any order. They
             // are all different here, which lets an exchange of two of them show in the pixels.
             lumivex::LentImage<CImgPinpointToneCurve>(d)->Do(3.0, 1.5, 400.0, 200.0, 800.0, s, nullptr, 0);
         }},
        {"equalisation, repeatable", "histogram_equalization", 3, Params().set("DEBUG", true), R::Success,
         [](CZylImage& d, CZylImage* s) { ASSERT_TRUE(lumivex::LentImage<CImgHstEql>(d)->Do(s, true)); }},
        {"equalisation of distinct values by default", "histogram_equalization", 1, Params(), R::Success,
         [](CZylImage& d, CZylImage* s) { ASSERT_TRUE(lumivex::LentImage<CImgHstEql>(d)->Do(s, false)); }},
        {"green channel", "select_channel", 3, Params().set("channel", channel("GREEN")), R::Success,
         select(CImgSeparation::GREEN)},
        {"magenta channel", "select_channel", 3, Params().set("channel", channel("MAGENTA")), R::Success,
         select(CImgSeparation::MAGENTA)},
        {"channel of a grey source",
         "select_channel",
         1,
         Params().set("channel", channel("RED")),
         R::UnexpectedImage,
         {}},
        {"channel of another enumeration",
         "select_channel",
         3,
         Params().set("channel", palette("BLUE")),
         R::InvalidParameters,
         {}},
        {"pseudo colour", "pseudo_color", 3,
         Params().set("min", 200.0).set("max", 800.0).set("palette", palette("CINNABAR")).set("repeat", 2), R::Success,
         [](CZylImage& d, CZylImage* s) {
             // The parameters name the palette by text and this call uses the enumerator, so the
             // conversion from name to value is compared too.
             lumivex::LentImage<CImgFalseColor>(d)->Do(200.0, 800.0, CImgFalseColor::CINNABAR, 2, s, nullptr, 0);
         }},
        {"pseudo colour, repeat 0 passed on", "pseudo_color", 3,
         Params().set("min", 200.0).set("max", 800.0).set("palette", palette("RAINBOW2")).set("repeat", 0), R::Success,
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<CImgFalseColor>(d)->Do(200.0, 800.0, CImgFalseColor::RAINBOW2, 0, s, nullptr, 0);
         }},
        {"palette of another enumeration",
         "pseudo_color",
         3,
         Params().set("min", 0.0).set("max", 1.0).set("palette", channel("CYAN")).set("repeat", 1),
         R::InvalidParameters,
         {}},
        {"hue", "hue_adjustment", 3, Params().set("hue", 120.0).set("range", 60.0).set("adjust", 10.0), R::Success,
         [](CZylImage& d, CZylImage* s) {
             lumivex::LentImage<CImgHueAdjust>(d)->Do(120.0, 60.0, 10.0, s, nullptr, 0);
         }},
        {"Lab colour", "lab_color_adjustment", 3, Params().set("ap", 1.5).set("am", 1.2).set("bp", 0.8).set("bm", 0.5),
         R::Success,
         [](CZylImage& d, CZylImage* s) {
             // The class reads a Lab plane instead of the source image; the local keeps that plane
             // alive until Do has returned.
             const auto lab = s->MakeLabPlane();
             ASSERT_TRUE(lab);
             lumivex::LentImage<CImgLabColorEnhance>(d)->Do(lab.get(), 1.5, 1.2, 0.8, 0.5, nullptr, 0);
         }},
        {"posterize", "posterize", 3, Params().set("step", 6), R::Success,
         [](CZylImage& d, CZylImage* s) { lumivex::LentImage<CImgReduceTone>(d)->Do(6, s, nullptr, 0); }},
        {"posterize by 0 (the class takes 1)", "posterize", 1, Params().set("step", 0), R::Success,
         [](CZylImage& d, CZylImage* s) { lumivex::LentImage<CImgReduceTone>(d)->Do(1, s, nullptr, 0); }},
    };
    // Every case takes two seeds, refused ones included: 501 and 502 for the first, 503 and 504
    // for the second. A case inserted in the middle therefore changes the noise of all those after
    // it.
    std::uint32_t seed = 500;
    for (const Case& c : cases) {
        // Each run has a source of its own: equalisation sets its source's
        // levels.
        const auto original = Noise(33, 21, c.planes, ++seed, 100.0f, 900.0f);
        auto src = Copy(*original), src2 = Copy(*original), src3 = Copy(*original);
        // The destination starts as noise unrelated to the source, so a run that wrote nothing, or
        // left part of the image alone, cannot pass for a correct result.
        auto dst = Noise(33, 21, c.planes, ++seed, 100.0f, 900.0f);
        // Taken before the run, as the reference for the cases that must leave the destination
        // alone.
        const auto before = Pixels(*dst);
        EXPECT_EQ(Registry().execute_unary(c.op, dst.get(), src.get(), c.params, nullptr), c.expected) << c.what;
        if (c.expected != R::Success) {
            EXPECT_EQ(Pixels(*dst), before) << c.what << ": the destination was written";
            continue;
        }
        // These two start from the source's pixels, while dst started from other noise. When all
        // three agree, the result did not depend on what the destination held before.
        auto executed = Copy(*original), direct = Copy(*original);
        // The executor gets the parameters through Resolved, whereas the registry was given them
        // as the case states them. The equalisation case with empty Params needs this, since the
        // executor reads DEBUG in any case.
        EXPECT_EQ(ExecutorOf(c.op)(executed.get(), src2.get(), Resolved(c.op, c.params), nullptr), R::Success)
            << c.what;
        c.direct(*direct, src3.get());
        EXPECT_EQ(Difference(*executed, *direct), "") << c.what;
        EXPECT_EQ(Difference(*dst, *direct), "") << c.what << " (through the registry)";
    }
}

// Checks the selection against planes computed by the oracle instead of by the class, for the
// three names that stand for a plane of the source as it is.
TEST(SpiTonePalette, SelectedChannelsAreTheSourcesPlanes) {
    auto src = Noise(25, 17, 3, 77);
    Oracle oracle;
    // Answers can be read only after the single Run below, so each result waits here beside the id
    // that Add returned for it: three channels by two destinations, six entries.
    std::vector<std::pair<int, std::vector<float>>> got;
    for (const auto& [name, index] : std::vector<std::pair<const char*, int>>{{"RED", 0}, {"GREEN", 1}, {"BLUE", 2}}) {
        // A destination of one plane already, and one of three planes.
        for (int planes : {1, 3}) {
            // Seed 78 against the source's 77: a destination left unwritten would not match any
            // plane of the source.
            auto dst = Noise(25, 17, planes, 78);
            ASSERT_EQ(Registry().execute_unary("select_channel", dst.get(), src.get(),
                                               Params().set("channel", Enum("SelectChannel", name)), nullptr),
                      R::Success);
            // Holds for both destinations; the one with three planes has to lose two of them on
            // the way.
            ASSERT_EQ(dst->GetPlanes(), 1);
            auto args = oracle.Image(*src);
            args.push_back({"index", std::to_string(index)});
            got.emplace_back(oracle.Add("plane", args), Pixels(*dst));
        }
    }
    ASSERT_TRUE(oracle.Run());
    for (const auto& [id, pixels] : got) EXPECT_EQ(pixels, oracle.Floats(id)) << "case " << id;
}

// A grey source gives a colour image of the palette: through the black-body
// palette the window's lower end is black and its upper end white in every
// plane, and a partial rectangle leaves the source's grey outside it.
TEST(SpiTonePalette, PseudoColourOfAGreySourceIsAColourImage) {
    // The left half lies exactly on min and the right half exactly on max, so each pixel takes an
    // end colour of the palette and no interpolated value enters the comparison.
    const auto src = MakeImage(
        8, 4, 1, [](int x, int, int) { return x < 4 ? 200.0f : 800.0f; }, 0.0, 1000.0);
    const auto params = Params()
                            .set("min", 200.0)
                            .set("max", 800.0)
                            .set("palette", Enum("PseudoColorPalette", "BLACK_BODY"))
                            .set("repeat", 0);
    // A grey copy, so the run itself has to turn the destination into a colour image.
    auto whole = Copy(*src);
    ASSERT_EQ(Registry().execute_unary("pseudo_color", whole.get(), src.get(), params, nullptr), R::Success);
    ASSERT_EQ(whole->GetPlanes(), 3);
    auto part = Copy(*src);
    // Right and bottom are exclusive: rows 0 and 1 are processed over the full width, rows 2 and 3
    // are not.
    const CRect rect{0, 0, 8, 2};
    auto ctx = lumivex::ImageProcExecuteContext::make_partial_context(&rect);
    ASSERT_EQ(Registry().execute_unary("pseudo_color", part.get(), src.get(), params, &ctx), R::Success);
    ASSERT_EQ(part->GetPlanes(), 3);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                const float want = x < 4 ? 0.0f : 1000.0f;
                EXPECT_EQ(whole->GetPixelGrayRaw(x, y, p), want) << x << "," << y << " plane " << p;
                // At x = 6 the source holds 800. Row 1 becomes 1000 in each plane, while row 3
                // lies outside the rectangle and keeps 800 in each plane, although the destination
                // has become colour.
                EXPECT_EQ(part->GetPixelGrayRaw(x, y, p), y < 2 ? want : src->GetPixelGrayRaw(x, y, 0))
                    << "partial " << x << "," << y << " plane " << p;
            }
}

// No Lab plane can be made from an empty image, and the executor tests for that before it looks at
// the planes; hence MemoryError and not UnexpectedImage.
TEST(SpiTonePalette, LabColourOfAnImageWithoutPixelsIsAnError) {
    CZylImage empty, dst;
    EXPECT_EQ(lumivex::spi::execute_lab_color_adjustment(
                  &dst, &empty, Params().set("ap", 1.0).set("am", 1.0).set("bp", 1.0).set("bm", 1.0), nullptr),
              R::MemoryError);
    EXPECT_EQ(dst.GetWidth(), 0);
}

}  // namespace
}  // namespace spitest
