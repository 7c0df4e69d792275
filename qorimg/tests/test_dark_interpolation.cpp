// Dark frames between two darks: the score form's proportions and clamp as
// a table of cases, its record, and the two unclamped forms.
#include "LevelsTestSupport.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorimg/ImgDark.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace levelstest;
using zyltest::Read;

// Two planes of 3 x 2: under p, over q.
const std::vector<float> kUnder = {100, 200, 50, 0, -10, 1000, 100, 300, 7, 7, 1, 2};
const std::vector<float> kOver = {200, 100, 50, 40, 10, 0, 300, 100, 7, 9, 3, 2};

std::unique_ptr<CImgDark> Dark(const std::vector<float>& v) {
    return MakeImage<CImgDark>(Policy::FixedSize, 3, 2, 2, v);
}

}  // namespace

TEST(DarkInterpolation, ByScoreTable) {
    struct Row {
        const char* what;
        double target, under, over;
        double r;  // the proportion before the clamp
    };
    const Row rows[] = {
        {"at under", 10, 10, 30, 0.0},        {"at over", 30, 10, 30, 1.0},    {"halfway", 20, 10, 30, 0.5},
        {"below under", 0, 10, 30, -0.5},     {"above over", 50, 10, 30, 2.0}, {"a quarter", 15, 10, 30, 0.25},
        {"scores reversed", 20, 30, 10, 0.5},
    };
    for (const Row& row : rows) {
        auto d = Dark(kUnder);
        auto over = MakeImage(Policy::WholeImage, 3, 2, 2, kOver);
        ASSERT_EQ(d->DoInterpolateByScore(over.get(), row.target, row.under, row.over, 0), 1) << row.what;
        const auto got = Read(*d);
        for (std::size_t i = 0; i < kUnder.size(); ++i) {
            const double p = kUnder[i], q = kOver[i];
            const double want = std::clamp(p + row.r * (q - p), std::min(p, q), std::max(p, q));
            EXPECT_FLOAT_EQ(got[i], float(want)) << row.what << " " << i;
        }
    }
    // 100 and 200 halfway give 150.
    auto d = Dark(kUnder);
    auto over = MakeImage(Policy::PerPlane, 3, 2, 2, kOver);
    ASSERT_EQ(d->DoInterpolateByScore(over.get(), 20, 10, 30, 0), 1);
    EXPECT_EQ(d->GetPixelGrayRaw(0, 0, 0), 150.f);
}

// The record names the step with target, under and over in order and two
// sources; equal scores and another shape change and record nothing.
TEST(DarkInterpolation, ByScoreRecordAndRefusals) {
    auto d = Dark(kUnder);
    auto over = MakeImage(Policy::FixedSize, 3, 2, 2, kOver);
    ASSERT_EQ(d->DoInterpolateByScore(over.get(), 20, 10, 30, 0), 1);
    const auto lines = lumivex::history_script_lines(d->HistoryNode());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("exposure_interpolation(img1, img2, target=20.0, under=10.0, over=30.0)"),
              std::string::npos)
        << lines.back();

    struct Refusal {
        const char* what;
        int w, h, planes;
        double under, over;
    };
    const Refusal refusals[] = {
        {"equal scores", 3, 2, 2, 10, 10}, {"other width", 4, 2, 2, 10, 30}, {"other planes", 3, 2, 1, 10, 30}};
    for (const Refusal& r : refusals) {
        auto u = Dark(kUnder);
        auto o = MakeImage(Policy::FixedSize, r.w, r.h, r.planes,
                           std::vector<float>(std::size_t(r.w) * r.h * r.planes, 5.f));
        const auto head = u->HistoryNode();
        EXPECT_EQ(u->DoInterpolateByScore(o.get(), 20, r.under, r.over, 0), 0) << r.what;
        EXPECT_EQ(Read(*u), kUnder) << r.what;
        EXPECT_EQ(u->HistoryNode(), head) << r.what;
    }
    auto u = Dark(kUnder);
    EXPECT_EQ(u->DoInterpolateByScore(nullptr, 20, 10, 30, 0), 0);
}

// The proportion and power forms are neither clamped nor recorded; the
// power term is 2^(ref - target2 / step) as the dark current is written,
// ref the nearer of under2 and over2.
TEST(DarkInterpolation, ProportionAndPowerForms) {
    struct Row {
        const char* what;
        bool power;
        double u1, o1, t1, u2, o2, t2, step;
        double r, f;  // f only for the power form; r the summed proportion
    };
    const Row rows[] = {
        {"two proportions", false, 10, 30, 20, 0, 4, 3, 0, 0.5 + 0.75, 0},
        {"extrapolated", false, 10, 30, 50, 0, 4, -2, 0, 2.0 - 0.5, 0},
        {"power nearer under", true, 10, 30, 20, 2, 10, 4, 2, 0.5, std::pow(2.0, 2 - 4 / 2.0)},
        {"power nearer over", true, 10, 30, 25, 2, 10, 9, 3, 0.75, std::pow(2.0, 10 - 9 / 3.0)},
    };
    for (const Row& row : rows) {
        auto d = Dark(kUnder);
        auto over = MakeImage(Policy::FixedSize, 3, 2, 2, kOver);
        const auto head = d->HistoryNode();
        const int done =
            row.power ? d->DoInterpolateByPower(over.get(), row.u1, row.o1, row.t1, row.u2, row.o2, row.t2, row.step, 0)
                      : d->DoInterpolateByProportion(over.get(), row.u1, row.o1, row.t1, row.u2, row.o2, row.t2, 0);
        ASSERT_EQ(done, 1) << row.what;
        const auto got = Read(*d);
        for (std::size_t i = 0; i < kUnder.size(); ++i) {
            const double p = kUnder[i], q = kOver[i];
            const double want = row.power ? (q - p) * row.r + p + p * row.f : p + (q - p) * row.r;
            EXPECT_NEAR(got[i], want, 1e-4 * (1 + std::fabs(want))) << row.what << " " << i;
        }
        EXPECT_EQ(d->HistoryNode(), head) << row.what;
    }
}
