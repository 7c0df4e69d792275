// Arithmetic with a constant, tone curves and spline curves against numpy
// and scipy models (levels_oracle.py), on every layout and form, with the
// history each step leaves and the inputs each operation refuses.
#include "LevelsTestSupport.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/LumivexException.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"

#include <algorithm>
#include <fstream>
#include <random>

using namespace levelstest;
using zyltest::RandomPlane;
using zyltest::Read;

namespace lumivex {
// Declared in namespace lumivex itself, outside the unnamed namespace below, so the name denotes
// one type with external linkage.
struct ImageProcSpecificationManagerTestAccess {
    static void Reset() { ImageProcSpecificationManager::ResetInstance(); }
};
}  // namespace lumivex

namespace {

// The layouts each sweep below repeats. A layout added here multiplies the number of model cases
// in all of them.
constexpr Policy kPolicies[] = {Policy::FixedSize, Policy::PerPlane, Policy::WholeImage};

// One region to process. When whole is true, rect is ignored: the operation gets no partial
// rectangle and the model gets the full image bounds.
struct Box {
    const char* name;
    CRect rect;
    bool whole;
};
// How these fall depends on the image size. The partial box lies inside 72 x 40, but runs past the
// right and bottom of 40 x 20, so it tests clipping there too. The empty box has left equal to
// right.
const Box kBoxes[] = {{"whole", {0, 0, 0, 0}, true},
                      {"partial", {5, 3, 67, 37}, false},
                      {"beyond the image", {-4, -2, 500, 500}, false},
                      {"empty", {10, 10, 10, 30}, false}};

// Gives the model the same region as ContextFor gives the operation. Coordinates go out unclipped,
// negative ones included, so the model has to clip by itself and the two clippings are compared as
// well.
std::vector<std::pair<std::string, std::string>> RectArgs(const Box& box, int w, int h) {
    const CRect r = box.whole ? CRect{0, 0, w, h} : box.rect;
    return {{"left", std::to_string(r.left)},
            {"top", std::to_string(r.top)},
            {"right", std::to_string(r.right)},
            {"bottom", std::to_string(r.bottom)}};
}

// Takes the address of the rectangle inside box, so box has to outlive the context. The callers
// pass elements of kBoxes, which live for the whole program.
lumivex::ImageProcExecuteContext ContextFor(const Box& box) {
    lumivex::ImageProcExecuteContext c;
    if (!box.whole) c.set_partial(&box.rect);
    return c;
}

std::vector<std::string> Lines(const CZylImage& image) { return lumivex::history_script_lines(image.HistoryNode()); }

// Every line of every history given parses as a Python statement.
void ExpectPython(const std::vector<std::string>& lines) {
    const auto dir = lumivex::test::MakeTempDir("levels-py");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the child process opens it.
    std::ofstream(dir / "lines.txt") << [&] {
        std::string all;
        for (const auto& l : lines) all += l + "\n";
        return all;
    }();
    // ast.parse raises on a bad line, which makes the interpreter exit with a non-zero code. It
    // parses without executing, so the lumivex module need not be importable. Lines are parsed one
    // by one, so a statement spread over several lines would fail.
    const auto r =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", "import ast,sys\nfor l in open(sys.argv[1]): ast.parse(l)",
                                 (dir / "lines.txt").string()});
    EXPECT_EQ(r.exit_code, 0);
}

}  // namespace

// --- Arithmetic ---

TEST(LevelsArithmetic, EveryFormMatchesTheNumpyModel) {
    RegisterLevelEnums();
    struct Size {
        int w, h;
    };
    // Large with a width of a multiple of 8 (parallel form; kernel form
    // only out of place), large with another width (kernel form in place
    // on a copy), and below 64 x 32 (always serial).
    const Size sizes[] = {{72, 40}, {70, 36}, {40, 20}};
    // One operator with its constant. ulps is the distance from the model that is still accepted
    // for this case; 0 demands equal floats.
    struct OpCase {
        CImgCalculation::Operator op;
        int cut;
        double value;
        std::int64_t ulps;  // DIV: reciprocal in two forms, quotient in one
    };
    // The reciprocal of 3 is inexact, so multiplying by it can differ from dividing by one step.
    // The reciprocal of 4 is exactly 0.25, so that case allows no difference. Subtracting 300.5
    // runs with and without cut on otherwise equal input. The value 7 stands for an operator
    // outside the named ones.
    const OpCase ops[] = {{CImgCalculation::ADD, 0, 12.75, 0}, {CImgCalculation::SUB, 0, 300.5, 0},
                          {CImgCalculation::SUB, 1, 300.5, 0}, {CImgCalculation::MUL, 0, -1.3, 0},
                          {CImgCalculation::DIV, 0, 3.0, 1},   {CImgCalculation::DIV, 0, 4.0, 0},
                          {CImgCalculation::DIV, 0, 0.0, 0},   {CImgCalculation::Operator(7), 0, 5.0, 0}};
    // A finished operation waiting for its expected pixels. id is the ticket from Oracle::Add,
    // which gives results after Oracle::Run.
    struct Run {
        std::string what;
        int id;
        std::vector<float> got;
        std::int64_t ulps;
    };
    std::vector<Run> runs;
    Oracle oracle;
    for (Policy policy : kPolicies)
        for (const Size& s : sizes)
            for (int inPlace = 0; inPlace < 2; ++inPlace)
                for (const Box& box : kBoxes)
                    for (const OpCase& op : ops) {
                        // The conversion of the first factor makes the whole product std::size_t
                        // rather than int.
                        const std::size_t n = std::size_t(s.w) * s.h * 3;
                        const auto pixels = RandomPlane(n, 11 + s.w);
                        // The destination starts with other pixels than the source: its seed is
                        // 97, while the source seeds are 83, 81 and 51 for the three widths. A
                        // pixel wrongly written outside the box, or wrongly left alone inside it,
                        // therefore shows up.
                        const auto other = RandomPlane(n, 97);
                        auto src = MakeImage(policy, s.w, s.h, 3, pixels);
                        auto dst = MakeImage<CImgCalculation>(policy, s.w, s.h, 3, inPlace ? pixels : other);
                        auto context = ContextFor(box);
                        // In place means that the destination is passed as its own source; src is
                        // then built but not read.
                        dst->Do(op.value, op.op, op.cut, inPlace ? dst.get() : src.get(), &context, 0);
                        auto args = RectArgs(box, s.w, s.h);
                        // The model starts from init and writes the box from in. For an in-place
                        // run both are the same pixels, as they were before the operation.
                        args.insert(args.end(), {{"in", oracle.File(pixels)},
                                                 {"init", oracle.File(inPlace ? pixels : other)},
                                                 {"h", std::to_string(s.h)},
                                                 {"w", std::to_string(s.w)},
                                                 {"planes", "3"},
                                                 {"op", std::to_string(int(op.op))},
                                                 {"cut", std::to_string(op.cut)},
                                                 {"value", Num(op.value)}});
                        const std::string what = std::string(PolicyName(policy)) + " " + std::to_string(s.w) + "x" +
                                                 std::to_string(s.h) + (inPlace ? " in place " : " ") + box.name +
                                                 " op " + std::to_string(int(op.op)) + " cut " +
                                                 std::to_string(op.cut) + " value " + Num(op.value);
                        // The pixels are read out now, because both images are gone at the end of
                        // this iteration while the comparison comes after the loops.
                        runs.push_back({what, oracle.Add("arith", args), Read(*dst), op.ulps});
                    }
    // One run of the model serves all 3 x 3 x 2 x 4 x 8 = 576 cases. The test stops here on
    // failure, since there would be no results to fetch.
    ASSERT_TRUE(oracle.Run());
    // FirstMismatch gives an empty string when all pixels agree within the tolerance, so a failing
    // case prints where it differs along with its description.
    for (const Run& r : runs) EXPECT_EQ(FirstMismatch(r.got, oracle.Floats(r.id), r.ulps), "") << r.what;
}

TEST(LevelsArithmetic, RecordsOneParsableStepAndRefusesWhatItCannotRead) {
    RegisterLevelEnums();
    const auto pixels = RandomPlane(72 * 40, 5);
    auto src = MakeImage(Policy::PerPlane, 72, 40, 1, pixels);
    CImgCalculation dst;
    // Assigning through the base reference picks the assignment of CZylImage, which gives dst the
    // pixels and the history of src although src is not a CImgCalculation.
    static_cast<CZylImage&>(dst) = *src;
    dst.Do(2.5, CImgCalculation::SUB, 1, src.get(), nullptr, 0);
    std::vector<std::string> lines = Lines(dst);
    ASSERT_FALSE(lines.empty());
    // The last line is the step just made. src is img1 in it, and the cut argument 1 appears as
    // cut_zero=True.
    EXPECT_EQ(lines.back(),
              "img2 = lumivex.processing.arithmetic_calculation(img1, value=2.5, "
              "method=lumivex.ArithmeticOperator.SUB, cut_zero=True)");
    // Division by 0 is recorded as asked and leaves an in-place run as it was.
    const auto before = Read(dst);
    dst.Do(0.0, CImgCalculation::DIV, 0, &dst, nullptr, 0);
    EXPECT_EQ(Read(dst), before);
    // The lines are fetched again because the step in place added one. It reads img2 and yields
    // img3, so the chain continues although source and destination are the same object.
    auto all = Lines(dst);
    EXPECT_EQ(all.back(),
              "img3 = lumivex.processing.arithmetic_calculation(img2, value=0.0, "
              "method=lumivex.ArithmeticOperator.DIV, cut_zero=False)");
    ExpectPython(all);

    // Refused: no source, a smaller source, one with fewer planes, a
    // destination without pixels. Nothing written, nothing recorded.
    const auto head = dst.HistoryNode();
    // One column short of the destination, with the same height and plane count, so width alone is
    // the reason to refuse.
    auto small = MakeImage(Policy::PerPlane, 71, 40, 1, RandomPlane(71 * 40, 6));
    // Has the same size as colour but one plane instead of three. It is a usable source for a
    // one-plane destination.
    auto grey = MakeImage(Policy::PerPlane, 72, 40, 1, pixels);
    CImgCalculation colour;
    static_cast<CZylImage&>(colour) = *MakeImage(Policy::PerPlane, 72, 40, 3, RandomPlane(72 * 40 * 3, 7));
    const auto colourBefore = Read(colour);
    const auto colourHead = colour.HistoryNode();
    dst.Do(1.0, CImgCalculation::ADD, 0, nullptr, nullptr, 0);
    dst.Do(1.0, CImgCalculation::ADD, 0, small.get(), nullptr, 0);
    colour.Do(1.0, CImgCalculation::ADD, 0, grey.get(), nullptr, 0);
    CImgCalculation empty;
    // Whatever node an image without pixels holds, it is compared with itself later, so the check
    // does not depend on it being null or not.
    const auto emptyHead = empty.HistoryNode();
    empty.Do(1.0, CImgCalculation::ADD, 0, src.get(), nullptr, 0);
    // before still applies, because the division by 0 left the pixels unchanged and every call
    // since then was refused.
    EXPECT_EQ(Read(dst), before);
    EXPECT_EQ(dst.HistoryNode(), head);
    EXPECT_EQ(Read(colour), colourBefore);
    EXPECT_EQ(colour.HistoryNode(), colourHead);
    EXPECT_EQ(empty.HistoryNode(), emptyHead);

    // Pixels other than float are never addressed as floats.
    CImgCalculation shorts;
    // Same size and plane count as src and dst, so the pixel type is the one difference. It is
    // tried as destination and then as source.
    static_cast<CZylImage&>(shorts) = CZylImage(Manager(Policy::PerPlane), DataTypeInt16, 72, 40, 1, 1.0, 0.0, 1);
    const auto shortsHead = shorts.HistoryNode();
    shorts.Do(1.0, CImgCalculation::ADD, 0, src.get(), nullptr, 0);
    dst.Do(1.0, CImgCalculation::ADD, 0, &shorts, nullptr, 0);
    EXPECT_EQ(shorts.HistoryNode(), shortsHead);
    EXPECT_EQ(dst.HistoryNode(), head);

    // An operator without a registered name is recorded with an empty name.
    dst.Do(1.0, CImgCalculation::Operator(9), 0, &dst, nullptr, 0);
    EXPECT_EQ(dst.HistoryNode()->params().get("method").get_enum_value_name(), "");
}

// The registered function calls the static Run, and the registry adds the history step. If Run
// recorded a step too, the node found on the destination or its dependency would not be the one
// the checks expect.
TEST(LevelsArithmetic, ThroughTheRegistryLeavesOnlyTheRegistrysNode) {
    RegisterLevelEnums();
    using Registry = lumivex::ImageProcSpecificationManager;
    using Type = lumivex::ImageParameterValue::Type;
    // The registry is shared by the whole process. Resetting it before Instance is called keeps
    // registrations of other tests out of this one.
    lumivex::ImageProcSpecificationManagerTestAccess::Reset();
    Registry::SetVmManager(Manager(Policy::WholeImage));
    lumivex::ImageProcParameterSet params;
    params.def("value", Type::Float64, 0.0);
    // Fetched after the reset and after the manager is set, so r refers to the instance this test
    // fills.
    auto& r = Registry::Instance();
    r.add_unary(
        "arithmetic_calculation", params,
        [](CZylImage* d, CZylImage* s, const lumivex::ImageParameters& p, lumivex::ImageProcExecuteContext* c) {
            // Only value comes from the parameters; the operator is fixed to MUL and cut to 0. The
            // image is passed as a plain CZylImage, so it need not be a CImgCalculation.
            CImgCalculation::Run(*d, p.get("value").get_float64(), CImgCalculation::MUL, 0, s, c, 0);
            return lumivex::ImageProcExecResult::Success;
        },
        Registry::EditMode::Editable);
    const auto pixels = RandomPlane(80 * 40, 8);
    auto src = MakeImage(Policy::WholeImage, 80, 40, 1, pixels);
    // Starts with the same pixels as src, so an operation that did nothing would leave the pixel
    // checked below at half the expected value.
    auto dst = MakeImage(Policy::WholeImage, 80, 40, 1, pixels);
    const auto before = dst->HistoryNode();
    lumivex::ImageParameters given;
    given.set("value", 2.0);
    ASSERT_EQ(r.execute_unary("arithmetic_calculation", dst.get(), src.get(), given, nullptr),
              lumivex::ImageProcExecResult::Success);
    const auto node = dst->HistoryNode();
    ASSERT_NE(node, before);
    EXPECT_EQ(node->params(), given);  // the registry's parameters, not the operation's own
    // The step depends directly on the node of the source, with no step of the operation between
    // them.
    EXPECT_EQ(node->get_depend(0), src->HistoryNode());
    // Column 3 of row 4 is entry 4 x 80 + 3 = 323. Doubling a float of this size is exact, so
    // equality can be demanded.
    EXPECT_EQ(dst->GetPixelGrayRaw(3, 4, 0), pixels[4 * 80 + 3] * 2.0f);
    // Undoes the process-wide state, the manager included, so that later tests do not inherit it.
    lumivex::ImageProcSpecificationManagerTestAccess::Reset();
    Registry::SetVmManager(nullptr);
}

// --- Tone curves ---

namespace {

// Tables for one call, each N entries long and ordered as the operation takes them. All four are
// supplied for one-plane images too.
struct ToneSet {
    const char* name;
    int N;
    std::vector<std::vector<float>> tables;  // master, then colour curves
};

// N must be at least 2, since the step divides by N - 1. Entry 0 is a and entry N - 1 is b, up to
// float rounding.
std::vector<float> Ramp(int N, float a, float b) {
    std::vector<float> t(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) t[std::size_t(i)] = a + (b - a) * float(i) / float(N - 1);
    return t;
}

// For a positive g the ends are exact: entry 0 is 0 and entry N - 1 is 1. N must be at least 2
// here as well.
std::vector<float> Gamma(int N, float g) {
    std::vector<float> t(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) t[std::size_t(i)] = std::pow(float(i) / float(N - 1), g);
    return t;
}

std::vector<ToneSet> ToneSets() {
    // Entry 254 is about 0.897, so lowering entry 255 from 0.9 to 0.7 makes just the last step
    // fall.
    std::vector<float> falling = Ramp(256, 0.1f, 0.9f);
    falling[255] = 0.7f;  // a falling end continues flat
    std::vector<float> flat = Gamma(1000, 0.5f);
    // Two equal last entries are the border case between a rising and a falling end.
    flat[999] = flat[998];
    // The sets also vary the table length, with 1000 as one that is no power of two, and one curve
    // leaves 0..1 at both ends.
    return {{"identity", 256, {Ramp(256, 0, 1), Ramp(256, 0, 1), Ramp(256, 0, 1), Ramp(256, 0, 1)}},
            {"gamma and beyond 0..1", 1000, {Gamma(1000, 0.45f), Ramp(1000, -0.1f, 1.2f), Gamma(1000, 2.0f), flat}},
            {"falling end", 256, {falling, Gamma(256, 1.5f), falling, Ramp(256, 0.2f, 0.8f)}}};
}

}  // namespace

TEST(LevelsToneCurve, LookupsMatchTheTruncatingModel) {
    Oracle oracle;
    struct Run {
        std::string what;
        int id;
        std::vector<float> got;
    };
    std::vector<Run> runs;
    // Neither side is a multiple of 8. At this size the partial box ends exactly at the right
    // edge, 67, and goes past the bottom, 37 against 33.
    const int w = 67, h = 33;
    for (Policy policy : kPolicies)
        for (int planes : {1, 3})
            for (int inPlace = 0; inPlace < 2; ++inPlace)
                for (const Box& box : kBoxes)
                    for (const ToneSet& set : ToneSets()) {
                        const std::size_t n = std::size_t(w) * h * planes;
                        // Values below, inside and above the levels (100 .. 900).
                        const auto pixels = RandomPlane(n, 21 + planes, -50.f, 1400.f);
                        const auto other = RandomPlane(n, 22);
                        auto src = MakeImage(policy, w, h, planes, pixels, 100.0, 900.0);
                        auto dst =
                            MakeImage<CImgToneCurve>(policy, w, h, planes, inPlace ? pixels : other, 100.0, 900.0);
                        // Plane 2 gets levels of its own, different from those of the other planes
                        // and of src. A lookup that used one plane's levels for all planes would
                        // give other pixels.
                        if (planes == 3) (void)dst->SetLevel(2, 50.0, 1250.0);
                        // These pointers lead into the tables of set, which the range-for keeps
                        // alive until the loop ends. all holds the same tables end to end, master
                        // first, and the model separates them by N.
                        std::vector<const float*> tables;
                        std::vector<float> all;
                        for (const auto& t : set.tables)
                            tables.push_back(t.data()), all.insert(all.end(), t.begin(), t.end());
                        auto context = ContextFor(box);
                        dst->Do(tables, set.N, inPlace ? dst.get() : src.get(), &context, 0, 0);
                        // Read from the destination after the call, plane by plane, so the model
                        // scales by the levels dst really holds and not by the ones asked for
                        // above.
                        std::vector<double> mins, ranges;
                        for (int p = 0; p < planes; ++p)
                            mins.push_back(dst->GetLevelMin(p)), ranges.push_back(dst->GetLevelRange(p));
                        auto args = RectArgs(box, w, h);
                        args.insert(args.end(), {{"in", oracle.File(pixels)},
                                                 {"init", oracle.File(inPlace ? pixels : other)},
                                                 {"h", std::to_string(h)},
                                                 {"w", std::to_string(w)},
                                                 {"planes", std::to_string(planes)},
                                                 {"colour", planes == 3 ? "1" : "0"},
                                                 {"N", std::to_string(set.N)},
                                                 {"tables", oracle.File(all)},
                                                 {"mins", oracle.File(mins)},
                                                 {"ranges", oracle.File(ranges)}});
                        const std::string what = std::string(PolicyName(policy)) + " planes " + std::to_string(planes) +
                                                 (inPlace ? " in place " : " ") + box.name + " " + set.name;
                        runs.push_back({what, oracle.Add("tone", args), Read(*dst)});
                    }
    ASSERT_TRUE(oracle.Run());
    // One lookup on every memory layout: the pixels of a step do not
    // depend on how the image holds its planes (a replay in the script host
    // gives the dialog's pixels).
    for (const Run& r : runs) EXPECT_EQ(FirstMismatch(r.got, oracle.Floats(r.id), 0), "") << r.what;
}

TEST(LevelsToneCurve, TablesFromPointsMatchScipyNaturalSplines) {
    struct Curve {
        const char* name;
        int N;
        std::vector<float> x, y;
    };
    const Curve curves[] = {
        {"two points end to end", 256, {0.f, 1.f}, {0.f, 1.f}},
        {"two points inside", 300, {0.2f, 0.7f}, {0.1f, 0.9f}},
        {"three collinear", 256, {0.f, 0.5f, 1.f}, {0.f, 0.5f, 1.f}},
        {"five points inside", 1024, {0.1f, 0.3f, 0.45f, 0.6f, 0.85f}, {0.05f, 0.4f, 0.3f, 0.8f, 0.95f}},
        {"overshooting", 512, {0.f, 0.2f, 0.25f, 1.f}, {0.f, 1.f, 0.f, 1.f}},
        {"beyond the table", 64, {-0.5f, 0.5f, 1.5f}, {0.f, 0.6f, 1.f}}};
    Oracle oracle;
    // Ids and tables are stored in the order of curves, so index i below names the matching curve
    // in messages.
    std::vector<std::pair<int, std::vector<float>>> got;
    for (const Curve& c : curves) {
        got.emplace_back(
            oracle.Add("make_table", {{"N", std::to_string(c.N)}, {"x", oracle.File(c.x)}, {"y", oracle.File(c.y)}}),
            CImgToneCurve::MakeToneTable(std::size_t(c.N), c.x, c.y));
    }
    ASSERT_TRUE(oracle.Run());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const auto want = oracle.Floats(got[i].first);
        // Stops the test on a wrong length, as the loop below would otherwise read past the end of
        // the shorter table.
        ASSERT_EQ(got[i].second.size(), want.size()) << curves[i].name;
        for (std::size_t j = 0; j < want.size(); ++j)
            EXPECT_NEAR(got[i].second[j], want[j], 5e-6) << curves[i].name << " entry " << j;
    }
    // The divisor of two points is the span, so entry 255 holds 255/256.
    const auto t = CImgToneCurve::MakeToneTable(256, {0.f, 1.f}, {0.f, 1.f});
    // 255/256 = 0.99609375 is exact in float, so the comparison can be exact. A table scaled by N
    // - 1, as Ramp makes, would end at 1 instead.
    EXPECT_EQ(t[255], 255.0f / 256.0f);
    // A length of 0 gives an empty table even with usable points.
    EXPECT_TRUE(CImgToneCurve::MakeToneTable(0, {0.f, 1.f}, {0.f, 1.f}).empty());
}

TEST(LevelsToneCurve, PresetTablesMatchNumpyWithTheSameFloatSteps) {
    struct Case {
        ToneCurvePreset preset;
        std::size_t N;
    };
    // Six preset values at three lengths make 18 tables, compared without any tolerance.
    std::vector<Case> cases;
    for (int p = 0; p <= 5; ++p)
        for (std::size_t N : {std::size_t(256), std::size_t(4096), std::size_t(65536)})
            cases.push_back({ToneCurvePreset(p), N});
    Oracle oracle;
    std::vector<std::pair<int, std::vector<float>>> got;
    for (const Case& c : cases)
        got.emplace_back(oracle.Add("preset", {{"N", std::to_string(c.N)}, {"preset", std::to_string(int(c.preset))}}),
                         CImgToneCurve::MakePresetTable(c.N, c.preset));
    ASSERT_TRUE(oracle.Run());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(FirstMismatch(got[i].second, oracle.Floats(got[i].first), 0), "")
            << "preset " << int(cases[i].preset) << " N " << cases[i].N;
    // The ends the shapes fix: 0 and 1 for every preset (0.1 sin of -pi and
    // of pi in double leave about 1e-17), an unknown value the straight line.
    for (int p = 0; p <= 4; ++p) {
        const auto t = CImgToneCurve::MakePresetTable(256, ToneCurvePreset(p));
        EXPECT_NEAR(t.front(), 0.0f, 1e-7f) << p;
        EXPECT_NEAR(t.back(), 1.0f, 1e-7f) << p;
    }
    // The value 9 names no preset and has to give exactly the table of LINEAR.
    EXPECT_EQ(CImgToneCurve::MakePresetTable(256, ToneCurvePreset(9)),
              CImgToneCurve::MakePresetTable(256, ToneCurvePreset::LINEAR));
    // The braces make a vector with the one element 0, not an empty one. A single entry thus holds
    // the low end of the curve.
    EXPECT_EQ(CImgToneCurve::MakePresetTable(1, ToneCurvePreset::SQRT), std::vector<float>{0.0f});
    EXPECT_TRUE(CImgToneCurve::MakePresetTable(0, ToneCurvePreset::LOG).empty());
}

TEST(LevelsToneCurve, HAlphaCurveAndLevels) {
    // Grey levels 0..255 and pixel i at column i: the loop maps i to entry i.
    std::vector<float> ramp(256);
    // With levels 0..255 and a table of 256 entries, pixel value i picks entry i, so each output
    // pixel shows one entry times 255.
    for (int i = 0; i < 256; ++i) ramp[std::size_t(i)] = float(i);
    struct Case {
        double threshold, brightness;
        std::vector<std::pair<int, float>> expect;  // pixel, 255 x A[pixel]
    };
    // Threshold 0.5 gives the divisor 0.5 x 255 = 127.5. Entry 126 still uses it and becomes 252,
    // while entry 127 uses 255 and stays 127. Threshold 0 stretches nothing, so 100 stays 100.
    // Threshold 2 with brightness 1.5 gives 255 / 510 x 1.5 = 0.75, which is 191.25. The casts
    // repeat the rounding to float after each step, so equality can be demanded.
    const Case cases[] = {
        {0.5,
         1.0,
         {{126, float(255.0 * double(float(126 / 127.5)))}, {127, float(255.0 * double(float(127 / 255.0)))}}},
        {0.0, 1.0, {{0, 0.f}, {100, float(255.0 * double(float(100 / 255.0)))}}},
        // Above 1: every entry stretched, none beyond the table.
        {2.0,
         1.5,
         {{255, float(255.0 * double(float(255 / 510.0 * 1.5)))},
          {10, float(255.0 * double(float(10 / 510.0 * 1.5)))}}}};
    for (const Case& c : cases) {
        auto src = MakeImage(Policy::FixedSize, 256, 1, 1, ramp, 0.0, 255.0);
        auto dst = MakeImage<CImgToneCurve>(Policy::FixedSize, 256, 1, 1, ramp, 0.0, 255.0);
        dst->DoHAlpha(c.threshold, c.brightness, src.get(), nullptr, 0);
        for (const auto& [x, v] : c.expect) EXPECT_EQ(dst->GetPixelGrayRaw(x, 0, 0), v) << c.threshold << " at " << x;
    }
    // Red passes through the curve twice, green and blue not at all.
    std::vector<float> rgb;
    for (int p = 0; p < 3; ++p) rgb.insert(rgb.end(), ramp.begin(), ramp.end());
    auto src = MakeImage(Policy::FixedSize, 256, 1, 3, rgb, 0.0, 255.0);
    auto dst = MakeImage<CImgToneCurve>(Policy::FixedSize, 256, 1, 3, rgb, 0.0, 255.0);
    dst->DoHAlpha(0.5, 1.0, src.get(), nullptr, 0);
    // One lookup in plane 1: 60 / 127.5 x 255 = 120.
    EXPECT_EQ(dst->GetPixelGrayRaw(60, 0, 1), float(255.0 * double(float(60 / 127.5))));
    // Two lookups in plane 0: 51 becomes 102, and 102 becomes 204. Both inputs lie in the
    // stretched part below 127.
    EXPECT_EQ(dst->GetPixelGrayRaw(51, 0, 0), float(255.0 * double(float(102 / 127.5))));

    // Levels from the non-zero extremes of the source's plane 0.
    auto lv = MakeImage(Policy::FixedSize, 4, 1, 3, {7, 5, 0, 20, 1, 1, 1, 1, 9, 9, 9, 9});
    CImgToneCurve target;
    static_cast<CZylImage&>(target) = *lv;
    target.DoHAlphaLevel(0.5, lv.get());
    for (int p = 0; p < 3; ++p) {
        // The minimum is 5 because the 0 is skipped. The maximum is 20 times the threshold 0.5,
        // which is 10. All planes get the same pair.
        EXPECT_EQ(target.GetLevelMin(p), 5.0);
        EXPECT_EQ(target.GetLevelMax(p), 10.0);
    }
}

TEST(LevelsToneCurve, RefusesTablesAndPointsItCannotUse) {
    const auto pixels = RandomPlane(20 * 10 * 3, 31, 0.f, 1000.f);
    const auto other = RandomPlane(20 * 10 * 3, 32, 0.f, 1000.f);
    auto src = MakeImage(Policy::FixedSize, 20, 10, 3, pixels);
    auto dst = MakeImage<CImgToneCurve>(Policy::FixedSize, 20, 10, 3, other);
    const auto id = Ramp(256, 0, 1);
    const float* one[1] = {id.data()};
    // Has the right count for a colour image, with the null in the third place, so checking the
    // first table alone would not find it.
    const float* four[4] = {id.data(), id.data(), nullptr, id.data()};
    dst->Do(one, 256, src.get(), nullptr, 0, 0);   // a colour image needs four
    dst->Do(four, 256, src.get(), nullptr, 0, 0);  // a null table
    const float* ok[4] = {id.data(), id.data(), id.data(), id.data()};
    dst->Do(ok, 1, src.get(), nullptr, 0, 0);  // N below 2
    const std::vector<std::vector<float>> x = {{0.f, 1.f}, {0.f, 1.f}, {0.f, 1.f}, {0.f, 1.f}};
    dst->DoByPoints(256, x, {{0.f, 1.f}}, src.get(), nullptr, 0, 0);  // fewer y lists
    // Copied from the usable lists so that one curve alone is spoilt; the other three would pass.
    auto bad = x;
    bad[2] = {0.f, 0.5f, 0.5f, 1.f};  // not strictly rising
    dst->DoByPoints(256, bad, bad, src.get(), nullptr, 0, 0);
    bad[2] = {0.3f};  // one point
    dst->DoByPoints(256, bad, bad, src.get(), nullptr, 0, 0);
    dst->DoByPoints(256, {}, {}, src.get(), nullptr, 0, 0);
    // One check for all refused calls: any of them that wrote something would show here, though
    // not which one.
    EXPECT_EQ(Read(*dst), other);

    // More than four curves: the first four are used.
    auto five = x;
    five.push_back({0.f, 0.5f, 1.f});
    dst->DoByPoints(256, five, five, src.get(), nullptr, 0, 0);
    // Source, destination and table length are those of the refused calls, so this also shows that
    // the earlier refusals came from the tables and points.
    EXPECT_NE(Read(*dst), other);
}

// --- Spline curve ---

TEST(LevelsSpline, CoefficientsAndValuesMatchScipy) {
    struct Curve {
        const char* name;
        std::vector<double> x, y;
    };
    // Spacing differs within the later curves, and the last one reaches from -3 to 11, so nothing
    // may assume a range of 0..1.
    const Curve curves[] = {{"three", {0, 0.5, 1}, {0, 1, 0}},
                            {"uneven", {0, 0.1, 0.35, 0.4, 0.8, 1.0}, {0.0, 0.3, 0.2, 0.6, 0.7, 1.0}},
                            {"wide", {-3, 1, 2, 7, 11}, {4, -1, 2, 2, -6}}};
    Oracle oracle;
    struct Run {
        const Curve* c;
        int id;
        SplinePoints points;
        std::vector<double> q;
    };
    std::vector<Run> runs;
    for (const Curve& c : curves) {
        SplinePoints p;
        for (std::size_t i = 0; i < c.x.size(); ++i) p.push_back({c.x[i], c.y[i], 1});
        ASSERT_EQ(CSpline::CalcSpline(&p), 1) << c.name;
        std::vector<double> q;
        // 39 evenly spaced positions strictly between the first and last point. The ends
        // themselves are covered by the next test.
        for (int i = 1; i < 40; ++i) q.push_back(c.x.front() + (c.x.back() - c.x.front()) * i / 40.0);
        // p is copied after CalcSpline, so the stored points already hold dy and ddy.
        runs.push_back({&c,
                        oracle.Add("spline", {{"x", oracle.File(c.x)}, {"y", oracle.File(c.y)}, {"q", oracle.File(q)}}),
                        p, q});
    }
    ASSERT_TRUE(oracle.Run());
    for (const Run& r : runs) {
        const auto want = oracle.Doubles(r.id);
        const std::size_t n = r.points.size();
        // The model returns n second derivatives, n first derivatives and then the values, so
        // three points give 3 + 3 + 39 = 45 numbers.
        ASSERT_EQ(want.size(), 2 * n + r.q.size());
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_NEAR(r.points[i].ddy, want[i], 1e-12) << r.c->name << " ddy " << i;
            EXPECT_NEAR(r.points[i].dy, want[n + i], 1e-12) << r.c->name << " dy " << i;
        }
        for (std::size_t i = 0; i < r.q.size(); ++i) {
            int status = 0;
            EXPECT_NEAR(CSpline::GetValue(r.q[i], &r.points, &status), want[2 * n + i], 1e-12) << r.c->name;
            EXPECT_EQ(status, 1);
        }
    }
}

TEST(LevelsSpline, KindsStatusesAndPointEditing) {
    SplinePoints p = {{0, 0, 1}, {0.5, 1, 1}, {1, 0, 1}};
    ASSERT_EQ(CSpline::CalcSpline(&p), 1);
    // With ddy 0 at both ends and spacing 0.5, the middle equation is 2 x (0.5 + 0.5) x ddy = 6 x
    // (-2 - 2), hence -12.
    EXPECT_DOUBLE_EQ(p[1].ddy, -12.0);
    // The slope of the chord is 2, and the curvature adds 0.5 / 6 x 12 = 1.
    EXPECT_DOUBLE_EQ(p[0].dy, 3.0);
    int status = 0;
    // 3 x 0.25 - 4 x 0.25 cubed = 0.75 - 0.0625.
    EXPECT_DOUBLE_EQ(CSpline::GetValue(0.25, &p, &status), 0.6875);
    struct Lookup {
        double x;
        double value;
        int status;
    };
    // Both end points count as inside, with status 1. Below the first point the status is -2 and
    // above the last one -1, each with value 0.
    const Lookup lookups[] = {{0.0, 0.0, 1}, {0.5, 1.0, 1}, {1.0, 0.0, 1}, {-0.1, 0.0, -2}, {1.1, 0.0, -1}};
    for (const Lookup& l : lookups) {
        EXPECT_EQ(CSpline::GetValue(l.x, &p, &status), l.value) << l.x;
        EXPECT_EQ(status, l.status) << l.x;
    }
    // Steps, lines and unknown kinds on the open segments.
    SplinePoints k = p;
    // The kind of a segment is stored in its left point. Kind 2 holds that point's y, so 0.2 gives
    // 0.
    k[0].kind = 2, k[1].kind = 3;
    EXPECT_EQ(CSpline::GetValue(0.2, &k, &status), 0.0);
    EXPECT_EQ(CSpline::GetValue(0.7, &k, &status), 0.0);  // kind 3: the next point's y
    k[1].kind = 0;
    // Kind 0 is the straight line from (0.5, 1) to (1, 0), halfway at 0.75. The cubic would give
    // 0.6875 there by symmetry.
    EXPECT_DOUBLE_EQ(CSpline::GetValue(0.75, &k, &status), 0.5);
    k[1].kind = 9;
    EXPECT_EQ(CSpline::GetValue(0.75, &k, &status), 0.0);
    // An unknown kind gives value 0 like many valid lookups, so the status is what tells them
    // apart.
    EXPECT_EQ(status, 0);
    SplinePoints two = {{0, 1, 2}, {1, 3, 3}};  // two points: linear whatever the kinds
    // 1 + (3 - 1) x 0.25 = 1.5. No CalcSpline call is needed before this lookup.
    EXPECT_DOUBLE_EQ(CSpline::GetValue(0.25, &two, &status), 1.5);
    EXPECT_EQ(CSpline::GetValue(0.5, nullptr, &status), 0.0);
    EXPECT_EQ(status, 0);

    // Unusable point sets are refused and left as they were.
    SplinePoints falling = p;
    // Moves the last point to the left of the middle one at 0.5.
    falling[2].x = 0.4;
    EXPECT_EQ(CSpline::CalcSpline(&falling), 0);
    // falling was copied after p was calculated, so it must still carry the old -12 and not a
    // half-finished result.
    EXPECT_EQ(falling[1].ddy, p[1].ddy);
    SplinePoints equal = {{0, 0, 1}, {0.5, 1, 1}, {0.5, 0, 1}, {1, 1, 1}};
    EXPECT_EQ(CSpline::CalcSpline(&equal), 0);
    EXPECT_EQ(equal[1].ddy, 0.0);
    SplinePoints twoOnly = {{0, 0, 1}, {1, 1, 1}};
    // CalcSpline needs three points or more, although GetValue accepts two as a straight line.
    EXPECT_EQ(CSpline::CalcSpline(&twoOnly), 0);
    EXPECT_EQ(CSpline::CalcSpline(nullptr), 0);

    CSpline s;
    // SetPoint returns the index where the point lands in x order. 0.5 goes between 0.25 and 0.75
    // and gets 1, a second point at 0.5 is rejected with -1, and 0.0 goes to the front, leaving 0,
    // 0.25, 0.5 and 0.75.
    EXPECT_EQ(s.SetPoint(0.25, 0.0, 1), 0);
    EXPECT_EQ(s.SetPoint(0.75, 1.0, 1), 1);
    EXPECT_EQ(s.SetPoint(0.5, 0.25, 1), 1);
    EXPECT_EQ(s.SetPoint(0.5, 0.9, 1), -1);
    EXPECT_EQ(s.SetPoint(0.0, 0.0, 1), 0);
    EXPECT_EQ(s.GetPointCount(), 4);
    tagSplinePoint got;
    ASSERT_EQ(s.GetPoint(2, &got), 1);
    // The y of the first insertion at 0.5; the rejected 0.9 did not replace it.
    EXPECT_EQ(got.y, 0.25);
    EXPECT_EQ(s.GetPoint(4, &got), 0);
    EXPECT_EQ(s.GetPoint(0, nullptr), 0);
    // A separate copy is calculated by hand here as the reference for what the object computes on
    // its own.
    SplinePoints same = s.Points();
    ASSERT_EQ(CSpline::CalcSpline(&same), 1);
    EXPECT_EQ(s.GetValue(0.6, &status), CSpline::GetValue(0.6, &same, &status));  // recomputed lazily
    // The arguments are the index and the number of points. Too many, a negative number and an
    // index equal to the count are refused without removing anything, so taking out 2 of the 4
    // points afterwards leaves 2.
    EXPECT_EQ(s.RemoveAtPoint(1, 5), 0);
    EXPECT_EQ(s.RemoveAtPoint(1, -1), 0);
    EXPECT_EQ(s.RemoveAtPoint(4, 1), 0);
    EXPECT_EQ(s.RemoveAtPoint(1, 2), 1);
    EXPECT_EQ(s.GetPointCount(), 2);
    s.RemoveAllPoint();
    EXPECT_EQ(s.GetValue(0.5, &status), 0.0);
    EXPECT_EQ(status, 0);
}

TEST(LevelsSpline, InterpolationIsTheLoopRuleOnEveryLayout) {
    // The curve the batch development uses most (four points, straight
    // ends around a cubic middle), and two-point colour curves; the third
    // segment is cubic.
    SplinePoints master = {{0, 0, 0}, {0.3, 0.2, 1}, {0.6, 0.75, 1}, {0.9, 0.95, 0}};
    std::vector<SplinePoints> curves = {
        master, {{0, 0, 1}, {1, 1, 1}}, {{0, 0.1, 1}, {1, 0.8, 1}}, {{0, 0, 1}, {1, 1.2, 1}}};
    Oracle oracle;
    struct Run {
        std::string what;
        int id;
        std::vector<float> got;
    };
    std::vector<Run> runs;
    std::vector<std::vector<double>> knotFiles;
    const int w = 40, h = 17;
    for (Policy policy : kPolicies)
        for (int planes : {1, 3})
            for (const Box& box : kBoxes) {
                const std::size_t n = std::size_t(w) * h * planes;
                // With levels 100..1100, pixels from 0 to 1200 scale to -0.1 .. 1.1, so values
                // fall below and above every master curve point.
                const auto pixels = RandomPlane(n, 41, 0.f, 1200.f);
                const auto other = RandomPlane(n, 42);
                auto src = MakeImage(policy, w, h, planes, pixels, 100.0, 1100.0);
                auto dst = MakeImage<CImgSplineInterpolation>(policy, w, h, planes, other, 100.0, 1100.0);
                // Checks that the curve set is accepted before it is handed to Do.
                EXPECT_EQ(dst->CalcSplineParam(curves), 1);
                auto context = ContextFor(box);
                EXPECT_EQ(dst->Do(curves, src.get(), &context, 0), 0);
                auto args = RectArgs(box, w, h);
                // The minimum 100 and range 1000 follow from the levels 100..1100 given to both
                // images.
                std::vector<double> mins(std::size_t(planes), 100.0), ranges(std::size_t(planes), 1000.0);
                args.insert(args.end(), {{"in", oracle.File(pixels)},
                                         {"init", oracle.File(other)},
                                         {"h", std::to_string(h)},
                                         {"w", std::to_string(w)},
                                         {"planes", std::to_string(planes)},
                                         {"colour", planes == 3 ? "1" : "0"},
                                         {"mins", oracle.File(mins)},
                                         {"ranges", oracle.File(ranges)}});
                for (int c = 0; c < 4; ++c) {
                    // One file per curve holds all x, then all y, then all kinds. The four-point
                    // master gives 12 numbers, and the model finds the point count from the
                    // length.
                    std::vector<double> knots;
                    for (const auto& q : curves[std::size_t(c)]) knots.push_back(q.x);
                    for (const auto& q : curves[std::size_t(c)]) knots.push_back(q.y);
                    for (const auto& q : curves[std::size_t(c)]) knots.push_back(double(q.kind));
                    args.push_back({"curve" + std::to_string(c), oracle.File(knots)});
                }
                runs.push_back({std::string(PolicyName(policy)) + " planes " + std::to_string(planes) + " " + box.name,
                                oracle.Add("spline_op", args), Read(*dst)});
                // The history line is checked on full colour runs, and the Python check, which
                // starts a process, for one layout only. The line names the source but none of the
                // curves.
                if (box.whole && planes == 3) {
                    auto lines = Lines(*dst);
                    ASSERT_FALSE(lines.empty());
                    EXPECT_EQ(lines.back(), "img2 = lumivex.processing.spline_interpolation(img1)");
                    if (policy == Policy::FixedSize) ExpectPython(lines);
                }
            }
    ASSERT_TRUE(oracle.Run());
    for (const Run& r : runs) EXPECT_EQ(FirstMismatch(r.got, oracle.Floats(r.id), 1), "") << r.what;

    // A colour image given only the master curve is refused.
    auto src = MakeImage(Policy::PerPlane, 8, 4, 3, RandomPlane(96, 43));
    auto dst = MakeImage<CImgSplineInterpolation>(Policy::PerPlane, 8, 4, 3, RandomPlane(96, 44));
    const auto head = dst->HistoryNode();
    const auto before = Read(*dst);
    // Do returns 0 here just as it does for the accepted runs above, so the refusal is seen in the
    // unchanged pixels and history node.
    EXPECT_EQ(dst->Do(std::span<const SplinePoints>(curves.data(), 1), src.get(), nullptr, 0), 0);
    EXPECT_EQ(Read(*dst), before);
    EXPECT_EQ(dst->HistoryNode(), head);
}

// --- Failures of the pixel store ---

TEST(LevelsFrame, AStoreErrorInsideTheLineLoopsLeavesNoHistory) {
    RegisterLevelEnums();
    // A manager of this test alone: once it is gone every row fetch fails,
    // also on the worker threads of the parallel loops.
    auto m = zyltest::MakeManager(Policy::FixedSize, 4, 1);
    // 72 is a multiple of 8 and the image is larger than 64 x 32, the size at which arithmetic
    // takes its parallel form. An error raised on a worker thread must therefore reach the caller.
    auto src = zyltest::MakeImage(m, 72, 40, 3, 1);
    CImgCalculation calc;
    static_cast<CZylImage&>(calc) = *src;
    CImgToneCurve tone;
    static_cast<CZylImage&>(tone) = *src;
    CImgSplineInterpolation spline;
    static_cast<CZylImage&>(spline) = *src;
    CImgAutoLevel levels;
    static_cast<CZylImage&>(levels) = *src;
    // Has to be read before the manager goes, so that it shows the state from before the failing
    // calls.
    const auto calcHead = calc.HistoryNode(), splineHead = spline.HistoryNode();
    // Drops the handle after all images are set up. The images do not keep the manager alive,
    // which is what makes their row fetches fail.
    m.reset();

    using Gone = lumivex::CVmManagerHandleDeletedError;
    EXPECT_THROW(calc.Do(2.0, CImgCalculation::MUL, 0, src.get(), nullptr, 0), Gone);
    EXPECT_EQ(calc.HistoryNode(), calcHead);
    // The tables are usable on purpose: a bad set would be refused quietly and the row loop never
    // reached.
    const auto id = Ramp(256, 0, 1);
    const float* set[4] = {id.data(), id.data(), id.data(), id.data()};
    EXPECT_THROW(tone.Do(set, 256, src.get(), nullptr, 0, 0), Gone);
    // Four curves, as a colour image needs; with fewer, Do would return without touching a row.
    std::vector<SplinePoints> curves(4, SplinePoints{{0, 0, 1}, {1, 1, 1}});
    EXPECT_THROW((void)spline.Do(curves, src.get(), nullptr, 0), Gone);
    EXPECT_EQ(spline.HistoryNode(), splineHead);
    EXPECT_THROW(levels.DoByMean(1.0, 3.0, 0, nullptr), Gone);
    int count = 0;
    // A call that only counts pixels reads rows too, so it has to report the lost manager rather
    // than return a count.
    EXPECT_THROW(levels.GetLevelRangeNum(0.f, 1000.f, count, 1, nullptr), Gone);
}
