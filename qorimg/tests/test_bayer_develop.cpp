// The Bayer development against the numpy model of bayer_develop_oracle.py
// (both paths, every layout, odd sizes and margins), its tone steps, the
// round-up development, the history record, the refusals and the texts.
#include "LevelsTestSupport.h"
#include "platform/CLocaleText.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/BayerKernels.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorreg/Config.h"

#include <HalideRuntime.h>

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <cstdio>
#include <random>

#ifndef LUMIVEX_BAYER_DEVELOP_ORACLE
// Lets the file compile when the build defines no script path; Run hands this value to Python as
// the script to execute.
#define LUMIVEX_BAYER_DEVELOP_ORACLE ""
#endif

namespace {

using namespace levelstest;
using zyltest::Read;

// The policy loops and the parameterised suite below take their policies from this list.
// BothPathsMatchTheNumpyModel demands exact bits only for FixedSize, so a policy added here is
// held to the rounding tolerance there unless that check is changed too.
constexpr Policy kPolicies[] = {Policy::FixedSize, Policy::PerPlane, Policy::WholeImage};

// A batch of development cases for the numpy model.
class DevelopOracle {
public:
    // Each oracle gets a directory of its own, so case numbers can start at 0 in every test
    // without two tests sharing file names.
    DevelopOracle() : dir_(lumivex::test::MakeTempDir("bayerdev")) {}
    // Stores the mosaic as raw floats and queues one command line; nothing is computed until Run.
    // The returned number is the key for Floats and is also part of both file names.
    int Add(const std::vector<float>& mosaic, const std::string& args) {
        const int id = cases_++;
        const auto in = dir_ / ("in" + std::to_string(id) + ".bin");
        // The stream is a temporary that is destroyed at the end of this statement, so the file is
        // flushed and closed long before Python opens it.
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(mosaic.data()), std::streamsize(mosaic.size() * 4));
        // One line per case: the command word, the output path, the input path, then the key=value
        // settings that the test composed to mirror its tagBayerStruct.
        text_ += "develop " + Out(id).string() + " in=" + in.string() + " " + args + "\n";
        return id;
    }
    // Starts Python once for the whole batch, which spares an interpreter start for each of the
    // many cases. Call it after the last Add and before the first Floats, since the output files
    // come from this run.
    bool Run() {
        const auto list = dir_ / "cases.txt";
        std::ofstream(list) << text_;
        return lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_BAYER_DEVELOP_ORACLE, list.string()}).exit_code == 0;
    }
    // Reads the result of one case. It has a meaning only after Run returned true.
    std::vector<float> Floats(int id) const { return ReadValues<float>(Out(id)); }

private:
    // Add writes this path into the command line and Floats reads it back, so the name is built in
    // one place.
    std::filesystem::path Out(int id) const { return dir_ / ("out" + std::to_string(id) + ".bin"); }
    std::filesystem::path dir_;
    std::string text_;
    int cases_ = 0;
};

// Expects exactly four values behind the pointer. The text serves both as the margins argument of
// the model and as part of the failure messages.
std::string Csv(const std::int32_t* v) {
    return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "," + std::to_string(v[3]);
}

// A mosaic image of one plane with the level (lo, hi).
std::unique_ptr<CImgBayerToRgb> Mosaic(Policy policy, int w, int h, const std::vector<float>& v, double lo, double hi) {
    return MakeImage<CImgBayerToRgb>(policy, w, h, 1, v, lo, hi);
}

// Largest difference relative to the value range.
double RelativeError(const std::vector<float>& got, const std::vector<float>& want, double range) {
    // A wrong size returns an error far above every tolerance used here, so the comparison fails
    // and the loop never reads past the shorter vector.
    if (got.size() != want.size()) return 1e9;
    double worst = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::abs(double(got[i]) - double(want[i])) / range);
    return worst;
}

// Margins in the order left, top, right, bottom: entries 0 and 2 reduce the width, entries 1 and 3
// the height. This is the order of cut_exterior, into which they are copied unchanged.
struct Margin {
    std::int32_t m[4];
};

struct MosaicSize {
    int w, h;
};
// (Of the odd widths the second mirrored column on the right keeps the raw
// value, which the last result column reads.)
constexpr MosaicSize kMosaicSizes[] = {{6, 6}, {9, 7}, {13, 11}, {16, 12}};

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the same namespace as
// MosaicSize. It makes a parameter appear as 9x7 and not as a dump of its bytes.
void PrintTo(const MosaicSize& s, std::ostream* os) { *os << s.w << "x" << s.h; }

}  // namespace

// Beside the policy's own enumeration, where the test names look for it.
static void PrintTo(Policy p, std::ostream* os) { *os << PolicyName(p); }

// Every layout, odd and even sizes, margins 0 to 3 and uneven ones, colour
// and grey, with and without the level cut: the row-window path (block-wise
// memory) equals the model bit for bit, with one thread as with many; the
// kernel path (whole-block memory) is within float rounding of it. One entry
// per memory policy and size, so that they run side by side.
class BayerDevelopModel : public ::testing::TestWithParam<std::tuple<Policy, MosaicSize>> {};

// Works in two passes: the loops develop every combination and queue the same case for the model,
// then one Python run yields the references and the second loop compares. The results are
// therefore kept in memory until the end.
TEST_P(BayerDevelopModel, BothPathsMatchTheNumpyModel) {
    const auto [policy, s] = GetParam();
    // Even and odd left and top margins both occur, so the first result pixel falls on different
    // sites of the 2 x 2 pattern.
    const Margin margins[] = {{{0, 0, 0, 0}}, {{1, 1, 1, 1}}, {{2, 2, 2, 2}},
                              {{3, 3, 3, 3}}, {{3, 2, 1, 0}}, {{0, 1, 2, 3}}};
    // What the second pass needs of a case: its label, the oracle's number, the developed pixels,
    // and whether they must match exactly or within rounding.
    struct Run {
        std::string what;
        int id;
        std::vector<float> got;
        bool exact;
    };
    std::vector<Run> runs;
    DevelopOracle oracle;
    for (int cfa = 1; cfa <= 4; ++cfa)
        for (const Margin& mg : margins)
            for (int grey = 0; grey < 2; ++grey)
                for (int cut = 0; cut < 2; ++cut) {
                    // Skips margins that leave no pixel. On 6x6, margins of 3 all round give 3 + 3
                    // >= 6 and are skipped; on 9x7 they leave a 3 x 1 result, which is tested.
                    if (mg.m[0] + mg.m[2] >= s.w || mg.m[1] + mg.m[3] >= s.h) continue;
                    // The second argument depends on width and pattern only, so margins, grey and
                    // cut are varied over the same mosaic. Values between 0 and 1000 reach beyond
                    // the levels 200 and 800 on both sides, which gives the level cut something to
                    // clip.
                    const auto pixels = zyltest::RandomPlane(std::size_t(s.w) * s.h, 7 + s.w * cfa, 0, 1000);
                    tagBayerStruct a;
                    a.cfa = BayerCFA(cfa);
                    std::copy(mg.m, mg.m + 4, a.cut_exterior);
                    a.brightness = grey;
                    a.level_cut = cut;
                    auto img = Mosaic(policy, s.w, s.h, pixels, 200.0, 800.0);
                    const std::string what = std::string(PolicyName(policy)) + " " + std::to_string(s.w) + "x" +
                                             std::to_string(s.h) + " cfa " + std::to_string(cfa) + " margins " +
                                             Csv(mg.m) + " grey " + std::to_string(grey) + " cut " +
                                             std::to_string(cut);
                    // Do works in place: after it the image has the cut size and the new plane
                    // count, which the next checks read from the same object.
                    ASSERT_EQ(img->Do(a, 0), 1) << what;
                    ASSERT_EQ(img->GetWidth(), s.w - mg.m[0] - mg.m[2]) << what;
                    ASSERT_EQ(img->GetHeight(), s.h - mg.m[1] - mg.m[3]) << what;
                    ASSERT_EQ(img->GetPlanes(), grey ? 1 : 3) << what;
                    for (int p = 0; p < img->GetPlanes(); ++p) {
                        // The development must hand the mosaic's own level to each result plane,
                        // whether or not the values were cut to it.
                        EXPECT_EQ(img->GetLevelMin(p), 200.0) << what;
                        EXPECT_EQ(img->GetLevelMax(p), 800.0) << what;
                    }
                    // These settings have to describe the same case as the struct and the Mosaic
                    // call above. A value changed in one place only would make the model compute
                    // something else.
                    const std::string args = "w=" + std::to_string(s.w) + " h=" + std::to_string(s.h) +
                                             " cfa=" + std::to_string(cfa) + " margins=" + Csv(mg.m) +
                                             " grey=" + std::to_string(grey) + " cut=" + std::to_string(cut) +
                                             " lmin=200 lmax=800";
                    runs.push_back({what, oracle.Add(pixels, args), Read(*img), policy == Policy::FixedSize});
                    // One odd size is enough for the thread comparison. Its reference is the
                    // result pushed just above, so this block must stay after the push_back.
                    if (policy == Policy::FixedSize && s.w == 13) {
                        // The thread count is restored before the ASSERT below, because a failing
                        // ASSERT leaves the test at once and later tests in the process would
                        // otherwise run on one thread.
                        const int threads = omp_get_max_threads();
                        omp_set_num_threads(1);
                        auto one = Mosaic(policy, s.w, s.h, pixels, 200.0, 800.0);
                        const int ok = one->Do(a, 0);
                        omp_set_num_threads(threads);
                        ASSERT_EQ(ok, 1) << what;
                        // Comparing bit patterns is stricter than comparing floats: 0 and -0 would
                        // differ here although they are equal as numbers.
                        EXPECT_EQ(zyltest::Bits(Read(*one)), zyltest::Bits(runs.back().got))
                            << what << " on one thread";
                    }
                }
    ASSERT_TRUE(oracle.Run());
    for (const Run& r : runs) {
        const auto want = oracle.Floats(r.id);
        // The tolerance is relative to the value range of 1000, so 1e-6 allows a pixel to be off
        // by less than 0.001.
        if (r.exact)
            EXPECT_EQ(FirstMismatch(r.got, want, 0), "") << r.what;
        else
            EXPECT_LT(RelativeError(r.got, want, 1000.0), 1e-6) << r.what;
    }
}

// Three policies times four sizes give twelve tests. Each covers 4 patterns x 6 margins x 2 x 2 =
// 96 cases, except 6x6, which drops one margin set and has 80.
INSTANTIATE_TEST_SUITE_P(Layouts, BayerDevelopModel,
                         ::testing::Combine(::testing::ValuesIn(kPolicies), ::testing::ValuesIn(kMosaicSizes)),
                         [](const ::testing::TestParamInfo<std::tuple<Policy, MosaicSize>>& info) {
                             std::string name = PolicyName(std::get<0>(info.param));
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so hyphens in the policy name have to go.
                             std::replace(name.begin(), name.end(), '-', '_');
                             const MosaicSize& size = std::get<1>(info.param);
                             return name + "_" + std::to_string(size.w) + "x" + std::to_string(size.h);
                         });

namespace {

// A whole plane of w x h floats as a kernel buffer placed at (x0, y0).
struct KernelPlane {
    // The origin gives the plane's position in the coordinates of the mosaic. An output placed at
    // (3, 2) asks the kernel for the pixels from column 3 and row 2 on, while the host pointer
    // addresses the first of them.
    KernelPlane(float* host, int w, int h, int x0 = 0, int y0 = 0) {
        // The arguments are minimum, extent and stride, with strides counted in elements: 1 along
        // a row and w from row to row, so the rows must lie without padding.
        dim[0] = halide_dimension_t(x0, w, 1);
        dim[1] = halide_dimension_t(y0, h, w);
        buf.host = reinterpret_cast<std::uint8_t*>(host);
        buf.type = halide_type_t(halide_type_float, 32);
        buf.dimensions = 2;
        buf.dim = dim;
    }
    // buf.dim points to this array inside the same object, so a copied KernelPlane would still
    // refer to the dimensions of its source. The objects below are built in place and stay there.
    halide_dimension_t dim[2];
    // Value-initialised, so the device fields and flags that the constructor does not set are zero
    // and Halide sees plain host memory.
    halide_buffer_t buf{};
};

}  // namespace

// The colour development of a whole-block image equals the compiled kernel
// called on the whole mosaic, bit for bit, wherever its interior is worked
// in rows of its own: widths that split into several column chunks and
// heights into several bands, odd sizes, margins that move the interior off
// even columns, every pattern, the level cut (a window inside the values),
// and values the rule must carry as they are (NaN, infinities, negative
// values, subnormals, -0) near edges, chunk seams and inside.
TEST(BayerDevelop, WholeBlockColourEqualsTheKernelBitForBit) {
    namespace k = lumivex::kernels;
    using Rgb = int (*)(halide_buffer_t*, halide_buffer_t*, halide_buffer_t*, halide_buffer_t*);
    using RgbCut = int (*)(halide_buffer_t*, float, float, halide_buffer_t*, halide_buffer_t*, halide_buffer_t*);
    // Indexed by cfa - 1, so the order has to follow the BayerCFA values 1 to 4: RGGB, GRBG, BGGR,
    // GBRG. The table for the level cut below keeps the same order.
    const Rgb rgb[4] = {k::bayer_to_rgb_RGGB_float, k::bayer_to_rgb_GRBG_float, k::bayer_to_rgb_BGGR_float,
                        k::bayer_to_rgb_GBRG_float};
    const RgbCut rgbCut[4] = {k::bayer_to_rgb_level_cut_RGGB_float, k::bayer_to_rgb_level_cut_GRBG_float,
                              k::bayer_to_rgb_level_cut_BGGR_float, k::bayer_to_rgb_level_cut_GBRG_float};
    // Width and height of the mosaic before the margins are taken off.
    struct Case {
        int w, h;
        Margin mg;
    };
    const Case cases[] = {
        {24, 9, {{0, 0, 0, 0}}},   {25, 10, {{1, 0, 0, 1}}},   {40, 30, {{3, 2, 1, 0}}},    {61, 37, {{5, 4, 7, 6}}},
        {150, 90, {{0, 1, 2, 3}}}, {2101, 75, {{2, 3, 4, 5}}}, {6203, 140, {{0, 0, 0, 0}}}, {1037, 140, {{7, 1, 1, 7}}},
    };
    // Seven values that a rule using comparisons, clamping or flushing to zero could alter without
    // it showing in ordinary pixels.
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              -250.f,
                              1e-40f,
                              -0.f,
                              3e38f};
    for (const Case& cs : cases) {
        auto pixels = zyltest::RandomPlane(std::size_t(cs.w) * cs.h, 11 + cs.w, 0, 1000);
        // Derived from the size, so a failing case meets the same special positions again on the
        // next run.
        std::mt19937 rng(cs.w * 31 + cs.h);
        // Spreads 40 special values over the mosaic, cycling through the seven. Positions may
        // repeat, in which case the later value stays.
        for (int i = 0; i < 40; ++i) pixels[rng() % pixels.size()] = specials[i % std::size(specials)];
        // At the seams of the column chunks and bands, and beside the edges.
        for (int y : {3, cs.h / 2, cs.h - 4})
            for (int x : {4, 5, cs.w / 2, cs.w / 2 + 1, cs.w - 5})
                pixels[std::size_t(y) * cs.w + x] = specials[std::size_t(x + y) % std::size(specials)];
        // Size of the result. For 61x37 with margins 5, 4, 7, 6 it is 61 - 12 = 49 by 37 - 10 =
        // 27.
        const int wd = cs.w - cs.mg.m[0] - cs.mg.m[2], hd = cs.h - cs.mg.m[1] - cs.mg.m[3];
        for (int cfa = 1; cfa <= 4; ++cfa)
            for (int cut = 0; cut < 2; ++cut) {
                const std::string what = std::to_string(cs.w) + "x" + std::to_string(cs.h) + " margins " +
                                         Csv(cs.mg.m) + " cfa " + std::to_string(cfa) + " cut " + std::to_string(cut);
                tagBayerStruct a;
                a.cfa = BayerCFA(cfa);
                std::copy(cs.mg.m, cs.mg.m + 4, a.cut_exterior);
                a.level_cut = cut;
                // WholeImage is what selects the path under test; with the block-wise policy the
                // comparison would be against the row-window path.
                auto img = Mosaic(Policy::WholeImage, cs.w, cs.h, pixels, 200.0, 800.0);
                ASSERT_EQ(img->Do(a, 0), 1) << what;
                ASSERT_EQ(img->GetPlanes(), 3) << what;

                // Room for three planes one after another, the same order in which Read returns
                // the pixels of the image, so both can be compared by index.
                std::vector<float> want(std::size_t(wd) * hd * 3);
                // The kernel gets the uncut mosaic at origin (0, 0), so pixels beside the margins
                // are still interpolated from the neighbours that are cut away.
                KernelPlane in(pixels.data(), cs.w, cs.h);
                // The outputs start at the margin in mosaic coordinates. Placed at (0, 0) they
                // would receive the upper left corner, with another position in the colour pattern
                // whenever a margin is odd.
                KernelPlane out[3] = {{want.data(), wd, hd, cs.mg.m[0], cs.mg.m[1]},
                                      {want.data() + std::size_t(wd) * hd, wd, hd, cs.mg.m[0], cs.mg.m[1]},
                                      {want.data() + std::size_t(wd) * hd * 2, wd, hd, cs.mg.m[0], cs.mg.m[1]}};
                // The limits 200 and 800 must repeat the levels given to Mosaic above, since the
                // image takes its cut window from there.
                const int code = cut ? rgbCut[cfa - 1](&in.buf, 200.f, 800.f, &out[0].buf, &out[1].buf, &out[2].buf)
                                     : rgb[cfa - 1](&in.buf, &out[0].buf, &out[1].buf, &out[2].buf);
                ASSERT_EQ(code, 0) << what;
                // A NaN's sign follows which operand of a sum the compiler
                // put first, which the kernel's compiler may swap: NaN
                // stands for NaN, every other value for its bits.
                const auto got = zyltest::Bits(Read(*img)), expected = zyltest::Bits(want);
                ASSERT_EQ(got.size(), expected.size()) << what;
                // With the sign masked off, 0x7f800000 is infinity and anything larger is a NaN.
                // Infinities are thus not excused and still have to agree in their sign.
                auto nan = [](std::uint32_t b) { return (b & 0x7fffffffu) > 0x7f800000u; };
                std::size_t differ = 0, first = got.size();
                // The last operand counts and is reached only for a true mismatch, so differ holds
                // the total while first is set just once, at the earliest one.
                for (std::size_t i = 0; i < got.size(); ++i)
                    if (got[i] != expected[i] && !(nan(got[i]) && nan(expected[i])) && differ++ == 0) first = i;
                // The index is taken apart as plane, column and row. With a 24x9 result, index 500
                // is plane 500 / 216 = 2, x = 500 % 24 = 20 and y = 500 / 24 % 9 = 2.
                EXPECT_EQ(differ, 0u) << what << ": first at plane " << first / (std::size_t(wd) * hd) << " x "
                                      << first % wd << " y " << first / wd % hd;
            }
    }
}

// When the colour planes cannot be had, the mosaic keeps its pixels, its one
// plane, its levels and its history, whether the development works on a
// copy of it (minima subtracted) or takes its store for the working image
// (nothing to subtract).
TEST(BayerDevelop, NoMemoryForTheColourPlanesKeepsTheMosaic) {
    // 4 MB of 256 KB blocks and no swap space: a plane of 448 x 448 floats
    // takes four blocks, and each allocation must leave room for two more of
    // its blocks, so the mosaic and its working image are admitted and three
    // planes more are not.
    const auto store = lumivex::Config::DefaultConfig();
    // The limit is read from the default configuration, which is shared beyond this test, so it
    // has to be taken out again afterwards.
    store->set("VMManager", "MaxDiskSize", std::int32_t{0});
    // A destructor does the clean-up because a failing ASSERT returns from the middle of the test
    // and would skip a plain statement at the end.
    struct Restore {
        std::shared_ptr<lumivex::Config> store;
        ~Restore() { store->remove("VMManager", "MaxDiskSize"); }
    } restore{store};
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->memory_ratio = 0;
    // With blocks of 256 KB this makes 16 blocks. Mosaic and working image use 4 + 4, so 8 remain,
    // fewer than the 12 that three more planes need.
    c->min_memory_size = 4;
    c->block_size = 256 * 1024;
    c->avail_phys_memory = false;
    c->vm_drive = lumivex::test::MakeTempDir("bayer-no-memory").string();
    auto manager = CVmManager::Create(std::move(c));
    manager->SetAllocationPolicy(Policy::PerPlane);
    // The case rests on having no swap space. If the limit had not taken effect, the planes could
    // be admitted and the failures below would point in the wrong direction.
    ASSERT_EQ(manager->GetDiskBlockLimit(), 0);
    // 448 x 448 floats are 802816 bytes, a little more than three blocks of 262144, hence four
    // blocks per plane.
    const int w = 448, h = 448;
    const auto pixels = zyltest::RandomPlane(std::size_t(w) * h, 21, 0, 1000);
    for (int subtract = 0; subtract < 2; ++subtract) {
        SCOPED_TRACE(subtract ? "minima subtracted" : "nothing subtracted");
        // The image is made anew in each round, so the second round does not depend on what the
        // first left behind.
        CImgBayerToRgb img;
        // Assigning through the base class gives the operation object an image that lives in the
        // small manager; MakeImage takes no manager and could not place it there.
        static_cast<CZylImage&>(img) = CZylImage(manager, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
        zyltest::Write(img, pixels);
        ASSERT_TRUE(img.SetLevel(0, 10.0, 900.0));
        // Kept to show that a failed run adds no record: the node must be the same one afterwards,
        // not merely an equal text.
        const auto head = img.HistoryNode();
        tagBayerStruct a;
        a.subtract_min = subtract;
        // Set in both rounds, but effective only when subtract_min is 1. A mosaic left with its
        // minima subtracted would then differ from the input in the bit comparison below.
        std::fill(a.cfa_min, a.cfa_min + 4, 5.f);
        EXPECT_EQ(img.Do(a, 0), 0);
        EXPECT_EQ(img.GetPlanes(), 1);
        EXPECT_EQ(img.GetLevelMin(0), 10.0);
        EXPECT_EQ(img.GetLevelMax(0), 900.0);
        EXPECT_EQ(img.HistoryNode(), head);
        EXPECT_EQ(zyltest::Bits(Read(img)), zyltest::Bits(pixels));
    }
}

// A uniform mosaic stays uniform in every plane, on both paths; a smooth
// colour field is recovered within 0.5 % away from the edges.
TEST(BayerDevelop, UniformAndSmoothFields) {
    for (Policy policy : kPolicies)
        for (int grey = 0; grey < 2; ++grey) {
            // The value 321.5 is exact in float, so a deviation can only come from the
            // interpolation weights.
            auto img = Mosaic(policy, 15, 12, std::vector<float>(15 * 12, 321.5f), 0, 1000);
            tagBayerStruct a;
            a.brightness = grey;
            ASSERT_EQ(img->Do(a, 0), 1);
            // ASSERT_FLOAT_EQ accepts four units in the last place, which leaves room for rounding
            // in the weighted sums of either path.
            for (float v : Read(*img)) ASSERT_FLOAT_EQ(v, 321.5f) << PolicyName(policy) << " grey " << grey;
        }
    // R, G, B as gentle planes over a 40 x 30 RGGB mosaic.
    const int w = 40, h = 30;
    // Planes with a slope of their own in y for each colour, so mixed-up channels show. At (10,
    // 10) green is 1300 + 40 + 60 = 1400, and the tolerance of 0.5 % is 7.
    auto field = [](int c, int x, int y) { return 1000.0 + 300.0 * c + 4.0 * x + 3.0 * (c + 1) * y; };
    std::vector<float> m(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Numbers the sites of a 2 x 2 cell row by row, 0 to 3. For RGGB site 0 is red, 3 is
            // blue and the two between are green.
            const int site = (y & 1) * 2 + (x & 1);
            const int c = site == 0 ? 0 : site == 3 ? 2 : 1;
            m[std::size_t(y) * w + x] = float(field(c, x, y));
        }
    for (Policy policy : kPolicies) {
        auto img = Mosaic(policy, w, h, m, 0, 65535);
        tagBayerStruct a;
        ASSERT_EQ(img->Do(a, 0), 1);
        const auto got = Read(*img);
        // Three pixels at each border are left out, because there the interpolation has to work
        // with substituted neighbours and a slope is not continued.
        for (int c = 0; c < 3; ++c)
            for (int y = 3; y < h - 3; ++y)
                for (int x = 3; x < w - 3; ++x) {
                    // Planes follow each other in the vector, so a pixel is found at (plane *
                    // height + y) * width + x.
                    const double v = got[(std::size_t(c) * h + y) * w + x];
                    EXPECT_NEAR(v, field(c, x, y), 0.005 * field(c, x, y)) << PolicyName(policy) << " " << c;
                }
    }
}

// Minima, 12/14-bit widening, gains as factors and as the gain curve, the
// correction curve, the level cut and the post gamma, end to end.
TEST(BayerDevelop, ToneStepsMatchTheNumpyModel) {
    // The integers are switches copied into the struct and into the model's arguments; pre and
    // postg are the two gammas, which count only where their step is on.
    struct Case {
        const char* name;
        ImageSourceType bits, cbits;
        int dynamic, submin, gain, curve, cut, corr, post;
        double pre, postg;
    };
    const Case cases[] = {
        {"float plain gains", SourceTypeReal32, SourceTypeReal32, 0, 0, 1, 0, 0, 0, 0, 1.0, 1.0},
        {"float gain curve", SourceTypeReal32, SourceTypeReal32, 0, 0, 1, 1, 0, 0, 0, 1.0, 1.0},
        {"float curve cut correction", SourceTypeReal32, SourceTypeReal32, 0, 1, 1, 1, 1, 1, 0, 1.78, 1.0},
        {"float factors cut post gamma", SourceTypeReal32, SourceTypeReal32, 0, 1, 1, 0, 1, 0, 1, 1.0, 2.2},
        {"14 bit widened", SourceTypeInt14, SourceTypeInt16, 0, 0, 0, 0, 0, 0, 0, 1.0, 1.0},
        {"12 bit dynamic curve", SourceTypeInt12, SourceTypeInt16, 1, 1, 1, 1, 0, 1, 1, 1.5, 2.2},
        {"16 bit post gamma", SourceTypeInt16, SourceTypeInt16, 0, 0, 1, 1, 1, 0, 1, 1.0, 2.2},
    };
    // One factor per site of the 2 x 2 cell. For the GRBG mosaic used here, red gets 1.0 and the
    // first green 2.0, an unusual choice that reveals a factor applied to the wrong site.
    double gains[4] = {2.0, 1.0, 1.0, 1.6};
    struct Run {
        std::string what;
        int id;
        std::vector<float> got;
    };
    std::vector<Run> runs;
    DevelopOracle oracle;
    for (Policy policy : kPolicies)
        for (const Case& c : cases) {
            const int w = 13, h = 11;
            // The 14-bit case goes up to 17000, beyond the largest 14-bit value 16383, so the
            // widening also meets input above its nominal range.
            const float top = c.bits == SourceTypeInt12 ? 4095.f : c.bits == SourceTypeInt14 ? 17000.f : 65535.f;
            auto pixels = zyltest::RandomPlane(std::size_t(w) * h, 31, 0.f, top);
            tagBayerStruct a;
            a.cfa = BayerCFA::GRBG;
            a.bits = c.bits, a.color_bits = c.cbits, a.dynamic_range = c.dynamic;
            a.subtract_min = c.submin;
            // Different minima per site, so that a subtraction from the wrong site cannot pass
            // unnoticed.
            const float mins[4] = {10.f, 20.f, 30.f, 40.f};
            std::copy(mins, mins + 4, a.cfa_min);
            // The struct holds only a pointer to the gains, so the array must outlive Do. Without
            // gain correction it stays null, while the model gets the same gains together with
            // gain=0.
            a.gain_correction = c.gain, a.cfa_gain = c.gain ? gains : nullptr;
            a.manufacturer_curve = c.curve, a.level_cut = c.cut, a.correction_curve = c.corr, a.pre_gamma = c.pre;
            a.use_post_gamma = c.post, a.post_gamma = c.postg;
            auto img = Mosaic(policy, w, h, pixels, 1000.0, 30000.0);
            const std::string what = std::string(PolicyName(policy)) + " " + c.name;
            ASSERT_EQ(img->Do(a, 0), 1) << what;
            // Size, pattern, levels, minima and gains are written out as text here and have to be
            // kept in step with the constants above.
            const std::string args =
                "w=13 h=11 cfa=2 lmin=1000 lmax=30000 bits=" + std::to_string(int(c.bits)) +
                " cbits=" + std::to_string(int(c.cbits)) + " dynamic=" + std::to_string(c.dynamic) +
                " submin=" + std::to_string(c.submin) + " mins=10,20,30,40 gain=" + std::to_string(c.gain) +
                " gains=2,1,1,1.6 curve=" + std::to_string(c.curve) + " cut=" + std::to_string(c.cut) +
                " corr=" + std::to_string(c.corr) + " pre_gamma=" + Num(c.pre) + " post=" + std::to_string(c.post) +
                " post_gamma=" + Num(c.postg);
            runs.push_back({what, oracle.Add(pixels, args), Read(*img)});
        }
    // One run serves the seven cases under all three policies.
    ASSERT_TRUE(oracle.Run());
    // The kernels round the interpolation in float; the post gamma kernel
    // raises in float too.
    for (const Run& r : runs) EXPECT_LT(RelativeError(r.got, oracle.Floats(r.id), 65535.0), 2e-6) << r.what;
}

// The knees and fixed points of the curves, on the tone step alone.
TEST(BayerDevelop, GainCurveKneesAndCorrectionCurve) {
    struct Case {
        float fMin, fMax;
        double gain;
        int curve, cut, corr;
        double pre;
        float in, out;
    };
    // With gain 2 the first third of the window is doubled and the rest runs straight to the top.
    // For 100 to 1000 the knee is at 400: 350 becomes 100 + 250 x 2 = 600, and 700, halfway from
    // 400 to 1000, becomes halfway from 700 to 1000, which is 850. In the same way 21845, a third
    // of 65535, becomes 43690.
    const Case cases[] = {
        {100, 1000, 2.0, 1, 0, 0, 1.0, 350, 600},    {100, 1000, 2.0, 1, 0, 0, 1.0, 700, 850},
        {0, 65535, 2.0, 1, 0, 0, 1.0, 21845, 43690}, {0, 65535, 2.0, 1, 0, 0, 1.0, 65535, 65535},
        {0, 65535, 1.0, 1, 0, 0, 1.0, 1234, 1234},   {0, 1000, 2.0, 0, 0, 0, 1.0, 900, 1800},
        {0, 1000, 2.0, 0, 1, 0, 1.0, 900, 1000},     {0, 1000, 2.0, 1, 1, 0, 1.0, -5, 0},
        {0, 1000, 1.0, 0, 0, 1, 1.0, 400, 400},      {0, 1000, 1.0, 0, 0, 1, 2.0, 500, float(std::sqrt(750000.0))},
        {500, 500, 3.0, 1, 0, 1, 2.0, 100, 300},  // no window: the plain factor only
    };
    for (const Case& c : cases) {
        // Four equal pixels with four equal gains, so the result does not depend on the colour
        // pattern and any one pixel can be checked.
        auto work = MakeImage(Policy::FixedSize, 2, 2, 1, std::vector<float>(4, c.in));
        double g[4] = {c.gain, c.gain, c.gain, c.gain};
        tagBayerStruct a;
        a.gain_correction = 1, a.cfa_gain = g, a.manufacturer_curve = c.curve, a.level_cut = c.cut;
        a.correction_curve = c.corr, a.pre_gamma = c.pre;
        // The operation object holds no image itself; the tone step works on the image passed to
        // it.
        CImgBayerToRgb op;
        ASSERT_EQ(op.ToneCurveCorrect(work.get(), 0, &a, c.fMin, c.fMax), 1);
        // The tolerance is a thousandth of the expected value but not less than 0.001, so the case
        // that is cut to 0 does not demand exact equality by accident of scale.
        EXPECT_NEAR(Read(*work)[0], c.out, 1e-3 * std::max(1.0f, c.out)) << c.in << " gain " << c.gain;
    }
}

// Each 2 x 2 cell becomes one pixel; the last odd column and row take no
// part; GMYC takes the RGGB sites; the greens by every method.
TEST(BayerDevelop, RoundUpGreens) {
    // 5 x 3: cells (0..1, 0..1) and (2..3, 0..1).
    const std::vector<float> m = {1, 100, 3, 110, 9, 120, 4, 130, 6, 9, 9, 9, 9, 9, 9};
    // The letters name the colours and the digits the two cells: r0, g0, b0 belong to the left
    // cell and r1, g1, b1 to the right one.
    struct Case {
        BayerCFA cfa;
        eBAYER_ROUNDUPGMETHOD g;
        float r0, g0, b0, r1, g1, b1;
    };
    // The left cell reads 1, 100 above 120, 4. As RGGB it gives red 1, blue 4 and greens 100 and
    // 120, so MIN is 100 and AVERAGE 110. As GRBG the greens are 1 and 4, and G1 picks the upper
    // one, 1.
    const Case cases[] = {
        {BayerCFA::RGGB, eBAYER_ROUNDUPGMETHOD::MIN, 1, 100, 4, 3, 110, 6},
        {BayerCFA::RGGB, eBAYER_ROUNDUPGMETHOD::AVERAGE, 1, 110, 4, 3, 120, 6},
        {BayerCFA::GMYC, eBAYER_ROUNDUPGMETHOD::MAX, 1, 120, 4, 3, 130, 6},
        {BayerCFA::GRBG, eBAYER_ROUNDUPGMETHOD::G1, 100, 1, 120, 110, 3, 130},
        {BayerCFA::BGGR, eBAYER_ROUNDUPGMETHOD::G2, 4, 120, 1, 6, 130, 3},
        {BayerCFA::GBRG, eBAYER_ROUNDUPGMETHOD::G2, 120, 4, 100, 130, 6, 110},
    };
    for (Policy policy : kPolicies)
        for (const Case& c : cases) {
            auto img = Mosaic(policy, 5, 3, m, 0, 200);
            // Set by hand so that the check below can show the development clearing the flag.
            img->SetBayerImage(true);
            tagBayerStruct a;
            a.cfa = c.cfa, a.dispose_method = eBAYER_DISPOSEMETHOD::ROUNDUP, a.roundup_g_method = c.g;
            a.subtract_min = 1, a.cfa_min[0] = 50;  // not used by the round-up
            ASSERT_EQ(img->Do(a, 0), 1);
            // Integer halves: 5 / 2 = 2 and 3 / 2 = 1.
            ASSERT_EQ(img->GetWidth(), 2);
            ASSERT_EQ(img->GetHeight(), 1);
            EXPECT_FALSE(img->IsBayerImage());
            EXPECT_EQ(Read(*img), (std::vector<float>{c.r0, c.r1, c.g0, c.g1, c.b0, c.b1})) << int(c.cfa);
        }
}

// The record: keys in order with their conditions, parsable; refused runs
// return 0 with the image and its history as they were.
TEST(BayerDevelop, HistoryRecordAndRefusals) {
    const auto pixels = zyltest::RandomPlane(16 * 12, 3, 0, 1000);
    auto src = Mosaic(Policy::FixedSize, 16, 12, pixels, 0, 1000);
    double gains[4] = {1.5, 1.0, 1.0, 2.0};
    tagBayerStruct a;
    a.cfa = BayerCFA::BGGR;
    a.gain_correction = 1, a.cfa_gain = gains, a.manufacturer_curve = 1;
    a.pre_gamma = 1.78, a.use_post_gamma = 1, a.post_gamma = 2.2;
    a.cut_exterior[0] = 3;
    // The form with a source image leaves src alone, so the same mosaic can be developed again
    // with other settings further down.
    CImgBayerToRgb dst;
    ASSERT_EQ(dst.Do(a, src.get(), 0), 1);
    auto lines = lumivex::history_script_lines(dst.HistoryNode());
    ASSERT_FALSE(lines.empty());
    // The whole line is compared, which fixes the order of the keys and the spelling of the
    // numbers. With both gammas in use and gains given, pre_gamma, cfa_gain and post_gamma all
    // appear.
    EXPECT_EQ(lines.back(),
              "img2 = lumivex.processing.bayer_to_rgb(img1, cfa=lumivex.CFAPattern.BGGR, "
              "bits=lumivex.SourceType.REAL32, cut_exterior=[3, 0, 0, 0], color_bits=lumivex.SourceType.REAL32, "
              "brightness=False, dynamic_range=False, gain_correction=True, manufacturer_curve=True, "
              "correction_curve=False, pre_gamma=1.78, cfa_gain=[1.5, 1.0, 1.0, 2.0], post_gamma=2.2, "
              "level_cut=False, subtract_min=False, cfa_min=[0.0, 0.0, 0.0, 0.0], "
              "dispose_method=lumivex.BayerDisposeMethod.NORMAL, "
              "roundup_g_method=lumivex.BayerRoundUpGMethod.AVERAGE)");
    // pre and post gamma 1, no gains, a preview: those keys change.
    tagBayerStruct b;
    // The post gamma is switched on but is 1, which changes nothing; the record is expected to
    // drop the key all the same.
    b.post_gamma = 1.0, b.use_post_gamma = 1;
    auto thumb = MakeImage(Policy::FixedSize, 16, 12, 3, zyltest::RandomPlane(16 * 12 * 3, 9, 0, 255), 0, 255);
    b.thumbnail_adjust = 1, b.thumbnail_image = thumb.get();
    CImgBayerToRgb dst2;
    ASSERT_EQ(dst2.Do(b, src.get(), 0), 1);
    auto more = lumivex::history_script_lines(dst2.HistoryNode());
    // Refers into more, which therefore must stay unchanged while l is in use.
    const std::string& l = more.back();
    EXPECT_EQ(l.find("pre_gamma"), std::string::npos) << l;
    EXPECT_EQ(l.find("post_gamma"), std::string::npos) << l;
    EXPECT_EQ(l.find("cfa_gain"), std::string::npos) << l;
    // The closing bracket belongs to the search text: it proves that the preview key comes last.
    EXPECT_NE(l.find("thumbnail_adjust=True)"), std::string::npos) << l;
    lines.insert(lines.end(), more.begin(), more.end());
    const auto dir = lumivex::test::MakeTempDir("bayerdev-py");
    {
        // The inner block closes the file before the child process reads it; otherwise the last
        // lines might still sit in the stream's buffer.
        std::ofstream out(dir / "lines.txt");
        for (const auto& s : lines) out << s << "\n";
    }
    // Each line is parsed by itself, so a record may not spread over several lines. Only the
    // syntax is tested, since ast.parse runs nothing and the lumivex module need not be
    // importable.
    EXPECT_EQ(lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", "import ast,sys\nfor l in open(sys.argv[1]): ast.parse(l)",
                                       (dir / "lines.txt").string()})
                  .exit_code,
              0);

    // Refusals in place: gains asked without gains, GMYC interpolated, too
    // small, a margin that leaves nothing, an unknown bit pairing.
    struct Refusal {
        const char* name;
        int w, h;
        tagBayerStruct args;
    };
    std::vector<Refusal> refusals;
    // One struct is reused and reset between the entries; push_back takes a copy, so later changes
    // do not reach the stored cases.
    tagBayerStruct r;
    // Gains are requested while cfa_gain keeps its default, which is the condition under refusal.
    r.gain_correction = 1;
    refusals.push_back({"no gains", 16, 12, r});
    r = {};
    r.cfa = BayerCFA::GMYC;
    refusals.push_back({"GMYC", 16, 12, r});
    r = {};
    refusals.push_back({"5 wide", 5, 12, r});
    // Builds on the defaults of the previous entry. Left and right take 8 + 8 = 16 columns,
    // exactly the width, so no column remains.
    r.cut_exterior[0] = 8, r.cut_exterior[2] = 8;
    refusals.push_back({"margins cover all", 16, 12, r});
    r = {};
    r.bits = SourceTypeInt12, r.color_bits = SourceTypeReal32;
    refusals.push_back({"12 to float", 16, 12, r});
    for (const Refusal& f : refusals) {
        auto img = Mosaic(Policy::PerPlane, f.w, f.h, zyltest::RandomPlane(std::size_t(f.w) * f.h, 4), 0, 1000);
        const auto before = Read(*img);
        // Taken before the call, like the pixels, because Do works in place and the refusal has to
        // leave both untouched.
        const auto head = img->HistoryNode();
        EXPECT_EQ(img->Do(f.args, 0), 0) << f.name;
        EXPECT_EQ(Read(*img), before) << f.name;
        EXPECT_EQ(img->GetPlanes(), 1) << f.name;
        EXPECT_EQ(img->HistoryNode(), head) << f.name;
    }
}

TEST(BayerDevelop, PreviewLevels) {
    // The developed plane shown through the new levels has the preview's
    // mean and spread on the 0-255 scale; a flat preview keeps the levels.
    const auto pixels = zyltest::RandomPlane(16 * 12, 5, 0, 1000);
    // The preview spans 20 to 200, so its planes have a spread that the levels can be fitted to.
    auto thumb = MakeImage(Policy::FixedSize, 16, 12, 3, zyltest::RandomPlane(16 * 12 * 3, 9, 20, 200), 0, 255);
    auto flat = MakeImage(Policy::FixedSize, 16, 12, 3, std::vector<float>(16 * 12 * 3, 7.f), 0, 255);
    // The casts give both elements the same pointer type, which the braced list needs for its type
    // to be deduced.
    for (CImage* preview : {static_cast<CImage*>(thumb.get()), static_cast<CImage*>(flat.get())}) {
        auto img = Mosaic(Policy::WholeImage, 16, 12, pixels, 10, 990);
        tagBayerStruct a;
        a.thumbnail_adjust = 1, a.thumbnail_image = preview;
        ASSERT_EQ(img->Do(a, 0), 1);
        for (int p = 0; p < 3; ++p) {
            // All pixels of the flat preview are 7, so its spread is 0 and no level range can be
            // derived from it; the mosaic's 10 and 990 must survive.
            if (preview == flat.get()) {
                EXPECT_EQ(img->GetLevelMin(p), 10.0);
                EXPECT_EQ(img->GetLevelMax(p), 990.0);
                continue;
            }
            // The triple is minimum, maximum and mean. The mean is needed first because
            // GetStdDevRaw takes it as an argument.
            const auto [tn, tx, mt] = preview->GetMinMaxAvrRaw(p);
            const double st = preview->GetStdDevRaw(p, mt);
            const auto [n, x, m] = img->GetMinMaxAvrRaw(p);
            const double s = img->GetStdDevRaw(p, m);
            // Two conditions fix the two levels. For example, a plane with mean 500 and deviation
            // 100 against a preview with mean 102 and deviation 51 needs a range of 100 x 255 / 51
            // = 500 and a minimum of 500 - 102 x 500 / 255 = 300, so the levels are 300 and 800.
            const double range = img->GetLevelMax(p) - img->GetLevelMin(p);
            EXPECT_NEAR((m - img->GetLevelMin(p)) / range * 255.0, mt, 1e-6 * 255);
            EXPECT_NEAR(s / range * 255.0, st, 1e-6 * 255);
            (void)tn, (void)tx, (void)n, (void)x;
        }
    }
}

// --- Vocabulary ---

// The program registers nothing of its own here: every name comes from the
// library's registration when it loads, and each one resolves back.
TEST(RawToRgbBase, TheLibraryNamesEveryDevelopmentValueWhenItLoads) {
    using lumivex::EnumManager;
    // name is what the library returns for the value; text is the qualified spelling, without the
    // module prefix.
    struct Row {
        std::string name, text;
    };
    const Row rows[] = {
        {EnumManager::to_string(CFAPattern::NONE), "CFAPattern.NONE"},
        {EnumManager::to_string(CFAPattern::RGGB), "CFAPattern.RGGB"},
        {EnumManager::to_string(CFAPattern::GRBG), "CFAPattern.GRBG"},
        {EnumManager::to_string(CFAPattern::BGGR), "CFAPattern.BGGR"},
        {EnumManager::to_string(CFAPattern::GBRG), "CFAPattern.GBRG"},
        {EnumManager::to_string(CFAPattern::GMYC), "CFAPattern.GMYC"},
        {EnumManager::to_string(CFAPattern::HC_BGRG), "CFAPattern.HC_BGRG"},
        {EnumManager::to_string(CFAPattern::HC_RGBG), "CFAPattern.HC_RGBG"},
        {EnumManager::to_string(CFAPattern::HC_GBGR), "CFAPattern.HC_GBGR"},
        {EnumManager::to_string(CFAPattern::HC_GRGB), "CFAPattern.HC_GRGB"},
        {EnumManager::to_string(eBAYER_DISPOSEMETHOD::NORMAL), "BayerDisposeMethod.NORMAL"},
        {EnumManager::to_string(eBAYER_DISPOSEMETHOD::ROUNDUP), "BayerDisposeMethod.ROUNDUP"},
        {EnumManager::to_string(eBAYER_ROUNDUPGMETHOD::G1), "BayerRoundUpGMethod.G1"},
        {EnumManager::to_string(eBAYER_ROUNDUPGMETHOD::G2), "BayerRoundUpGMethod.G2"},
        {EnumManager::to_string(eBAYER_ROUNDUPGMETHOD::AVERAGE), "BayerRoundUpGMethod.AVERAGE"},
        {EnumManager::to_string(eBAYER_ROUNDUPGMETHOD::MIN), "BayerRoundUpGMethod.MIN"},
        {EnumManager::to_string(eBAYER_ROUNDUPGMETHOD::MAX), "BayerRoundUpGMethod.MAX"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // The part after the dot must be the bare name: CFAPattern.GMYC gives GMYC.
        EXPECT_EQ(r.name, r.text.substr(r.text.find('.') + 1));
        // The way back needs the full name with the module prefix. A null definition would mean
        // that the name is not registered.
        const auto [def, value] = EnumManager::by_name("lumivex." + r.text);
        EXPECT_TRUE(def != nullptr);
        EXPECT_EQ(value, r.name);
    }
}

TEST(RawToRgbBase, DialogRowsAndManualGains) {
    using B = CImgRawToRgbBase;
    // The second argument supplies the row when the pattern has none. GMYC has no row, so RGGB
    // decides here; when the fallback is GMYC as well, the next check expects row 0.
    EXPECT_EQ(B::CFAPattern2Interface(CFAPattern::GMYC, CFAPattern::RGGB), 0);
    EXPECT_EQ(B::CFAPattern2Interface(CFAPattern::GMYC, CFAPattern::GMYC), 0);
    EXPECT_EQ(B::CFAPattern2Interface(CFAPattern::HC_GRGB, CFAPattern::RGGB), 7);
    EXPECT_EQ(B::CFAPattern2Interface(CFAPattern::NONE, CFAPattern::BGGR), 2);
    // Rows 0 to 7 are the patterns; 8 lies just behind them and yields the fallback.
    EXPECT_EQ(B::Interface2CFAPattern(8, CFAPattern::GBRG), CFAPattern::GBRG);
    EXPECT_EQ(B::Interface2CFAPattern(4, CFAPattern::GBRG), CFAPattern::HC_BGRG);
    // A row outside the list, on either side, falls back to AVERAGE.
    EXPECT_EQ(B::Interface2BayerRoundUpGMethod(5), eBAYER_ROUNDUPGMETHOD::AVERAGE);
    EXPECT_EQ(B::Interface2BayerRoundUpGMethod(-1), eBAYER_ROUNDUPGMETHOD::AVERAGE);
    EXPECT_EQ(B::Interface2BayerRoundUpGMethod(3), eBAYER_ROUNDUPGMETHOD::MIN);
    EXPECT_EQ(B::Interface2HoneycombNoiseReduction(3), 53248);
    EXPECT_EQ(B::HoneycombNoiseReduction2Interface(7), 0);
    EXPECT_EQ(B::HoneycombNoiseReduction2Interface(64), 2);
    EXPECT_EQ(B::HoneycombDynamicRange2Interface(230), 4);
    EXPECT_EQ(B::Interface2HoneycombDynamicRange(6), 400);
    // The cast makes a value outside the enumeration, to show that it lands on a fixed row and not
    // on an undefined one.
    EXPECT_EQ(B::SubMinConutMethod2Interface(eIMGRAWTORGB_SUBMINCOUNT_METHOD(9)), 3);
    EXPECT_EQ(B::Interface2WBGainValue(2), eIMGRAWTORGB_WBGAIN_VALUE::MANUAL);
    EXPECT_EQ(B::WBGainMethod2Interface(eIMGRAWTORGB_WBGAIN_METHOD(5)), 1);
    EXPECT_EQ(B::Interface2BayerDisposeMethod(1), eBAYER_DISPOSEMETHOD::ROUNDUP);

    auto settings = B::DefaultDevParam();
    // Three different gains, so every exchange of two colours changes the expected vector.
    settings.WBGainValueR = 2, settings.WBGainValueG = 3, settings.WBGainValueB = 5;
    struct Case {
        CFAPattern cfa;
        int result;
        std::vector<double> gains;
    };
    // The gains are laid out by site: GRBG with R 2, G 3, B 5 becomes 3, 2, 5, 3. The honeycomb
    // patterns fill eight sites and the Bayer patterns four. GMYC fails but still sets four ones,
    // while NONE writes nothing.
    const Case cases[] = {
        {CFAPattern::RGGB, 1, {2, 3, 3, 5, 9, 9, 9, 9}},    {CFAPattern::GRBG, 1, {3, 2, 5, 3, 9, 9, 9, 9}},
        {CFAPattern::BGGR, 1, {5, 3, 3, 2, 9, 9, 9, 9}},    {CFAPattern::GBRG, 1, {3, 5, 2, 3, 9, 9, 9, 9}},
        {CFAPattern::GMYC, 0, {1, 1, 1, 1, 9, 9, 9, 9}},    {CFAPattern::NONE, 0, {9, 9, 9, 9, 9, 9, 9, 9}},
        {CFAPattern::HC_BGRG, 1, {5, 3, 2, 3, 2, 3, 5, 3}}, {CFAPattern::HC_RGBG, 1, {2, 3, 5, 3, 5, 3, 2, 3}},
        {CFAPattern::HC_GBGR, 1, {3, 5, 3, 2, 3, 2, 3, 5}}, {CFAPattern::HC_GRGB, 1, {3, 2, 3, 5, 3, 5, 3, 2}},
    };
    for (const Case& c : cases) {
        // The filler 9 differs from every possible result, so the comparison also shows which
        // entries were left alone.
        std::vector<double> g(8, 9.0);
        EXPECT_EQ(B::GetWBGainManualValue(c.cfa, &settings, g.data()), c.result) << int(c.cfa);
        EXPECT_EQ(g, c.gains) << int(c.cfa);
    }
    std::vector<double> g(4, 9.0);
    // Without settings the call fails, yet leaves neutral gains of 1; without an output array it
    // only reports the failure.
    EXPECT_EQ(B::GetWBGainManualValue(BayerCFA::RGGB, nullptr, g.data()), 0);
    EXPECT_EQ(g, std::vector<double>(4, 1.0));
    EXPECT_EQ(B::GetWBGainManualValue(BayerCFA::RGGB, &settings, nullptr), 0);
}

TEST(RawToRgbBase, TextsAndSummary) {
    using B = CImgRawToRgbBase;
    EXPECT_EQ(B::GetDescriptionCFAPattern(CFAPattern::GBRG), "ベイヤー(GBRG)");
    EXPECT_EQ(B::GetDescriptionCFAPattern(CFAPattern::HC_GBGR), "ハニカム(GBGR)");
    EXPECT_EQ(B::GetDescriptionCFAPattern(CFAPattern::NONE), "不明");
    // 150 is not among the known settings and becomes the text for unknown, while 0 has a text of
    // its own.
    EXPECT_EQ(B::GetStringHoneycombDynamicRange(150), "不明");
    EXPECT_EQ(B::GetStringHoneycombDynamicRange(170), "170%");
    EXPECT_EQ(B::GetStringHoneycombDynamicRange(0), "撮影時");
    EXPECT_EQ(B::GetStringHoneycombNoiseReduction(128), "標準");
    EXPECT_EQ(B::GetStringBayerRoundUpGMethod(eBAYER_ROUNDUPGMETHOD::MAX), "最大値");
    EXPECT_EQ(B::GetStringSubMinCountMethod(eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE),
              "ホワイトバランス調整に依存");

    auto s = B::DefaultDevParam();
    s.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::MANUAL;
    // Green is not set, so the summary below shows its default as 1.00.
    s.WBGainValueR = 1.5, s.WBGainValueB = 2.25;
    s.Gamma = 1, s.GammaValue = 2.2;
    s.DisposeMethod = eBAYER_DISPOSEMETHOD::ROUNDUP, s.RoundUpMethod = eBAYER_ROUNDUPGMETHOD::MIN;
    tagImgRawToRgb_StringState t;
    B::GetStringState(&s, &t);
    EXPECT_EQ(t.Image, "カラー画像");
    EXPECT_EQ(t.WBGain, "あり");
    EXPECT_EQ(t.WBGainMethod, "曲線(1.78)");
    // The literal is split after each escape because a hexadecimal escape takes in every hex digit
    // that follows: the 1 of 1.50 would otherwise be read as part of the preceding byte.
    EXPECT_EQ(t.WBGainValue,
              "手動(R\xef\xbc\x9a"
              "1.50 G\xef\xbc\x9a"
              "1.00 B\xef\xbc\x9a"
              "2.25)");
    EXPECT_EQ(t.Gamma, "あり(2.20)");
    EXPECT_EQ(t.SubMinCountMethod, "ホワイトバランス調整に依存");
    EXPECT_EQ(t.DisposeMethod, "かき集め(補間なし)(最小値)");
    EXPECT_EQ(t.ThumbnailAdjust, "なし");
    EXPECT_EQ(t.DynamicRange, "撮影時");
    EXPECT_EQ(t.NoiseReduction, "撮影時");
    // With white balance off, method and value are shown as a dash. The same t is filled again, so
    // texts of the first call must be overwritten.
    s.WBGain = 0;
    B::GetStringState(&s, &t);
    EXPECT_EQ(t.WBGain, "なし");
    EXPECT_EQ(t.WBGainMethod, "\xef\xbc\x8d");
    EXPECT_EQ(t.WBGainValue, "\xef\xbc\x8d");
    // Null settings still clear the texts, so the values of the previous call do not remain
    // visible.
    B::GetStringState(nullptr, &t);
    EXPECT_EQ(t.Image, "");
    B::GetStringState(&s, nullptr);  // nothing to fill, nothing happens
}

// --- Minimum decision and automatic white balance ---

namespace {

// A 64 x 48 mosaic whose sites hold tight background peaks (per site) and a
// few far darker pixels.
std::vector<float> PeakedMosaic(const float peaks[4]) {
    const int w = 64, h = 48;
    // A fixed seed gives the same mosaic on each run. The expectations are computed from these
    // very pixels, so they hold whatever sequence the library's normal distribution produces.
    std::mt19937 rng(17);
    std::normal_distribution<float> noise(0.f, 6.f);
    std::vector<float> m(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m[std::size_t(y) * w + x] = std::round(peaks[(y & 1) * 2 + (x & 1)] + noise(rng));
    // By row and column parity these four fall on sites 2, 1, 2 and 3; site 0 holds background
    // only.
    m[5 * w + 6] = 12.f, m[20 * w + 31] = 40.f, m[33 * w + 8] = 25.f, m[41 * w + 41] = 30.f;
    return m;
}

// The floor of a set of values by the decision's own rule, with the mode
// from the level statistics and the one-sided deviation computed here.
struct Floor {
    // v is the floor that was decided, min the smallest value present, and t the threshold derived
    // from the mode. The log prints all three.
    double v, min, t;
};
// The product of w and h has to equal the number of values. The shape itself only serves to hold
// them as an image for the statistics.
Floor Expected(const std::vector<float>& values, int w, int h, double ratio) {
    CImgAutoLevel stats;
    static_cast<CZylImage&>(stats) = *MakeImage(Policy::WholeImage, w, h, 1, values, 0, 1000);
    float mode = 0.f;
    stats.GetMode(mode, nullptr, nullptr, 0, 0, nullptr);
    double sum = 0.0;
    int n = 0;
    // Only values from 0 up to the mode enter, so the deviation describes the dark side of the
    // peak and bright structures do not widen it.
    for (float x : values)
        if (x >= 0.f && x <= mode) sum += (double(x) - mode) * (double(x) - mode), ++n;
    // Without a value at or below the mode the deviation is taken as 0, which avoids a division by
    // zero.
    const double sigma = n ? std::sqrt(sum / n) : 0.0;
    // Not below 0, however wide the peak is.
    const double t = std::max(0.0, double(mode) - ratio * sigma);
    const double lo = *std::min_element(values.begin(), values.end());
    // The larger of minimum and threshold wins. With mode 1200, deviation 6 and ratio 2.6 the
    // threshold is 1184.4: a minimum of 12 is replaced by it, a minimum of 1190 would stay.
    return {lo < t ? t : lo, lo, t};
}

// Must agree with the library's log line to the last character, including the full-width
// punctuation and the number formats.
std::string Line(const char* what, const Floor& f, double ratio) {
    return lumivex::text::format_c("最小値(%s)：%f(画像／最小値：%f, 最頻値以下%.1fσ：%f)", what, f.v, f.min, ratio,
                                   f.t);
}

}  // namespace

TEST(BayerMinimum, DecisionPerColourAndCommonWithItsLog) {
    const float peaks[4] = {1000.f, 1200.f, 1210.f, 800.f};  // RGGB: R, G, G, B
    const auto m = PeakedMosaic(peaks);
    const int w = 64, h = 48;
    const double ratio = 2.6;
    auto img = Mosaic(Policy::FixedSize, w, h, m, 0, 1000);
    // Required for a decision at all: the last part of this test clears the flag and gets 0 with
    // an empty log.
    img->SetBayerImage(true);

    // Per colour (automatic white balance): greens together, then R and B.
    std::vector<float> greens, reds, blues;
    for (int i = 0; i < h / 2; ++i)
        for (int c = 0; c < w / 2; ++c) {
            // In an RGGB cell the greens stand at the right of the upper row and at the left of
            // the lower one. Both go into one set, because the decision treats them as one colour.
            greens.push_back(m[std::size_t(2 * i) * w + 2 * c + 1]);
            greens.push_back(m[std::size_t(2 * i + 1) * w + 2 * c]);
        }
    for (int i = 0; i < h / 2; ++i)
        for (int c = 0; c < w / 2; ++c) reds.push_back(m[std::size_t(2 * i) * w + 2 * c]);
    for (int i = 0; i < h / 2; ++i)
        for (int c = 0; c < w / 2; ++c) blues.push_back(m[std::size_t(2 * i + 1) * w + 2 * c + 1]);
    // The shapes match the counts: greens have two sites and so w x h / 2 values, red and blue w /
    // 2 x h / 2 each.
    const Floor g = Expected(greens, w, h / 2, ratio), r = Expected(reds, w / 2, h / 2, ratio),
                b = Expected(blues, w / 2, h / 2, ratio);
    EXPECT_GT(r.v, 900.0);  // the background, not the dark pixels
    float mins[4];
    std::vector<std::string> log;
    ASSERT_EQ(
        img->GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE, BayerCFA::RGGB, 0, ratio, mins, &log),
        1);
    // The decision is made in double but handed out as float, so the expected value is narrowed in
    // the same way before the exact comparison.
    EXPECT_EQ(mins[0], float(r.v));
    EXPECT_EQ(mins[1], float(g.v));
    EXPECT_EQ(mins[2], float(g.v));
    EXPECT_EQ(mins[3], float(b.v));
    // The order of the lines is part of the check: first the choice of method, then green, red and
    // blue.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "最小値減算方法は\"ホワイトバランス調整に依存\"が選択されたので、\"色別\"に決定しました。",
                       Line("G", g, ratio), Line("R", r, ratio), Line("B", b, ratio)}));

    // Common (as shot), and per colour with GMYC falling back to common.
    const Floor all = Expected(m, w, h, ratio);
    for (int asShot = 1; asShot >= 0; --asShot) {
        // GetSubMinCount receives the same vector each time, so it is emptied to keep the lines of
        // earlier calls out of the comparison.
        log.clear();
        const auto method =
            asShot ? eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE : eIMGRAWTORGB_SUBMINCOUNT_METHOD::PER_COLOR;
        // In the second round GMYC cannot be split into red, green and blue, so the call changes
        // to the common method, logs that and still succeeds.
        ASSERT_EQ(img->GetSubMinCount(method, asShot ? BayerCFA::RGGB : BayerCFA::GMYC, asShot, ratio, mins, &log), 1);
        for (float v : mins) EXPECT_EQ(v, float(all.v));
        const std::string common = lumivex::text::format_c("最小値(共通)：%f(画像／最小値：%f, 最頻値以下%.1fσ：%f)",
                                                           all.v, all.min, ratio, all.t);
        const std::vector<std::string> want =
            asShot ? std::vector<std::string>{"最小値減算方法は\"ホワイトバランス調整に依存\"が選択されたので、"
                                              "\"共通\"に決定しました。",
                                              common}
                   : std::vector<std::string>{"最小値減算方法は\"色別\"が選択されました。",
                                              "CFAパターン(5)が正しくないため最小値減算方法を\"色別\"から\"共通\"に"
                                              "変更しました。",
                                              common};
        EXPECT_EQ(log, want);
    }
    // No subtraction, an unknown method, a non-Bayer image.
    log.clear();
    // A result of 0 means that nothing is to be subtracted, both when that was chosen and when the
    // method is unknown; the latter also leaves a message.
    EXPECT_EQ(img->GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD::NONE, BayerCFA::RGGB, 0, ratio, mins, &log), 0);
    EXPECT_EQ(img->GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD(7), BayerCFA::RGGB, 0, ratio, mins, &log), 0);
    EXPECT_EQ(log.back(), "最小値の計算方法が不正のため最小値減算処理をオフにします。");
    img->SetBayerImage(false);
    log.clear();
    EXPECT_EQ(img->GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD::COMMON, BayerCFA::RGGB, 0, ratio, mins, &log), 0);
    EXPECT_TRUE(log.empty());
}

TEST(BayerMinimum, AutomaticGainsFromSiteMedians) {
    const float peaks[4] = {1200.f, 2000.f, 2010.f, 600.f};  // GRBG: G, R, B, G
    const auto m = PeakedMosaic(peaks);
    const int w = 64, h = 48;
    auto img = Mosaic(Policy::PerPlane, w, h, m, 0, 4000);
    std::vector<float> site[4];
    // Gathers the pixels by their place in the 2 x 2 cell, the numbering that mins and gains use
    // too.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) site[(y & 1) * 2 + (x & 1)].push_back(m[std::size_t(y) * w + x]);
    // Minima in site order. They are subtracted from the medians only, and the pixels of the image
    // stay as they are.
    const float mins[4] = {100.f, 50.f, 60.f, 100.f};
    float med[4];
    for (int i = 0; i < 4; ++i) {
        std::sort(site[i].begin(), site[i].end());
        // Each site has 32 x 24 = 768 values, an even number; the element at index 384 is taken,
        // the upper of the two middle ones, without averaging.
        med[i] = site[i][site[i].size() / 2] - mins[i];
    }
    // In GRBG the greens are sites 0 and 3. With medians near 1200 and 600 less 100 each, their
    // mean is about 800, and red at about 1950 gets a gain near 0.41.
    const float gm = float(0.5 * double(med[0] + med[3]));
    // Start at 0, so the ones expected for the greens must have been written by the call.
    double gains[4] = {0, 0, 0, 0};
    img->SetBayerImage(true);
    const std::vector<float> before = Read(*img);
    ASSERT_EQ(img->GetWBGainAuto(BayerCFA::GRBG, mins, gains), 1);
    // The medians read the mosaic in place: it comes back whole.
    EXPECT_EQ(Read(*img), before);
    EXPECT_TRUE(img->IsBayerImage());
    EXPECT_EQ(img->GetLevelMax(0), 4000.0);
    // Green is the reference, so both of its sites keep exactly 1 although their medians differ
    // widely.
    EXPECT_EQ(gains[0], 1.0);
    EXPECT_FLOAT_EQ(float(gains[1]), gm / med[1]);
    EXPECT_FLOAT_EQ(float(gains[2]), gm / med[2]);
    EXPECT_EQ(gains[3], 1.0);
    // A median below 1 keeps the gain at 1; GMYC gives no gains.
    const float big[4] = {0.f, 1999.5f, 0.f, 0.f};
    // The minimum of 1999.5 leaves site 1 a median of about half a unit, and dividing by so small
    // a number would give a huge gain.
    ASSERT_EQ(img->GetWBGainAuto(BayerCFA::GRBG, big, gains), 1);
    EXPECT_EQ(gains[1], 1.0);
    // Filled with 7 to show that the refused pattern leaves the caller's gains as they were.
    double untouched[4] = {7, 7, 7, 7};
    EXPECT_EQ(img->GetWBGainAuto(BayerCFA::GMYC, nullptr, untouched), 0);
    EXPECT_EQ(untouched[0], 7.0);
}
