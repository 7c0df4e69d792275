// The three restorations by name: each executor against its class called
// directly (bit for bit), the refusals with the image untouched and no
// step; an omitted level adjustment runs none.
#include "AdjustTestSupport.h"

#include "filters/FilterExecutors.h"

#include "qorimg/ImgLucy.h"
#include "qorimg/ImgMem.h"
#include "qorimg/ImgWiener.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace spitest {
namespace {

// A star field: Gaussian spots on a faint background.
std::unique_ptr<CZylImage> Field() {
    return MakeImage(
        32, 32, 1,
        [](int x, int y, int) {
            float v = 100.0f;
            for (const auto& [cx, cy] : {std::pair{8, 9}, std::pair{20, 14}, std::pair{14, 24}}) {
                const float d2 = float((x - cx) * (x - cx) + (y - cy) * (y - cy));
                v += 800.0f * std::exp(-d2 / 4.5f);
            }
            return v;
        },
        0.0f, 1000.0f);
}

struct Case {
    std::string op;
    Params params;
    std::function<int(CZylImage& image)> direct;
};

TEST(DeconvolutionOps, ExecutorsEqualTheirClasses) {
    const auto src = Field();
    const std::vector<Case> cases = {
        {"deconvolution_wiener", Params().set("radius", 1.5).set("gamma", 0.01),
         [](CZylImage& i) { return lumivex::LentImage<CImgWiener>(i)->Do(1.5, 0.01, nullptr, 0); }},
        {"deconvolution_wiener", Params().set("radius", 2.0).set("gamma", 0.1).set("auto_level", false),
         [](CZylImage& i) { return lumivex::LentImage<CImgWiener>(i)->Do(2.0, 0.1, nullptr, 0); }},
        {"deconvolution_mem", Params().set("radius", 1.5).set("noise", 5.0).set("iteration", 1),
         [](CZylImage& i) { return lumivex::LentImage<CImgMem>(i)->Do(1.5, 5.0, 1, nullptr, 0); }},
        {"deconvolution_lucy", Params().set("radius", 1.5).set("adu", 1.0).set("noise", 3.0).set("iteration", 5),
         [](CZylImage& i) { return lumivex::LentImage<CImgLucy>(i)->Do(1.5, 1.0, 3.0, 5, nullptr, 0); }},
    };
    for (const auto& c : cases) {
        auto a = Copy(*src), b = Copy(*src);
        EXPECT_EQ(Registry().execute_unary(c.op, a.get(), c.params, nullptr), R::Success) << c.op;
        EXPECT_NE(c.direct(*b), 0) << c.op;
        EXPECT_EQ(Difference(*a, *b), "") << c.op << " " << c.params.size() << " parameters";
        EXPECT_NE(Difference(*a, *src), "") << c.op << " changed nothing";
    }
}

// Every refusal answers 3 with the image untouched and no step.
TEST(DeconvolutionOps, RefusalsLeaveTheImage) {
    const auto src = Field();
    const std::vector<std::pair<std::string, Params>> cases = {
        {"deconvolution_wiener", Params().set("radius", 0.0).set("gamma", 0.1)},
        {"deconvolution_wiener", Params().set("radius", 1.0).set("gamma", -1.0)},
        {"deconvolution_mem", Params().set("radius", 1.0).set("noise", 5.0).set("iteration", 0)},
        {"deconvolution_mem", Params().set("radius", -1.0).set("noise", 5.0).set("iteration", 3)},
        {"deconvolution_mem", Params().set("radius", 1.0).set("noise", 0.0).set("iteration", 3)},
        {"deconvolution_lucy", Params().set("radius", 1.0).set("adu", 1.0).set("noise", 3.0).set("iteration", 0)},
        {"deconvolution_lucy", Params().set("radius", 1.0).set("adu", 0.0).set("noise", 3.0).set("iteration", 2)},
        {"deconvolution_lucy", Params().set("radius", 1.0).set("adu", 1.0).set("noise", -3.0).set("iteration", 2)},
    };
    for (const auto& [op, params] : cases) {
        auto image = Copy(*src);
        const auto before = image->HistoryNode();
        EXPECT_EQ(Registry().execute_unary(op, image.get(), Params(params).set("auto_level", true), nullptr),
                  R::InvalidParameters)
            << op;
        EXPECT_EQ(Difference(*image, *src), "") << op;
        EXPECT_EQ(image->HistoryNode(), before) << op;
    }
}

// The star's spread (second moment above the background) in a window about
// its centre, and its light there.
std::pair<double, double> Spread(const CZylImage& image, int cx, int cy) {
    double flux = 0.0, moment = 0.0;
    for (int y = cy - 5; y <= cy + 5; ++y)
        for (int x = cx - 5; x <= cx + 5; ++x) {
            const double v = std::max(0.0, double(image.GetPixelGrayRaw(x, y, 0)) - 100.0);
            flux += v;
            moment += v * double((x - cx) * (x - cx) + (y - cy) * (y - cy));
        }
    return {moment / flux, flux};
}

// The Richardson-Lucy iteration narrows the blurred stars and raises their
// peaks.
TEST(DeconvolutionOps, LucyNarrowsTheStars) {
    const auto src = Field();
    auto image = Copy(*src);
    ASSERT_EQ(Registry().execute_unary(
                  "deconvolution_lucy", image.get(),
                  Params().set("radius", 1.5).set("adu", 1.0).set("noise", 1.0).set("iteration", 20), nullptr),
              R::Success);
    for (const auto& [cx, cy] : {std::pair{8, 9}, std::pair{20, 14}, std::pair{14, 24}}) {
        const auto before = Spread(*src, cx, cy), after = Spread(*image, cx, cy);
        EXPECT_LT(after.first, 0.8 * before.first) << cx << "," << cy;
        EXPECT_GT(image->GetPixelGrayRaw(cx, cy, 0), src->GetPixelGrayRaw(cx, cy, 0)) << cx << "," << cy;
    }
}

// Against skimage's richardson_lucy with the Gaussian of the same radius
// and rounds: every star narrows as skimage's does, to a spread between
// half and twice the one skimage reaches (the noise model and the edges
// differ, the narrowing does not).
TEST(DeconvolutionOps, LucyNarrowsLikeSkimage) {
    const auto src = Field();
    auto image = Copy(*src);
    ASSERT_EQ(Registry().execute_unary(
                  "deconvolution_lucy", image.get(),
                  Params().set("radius", 1.5).set("adu", 1.0).set("noise", 1.0).set("iteration", 20), nullptr),
              R::Success);
    Oracle files;
    const std::pair<int, int> stars[] = {{8, 9}, {20, 14}, {14, 24}};
    std::vector<std::string> args = {LUMIVEX_PYTHON,
                                     (std::filesystem::path(SPI_TEST_DIR) / "lucy_oracle.py").string(),
                                     files.File(Pixels(*src)),
                                     "32",
                                     "32",
                                     "1.5",
                                     "20"};
    for (const auto& [cx, cy] : stars) args.push_back(std::to_string(cx) + "," + std::to_string(cy));
    const auto r = lumivex::test::RunChild(args);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::istringstream lines(r.out);
    lines.imbue(std::locale::classic());  // the oracle prints in the C locale
    for (const auto& [cx, cy] : stars) {
        double before = 0, theirs = 0;
        ASSERT_TRUE(lines >> before >> theirs) << r.out;
        const double ours = Spread(*image, cx, cy).first;
        EXPECT_NEAR(before, Spread(*src, cx, cy).first, 1e-3) << cx << "," << cy;
        ASSERT_LT(theirs, before) << cx << "," << cy;
        EXPECT_GT(ours, theirs / 1.5) << cx << "," << cy << " ours " << ours << " skimage " << theirs;
        EXPECT_LT(ours, 1.5 * theirs) << cx << "," << cy << " ours " << ours << " skimage " << theirs;
    }
}

// An image with undefined pixels (a mosaic's or a stack's edge, a masked
// satellite trail): 41 NaN pixels of a 64 x 64 star field, in blocks, along
// the bottom edge and alone. Each restoration, and the star removal that
// inpaints, keeps exactly those pixels undefined and gives every other one a
// value, on one plane and on three; a NaN spreading through the transforms
// would leave no pixel defined.
TEST(DeconvolutionOps, UndefinedPixelsStayUndefinedAndNoOthers) {
    std::vector<std::pair<int, int>> holes;
    for (int y = 10; y < 14; ++y)
        for (int x = 10; x < 14; ++x) holes.emplace_back(x, y);
    for (int y = 20; y < 23; ++y)
        for (int x = 40; x < 43; ++x) holes.emplace_back(x, y);
    for (int x = 0; x < 8; ++x) holes.emplace_back(x, 63);
    for (const auto& p : {std::pair{0, 0}, {63, 0}, {63, 40}, {30, 30}, {31, 31}, {50, 5}, {5, 50}, {20, 45}})
        holes.push_back(p);
    ASSERT_EQ(holes.size(), 41u);
    const auto field = [&](int planes) {
        auto image = MakeImage(
            64, 64, planes,
            [](int x, int y, int p) {
                float v = 100.0f + 10.0f * float(p);
                for (const auto& [cx, cy] : {std::pair{12, 30}, std::pair{40, 40}, std::pair{25, 12}}) {
                    const float d2 = float((x - cx) * (x - cx) + (y - cy) * (y - cy));
                    v += 800.0f * std::exp(-d2 / 4.5f);
                }
                return v;
            },
            0.0f, 1000.0f);
        for (const auto& [x, y] : holes)
            for (int p = 0; p < planes; ++p) image->SetPixelGrayRaw(x, y, std::nanf(""), p);
        return image;
    };
    struct Case {
        std::string op;
        Params params;
        bool inPlace;
    };
    const std::vector<Case> cases = {
        {"deconvolution_wiener", Params().set("radius", 1.5).set("gamma", 0.01), true},
        {"deconvolution_mem", Params().set("radius", 1.5).set("noise", 5.0).set("iteration", 3), true},
        {"deconvolution_lucy", Params().set("radius", 1.5).set("adu", 1.0).set("noise", 3.0).set("iteration", 5), true},
        // The dialog's own values.
        {"star_removal",
         Params()
             .set("edge_detection", 35)
             .set("brightness_threshold", 95)
             .set("mask_size", 2)
             .set("mask_threshold", 100)
             .set("inpaint_radius", 6.0),
         false},
    };
    for (const auto& c : cases)
        for (int planes : {1, 3}) {
            const std::string what = c.op + (planes == 3 ? " colour" : " mono");
            const auto src = field(planes);
            auto out = Copy(*src);
            const R r = c.inPlace ? Registry().execute_unary(c.op, out.get(), c.params, nullptr)
                                  : Registry().execute_unary(c.op, out.get(), src.get(), c.params, nullptr);
            EXPECT_EQ(r, R::Success) << what;
            if (r != R::Success || !out->HistoryNode()) continue;
            EXPECT_EQ(out->HistoryNode()->name(), c.op) << what;
            int changed = 0, wrong = 0;
            std::string first;
            for (int p = 0; p < planes; ++p)
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x) {
                        const bool hole = std::find(holes.begin(), holes.end(), std::pair{x, y}) != holes.end();
                        const float v = out->GetPixelGrayRaw(x, y, p);
                        if ((hole ? !std::isnan(v) : !std::isfinite(v)) && !wrong++)
                            first = "plane " + std::to_string(p) + " at " + std::to_string(x) + "," +
                                    std::to_string(y) + ": " + std::to_string(v);
                        changed += !hole && v != src->GetPixelGrayRaw(x, y, p);
                    }
            EXPECT_EQ(wrong, 0) << what << ", the first " << first;
            // The defined pixels were restored, not passed over.
            EXPECT_GT(changed, 0) << what;
        }
}

}  // namespace
}  // namespace spitest
