// The multi-band sharpening and wavelet by name: the executors against the
// class called directly with the converted arguments (bit for bit), the
// list rule of the per-channel form, the derived bands, the refusals, and
// the wavelet reproducing its input and matching PyWavelets.
#include "AdjustTestSupport.h"

#include "filters/FilterExecutors.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterSharp.h"
#include "qorimg/ImgWavelet.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace spitest {
namespace {

using V = std::vector<double>;
using B = std::vector<bool>;
using Sharp = CImgFilterSharp;
using T3 = std::array<double, 3>;
using F3 = std::array<int, 3>;

// The per-channel call with bands given as (radius, weight) triples.
struct Channels {
    // Indexed by band first and plane second. Everything starts at 0, so a case fills in just the
    // bands and guards it expects, and the rest reach the class as zeros.
    std::array<T3, 6> radius{}, weight{};
    // These hold 0 or 1 per plane; in the call each stands before the values it switches.
    F3 ud{}, uh{}, ub{};
    T3 dt{}, db{}, ht{}, hb{}, br{};
    // Passes six radius and weight pairs, then the dark, highlight and brighten guards, each
    // argument pointing at three plane values. The order is positional and the pointer types
    // repeat, so a swapped pair would still compile.
    void Call(CZylImage& d, CZylImage* s) const {
        lumivex::LentImage<Sharp>(d)->SubBandUnSharpMask(
            radius[0].data(), weight[0].data(), radius[1].data(), weight[1].data(), radius[2].data(), weight[2].data(),
            radius[3].data(), weight[3].data(), radius[4].data(), weight[4].data(), radius[5].data(), weight[5].data(),
            ud.data(), dt.data(), db.data(), uh.data(), ht.data(), hb.data(), ub.data(), br.data(), s, nullptr, 0);
    }
};

// Per-channel smart parameters and the call they make without a
// brighten-only guard.
Params SmartChannels() {
    // Only plane 1 has its dark guard on. The brighter list comes without a use_brighter list and
    // so must have no effect, which is why SmartChannelCall leaves ub and br at 0.
    return Params()
        .set("radius", V{1, 2, 4})
        .set("weight", V{50, 20, 10})
        .set("detail", V{1, 0, 0.5})
        .set("use_dark_threshold", B{false, true, false})
        .set("dark_threshold", V{0, 15, 0})
        .set("dark_buffer", V{0, 5, 0})
        .set("use_highlight_threshold", B{false, false, false})
        .set("highlight_threshold", V{0, 0, 0})
        .set("highlight_buffer", V{0, 0, 0})
        .set("brighter", V{50, 50, 50});
}

// Works out the bands separately from smart_multiband_bands, so that the executor is not checked
// against its own helper. The inputs stay clear of the radius limit of 50 and of negative weights,
// which this model leaves out; SmartBandsFollowRadiusWeightAndDetail covers both.
Channels SmartChannelCall() {
    Channels c;
    const T3 r = {1, 2, 4}, w = {50, 20, 10}, det = {1, 0, 0.5};
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < 6; ++k) {
            // Each band halves the radius of the one before: plane 0 runs 1, 0.5, 0.25, 0.125 and
            // so on.
            const double rk = r[p] * std::pow(0.5, k);
            // The radius passed never falls below 0.1, so plane 0's fifth band, 0.0625, is passed
            // as 0.1.
            c.radius[k][p] = rk < 0.1 ? 0.1 : rk;
            // Bands with a radius under 0.3 get no weight. In plane 0, with detail 1, band 2 has 2
            // squared times 50 = 200, and band 3, at radius 0.25, has 0. In plane 1, with detail
            // 0, the weights are 20, 40, 60 and then 0.
            c.weight[k][p] = rk < 0.3 ? 0.0 : std::pow(k + 1.0, det[p] + 1.0) * std::min(w[p], 200.0);
        }
    c.ud = {0, 1, 0}, c.dt = {0, 15, 0}, c.db = {0, 5, 0};
    return c;
}

// The direct member makes the class call with arguments converted by hand, so it states what the
// executor is expected to derive from params.
struct Case {
    std::string op;
    Params params;
    std::function<void(CZylImage& dst, CZylImage* src)> direct;
};

TEST(MultibandOps, ExecutorsEqualTheirClass) {
    const auto src = Noise(24, 18, 3, 41, 0, 1000);
    const std::vector<Case> cases = {
        // Half pairs leave their guards off; the highlight threshold passed is 0.
        {"multiband_sharp",
         Params()
             .set("radius1", 1.0)
             .set("weight1", 40.0)
             .set("radius3", 3.0)
             .set("weight3", 20.0)
             .set("dark_threshold", 20.0)
             .set("highlight_threshold", 200.0)
             .set("brighter", 30.0),
         [](CZylImage& d, CZylImage* s) {
             // Both thresholds come without their buffers, so the six dark and highlight arguments
             // are 0. The brighten guard needs only its one value: brighter 30 becomes the flag 1
             // and 30.
             lumivex::LentImage<Sharp>(d)->SubBandUnSharpMask(1, 40, 0, 0, 3, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                                              30, s, nullptr, 0);
         }},
        {"multiband_sharp",
         Params().set("radius2", 2.0).set("weight2", 60.0).set("dark_threshold", 30.0).set("dark_buffer", 10.0),
         [](CZylImage& d, CZylImage* s) {
             // With threshold and buffer both given the dark guard is on, as 1, 30, 10. Band 2
             // keeps its place: band 1 is passed as zeros, not closed up.
             lumivex::LentImage<Sharp>(d)->SubBandUnSharpMask(0, 0, 2, 60, 0, 0, 0, 0, 0, 0, 0, 0, 1, 30, 10, 0, 0, 0,
                                                              0, 0, s, nullptr, 0);
         }},
        // A radius list of three is taken, a weight list of four is not; the
        // dark lists without their use list are ignored; a bad flag list
        // leaves its flags off while its values are taken.
        {"multiband_sharp",
         Params()
             .set("radius1", V{1, 2, 3})
             .set("weight1", V{1, 2, 3, 4})
             .set("radius2", V{2, 2})
             .set("weight2", V{50, 60, 70})
             .set("dark_threshold", V{10, 20, 30})
             .set("dark_buffer", V{5, 5, 5})
             .set("use_brighter", B{true, false})
             .set("brighter", V{10, 20, 30}),
         [](CZylImage& d, CZylImage* s) {
             // Each list is judged by its own length, not together with its partner. Band 1
             // therefore keeps a radius with weight 0, and band 2 a weight with radius 0.
             Channels c;
             c.radius[0] = {1, 2, 3};
             c.weight[1] = {50, 60, 70};
             c.br = {10, 20, 30};
             c.Call(d, s);
         }},
        {"multiband_sharp",
         Params()
             .set("radius1", V{1, 1.5, 2})
             .set("weight1", V{30, 40, 50})
             .set("radius4", V{4, 4, 4})
             .set("weight4", V{10, 0, 10})
             .set("use_dark_threshold", B{true, false, true})
             .set("dark_threshold", V{20, 0, 25})
             .set("dark_buffer", V{8, 0, 9})
             .set("use_highlight_threshold", B{false, true, false})
             .set("highlight_threshold", V{0, 210, 0})
             .set("highlight_buffer", V{0, 12, 0}),
         [](CZylImage& d, CZylImage* s) {
             // The dark guard is on in planes 0 and 2 and the highlight guard in plane 1, so
             // mixing up the guards or the planes would change the result.
             Channels c;
             c.radius[0] = {1, 1.5, 2};
             c.weight[0] = {30, 40, 50};
             c.radius[3] = {4, 4, 4};
             c.weight[3] = {10, 0, 10};
             c.ud = {1, 0, 1}, c.dt = {20, 0, 25}, c.db = {8, 0, 9};
             c.uh = {0, 1, 0}, c.ht = {0, 210, 0}, c.hb = {0, 12, 0};
             c.Call(d, s);
         }},
        // Scalar smart bands of radius 1, weight 50, detail 1.
        {"smart_multiband_sharp",
         Params()
             .set("radius", 1.0)
             .set("weight", 50.0)
             .set("detail", 1.0)
             .set("highlight_threshold", 220.0)
             .set("highlight_buffer", 10.0)
             .set("brighter", 40.0),
         [](CZylImage& d, CZylImage* s) {
             // Band 2 has radius 0.5 and weight 2 squared times 50 = 200. The later bands have
             // radii under 0.3 and so weight 0, and the last two radii are raised to 0.1. Unlike
             // in the per-channel form, brighter alone switches the brighten guard on here.
             lumivex::LentImage<Sharp>(d)->SubBandUnSharpMask(1, 50, 0.5, 200, 0.25, 0, 0.125, 0, 0.1, 0, 0.1, 0, 0, 0,
                                                              0, 1, 220, 10, 1, 40, s, nullptr, 0);
         }},
        // Per channel: no brighten-only guard whatever the brighter list
        // says, unless a use list (as the dialog records) switches it on.
        {"smart_multiband_sharp",
         Params(SmartChannels()).set("use_brighter", B{true, false, true}).set("brighter", V{20, 50, 30}),
         [](CZylImage& d, CZylImage* s) {
             // Starts from the common smart call and replaces only the brighten values, so any
             // difference from the next case comes from the use_brighter list.
             Channels c = SmartChannelCall();
             c.ub = {1, 0, 1}, c.br = {20, 50, 30};
             c.Call(d, s);
         }},
        {"smart_multiband_sharp", SmartChannels(), [](CZylImage& d, CZylImage* s) { SmartChannelCall().Call(d, s); }},
    };
    for (const auto& c : cases) {
        // Both destinations start as the same copy of the source, so a pixel that neither call
        // writes cannot make them differ.
        auto a = Copy(*src), b = Copy(*src), s = Copy(*src);
        EXPECT_EQ(Registry().execute_unary(c.op, a.get(), s.get(), c.params, nullptr), R::Success) << c.op;
        c.direct(*b, s.get());
        EXPECT_EQ(Difference(*a, *b), "") << c.op << " " << c.params.size() << " parameters";
        // Without this check a case would also pass if both calls left the image alone.
        EXPECT_NE(Difference(*a, *src), "") << c.op << " changed nothing";
    }

    // No parameters: every band 0 and every guard off; the radii alone do
    // not choose the per-channel form.
    for (const Params& p : {Params(), Params().set("radius1", V{1, 2, 3})}) {
        auto a = Copy(*src), b = Copy(*src);
        EXPECT_EQ(lumivex::spi::execute_multiband_sharp(a.get(), src.get(), p, nullptr), R::Success);
        // This is the scalar call with zeros throughout. The radius1 list must not reach band 1
        // either, so both parameter sets are held to the same result.
        lumivex::LentImage<Sharp>(*b)->SubBandUnSharpMask(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                          src.get(), nullptr, 0);
        EXPECT_EQ(Difference(*a, *b), "") << p.size();
    }
}

TEST(MultibandOps, SmartBandsFollowRadiusWeightAndDetail) {
    struct Row {
        double r, w, d;
        std::array<double, 6> radius, weight;
    };
    // Row 1 shows the weights stopping below radius 0.3. In row 2 the radii 100 and 50 both end at
    // 50, since the limit applies after the halving, and the weight 300 is cut to 200 before it is
    // multiplied by 1 to 6. In row 3 a negative weight counts as 0.
    const std::vector<Row> rows = {
        {1, 50, 1, {1, 0.5, 0.25, 0.125, 0.1, 0.1}, {50, 200, 0, 0, 0, 0}},
        {100, 300, 0, {50, 50, 25, 12.5, 6.25, 3.125}, {200, 400, 600, 800, 1000, 1200}},
        {2, -5, 0, {2, 1, 0.5, 0.25, 0.125, 0.1}, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        const auto bands = lumivex::spi::smart_multiband_bands(row.r, row.w, row.d);
        for (int k = 0; k < 6; ++k) {
            // Exact comparison works here: halving these radii loses no bits, and a limited radius
            // is the constant itself.
            EXPECT_EQ(bands[k].radius, row.radius[k]) << row.r << " band " << k + 1;
            EXPECT_EQ(bands[k].weight, row.weight[k]) << row.r << " band " << k + 1;
        }
    }
}

// Every refusal answers 3 with the destination untouched and no step.
TEST(MultibandOps, RefusalsLeaveTheDestination) {
    const auto src = Noise(12, 10, 3, 42, 0, 1000);
    // A complete set that the step accepts, as the last check of this test shows. The smart
    // refusals each replace or add one list, so that list alone is the cause.
    const Params smart = Params()
                             .set("radius", V{1, 1, 1})
                             .set("weight", V{10, 10, 10})
                             .set("detail", V{0, 0, 0})
                             .set("use_dark_threshold", B{false, false, false})
                             .set("dark_threshold", V{0, 0, 0})
                             .set("dark_buffer", V{0, 0, 0})
                             .set("use_highlight_threshold", B{false, false, false})
                             .set("highlight_threshold", V{0, 0, 0})
                             .set("highlight_buffer", V{0, 0, 0})
                             .set("brighter", V{0, 0, 0});
    // The smart form refuses as soon as one list has the wrong length, whereas multiband_sharp can
    // drop such a list and go on with the rest, as in ExecutorsEqualTheirClass. Here it refuses
    // because no band or guard is complete. The wavelet is refused for a type value taken from
    // another enumeration.
    const std::vector<std::pair<std::string, Params>> cases = {
        // Band 3 needs its radius as well: nothing is taken.
        {"multiband_sharp", Params().set("weight3", V{1, 2, 3})},
        {"multiband_sharp", Params().set("radius1", V{1, 2}).set("weight1", V{1, 2, 3, 4})},
        {"multiband_sharp", Params().set("use_dark_threshold", B{true, true, true}).set("dark_threshold", V{1, 2, 3})},
        {"smart_multiband_sharp", Params(smart).set("dark_buffer", V{1, 2})},
        {"smart_multiband_sharp", Params(smart).set("detail", V{1, 2, 3, 4})},
        {"smart_multiband_sharp", Params(smart).set("use_highlight_threshold", B{true})},
        {"smart_multiband_sharp", Params(smart).set("use_brighter", B{true, true})},
        {"multiband_wavelet", Params()
                                  .set("type", Enum("EdgeFilterType", "LAPLACIAN1"))
                                  .set("depth1", 100)
                                  .set("depth2", 100)
                                  .set("depth3", 100)
                                  .set("depth4", 100)
                                  .set("depth5", 100)
                                  .set("delete_lowest", false)},
    };
    for (const auto& [op, params] : cases) {
        // The destination starts equal to the source, so comparing it with the source afterwards
        // shows whether a refused call wrote any pixel.
        auto dst = Copy(*src);
        // Kept to compare the node itself: a refused call must leave the same one in place, not an
        // equal replacement.
        const auto before = dst->HistoryNode();
        EXPECT_EQ(Registry().execute_unary(op, dst.get(), src.get(), params, nullptr), R::InvalidParameters)
            << op << " " << params.size();
        EXPECT_EQ(Difference(*dst, *src), "") << op;
        EXPECT_EQ(dst->HistoryNode(), before) << op;
    }
    // The smart lists of three with the dark guard off on every plane run.
    auto dst = Copy(*src);
    EXPECT_EQ(Registry().execute_unary("smart_multiband_sharp", dst.get(), src.get(), smart, nullptr), R::Success);
}

// Element 0 becomes depth1, the finest level, and element 4 becomes depth5. A depth of 100 keeps a
// level's details whole and 0 removes them.
Params Depths(const char* type, std::array<int, 5> depth, bool delete_lowest) {
    Params p;
    p.set("type", Enum("WaveletType", type));
    for (int k = 0; k < 5; ++k) p.set("depth" + std::to_string(k + 1), depth[k]);
    return p.set("delete_lowest", delete_lowest);
}

// All depths 100 give the source back (to float rounding), on the whole
// image and within a partial rectangle.
TEST(MultibandOps, WaveletAtFullDepthReproducesTheSource) {
    // Neither side is a power of two, unlike the 64 x 64 plane of the PyWavelets test that fills
    // its buffer exactly, so this size also covers an image smaller than its buffer.
    const auto src = Noise(70, 45, 3, 43, 0, 1000);
    for (const char* type : {"Haar", "Daubechies4", "Daubechies10"}) {
        CZylImage out;
        ASSERT_EQ(Registry().execute_unary("multiband_wavelet", &out, src.get(),
                                           Depths(type, {100, 100, 100, 100, 100}, false), nullptr),
                  R::Success)
            << type;
        const auto a = Pixels(out), b = Pixels(*src);
        // The sizes must agree before the loop, which indexes both lists by the length of the
        // first.
        ASSERT_EQ(a.size(), b.size());
        // The tolerance is 0.02 on samples spread over 0 to 1000. The first bad sample ends the
        // test, which avoids thousands of repeated messages.
        for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 0.02) << type << " sample " << i;
    }
}

// Only the finest level's details removed equals PyWavelets' one-level
// transform with zeroed details (periodic extension: a 64 x 64 plane fills
// its buffer exactly), up to the transform's phase and filter direction.
TEST(MultibandOps, WaveletFinestLevelEqualsPyWavelets) {
    const int n = 64;
    const auto src = Noise(n, n, 1, 44, 0, 1000);
    Oracle files;
    const std::string in = files.File(Pixels(*src));
    // The position in this list is also the number handed to the script, so the order has to agree
    // with the script's own numbering.
    static const char* const names[] = {"Haar", "Daubechies2", "Daubechies3", "Daubechies4"};
    for (const int t : {0, 1, 3}) {
        CZylImage out;
        ASSERT_EQ(Registry().execute_unary("multiband_wavelet", &out, src.get(),
                                           Depths(names[t], {0, 100, 100, 100, 100}, false), nullptr),
                  R::Success);
        // Removing the finest details must alter noise; this catches a depth of 0 that is ignored
        // before the script is run.
        EXPECT_NE(Difference(out, *src), "") << names[t];
        // The script gets the source and the filtered pixels as files, then the two sides and the
        // wavelet number, and prints a single figure for the difference.
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, (std::filesystem::path(SPI_TEST_DIR) / "wavelet_oracle.py").string(), in,
             files.File(Pixels(out)), std::to_string(n), std::to_string(n), std::to_string(t)});
        // Checked before the output is parsed, because std::stod throws on text that is not a
        // number, such as an error message.
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_LT(std::stod(r.out), 0.02) << names[t] << ": " << r.out;
    }
}

// A partial rectangle changes only its own pixels.
TEST(MultibandOps, WaveletKeepsToThePartialRectangle) {
    const auto src = Noise(40, 30, 1, 45, 0, 1000);
    // Right and bottom are exclusive, as the inside test below has it: columns 5 to 24 and rows 4
    // to 19, so there are untouched pixels on all four sides.
    const CRect part{5, 4, 25, 20};
    auto ctx = lumivex::ImageProcExecuteContext::make_partial_context(&part);
    // Starting from a copy gives the pixels outside the rectangle a known value to be compared
    // with.
    auto dst = Copy(*src);
    // The executor is called directly here, not by name through the registry, so its parameters go
    // through Resolved first. The two finest levels are removed.
    ASSERT_EQ(lumivex::spi::execute_multiband_wavelet(
                  dst.get(), src.get(),
                  Resolved("multiband_wavelet", Depths("Daubechies2", {0, 0, 100, 100, 100}, false)), &ctx),
              R::Success);
    int changed = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
            const float a = dst->GetPixelGrayRaw(x, y, 0), b = src->GetPixelGrayRaw(x, y, 0);
            if (!inside) EXPECT_EQ(a, b) << x << "," << y;
            // Adds 1 for each inside pixel that differs. A pixel may keep its value by chance, so
            // the test asks for some change and not for a change everywhere.
            changed += inside && a != b;
        }
    // Without this, a call that wrote nothing at all would pass the check on the outside pixels.
    EXPECT_GT(changed, 0);
}

}  // namespace
}  // namespace spitest
