// Colour and tone adjustments against numpy models (colortone_oracle.py) on
// every layout and form (blocks, whole planes; below and from 64 x 32;
// whole, partial, clamped and empty rectangles; in place or not), with the
// history each step leaves, one node through the registry, and the inputs
// each operation refuses.
#include "LevelsTestSupport.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgPixelInfo.h"
#include "qorimg/ImgSkySelect.h"
#include "qorimg/PixelSort.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <functional>
#include <locale>
#include <map>
#include <numeric>
#include <random>
#include <set>

using namespace levelstest;
using zyltest::RandomPlane;
using zyltest::Read;

namespace lumivex {
// The registry test drops the singleton here before it registers its node and again at the end, so
// the entry it adds does not stay for other tests of the same process.
struct ImageProcSpecificationManagerTestAccess {
    static void Reset() { ImageProcSpecificationManager::ResetInstance(); }
};
}  // namespace lumivex

namespace {

using Args = std::vector<std::pair<std::string, std::string>>;

// A batch of cases for colortone_oracle.py (the format of levels_oracle.py).
class ColourOracle {
public:
    // File names restart at a0.bin and out0.bin in each oracle, so each one needs a directory of
    // its own.
    ColourOracle() : dir_(lumivex::test::MakeTempDir("colortone")) {}
    // Writes the raw elements in native byte order with no header, so the model has to know the
    // type from the key: pixels go out as floats, levels and factors as doubles. The stream closes
    // on return, which completes the file before Run starts the child. The returned path is used
    // as an argument value.
    template <class T>
    std::string File(const std::vector<T>& values) {
        const auto path = dir_ / ("a" + std::to_string(files_++) + ".bin");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(T)));
        return path.string();
    }
    // Only queues the case: one line with the command, the output path and then key=value words.
    // Nothing is quoted, so keys and values must not contain blanks or line breaks. The returned
    // id numbers the output file and is what Floats and Doubles take after Run.
    int Add(const std::string& command, const Args& args) {
        const int id = cases_++;
        text_ += command + " " + Out(id).string();
        for (const auto& [k, v] : args) text_ += " " + k + "=" + v;
        text_ += "\n";
        return id;
    }
    // Runs every queued case in a single Python process, which is why the tests collect results
    // first and compare them afterwards. True means exit code 0; there are no outputs to read
    // before that.
    bool Run() {
        const auto list = dir_ / "cases.txt";
        // The unnamed stream is destroyed at the end of this statement, so the list is flushed and
        // closed before the child opens it.
        std::ofstream(list) << text_;
        return lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_COLORTONE_ORACLE, list.string()}).exit_code == 0;
    }
    // Here and in Doubles the element type must be the one the command writes: the tests read
    // pinpoint_curve as doubles and the pixel commands as floats. A wrong choice would show up as
    // a wrong element count.
    std::vector<float> Floats(int id) const { return ReadValues<float>(Out(id)); }
    std::vector<double> Doubles(int id) const { return ReadValues<double>(Out(id)); }

private:
    std::filesystem::path Out(int id) const { return dir_ / ("out" + std::to_string(id) + ".bin"); }
    std::filesystem::path dir_;
    std::string text_;
    int files_ = 0, cases_ = 0;
};

// FixedSize is the layout in blocks, the other two hold whole planes. CheckForms relies on that
// split when it decides which results get the looser tolerance.
constexpr Policy kPolicies[] = {Policy::FixedSize, Policy::PerPlane, Policy::WholeImage};

// With whole set, no rectangle is handed to the operation at all and rect is ignored; this takes a
// different path from a rectangle that happens to cover the image.
struct Box {
    const char* name;
    CRect rect;
    bool whole;
};
// The same boxes serve both sizes of CheckForms. On 72 x 40 the partial box lies inside the image;
// on 40 x 20 it must be clamped to columns 5 to 39 and rows 3 to 19. The empty box has left equal
// to right, so its width is 0 although its height is 20.
const Box kBoxes[] = {{"whole", {0, 0, 0, 0}, true},
                      {"partial", {5, 3, 67, 37}, false},
                      {"beyond the image", {-4, -2, 500, 500}, false},
                      {"empty", {10, 10, 10, 30}, false}};

// The context receives the address of the box's rectangle, so the box should outlive it; the
// callers pass elements of kBoxes, which last for the whole program.
lumivex::ImageProcExecuteContext ContextFor(const Box& box) {
    lumivex::ImageProcExecuteContext c;
    if (!box.whole) c.set_partial(&box.rect);
    return c;
}

// The rectangle goes to the model unclamped, for example -4, -2, 500, 500, so the model clamps by
// itself and does not inherit a mistake from the code under test.
Args RectArgs(const Box& box, int w, int h) {
    const CRect r = box.whole ? CRect{0, 0, w, h} : box.rect;
    return {{"left", std::to_string(r.left)},
            {"top", std::to_string(r.top)},
            {"right", std::to_string(r.right)},
            {"bottom", std::to_string(r.bottom)}};
}

// Gives at least three entries whatever the plane count, because the model reads one per colour: a
// grey image has p = 0, 1, 2 all mapped to plane 0 by the inner min, so its level is repeated.
std::vector<double> Mins(const CZylImage& i) {
    std::vector<double> v;
    for (int p = 0; p < std::max(i.GetPlanes(), 3); ++p) v.push_back(i.GetLevelMin(std::min(p, i.GetPlanes() - 1)));
    return v;
}
// Same padding as Mins, with the level range instead of the minimum; the two lists are passed
// together and must stay equally long.
std::vector<double> Ranges(const CZylImage& i) {
    std::vector<double> v;
    for (int p = 0; p < std::max(i.GetPlanes(), 3); ++p) v.push_back(i.GetLevelRange(std::min(p, i.GetPlanes() - 1)));
    return v;
}

// The callers take back() as the newest step of the history.
std::vector<std::string> Lines(const CZylImage& image) { return lumivex::history_script_lines(image.HistoryNode()); }

// Parses each line separately with ast.parse, which checks syntax and neither imports lumivex nor
// runs a call. A line that does not parse raises in the child, the exit code is no longer 0, and
// the message shows all lines.
void ExpectPython(const std::vector<std::string>& lines) {
    const auto dir = lumivex::test::MakeTempDir("colortone-py");
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    std::ofstream(dir / "lines.txt") << all;
    const auto r =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", "import ast,sys\nfor l in open(sys.argv[1]): ast.parse(l)",
                                 (dir / "lines.txt").string()});
    EXPECT_EQ(r.exit_code, 0) << all;
}

// Element-wise closeness: within `ulps` floats, or (kernel forms, which
// round in other places) within `rel` of the larger of |want| and `scale`.
std::string Mismatch(const std::vector<float>& got, const std::vector<float>& want, std::int64_t ulps, double rel,
                     double scale) {
    // Checked first because the loop indexes both vectors with the size of got; a model output of
    // another length must be reported and not read past its end.
    if (got.size() != want.size()) return "size " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (Ulps(got[i], want[i]) <= ulps) continue;
        // The scale keeps values near 0 from needing an impossible precision. With rel 2e-6 and
        // scale 1200, a wanted value of 3 may be off by 0.0024, the same as a wanted 1200. A NaN
        // difference makes this comparison false, so it does not pass here.
        if (rel > 0 && std::fabs(double(got[i]) - want[i]) <= rel * std::max(std::fabs(double(want[i])), scale))
            continue;
        // Reports the first difference and stops. The empty string returned below means a match,
        // which is why the tests compare the result with "".
        return "at " + std::to_string(i) + ": " + Num(got[i]) + " vs " + Num(want[i]);
    }
    return {};
}

// Holds a result until the model has run: got is read straight after the operation, and id finds
// the matching model output later.
struct FormRun {
    std::string what;
    int id;
    std::vector<float> got;
    bool kernel;  // a whole-plane layout, where a kernel form may run
};

// One operation over every layout, size, rectangle and in-place choice.
// `run` applies the operation; `args` adds the model's parameters.
template <class Op>
void CheckForms(const char* command, int planes,
                const std::function<void(Op&, CZylImage*, lumivex::ImageProcExecuteContext*)>& run,
                const std::function<Args(ColourOracle&, const CZylImage& dst, const CZylImage& src)>& args,
                std::int64_t ulps, double kernelRel, double scale, bool inPlaceToo = true) {
    struct Size {
        int w, h;
    };
    // 72 x 40 lies above 64 x 32 in both directions and 40 x 20 below it in both, so operations
    // that choose a form by size are tested on each side of the limit.
    const Size sizes[] = {{72, 40}, {40, 20}};
    // One oracle serves the whole call, so with in-place runs 3 layouts x 2 sizes x 2 choices x 4
    // boxes make 48 cases for a single child process.
    ColourOracle oracle;
    std::vector<FormRun> runs;
    for (Policy policy : kPolicies)
        for (const Size& s : sizes)
            for (int inPlace = 0; inPlace < (inPlaceToo ? 2 : 1); ++inPlace)
                for (const Box& box : kBoxes) {
                    const std::size_t n = std::size_t(s.w) * s.h * planes;
                    // The seed depends on width and planes but not on the layout, so all three
                    // layouts get the same pixels and must agree with the same model values. The
                    // range -50 to 1400 passes the levels 100 to 900 at both ends, which brings
                    // clamping into play.
                    const auto pixels = RandomPlane(n, 31 + s.w + planes, -50.f, 1400.f);
                    // The destination starts with other values than the source, so a pixel written
                    // outside the rectangle, or one left unwritten inside it, shows up as a
                    // difference.
                    const auto other = RandomPlane(n, 77, -50.f, 1400.f);
                    auto src = MakeImage(policy, s.w, s.h, planes, pixels, 100.0, 900.0);
                    // The destination is created as the class under test because the operation is
                    // a member of it. In place it begins with the source pixels, since it is the
                    // source as well.
                    auto dst = MakeImage<Op>(policy, s.w, s.h, planes, inPlace ? pixels : other, 100.0, 900.0);
                    // Gives the planes different levels, and source and destination different ones
                    // too. An operation that used plane 0's levels for every colour, or the
                    // source's in place of the destination's, would then miss the model.
                    if (planes == 3) {
                        (void)src->SetLevel(1, 0.0, 1200.0);
                        (void)dst->SetLevel(2, 50.0, 1250.0);
                        // In place there is one image, so plane 1 takes the levels the separate
                        // source would have; plane 2 keeps 50 to 1250.
                        if (inPlace) (void)dst->SetLevel(1, 0.0, 1200.0);
                    }
                    // In place the operation receives its own destination as the source pointer,
                    // so it must not read a pixel again after overwriting it if the result depends
                    // on the old value.
                    CZylImage* from = inPlace ? static_cast<CZylImage*>(dst.get()) : src.get();
                    Args a = RectArgs(box, s.w, s.h);
                    // init is the destination before the operation; the model starts from it and
                    // so reproduces the pixels outside the rectangle.
                    a.insert(a.end(), {{"in", oracle.File(pixels)},
                                       {"init", oracle.File(inPlace ? pixels : other)},
                                       {"h", std::to_string(s.h)},
                                       {"w", std::to_string(s.w)},
                                       {"planes", std::to_string(planes)}});
                    // Must come before run: the callbacks read levels from the images, and an
                    // operation may change those levels, most easily in place.
                    const Args extra = args(oracle, *dst, *from);
                    a.insert(a.end(), extra.begin(), extra.end());
                    auto context = ContextFor(box);
                    run(*dst, from, &context);
                    const std::string what = std::string(command) + " " + PolicyName(policy) + " " +
                                             std::to_string(s.w) + "x" + std::to_string(s.h) +
                                             (inPlace ? " in place " : " ") + box.name;
                    // Add only queues the case and Read copies the pixels now, so the images may
                    // go out of scope at the end of the iteration. Any layout but FixedSize counts
                    // as one where a kernel form may run.
                    runs.push_back({what, oracle.Add(command, a), Read(*dst), policy != Policy::FixedSize});
                }
    // A failed assertion leaves CheckForms only; the test that called it goes on with its next
    // statement.
    ASSERT_TRUE(oracle.Run());
    // Blocks are held to ulps alone, since rel is 0 for them. Whole planes may use kernelRel as
    // well, so callers that pass 0 there demand the same precision of every layout.
    for (const FormRun& r : runs)
        EXPECT_EQ(Mismatch(r.got, oracle.Floats(r.id), ulps, r.kernel ? kernelRel : 0.0, scale), "") << r.what;
}

// Tests whose steps record enum parameters (tone, palette, channel) call this before the
// operation, so that the history can name the values. Several tests of one process call it, so a
// repeated call must do no harm.
void RegisterAll() { RegisterLevelEnums(); }

}  // namespace

// --- Brightness, cut-off, inversion, correction curve ---

TEST(LevelsColourTone, BrightnessMatchesTheFloatModelOnEveryForm) {
    // Each plane gets its own pair, a positive, a negative and a zero one, so exchanged planes or
    // signs cannot cancel out.
    const float b[3] = {10.f, -20.f, 0.f}, c[3] = {256.f, -64.f, 0.f};
    // The closing arguments ask for bit-equal floats on blocks and, on whole planes, for 2e-6 of
    // the larger of the value and 1200, which is at least 0.0024.
    CheckForms<CImgBright>(
        "bright", 3,
        [&](CImgBright& d, CZylImage* s, lumivex::ImageProcExecuteContext* ctx) { d.Do(b, c, 120.0, s, ctx, 0); },
        [&](ColourOracle& o, const CZylImage& d, const CZylImage&) -> Args {
            // The levels come from the destination, not the source; on plane 1 these differ when
            // the operation is not in place.
            return {{"mins", o.File(Mins(d))},
                    {"ranges", o.File(Ranges(d))},
                    {"b", o.File(std::vector<double>{b[0], b[1], b[2]})},
                    {"c", o.File(std::vector<double>{c[0], c[1], c[2]})},
                    {"average", "120"}};
        },
        0, 2e-6, 1200.0);
}

TEST(LevelsColourTone, CutOffInvertAndCurveMatchTheirModels) {
    // Both outside values, -7.5 and 65535, are exact in float, and the result is compared with no
    // tolerance on any layout.
    CheckForms<CImgCutOff>(
        "cutoff", 3,
        [](CImgCutOff& d, CZylImage* s, lumivex::ImageProcExecuteContext* ctx) { d.Do(s, -7.5f, 65535.f, ctx, 0); },
        [](ColourOracle& o, const CZylImage&, const CZylImage& s) -> Args {
            // The limits are the source's levels, plane by plane: without the in-place choice they
            // are 100 to 900, 0 to 1200 and 100 to 900.
            std::vector<double> lo, hi;
            for (int p = 0; p < 3; ++p) lo.push_back(s.GetLevelMin(p)), hi.push_back(s.GetLevelMax(p));
            return {{"lo", o.File(lo)}, {"hi", o.File(hi)}, {"min", "-7.5"}, {"max", "65535"}};
        },
        0, 0.0, 0.0);
    CheckForms<CImgInvert>(
        "invert", 3, [](CImgInvert& d, CZylImage* s, lumivex::ImageProcExecuteContext* ctx) { d.Do(s, ctx, 0); },
        [](ColourOracle& o, const CZylImage& d, const CZylImage& s) -> Args {
            // Inversion maps from the source's levels to the destination's, so both sets are
            // passed. In place they are the same numbers.
            return {{"inmins", o.File(Mins(s))},
                    {"inranges", o.File(Ranges(s))},
                    {"outmins", o.File(Mins(d))},
                    {"outranges", o.File(Ranges(d))}};
        },
        0, 2e-6, 1200.0);
    // One power above 1 and one below, so the curve bends each way.
    for (const double power : {2.0, 0.4}) {
        // The curve takes a CRect and no context: the box is its rectangle.
        CheckForms<CImgCorrectCurve>(
            "curve", 3,
            [power](CImgCorrectCurve& d, CZylImage* s, lumivex::ImageProcExecuteContext* ctx) {
                // The context is used here only to carry the box: without a partial rectangle the
                // curve gets a null pointer, which stands for the whole image.
                const CRect* r = ctx->partial() ? &ctx->partial()->rect : nullptr;
                // An empty rectangle must be reported as 0 and any other as 1. The 500 x 500 box
                // beyond the image still counts as work because part of it covers pixels.
                const bool empty = r && (r->right <= r->left || r->bottom <= r->top);
                EXPECT_EQ(d.Do(power, 20.0, 240.0, s, r, 0), empty ? 0 : 1);
            },
            [power](ColourOracle& o, const CZylImage&, const CZylImage& s) -> Args {
                std::vector<double> lo, hi;
                for (int p = 0; p < 3; ++p) {
                    // The curve takes its limits on a 0 to 255 scale and converts them per plane.
                    // For levels 100 to 900, 20 becomes 20 / 255 x 800 + 100 = 162.7 and 240
                    // becomes 852.9.
                    lo.push_back(20.0 / 255.0 * s.GetLevelRange(p) + s.GetLevelMin(p));
                    hi.push_back(240.0 / 255.0 * s.GetLevelRange(p) + s.GetLevelMin(p));
                }
                return {{"lo", o.File(lo)}, {"hi", o.File(hi)}, {"power", Num(power)}};
            },
            0, 0.0, 0.0);
    }
}

// --- Colour balance and levels, matrix ---

TEST(LevelsColourTone, ColourBalanceAndMatrixMatchTheirModels) {
    RegisterAll();
    // Runs grey as well as colour, since the balance must also cope with an image that has no
    // plane 1 or 2 to adjust.
    for (const int planes : {1, 3})
        CheckForms<CImgColorBalance>(
            "balance", planes,
            [](CImgColorBalance& d, CZylImage* s, lumivex::ImageProcExecuteContext* ctx) {
                d.Do(10.0, -5.0, 2.5, s, ctx, 0);
            },
            [](ColourOracle& o, const CZylImage& d, const CZylImage&) -> Args {
                // Only plane 0's range is handed over: the model scales the three factors by that
                // single range even where the other planes have wider levels.
                return {{"factors", o.File(std::vector<double>{10.0, -5.0, 2.5})}, {"range0", Num(d.GetLevelRange(0))}};
            },
            0, 0.0, 0.0);
    // Each row sums to 1 (1.2 - 0.1 - 0.1, and so on), while the off-diagonal values differ enough
    // to reveal a transposed matrix.
    const tagMATRIX m{1.2, -0.1, -0.1, -0.2, 1.3, -0.1, 0.05, -0.25, 1.2};
    // Strengths below 0 and above 1 are included on purpose: the expected results are those of 0
    // and 1, through the clamp in the model's arguments.
    for (const double strength : {1.0, 0.6, -1.0, 1.7})
        CheckForms<CImgColorCorrect>(
            "matrix_source", 3,
            [&](CImgColorCorrect& d, CZylImage* s, lumivex::ImageProcExecuteContext* ctx) {
                // A tone offset of 3 is passed but not given to the model, so this form, which
                // takes a source, has to produce pixels that do not depend on it. That holds in
                // place too, where the source pointer is the destination.
                EXPECT_EQ(d.Do(&m, strength, ToneOffset::VALUE, 3.0f, 1, s, ctx, 0), 1);
            },
            [&](ColourOracle& o, const CZylImage& d, const CZylImage& s) -> Args {
                return {{"matrix",
                         o.File(std::vector<double>{m.a11, m.a12, m.a13, m.a21, m.a22, m.a23, m.a31, m.a32, m.a33})},
                        {"s", Num(std::clamp(strength, 0.0, 1.0))},
                        {"m", o.File(Mins(s))},
                        {"r", o.File(Ranges(s))},
                        {"M", o.File(Mins(d))},
                        {"R", o.File(Ranges(d))}};
            },
            1, 1e-6, 1000.0);
}

TEST(LevelsColourTone, InPlaceMatrixAboutTheToneOffset) {
    RegisterAll();
    const tagMATRIX m{1.5, -0.3, -0.2, -0.4, 1.6, -0.2, 0.1, -0.6, 1.5};
    struct Case {
        ToneOffset tone;
        float offset;
        double strength;
        int round_zero;
    };
    // Covers the three tone modes, both round_zero settings, a half strength and one above 1. The
    // offset counts in VALUE mode alone; the other rows leave it 0.
    const Case cases[] = {{ToneOffset::NONE, 0.f, 1.0, 1},
                          {ToneOffset::MIN, 0.f, 0.5, 1},
                          {ToneOffset::VALUE, 100.f, 1.0, 0},
                          {ToneOffset::NONE, 0.f, 1.7, 0}};
    ColourOracle oracle;
    std::vector<FormRun> runs;
    for (Policy policy : kPolicies)
        for (const Case& c : cases) {
            // An odd size, 37 x 21, so neither width nor height divides into equal blocks.
            const int w = 37, h = 21;
            auto pixels = RandomPlane(std::size_t(w) * h * 3, 5, -200.f, 1500.f);
            // Puts an exact zero and a denormal (the smallest normal float is about 1.2e-38) into
            // the first row of plane 0, the inputs for which round_zero could matter.
            pixels[5] = 0.0f, pixels[7] = 1e-39f;
            auto img = MakeImage<CImgColorCorrect>(policy, w, h, 3, pixels);
            // Works out the offset the operation should choose itself: the given number for VALUE,
            // 0 for NONE, and for MIN the smallest pixel over all three planes together, not one
            // per plane. It is taken from the input vector, before the image is overwritten.
            double e = c.tone == ToneOffset::VALUE ? c.offset : 0.0;
            if (c.tone == ToneOffset::MIN) e = *std::min_element(pixels.begin(), pixels.end());
            // This is the overload without source, rectangle or context; it works on the image's
            // own pixels, and the calls with a source pointer do not reach it.
            ASSERT_EQ(img->Do(&m, c.strength, c.tone, c.offset, c.round_zero, 0), 1);
            Args a{{"in", oracle.File(pixels)},
                   {"init", oracle.File(pixels)},
                   {"h", std::to_string(h)},
                   {"w", std::to_string(w)},
                   {"planes", "3"},
                   {"left", "0"},
                   {"top", "0"},
                   {"right", std::to_string(w)},
                   {"bottom", std::to_string(h)},
                   {"matrix",
                    oracle.File(std::vector<double>{m.a11, m.a12, m.a13, m.a21, m.a22, m.a23, m.a31, m.a32, m.a33})},
                   {"s", Num(std::min(c.strength, 1.0))},
                   {"e", Num(e)},
                   {"round_zero", std::to_string(c.round_zero)}};
            runs.push_back({std::string(PolicyName(policy)) + " tone " + std::to_string(int(c.tone)),
                            oracle.Add("matrix_inplace", a), Read(*img), false});
        }
    ASSERT_TRUE(oracle.Run());
    // No tolerance at all here: every layout, whole planes included, must give the model's floats
    // exactly.
    for (const FormRun& r : runs) EXPECT_EQ(Mismatch(r.got, oracle.Floats(r.id), 0, 0.0, 0.0), "") << r.what;

    // A grey pixel at the tone offset stays whatever the rows sum to.
    auto grey = MakeImage<CImgColorCorrect>(Policy::PerPlane, 2, 1, 3, {100, 300, 100, 200, 100, 400});
    // Values are listed plane by plane, so pixel 0 is 100 in all three planes and 100 is also the
    // smallest value. Its distances from the offset are 0, every weighted sum of them is 0, and
    // adding the offset gives 100 again.
    ASSERT_EQ(grey->Do(&m, 1.0, ToneOffset::MIN, 0.f, 1, 0), 1);
    for (int p = 0; p < 3; ++p) EXPECT_FLOAT_EQ(grey->GetPixelGrayRaw(0, 0, p), 100.0f);
}

TEST(LevelsColourTone, LevelBalanceAndMatchMinLevel) {
    auto src = MakeImage(Policy::PerPlane, 4, 4, 3, std::vector<float>(48, 1.0f));
    (void)src->SetLevel(0, 100.0, 4000.0);
    (void)src->SetLevel(1, 10.0, 300.0);
    // Starts with levels 5 to 50, unlike any of the source's, so it is visible which planes are
    // changed and which keep their own.
    auto dst = MakeImage<CImgColorLevelBalance>(Policy::PerPlane, 4, 4, 3, std::vector<float>(48, 1.0f), 5.0, 50.0);
    // The factors divide the source's levels. Plane 0 with factor 2 goes from 100 to 4000 to 50 to
    // 2000, plane 1 with factor 1 takes 10 to 300 as it is, and plane 2 with factor 0 keeps its
    // old maximum of 50 instead of dividing by zero.
    dst->Do(2.0, 1.0, 0.0, src.get(), 0);
    EXPECT_DOUBLE_EQ(dst->GetLevelMin(0), 50.0);
    EXPECT_DOUBLE_EQ(dst->GetLevelMax(0), 2000.0);
    EXPECT_DOUBLE_EQ(dst->GetLevelMin(1), 10.0);
    EXPECT_DOUBLE_EQ(dst->GetLevelMax(1), 300.0);
    EXPECT_DOUBLE_EQ(dst->GetLevelMax(2), 50.0);
    // A NaN factor keeps the colour's levels (finite levels always).
    dst->Do(std::nan(""), 1.0, 1.0, src.get(), 0);
    EXPECT_DOUBLE_EQ(dst->GetLevelMax(0), 2000.0);

    (void)src->SetLevel(0, 100.0, 1000.0);
    (void)src->SetLevel(1, 0.0, 2000.0);
    (void)src->SetLevel(2, 50.0, 500.0);
    // This changes the levels of the image passed in, not of the one it is called on. Plane 0 has
    // minimum / maximum = 100 / 1000 = 0.1, and the other minimums follow that ratio: 0.1 x 2000 =
    // 200 for plane 1 and 0.1 x 500 = 50 for plane 2. The maximums are the base and plane 0 stays.
    dst->MatchMinLevel(src.get(), 0);
    EXPECT_DOUBLE_EQ(src->GetLevelMin(1), 200.0);
    EXPECT_DOUBLE_EQ(src->GetLevelMin(2), 50.0);
    EXPECT_DOUBLE_EQ(src->GetLevelMin(0), 100.0);
}

// --- Automatic stretch and colour ---

TEST(LevelsColourTone, AutoStretchMeasuresPopulationDeviationsAndTheDarkerHalf) {
    const int w = 96, h = 80;
    auto pixels = RandomPlane(std::size_t(w) * h * 3, 9, 0.f, 1000.f);
    auto image = MakeImage(Policy::PerPlane, w, h, 3, pixels);
    const double filter[3] = {1.0, 0.9, 1.1};
    double gains[3], bg[3], sigma[3];
    // 40 x 32 pixels, well inside the margin of 4, so the band check further down does not apply
    // to it.
    const CRect sky{10, 12, 50, 44};
    ASSERT_EQ(CImgAutoStretch::CalcAutoStretchParam(image.get(), 4, 0, sky, filter, gains, bg, sigma, 0), 1);
    // numpy: population deviation of the inner part, mean of the darker half
    // of the sorted sky (indices 0 .. n / 2 + 1).
    ColourOracle files;
    // The sizes and slices are written out in the script and must follow w, h, sky and the margin:
    // 4:76 and 4:92 are 80 and 96 less 4 on each side. The sky has n = 1280 pixels, so the mean is
    // over the 642 smallest. numpy's std divides by n by default, and repr keeps enough digits to
    // read the double back unchanged.
    const std::string script =
        "import sys, numpy as np\n"
        "v = np.fromfile(sys.argv[1], dtype=np.float32).reshape(3, 80, 96).astype(np.float64)\n"
        "for p in range(3):\n"
        "    s = np.sort(v[p, 12:44, 10:50].ravel()); n = s.size\n"
        "    print(repr(v[p, 4:76, 4:92].std()), repr(s[:n // 2 + 2].mean()))\n";
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", script, files.File(pixels)});
    ASSERT_EQ(r.exit_code, 0);
    std::istringstream want(r.out);
    want.imbue(std::locale::classic());  // numpy prints with a point
    for (int p = 0; p < 3; ++p) {
        double sd, mean;
        want >> sd >> mean;
        EXPECT_NEAR(sigma[p], sd, 1e-9 * sd);
        EXPECT_NEAR(bg[p], mean, 1e-9 * mean);
        // The gains are the filter factors copied through, hence the exact comparison; the
        // deviations enter later, in the stretch and the level adjustment.
        EXPECT_EQ(gains[p], filter[p]);
    }
    // The levels follow colour 0's gain about its background.
    auto dst = MakeImage<CImgAutoStretch>(Policy::PerPlane, w, h, 3, pixels);
    ASSERT_EQ(CImgAutoStretch::AutoStretchAdjustLevel(dst.get(), image.get(), gains, bg, sigma), 1);
    // Restates the gain for colour 0: the largest deviation over its own, times its filter factor.
    // The check then reads the maximum of plane 2, which shows that colour 0's gain and background
    // set the levels of the other planes too.
    const double S = std::max({sigma[0], sigma[1], sigma[2]}), k = S / sigma[0] * gains[0];
    EXPECT_NEAR(dst->GetLevelMax(2), bg[0] + (image->GetLevelMax(0) - bg[0]) * k, 1e-9);

    // A sky inside the margin band, and a grey image.
    const CRect band{0, 0, 3, 3};
    // The 3 x 3 window lies wholly in the 4 pixel margin, so no sky pixel is left. The call
    // returns 0 but still overwrites the results of the call before with defaults, 0 for the
    // background and 1 for the deviation, so a caller finds no stale numbers.
    EXPECT_EQ(CImgAutoStretch::CalcAutoStretchParam(image.get(), 4, 0, band, filter, gains, bg, sigma, 0), 0);
    EXPECT_EQ(bg[0], 0.0);
    EXPECT_EQ(sigma[2], 1.0);
    auto grey = MakeImage(Policy::PerPlane, w, h, 1, std::vector<float>(pixels.begin(), pixels.begin() + w * h));
    // A grey image succeeds, with the background measured and the rest left at neutral values.
    // gains[1] separates the cases: it must be 1, not the 0.9 of the filter.
    ASSERT_EQ(CImgAutoStretch::CalcAutoStretchParam(grey.get(), 4, 0, sky, filter, gains, bg, sigma, 0), 1);
    EXPECT_EQ(sigma[0], 1.0);
    EXPECT_EQ(gains[1], 1.0);
    EXPECT_GT(bg[0], 0.0);
    EXPECT_EQ(bg[1], 0.0);
}

TEST(LevelsColourTone, StretchMatchesTheModelOnEveryForm) {
    // The largest deviation is 55, so the gains are 55 / 40 x 1.0 = 1.375, 55 / 55 x 0.8 = 0.8 and
    // 55 / 30 x 1.2 = 2.2. They lie on both sides of 1, and one offset is negative.
    const double filter[3] = {1.0, 0.8, 1.2}, bg[3] = {120.0, 80.0, 150.0}, sigma[3] = {40.0, 55.0, 30.0},
                 offset[3] = {5.0, 6.5, -3.0};
    for (const int neutral : {0, 1})
        CheckForms<CImgAutoStretch>(
            "stretch", 3,
            [&](CImgAutoStretch& d, CZylImage* s, lumivex::ImageProcExecuteContext* ctx) {
                d.DoStretch(s, neutral, filter, bg, sigma, offset, ctx);
            },
            [&](ColourOracle& o, const CZylImage&, const CZylImage&) -> Args {
                // k is the gain and B the level the background is moved to. With neutral set,
                // every colour lands on plane 0's 120, which makes the background grey; otherwise
                // each keeps its own 120, 80 or 150.
                std::vector<double> k, B;
                for (int i = 0; i < 3; ++i)
                    k.push_back(55.0 / sigma[i] * filter[i]), B.push_back(neutral ? bg[0] : bg[i]);
                return {{"bg", o.File(std::vector<double>(bg, bg + 3))},
                        {"k", o.File(k)},
                        {"off", o.File(std::vector<double>(offset, offset + 3))},
                        {"B", o.File(B)}};
            },
            0, 2e-6, 2000.0);
    // A zero deviation makes every gain 1: finite pixels.
    auto img = MakeImage<CImgAutoStretch>(Policy::PerPlane, 8, 8, 3, RandomPlane(192, 3));
    // A single zero among the deviations is enough to switch off the gains of all three colours,
    // as dividing by it would give infinite pixels.
    const double flat[3] = {10.0, 0.0, 20.0};
    // The image is its own source and the context is null, which means the whole image.
    img->DoStretch(img.get(), 0, filter, bg, flat, offset, nullptr);
    for (float v : Read(*img)) ASSERT_TRUE(std::isfinite(v));
}

TEST(LevelsColourTone, AutoColourStretchesInPlaceWithTheSettings) {
    const int w = 320, h = 256;
    // A sky of about 100 with a brighter field, colours of other spreads.
    std::vector<float> pixels(std::size_t(w) * h * 3);
    // The seed is fixed, but the values drawn may still differ between standard libraries. The
    // test does not mind, because it measures its expectations from these same pixels.
    std::mt19937 rng(4);
    std::normal_distribution<float> noise(0.f, 5.f);
    // The planes get skies of about 100, 120 and 140 with noise deviations of 5, 10 and 15. The
    // 119 columns right of x = 200 are 300 brighter, leaving a dark area on the left to be found
    // as sky.
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[(std::size_t(p) * h + y) * w + x] =
                    100.f + float(p) * 20.f + noise(rng) * (1.f + p) + (x > 200 ? 300.f : 0.f);
    // Do takes no parameters beyond the progress argument and reads these settings instead. The
    // Offset of 10 returns in off below, and a green factor of 1 lets the expected gain be written
    // without one.
    ASSERT_EQ(lumivex::CRegistry::Write("Dialog\\AutoStretch", "Offset", 10.0), 1);
    ASSERT_EQ(lumivex::CRegistry::Write("Dialog\\AutoStretch", "FilterG", 1.0), 1);
    auto img = MakeImage<CImgAutoColor>(Policy::FixedSize, w, h, 3, pixels);
    const auto before = img->HistoryNode();
    CRect sky;
    // Finds the sky the same way as a separate step, so that the expected backgrounds can be
    // measured over that rectangle.
    ASSERT_EQ(CImgSkySelect::AutoSelect(*img, &sky, 0), 1);
    double mx[3], mn[3], mean[3], sd[3], bg[3], skySd[3];
    // All statistics must be taken before Do, which overwrites the pixels in place. The deviations
    // come from the whole image and the backgrounds from the sky; the second call reuses mx and
    // mn, which are not needed.
    CImgPixelInfo::Calc(*img, CRect{0, 0, w, h}, mx, mn, mean, sd, nullptr);
    CImgPixelInfo::CalcSky(*img, sky, 0.0, 1.0, mx, mn, bg, skySd, nullptr);
    ASSERT_EQ(img->Do(0), 1);
    EXPECT_NE(img->HistoryNode(), before);
    EXPECT_EQ(Lines(*img).back(), "img2 = lumivex.processing.auto_color(img1)");
    // The offset is a percentage of twice plane 0's deviation: 10 percent gives 0.2 x sd[0]. With
    // the bright field that deviation is about 145, so the offset is about 29.
    const double S = std::max({sd[0], sd[1], sd[2]}), off = sd[0] * 2.0 * 10.0 / 100.0;
    for (int p = 0; p < 3; ++p) {
        const float v = pixels[(std::size_t(p) * h + 7) * w + 9];
        // Stretches about the plane's own background, then moves it to plane 0's plus the offset.
        // The offset is rounded to float first because the stretch takes it as a float, here an
        // expectation built in double otherwise.
        const double want = (double(v) - bg[p]) * (S / sd[p]) + float(off) + bg[0];
        EXPECT_NEAR(img->GetPixelGrayRaw(9, 7, p), want, 1e-3) << p;
    }
    // A grey image: nothing changed, nothing recorded.
    auto grey =
        MakeImage<CImgAutoColor>(Policy::PerPlane, w, h, 1, std::vector<float>(pixels.begin(), pixels.begin() + w * h));
    // Taken before the call, so that the comparison afterwards proves that the failed step did not
    // add a node.
    const auto greyHead = grey->HistoryNode();
    EXPECT_EQ(grey->Do(0), 0);
    EXPECT_EQ(grey->HistoryNode(), greyHead);
}

// --- Hue and Lab ---

TEST(LevelsColourTone, HueAndLabMatchAFloat64ModelOfTheProgramsLab) {
    struct Hue {
        double hue, range, adjust;
    };
    // The windows about 350 and 10 degrees reach across 0, where hue wraps; a range of 360 takes
    // in every hue; the adjustments include a strong one, a negative one and 0.
    const Hue hues[] = {{120, 60, 10}, {350, 40, 100}, {200, 360, -30}, {10, 40, 0}};
    for (const Hue& c : hues)
        CheckForms<CImgHueAdjust>(
            "hue", 3,
            [&](CImgHueAdjust& d, CZylImage* s, lumivex::ImageProcExecuteContext* ctx) {
                d.Do(c.hue, c.range, c.adjust, s, ctx, 0);
            },
            [&](ColourOracle& o, const CZylImage& d, const CZylImage&) -> Args {
                // The destination's levels define what counts as white for the conversion, so they
                // are passed and not the source's.
                return {{"hue", Num(c.hue)},
                        {"range", Num(c.range)},
                        {"adjust", Num(c.adjust)},
                        {"mins", o.File(Mins(d))},
                        {"ranges", o.File(Ranges(d))}};
            },
            4, 0.0, 0.0);
    // A Lab source in MakeLabPlane's scale.
    struct LabCase {
        double ap, am, bp, bm;
    };
    // The first row changes nothing and serves the round trip below. In the second all but one
    // factor differ from 1, so exchanging the positive and negative sides or the two axes would
    // show.
    const LabCase labs[] = {{1, 1, 1, 1}, {2, 1, 0.5, 1.5}};
    for (const LabCase& c : labs) {
        ColourOracle oracle;
        std::vector<FormRun> runs;
        for (Policy policy : kPolicies) {
            const int w = 40, h = 24;
            // The levels 0 to 1000 are repeated on the destination below, because going back from
            // Lab to RGB gives the original values only with the same white and black.
            auto rgb = MakeImage(policy, w, h, 3, RandomPlane(std::size_t(w) * h * 3, 13, 0.f, 1000.f), 0.0, 1000.0);
            const auto labImage = rgb->MakeLabPlane();
            ASSERT_TRUE(labImage);
            const auto labPixels = Read(*labImage);
            // Starts at zero, so a pixel the operation failed to write stands out from the
            // expected colour.
            auto dst = MakeImage<CImgLabColorEnhance>(policy, w, h, 3, std::vector<float>(std::size_t(w) * h * 3, 0.f),
                                                      0.0, 1000.0);
            dst->Do(labImage.get(), c.ap, c.am, c.bp, c.bm, nullptr, 0);
            Args a{{"in", oracle.File(labPixels)},
                   {"init", oracle.File(std::vector<float>(std::size_t(w) * h * 3, 0.f))},
                   {"h", std::to_string(h)},
                   {"w", std::to_string(w)},
                   {"planes", "3"},
                   {"left", "0"},
                   {"top", "0"},
                   {"right", std::to_string(w)},
                   {"bottom", std::to_string(h)},
                   {"ap", Num(c.ap)},
                   {"am", Num(c.am)},
                   {"bp", Num(c.bp)},
                   {"bm", Num(c.bm)},
                   {"mins", oracle.File(Mins(*dst))},
                   {"ranges", oracle.File(Ranges(*dst))}};
            runs.push_back({PolicyName(policy), oracle.Add("lab", a), Read(*dst), false});
            // Checking two of the factors is enough to single out the first row of labs. Rounding
            // on the way to Lab and back is allowed 1e-4 of 1000, that is 0.1.
            if (c.ap == 1 && c.bm == 1) {
                // Factors 1 give back the RGB the Lab image was made of.
                EXPECT_EQ(Mismatch(Read(*dst), Read(*rgb), 0, 1e-4, 1000.0), "");
            }
        }
        ASSERT_TRUE(oracle.Run());
        // The adjustment converts in float: within 1e-5 of white (the
        // levels' range, 1000) or of the value.
        for (const FormRun& r : runs) EXPECT_EQ(Mismatch(r.got, oracle.Floats(r.id), 8, 1e-5, 1000.0), "") << r.what;
    }
    // Angles must fall in 0 up to but not including 360. Adding 360 to -1e-20 rounds to exactly
    // 360 in double, which would lie outside, so the result has to be 0. The others are plain: 725
    // - 720 = 5 and -90 + 360 = 270.
    EXPECT_EQ(lumivex::degmal(-1e-20), 0.0);
    EXPECT_EQ(lumivex::degmal(725.0), 5.0);
    EXPECT_EQ(lumivex::degmal(-90.0), 270.0);
    EXPECT_EQ(lumivex::degmal(360.0), 0.0);
}

// --- False colour ---

TEST(LevelsColourTone, FalseColourPalettesAtTheListedPositions) {
    struct Probe {
        CImgFalseColor::Palette palette;
        float x;
        int repeat;
        float r, g, b;
    };
    // Positions run from 0 to 255. 31.875 is 255 / 8 and 63.75 is 255 / 4, where the two rainbows
    // are halfway up a ramp and give 127.5. Palette 6 has no named table and returns the position
    // itself as grey. NaN and minus infinity take the colour of position 0.
    const Probe probes[] = {{CImgFalseColor::BLACK_BODY, 100.f, 0, 255, 45, 0},
                            {CImgFalseColor::BLACK_BODY, 200.f, 0, 255, 255, 90},
                            {CImgFalseColor::RAINBOW1, 31.875f, 0, 0, 127.5f, 255},
                            {CImgFalseColor::RAINBOW2, 63.75f, 0, 0, 127.5f, 255},
                            {CImgFalseColor::BLUE, 255.f, 0, 255, 255, 255},
                            {CImgFalseColor::RAINBOW1, 255.f, 0, 255, 0, 0},
                            {CImgFalseColor::Palette(6), 77.f, 0, 77, 77, 77},
                            {CImgFalseColor::CINNABAR, 136.f, 0, 209, 58, 35},
                            {CImgFalseColor::CYAN, 255.f, 0, 246, 252, 252},
                            {CImgFalseColor::CYAN, 112.f, 0, 3, 122, 148},
                            {CImgFalseColor::RAINBOW1, std::nanf(""), 0, 0, 0, 255},
                            {CImgFalseColor::RAINBOW1, -INFINITY, 0, 0, 0, 255},
                            {CImgFalseColor::BLACK_BODY, INFINITY, 3, 255, 255, 255 - 9}};
    for (const Probe& p : probes) {
        float r, g, b;
        CImgFalseColor::GetFalseColor(p.x, p.palette, p.repeat, &r, &g, &b);
        // Infinity is first limited to 255 and then repeated, so this probe is compared with the
        // colour at the resulting position instead of its listed one.
        if (p.palette == CImgFalseColor::BLACK_BODY && p.repeat == 3) {
            // 3 x 255 = 765 mod 256 = 253.
            CImgFalseColor::GetFalseColor(253.f, p.palette, 0, &r, &g, &b);
            float r2, g2, b2;
            CImgFalseColor::GetFalseColor(INFINITY, p.palette, 3, &r2, &g2, &b2);
            EXPECT_EQ(r, r2);
            EXPECT_EQ(g, g2);
            EXPECT_EQ(b, b2);
            continue;
        }
        EXPECT_FLOAT_EQ(r, p.r) << int(p.palette) << " at " << p.x;
        EXPECT_FLOAT_EQ(g, p.g) << int(p.palette) << " at " << p.x;
        EXPECT_FLOAT_EQ(b, p.b) << int(p.palette) << " at " << p.x;
    }
    // Repeat 2: 100 and 228 give the same colour.
    float a[3], c[3];
    // The position is multiplied by the repeat count and taken modulo 256: 100 x 2 = 200, and 228
    // x 2 = 456, less 256, is 200 too. Both go through the same steps, so the floats are equal
    // exactly.
    CImgFalseColor::GetFalseColor(100.f, CImgFalseColor::RAINBOW2, 2, &a[0], &a[1], &a[2]);
    CImgFalseColor::GetFalseColor(228.f, CImgFalseColor::RAINBOW2, 2, &c[0], &c[1], &c[2]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], c[i]);
    // The filled tables rise in every channel.
    for (auto pal : {CImgFalseColor::CINNABAR, CImgFalseColor::CYAN}) {
        // The comparison allows equal neighbours, so a table may have flat stretches but may not
        // fall in any channel.
        const auto& t = CImgFalseColor::Table(pal);
        for (int i = 1; i < 256; ++i)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_GE(t[std::size_t(i)][std::size_t(ch)], t[std::size_t(i) - 1][std::size_t(ch)]);
    }
}

TEST(LevelsColourTone, FalseColourMatchesTheModelForGreyAndColourSources) {
    RegisterAll();
    // Goes one past the last named palette, so the grey fallback is compared with the model as
    // well.
    for (int pal = 0; pal <= 6; ++pal)
        for (const int srcPlanes : {1, 3}) {
            ColourOracle oracle;
            std::vector<FormRun> runs;
            for (Policy policy : kPolicies)
                for (const Box& box : kBoxes) {
                    const int w = 72, h = 40;
                    // Holds one or three planes, whereas the destination has three in both cases;
                    // the "planes" value given to the model is the destination's count.
                    const auto pixels = RandomPlane(std::size_t(w) * h * srcPlanes, 41, -50.f, 1400.f);
                    const auto init = RandomPlane(std::size_t(w) * h * 3, 42);
                    auto src = MakeImage(policy, w, h, srcPlanes, pixels, 100.0, 900.0);
                    auto dst = MakeImage<CImgFalseColor>(policy, w, h, 3, init, 100.0, 900.0);
                    (void)dst->SetLevel(2, 50.0, 1250.0);
                    auto context = ContextFor(box);
                    // Ties the repeat count to the palette, giving 0, 1, 2, 0, 1, 2, 0, which
                    // covers no repeat, one and two without tripling the number of runs.
                    const int repeat = pal % 3;
                    // The colour window 150 to 800 is narrower than the source's levels 100 to
                    // 900, so pixels fall below, inside and above it.
                    dst->Do(150.0, 800.0, CImgFalseColor::Palette(pal), repeat, src.get(), &context, 0);
                    Args a = RectArgs(box, w, h);
                    a.insert(a.end(), {{"in", oracle.File(pixels)},
                                       {"init", oracle.File(init)},
                                       {"h", std::to_string(h)},
                                       {"w", std::to_string(w)},
                                       {"planes", "3"},
                                       {"smin", "100"},
                                       {"srange", "800"},
                                       {"min", "150"},
                                       {"max", "800"},
                                       {"palette", std::to_string(pal)},
                                       {"repeat", std::to_string(repeat)},
                                       {"mins", oracle.File(Mins(*dst))},
                                       {"ranges", oracle.File(Ranges(*dst))}});
                    runs.push_back({std::string(PolicyName(policy)) + " " + box.name + " palette " +
                                        std::to_string(pal) + " source planes " + std::to_string(srcPlanes),
                                    oracle.Add("false_colour", a), Read(*dst), false});
                }
            ASSERT_TRUE(oracle.Run());
            // One ulp is allowed on every layout; no looser tolerance applies to whole planes.
            for (const FormRun& r : runs) EXPECT_EQ(Mismatch(r.got, oracle.Floats(r.id), 1, 0.0, 0.0), "") << r.what;
        }
}

// --- Histogram equalisation ---

TEST(LevelsColourTone, EqualisationRanksLikeAStableArgsortInDebugMode) {
    RegisterAll();
    ColourOracle oracle;
    std::vector<FormRun> runs;
    for (Policy policy : kPolicies) {
        const int w = 53, h = 29;
        auto pixels = RandomPlane(std::size_t(w) * h * 3, 51, -10.f, 900.f);
        // Heavy ties, and values on bin edges of plane 1.
        for (std::size_t i = 0; i < pixels.size() / 3; i += 3) pixels[i] = 400.f;
        // Plane 1 steps through 257 evenly spaced values from 0 to 900. The step, 900 / 256 =
        // 3.515625, is exact in float, so with 256 bins over that range every value sits precisely
        // on an edge, and a rounding slip in the bin number would change the ranks.
        for (std::size_t i = 0; i < std::size_t(w) * h; ++i)
            pixels[std::size_t(w) * h + i] = float(i % 257) * (900.f / 256.f);
        auto src = MakeImage(policy, w, h, 3, pixels);
        auto dst = MakeImage<CImgHstEql>(policy, w, h, 3, RandomPlane(pixels.size(), 52));
        // The second argument is the debug mode, in which equal values are ranked by their
        // position. Only then is the result fixed and comparable bit for bit with a stable
        // argsort.
        ASSERT_EQ(dst->Do(src.get(), true), 1);
        for (int p = 0; p < 3; ++p) {
            const auto first = pixels.begin() + std::ptrdiff_t(p) * w * h;
            // Do also writes to its source: each plane's levels are set to the pixel extremes
            // found, and the minimum must be the exact one.
            EXPECT_EQ(src->GetLevelMin(p), *std::min_element(first, first + w * h));
        }
        // The rectangle is all zeros because equalisation has none and works on the entire image.
        Args a{{"in", oracle.File(pixels)},
               {"init", oracle.File(pixels)},
               {"h", std::to_string(h)},
               {"w", std::to_string(w)},
               {"planes", "3"},
               {"left", "0"},
               {"top", "0"},
               {"right", "0"},
               {"bottom", "0"}};
        runs.push_back({PolicyName(policy), oracle.Add("equalize", a), Read(*dst), false});
        // The recorded line does not depend on the layout, so checking it once is enough.
        if (policy == Policy::PerPlane) {
            EXPECT_EQ(Lines(*dst).back(), "img2 = lumivex.processing.histogram_equalization(img1, DEBUG=True)");
        }
    }
    ASSERT_TRUE(oracle.Run());
    for (const FormRun& r : runs) EXPECT_EQ(Mismatch(r.got, oracle.Floats(r.id), 0, 0.0, 0.0), "") << r.what;
}

TEST(LevelsColourTone, EqualisationWithoutDebugMixesEqualValuesOverConsecutiveRanks) {
    const int w = 64, h = 48, n = w * h;
    std::vector<float> pixels(static_cast<std::size_t>(n));
    // Odd positions, half of the 3072 pixels, hold 700. Even ones hold 200, except multiples of 6,
    // which rise from 200 to 506.6. The extremes are therefore 200 and 700, each shared by many
    // pixels, with distinct values between.
    for (int i = 0; i < n; ++i) pixels[std::size_t(i)] = i % 2 ? 700.f : (i % 3 ? 200.f : float(i) * 0.1f + 200.f);
    auto src = MakeImage(Policy::WholeImage, w, h, 1, pixels);
    auto dst = MakeImage<CImgHstEql>(Policy::WholeImage, w, h, 1, std::vector<float>(std::size_t(n), -1.f));
    ASSERT_EQ(dst->Do(src.get(), false), 1);
    // DEBUG is recorded only when it is on; an ordinary run leaves no parameters.
    EXPECT_EQ(dst->HistoryNode()->params().size(), 0u);
    const auto out = Read(*dst);
    const float lo = *std::min_element(pixels.begin(), pixels.end());
    const double diff = double(*std::max_element(pixels.begin(), pixels.end()) - lo);
    // Every pixel written, the ranks a permutation of 0 .. n - 1, and equal
    // inputs on consecutive ranks in a mixed order.
    std::vector<int> ranks(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Undoes the output formula lo + rank / n x (max - lo) to recover the rank. Neighbouring
        // ranks are 500 / 3072, about 0.16, apart, far more than the float error, so rounding
        // finds the right integer.
        ranks[std::size_t(i)] = int(std::lround((double(out[std::size_t(i)]) - lo) / diff * n));
        ASSERT_GE(ranks[std::size_t(i)], 0);
    }
    std::vector<int> sorted = ranks;
    std::sort(sorted.begin(), sorted.end());
    // Sorted ranks equal to 0 .. n - 1 show at once that none is missing and none is used twice.
    for (int i = 0; i < n; ++i) ASSERT_EQ(sorted[std::size_t(i)], i);
    std::vector<int> high;
    for (int i = 0; i < n; ++i)
        if (pixels[std::size_t(i)] == 700.f) high.push_back(ranks[std::size_t(i)]);
    // The 1536 pixels of 700 are the largest values, so they must fill the top ranks, starting at
    // 3072 - 1536 = 1536. With the permutation shown above, the lowest of them settles the whole
    // run.
    EXPECT_EQ(*std::min_element(high.begin(), high.end()), n - int(high.size()));
    // The ranks were collected in pixel order. A rising list would mean ties broken by position,
    // as in debug mode, which would draw a visible gradient over flat areas.
    EXPECT_FALSE(std::is_sorted(high.begin(), high.end()));

    // A constant plane: destination as it was, source levels (v, v + 1).
    auto flat = MakeImage(Policy::PerPlane, 8, 8, 1, std::vector<float>(64, 5.f));
    auto kept = MakeImage<CImgHstEql>(Policy::PerPlane, 8, 8, 1, std::vector<float>(64, 9.f));
    // A constant plane has no spread to equalise. The call still succeeds, and the maximum is put
    // at 5 + 1 so that the source's level range does not become 0.
    ASSERT_EQ(kept->Do(flat.get(), false), 1);
    EXPECT_EQ(Read(*kept), std::vector<float>(64, 9.f));
    EXPECT_EQ(flat->GetLevelMin(0), 5.0);
    EXPECT_EQ(flat->GetLevelMax(0), 6.0);
}

// --- Channel separation, pinpoint curve, normalise, posterise ---

TEST(LevelsColourTone, SeparationTakesChannelsAndMeanLevels) {
    RegisterAll();
    // Listed plane by plane with six pixels each, so pixel (0, 0) is 100, 300, 900 in the three
    // colours; the remaining values only fill the planes.
    auto src = MakeImage(Policy::FixedSize, 3, 2, 3, {100, 1, 2, 3, 4, 5, 300, 1, 2, 3, 4, 5, 900, 1, 2, 3, 4, 5});
    (void)src->SetLevel(1, 0.0, 1000.0);
    (void)src->SetLevel(2, 200.0, 3000.0);
    // The first three are the planes themselves, the other three the mean of the two remaining
    // colours: (300 + 900) / 2 = 600, (100 + 900) / 2 = 500 and (100 + 300) / 2 = 200.
    const float want[6] = {100, 300, 900, 600, 500, 200};
    for (int ch = 0; ch < 6; ++ch) {
        auto dst = MakeImage<CImgSeparation>(Policy::FixedSize, 3, 2, 1, std::vector<float>(6, 0.f), 7.0, 8.0);
        dst->Do(src.get(), CImgSeparation::SelectChannel(ch), 0);
        EXPECT_EQ(dst->GetPixelGrayRaw(0, 0, 0), want[ch]) << ch;
        // The levels are averaged like the pixels. Cyan joins planes 1 and 2, so the minimum is (0
        // + 200) / 2 = 100 and the maximum (1000 + 3000) / 2 = 2000, replacing the 7 and 8 the
        // destination started with.
        if (ch == CImgSeparation::CYAN) {
            EXPECT_EQ(dst->GetLevelMin(0), 100.0);
            EXPECT_EQ(dst->GetLevelMax(0), 2000.0);
            EXPECT_EQ(Lines(*dst).back(),
                      "img2 = lumivex.processing.select_channel(img1, channel=lumivex.SelectChannel.CYAN)");
        }
    }
    // Separation needs a destination of one plane; with three it must neither write pixels nor
    // record a step.
    auto three = MakeImage<CImgSeparation>(Policy::FixedSize, 3, 2, 3, std::vector<float>(18, 0.f));
    const auto head = three->HistoryNode();
    three->Do(src.get(), CImgSeparation::RED, 0);
    EXPECT_EQ(three->HistoryNode(), head);
    EXPECT_EQ(Read(*three), std::vector<float>(18, 0.f));
}

TEST(LevelsColourTone, PinpointCurveMatchesTheFloat64ModelInAllFourCases) {
    struct Case {
        double D, B, SP, LP, HP;
    };
    // B is chosen as 0, -1, another negative and positive, and one row has D = 0. The last three
    // columns are fractions of the level range, with LP <= SP <= HP in each row where the points
    // are in order.
    const Case cases[] = {{2, 0, 0.5, 0, 1},       {3, -1, 0.3, 0.1, 0.8}, {1.5, -2.5, 0.4, 0.05, 0.9},
                          {2.5, 1.5, 0.2, 0, 0.7}, {0, 3, 0.5, 0.2, 0.6},  {4, 0.5, 0, 0, 1}};
    ColourOracle oracle;
    std::vector<std::pair<std::vector<double>, int>> curves;
    auto img = MakeImage<CImgPinpointToneCurve>(Policy::PerPlane, 4, 4, 1, std::vector<float>(16, 0.f), 100.0, 900.0);
    for (const Case& c : cases) {
        std::vector<double> curve;
        // The method takes its points in pixel levels, the model's curve in fractions. With levels
        // 100 to 900 the second row's 0.3, 0.1 and 0.8 become 340, 180 and 740.
        img->GetToneCurve(c.D, c.B, 100 + 800 * c.SP, 100 + 800 * c.LP, 100 + 800 * c.HP, &curve);
        ASSERT_EQ(curve.size(), 1001u);
        curves.push_back(
            {curve,
             oracle.Add("pinpoint_curve",
                        {{"D", Num(c.D)}, {"B", Num(c.B)}, {"SP", Num(c.SP)}, {"LP", Num(c.LP)}, {"HP", Num(c.HP)}})});
    }
    ASSERT_TRUE(oracle.Run());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const auto want = oracle.Doubles(curves[i].second);
        ASSERT_EQ(want.size(), 1001u);
        // Compared in double to 1e-12, without the float rounding of pixels. The assertion stops
        // at the first bad sample instead of printing up to a thousand.
        for (std::size_t k = 0; k < 1001; ++k) ASSERT_NEAR(curves[i].first[k], want[k], 1e-12) << i << " at " << k;
    }
    // The two probes lie symmetrically about the middle point 0.5, and their results add up to 1.
    // The numbers are written out, so they hold even if model and code shared a mistake.
    EXPECT_NEAR(CImgPinpointToneCurve::CalculatePINPOINT(0.1, 2, 0, 0.5, 1, 0), 0.019112, 1e-6);
    EXPECT_NEAR(CImgPinpointToneCurve::CalculatePINPOINT(0.9, 2, 0, 0.5, 1, 0), 0.980888, 1e-6);

    for (const Case& c : {cases[1], cases[3]})
        CheckForms<CImgPinpointToneCurve>(
            "pinpoint", 3,
            [&](CImgPinpointToneCurve& d, CZylImage* s, lumivex::ImageProcExecuteContext* ctx) {
                d.Do(c.D, c.B, 100 + 800 * c.SP, 100 + 800 * c.LP, 100 + 800 * c.HP, s, ctx, 0);
            },
            [&](ColourOracle& o, const CZylImage& d, const CZylImage&) -> Args {
                // Here the points go over in pixel levels together with each plane's levels,
                // because one set of points falls on different fractions in planes with different
                // ranges.
                return {{"D", Num(c.D)},
                        {"B", Num(c.B)},
                        {"sp", Num(100 + 800 * c.SP)},
                        {"lp", Num(100 + 800 * c.LP)},
                        {"hp", Num(100 + 800 * c.HP)},
                        {"mins", o.File(Mins(d))},
                        {"ranges", o.File(Ranges(d))}};
            },
            1, 0.0, 0.0);
}

TEST(LevelsColourTone, PosteriseAndNormaliseMatchNumpy) {
    // The steps include the smallest useful ones, one so large that few or no tones merge, and a
    // negative one. The raw number goes to the model, which must treat the odd values the same
    // way.
    for (const int step : {1, 2, 7, 1000, -3})
        CheckForms<CImgReduceTone>(
            "posterize", 3,
            [&](CImgReduceTone& d, CZylImage* s, lumivex::ImageProcExecuteContext* ctx) { d.Do(step, s, ctx, 0); },
            [&](ColourOracle& o, const CZylImage& d, const CZylImage&) -> Args {
                return {{"step", std::to_string(step)}, {"mins", o.File(Mins(d))}, {"ranges", o.File(Ranges(d))}};
            },
            0, 0.0, 0.0);
    const std::vector<float> means{300.f, 10.f, -5.f}, sigmas{20.f, 100.f, 1.5f};
    ColourOracle oracle;
    std::vector<FormRun> runs;
    // which selects the targets: 0 gives means only, 1 deviations only, 2 both.
    for (Policy policy : kPolicies)
        for (int which = 0; which < 3; ++which) {
            const int w = 33, h = 17;
            auto pixels = RandomPlane(std::size_t(w) * h * 3, 61, 0.f, 1000.f);
            // A deviation of 0 in plane 2 puts the division by the measured deviation to the test.
            std::fill(pixels.begin() + 2 * w * h, pixels.end(), 42.f);  // a constant plane
            const auto init = RandomPlane(pixels.size(), 62);
            auto src = MakeImage(policy, w, h, 3, pixels);
            auto dst = MakeImage<CImgNormalize>(policy, w, h, 3, init);
            // A null pointer means that this target is not set and the plane keeps its own
            // statistic.
            dst->Do(src.get(), which != 1 ? means.data() : nullptr, which != 0 ? sigmas.data() : nullptr, 0);
            Args a{{"in", oracle.File(pixels)},
                   {"init", oracle.File(init)},
                   {"h", std::to_string(h)},
                   {"w", std::to_string(w)},
                   {"planes", "3"},
                   {"left", "0"},
                   {"top", "0"},
                   {"right", "0"},
                   {"bottom", "0"}};
            // A target that was not given is left out of the model's arguments altogether,
            // mirroring the null pointer.
            if (which != 1) a.push_back({"means", oracle.File(std::vector<double>(means.begin(), means.end()))});
            if (which != 0) a.push_back({"sigmas", oracle.File(std::vector<double>(sigmas.begin(), sigmas.end()))});
            runs.push_back({std::string(PolicyName(policy)) + " targets " + std::to_string(which),
                            oracle.Add("normalize", a), Read(*dst), false});
        }
    ASSERT_TRUE(oracle.Run());
    // With a target mean of -5 or 10 some results fall near 0, where two ulps are minute; there
    // the absolute allowance of 1e-9 takes over.
    for (const FormRun& r : runs) EXPECT_EQ(Mismatch(r.got, oracle.Floats(r.id), 2, 1e-9, 1.0), "") << r.what;
}

// --- History, the registry, hostile arguments ---

TEST(LevelsColourTone, EachStepRecordsItsParametersAsParsablePython) {
    RegisterAll();
    const int w = 8, h = 6;
    auto src = MakeImage(Policy::PerPlane, w, h, 3, RandomPlane(std::size_t(w) * h * 3, 71));
    auto grey = MakeImage(Policy::PerPlane, w, h, 1, RandomPlane(std::size_t(w) * h, 72));
    std::vector<std::string> all;
    // Besides returning the newest line for comparison, it gathers the image's whole history in
    // all, which ExpectPython parses at the end. A step whose line should be parsed has to pass
    // through here.
    auto last = [&](CZylImage& image) {
        auto lines = Lines(image);
        all.insert(all.end(), lines.begin(), lines.end());
        return lines.empty() ? std::string() : lines.back();
    };
    // The argument carries a type only: callers pass a null pointer of the class they want, and it
    // is never dereferenced.
    auto colourDst = [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        return MakeImage<T>(Policy::PerPlane, w, h, 3, RandomPlane(std::size_t(w) * h * 3, 73));
    };
    {
        auto d = colourDst((CImgBright*)nullptr);
        // Equal values for all three planes are recorded as single numbers.
        const float b[3] = {10, 10, 10}, c[3] = {0, 0, 0};
        d->Do(b, c, 0.0, src.get(), nullptr, 0);
        EXPECT_EQ(last(*d), "img2 = lumivex.processing.brightness_adjustment(img1, brightness=10.0, contrast=0.0)");
        // One plane that differs turns brightness into a list, and contrast becomes a list with it
        // although its own values are all equal.
        const float b2[3] = {10, 10, 12};
        d->Do(b2, c, 0.0, src.get(), nullptr, 0);
        EXPECT_EQ(last(*d),
                  "img2 = lumivex.processing.brightness_adjustment(img1, brightness=[10.0, 10.0, 12.0], "
                  "contrast=[0.0, 0.0, 0.0])");
    }
    {
        auto d = colourDst((CImgCutOff*)nullptr);
        d->Do(src.get(), 0.f, 65535.f, nullptr, 0);
        // The parameter has to stay a 32-bit float, as passed; a silent change to double would
        // alter the type stored in the history.
        EXPECT_TRUE(d->HistoryNode()->params().get("min").is_float32());
        auto i = colourDst((CImgInvert*)nullptr);
        i->Do(src.get(), nullptr, 0);
        EXPECT_EQ(last(*i), "img2 = lumivex.processing.invert(img1)");
    }
    {
        auto d = colourDst((CImgColorCorrect*)nullptr);
        const tagMATRIX m{1, 0, 0, 0, 1, 0, 0, 0, 1};
        ASSERT_EQ(d->Do(&m, 1.7, ToneOffset::VALUE, 2.5f, 1, src.get(), nullptr, 0), 1);
        const auto p = d->HistoryNode()->params();
        // The strength is recorded as given, 1.7, even though the calculation limits it to 1.
        EXPECT_EQ(p.get("strength").get_float64(), 1.7);
        EXPECT_EQ(p.get("tone").get_enum_value_name(), "VALUE");
        EXPECT_TRUE(p.get("tone_offset").is_float32());
        EXPECT_NE(last(*d).find("tone=lumivex.ToneMode.VALUE"), std::string::npos);
        ASSERT_EQ(d->Do(&m, 1.0, ToneOffset::MIN, 2.5f, 0, src.get(), nullptr, 0), 1);
        // The offset of 2.5 is passed but has no effect in MIN mode, so it must not appear in the
        // history.
        EXPECT_FALSE(d->HistoryNode()->params().contains("tone_offset"));
        // In place: strength 0 changes and records nothing.
        const auto head = d->HistoryNode();
        // Strength 0 in place counts as success with nothing to do, hence the return value of 1
        // together with an unchanged node.
        ASSERT_EQ(d->Do(&m, 0.0, ToneOffset::NONE, 0.f, 1, 0), 1);
        EXPECT_EQ(d->HistoryNode(), head);
    }
    {
        auto d = colourDst((CImgFalseColor*)nullptr);
        d->Do(0.0, 1000.0, CImgFalseColor::CINNABAR, 2, grey.get(), nullptr, 0);
        EXPECT_EQ(last(*d),
                  "img2 = lumivex.processing.pseudo_color(img1, min=0.0, max=1000.0, "
                  "palette=lumivex.PseudoColorPalette.CINNABAR, repeat=2)");
    }
    {
        auto d = colourDst((CImgHueAdjust*)nullptr);
        d->Do(120, 60, 10, src.get(), nullptr, 0);
        EXPECT_EQ(last(*d), "img2 = lumivex.processing.hue_adjustment(img1, hue=120.0, range=60.0, adjust=10.0)");
        auto l = colourDst((CImgLabColorEnhance*)nullptr);
        // The short overload takes one factor per axis, which the history spells out for both
        // signs: 1.5 for ap and am, 0.5 for bp and bm.
        l->Do(src.get(), 1.5, 0.5, nullptr, 0);
        EXPECT_EQ(last(*l), "img2 = lumivex.processing.lab_color_adjustment(img1, ap=1.5, am=1.5, bp=0.5, bm=0.5)");
        auto b = colourDst((CImgColorBalance*)nullptr);
        b->Do(1, 2, 3, src.get(), nullptr, 0);
        EXPECT_EQ(last(*b), "img2 = lumivex.processing.color_balance(img1, red=1.0, green=2.0, blue=3.0)");
        auto r = colourDst((CImgReduceTone*)nullptr);
        r->Do(1000, src.get(), nullptr, 0);
        EXPECT_EQ(last(*r), "img2 = lumivex.processing.posterize(img1, step=1000)");
        auto n = colourDst((CImgNormalize*)nullptr);
        const float t[3] = {1, 2, 3};
        n->Do(src.get(), t, nullptr, 0);
        EXPECT_EQ(last(*n), "img2 = lumivex.processing.normalize(img1)");
        auto pp = colourDst((CImgPinpointToneCurve*)nullptr);
        // The call and the history use different orders: the first two arguments, 2 and 0, are
        // recorded last, after the three points.
        pp->Do(2, 0, 500, 100, 900, src.get(), nullptr, 0);
        EXPECT_EQ(last(*pp),
                  "img2 = lumivex.processing.pinpoint_tone_curve_adjustment(img1, stretch_point=500.0, shadow=100.0, "
                  "highlight=900.0, strength=2.0, local_contrast=0.0)");
    }
    ExpectPython(all);
}

TEST(LevelsColourTone, ThroughTheRegistryLeavesOnlyTheRegistrysNode) {
    RegisterAll();
    using Registry = lumivex::ImageProcSpecificationManager;
    using Type = lumivex::ImageParameterValue::Type;
    // Starts from an empty registry and sets the manager before Instance is called, so the
    // instance used here is created with the manager in place.
    lumivex::ImageProcSpecificationManagerTestAccess::Reset();
    Registry::SetVmManager(Manager(Policy::WholeImage));
    lumivex::ImageProcParameterSet params;
    params.def("step", Type::Int32, std::int32_t(4));
    auto& r = Registry::Instance();
    r.add_unary(
        "posterize", params,
        [](CZylImage* d, CZylImage* s, const lumivex::ImageParameters& p, lumivex::ImageProcExecuteContext* c) {
            // Lends the plain image to the class that has the operation. Do records a step of its
            // own on the way, which the registry has to replace with its node.
            lumivex::LentImage<CImgReduceTone>(d)->Do(p.get("step").get_int32(), s, c, 0);
            return lumivex::ImageProcExecResult::Success;
        },
        Registry::EditMode::Editable);
    auto src = MakeImage(Policy::WholeImage, 80, 40, 1, RandomPlane(3200, 81));
    auto dst = MakeImage(Policy::WholeImage, 80, 40, 1, RandomPlane(3200, 82));
    const auto before = dst->HistoryNode();
    lumivex::ImageParameters given;
    given.set("step", std::int32_t(4));
    ASSERT_EQ(r.execute_unary("posterize", dst.get(), src.get(), given, nullptr),
              lumivex::ImageProcExecResult::Success);
    const auto node = dst->HistoryNode();
    ASSERT_NE(node, before);
    // The new node must hang directly on the source's node, and that node must have no parent. A
    // step left behind by Do would appear between the two.
    EXPECT_EQ(node->get_depend(0), src->HistoryNode());
    EXPECT_EQ(node->get_depend(0)->get_depend(0), nullptr);
    EXPECT_EQ(node->params(), given);
    // Drops the registry with its lambda first and then the manager, leaving both as a later test
    // expects to find them.
    lumivex::ImageProcSpecificationManagerTestAccess::Reset();
    Registry::SetVmManager(nullptr);
}

TEST(LevelsColourTone, HostileArgumentsAreRefusedOrGiveFinitePixels) {
    RegisterAll();
    const int w = 12, h = 9;
    auto src = MakeImage(Policy::PerPlane, w, h, 3, RandomPlane(std::size_t(w) * h * 3, 91));
    // One column narrower than the destination, the least mismatch that still has to be noticed.
    auto small = MakeImage(Policy::PerPlane, w - 1, h, 3, RandomPlane(std::size_t(w - 1) * h * 3, 92));
    auto grey = MakeImage(Policy::PerPlane, w, h, 1, RandomPlane(std::size_t(w) * h, 93));
    const tagMATRIX m{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float one[3] = {1, 1, 1};
    const float nan3[3] = {NAN, 0, 0};
    // Each case works on a plain three-plane image and lends it to the class concerned, so one
    // loop can drive all operations.
    struct Hostile {
        const char* name;
        bool refused;  // nothing written or recorded; else finite pixels
        std::function<void(CZylImage& dst)> run;
    };
    const Hostile cases[] = {
        {"bright without source", true,
         [&](CZylImage& d) { lumivex::LentImage<CImgBright>(d)->Do(one, one, 0, nullptr, nullptr, 0); }},
        {"bright small source", true,
         [&](CZylImage& d) { lumivex::LentImage<CImgBright>(d)->Do(one, one, 0, small.get(), nullptr, 0); }},
        {"invert grey source", true,
         [&](CZylImage& d) { lumivex::LentImage<CImgInvert>(d)->Do(grey.get(), nullptr, 0); }},
        {"balance small source", true,
         [&](CZylImage& d) { lumivex::LentImage<CImgColorBalance>(d)->Do(1, 1, 1, small.get(), nullptr, 0); }},
        {"matrix null", true,
         [&](CZylImage& d) {
             (void)lumivex::LentImage<CImgColorCorrect>(d)->Do(nullptr, 1, ToneOffset::NONE, 0, 1, src.get(), nullptr,
                                                               0);
         }},
        {"matrix tone 7", true,
         [&](CZylImage& d) {
             // The cast makes a value with no enumerator, as could come from a number in a script;
             // it must give 0 and not fall through to some mode.
             EXPECT_EQ(lumivex::LentImage<CImgColorCorrect>(d)->Do(&m, 1, ToneOffset(7), 0, 1, src.get(), nullptr, 0),
                       0);
         }},
        {"matrix in place tone -1", true,
         [&](CZylImage& d) {
             EXPECT_EQ(lumivex::LentImage<CImgColorCorrect>(d)->Do(&m, 1, ToneOffset(-1), 0, 1, 0), 0);
         }},
        {"matrix NaN strength", false,
         [&](CZylImage& d) {
             (void)lumivex::LentImage<CImgColorCorrect>(d)->Do(&m, NAN, ToneOffset::NONE, 0, 1, src.get(), nullptr, 0);
         }},
        {"hue grey source", true,
         [&](CZylImage& d) { lumivex::LentImage<CImgHueAdjust>(d)->Do(10, 20, 5, grey.get(), nullptr, 0); }},
        {"hue huge adjust", false,
         [&](CZylImage& d) { lumivex::LentImage<CImgHueAdjust>(d)->Do(-1e9, 1e9, 1e300, src.get(), nullptr, 0); }},
        {"false colour empty window", false,
         [&](CZylImage& d) {
             // Minimum and maximum are equal, so scaling to the window would divide by 0.
             lumivex::LentImage<CImgFalseColor>(d)->Do(500, 500, CImgFalseColor::CYAN, 3, src.get(), nullptr, 0);
         }},
        {"false colour NaN window", false,
         [&](CZylImage& d) {
             lumivex::LentImage<CImgFalseColor>(d)->Do(NAN, 1, CImgFalseColor::BLUE, -2, src.get(), nullptr, 0);
         }},
        {"equalise small destination", true,
         [&](CZylImage& d) {
             // Here the source is the larger image, one column wider than the destination. The
             // temporary lives until the end of the full expression, so the pointer stays valid
             // during the call.
             EXPECT_EQ(
                 lumivex::LentImage<CImgHstEql>(d)->Do(
                     MakeImage(Policy::PerPlane, w + 1, h, 3, RandomPlane(std::size_t(w + 1) * h * 3, 1)).get(), false),
                 0);
         }},
        {"pinpoint out of order", true,
         [&](CZylImage& d) {
             // The first point, 300, lies below the second, 800, while the curve needs it between
             // the second and the third.
             lumivex::LentImage<CImgPinpointToneCurve>(d)->Do(2, 0, 300, 800, 900, src.get(), nullptr, 0);
         }},
        {"pinpoint NaN point", true,
         [&](CZylImage& d) {
             lumivex::LentImage<CImgPinpointToneCurve>(d)->Do(2, 0, NAN, 100, 900, src.get(), nullptr, 0);
         }},
        {"normalise no targets", true,
         [&](CZylImage& d) { lumivex::LentImage<CImgNormalize>(d)->Do(src.get(), nullptr, nullptr, 0); }},
        {"posterise step 0", false,
         [&](CZylImage& d) { lumivex::LentImage<CImgReduceTone>(d)->Do(0, src.get(), nullptr, 0); }},
        {"stretch NaN deviation", false,
         [&](CZylImage& d) {
             const double f[3] = {1, 1, 1}, s[3] = {NAN, 1, 1}, z[3] = {0, 0, 0};
             lumivex::LentImage<CImgAutoStretch>(d)->DoStretch(src.get(), 0, f, z, s, z, nullptr);
         }},
        {"curve zero power", true,
         [&](CZylImage& d) {
             EXPECT_EQ(lumivex::LentImage<CImgCorrectCurve>(d)->Do(0, 0, 255, src.get(), nullptr, 0), 0);
         }},
        {"curve plane 3", true,
         [&](CZylImage& d) {
             // This overload takes a plane index, and 3 is one past the last plane of a colour
             // image.
             EXPECT_EQ(lumivex::LentImage<CImgCorrectCurve>(d)->Do(2, 0, 255, 3, src.get(), nullptr, 0), 0);
         }},
        {"brightness NaN", false,
         [&](CZylImage& d) { lumivex::LentImage<CImgBright>(d)->Do(nan3, one, 0, src.get(), nullptr, 0); }},
        {"separation grey source", true,
         [&](CZylImage& d) { lumivex::LentImage<CImgSeparation>(d)->Do(grey.get(), CImgSeparation::RED, 0); }},
    };
    for (const Hostile& c : cases) {
        // A new destination for each case, so pixels written by one cannot hide or cause a failure
        // in the next.
        auto dst = MakeImage(Policy::PerPlane, w, h, 3, RandomPlane(std::size_t(w) * h * 3, 94));
        const auto before = Read(*dst);
        const auto head = dst->HistoryNode();
        c.run(*dst);
        if (c.refused) {
            // Compares all pixels and the history node: a refused call that wrote part of the
            // image before giving up would fail, as would one that only recorded a step.
            EXPECT_EQ(Read(*dst), before) << c.name;
            EXPECT_EQ(dst->HistoryNode(), head) << c.name;
        } else if (std::string(c.name) != "brightness NaN") {
            // The brightness case with a NaN is only required to return; its pixels are not
            // tested, since the NaN is one of the values added to them.
            for (float v : Read(*dst)) ASSERT_TRUE(std::isfinite(v)) << c.name;
        }
    }
    // Levels from a zero deviation stay finite (gain 1).
    {
        auto dst = MakeImage(Policy::PerPlane, w, h, 3, RandomPlane(std::size_t(w) * h * 3, 95));
        // The zero stands in colour 0, whose gain sets the levels of all planes. With a gain of 1
        // about the background, bg + (level - bg) x 1 is the level itself, so planes 1 and 2 get
        // the source's plane 0 levels.
        const double g[3] = {1, 1, 1}, bg[3] = {10, 10, 10}, zero[3] = {0, 5, 5};
        ASSERT_EQ(CImgAutoStretch::AutoStretchAdjustLevel(dst.get(), src.get(), g, bg, zero), 1);
        EXPECT_EQ(dst->GetLevelMin(2), src->GetLevelMin(0));
        EXPECT_EQ(dst->GetLevelMax(1), src->GetLevelMax(0));
        EXPECT_EQ(CImgAutoStretch::AutoStretchAdjustLevel(nullptr, src.get(), g, bg, zero), 0);
    }
    // Region statistics of an empty window stay 0.
    double mx[3], mn[3], mean[3], sd[3];
    // The window has height 4 but width 0, so there is no pixel to divide the sums by.
    CImgPixelInfo::Calc(*src, CRect{5, 5, 5, 9}, mx, mn, mean, sd, nullptr);
    EXPECT_EQ(mean[0], 0.0);
    // The pixel list reads what was not added as zeros, nothing past its
    // room, and sorts NaN last.
    CPixelSort list;
    // Room for four entries and two added: index 2 has room but no entry and reads as zeros with
    // return value 1, while index 4 is past the room and returns 0.
    list.Allocate(4);
    list.Add(1, 2, NAN);
    list.Add(3, 4, 1.0f);
    int x, y;
    float v;
    EXPECT_EQ(list.Get(2, x, y, v), 1);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(list.Get(4, x, y, v), 0);
    // NaN compares false with everything, which a plain less-than sort cannot order. It was added
    // first, so finding x = 3 at index 0 proves that it was moved behind the 1.0.
    list.SortRandomTie();
    ASSERT_EQ(list.Get(0, x, y, v), 1);
    EXPECT_EQ(x, 3);
}
