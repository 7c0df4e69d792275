// The planetary map projection against a float64 numpy model of its
// geometry (margins, far side, grid lines, partial rectangles) on both
// store kinds and several threads, its rotation helpers and its history.
#include "MappingTestSupport.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgMapping.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using geomtest::kStores;
namespace zy = lumivex::zylacl;

TEST(Expansion, RotationHelpersTurnAsDocumented) {
    double rx[3][3], ry[3][3], m[3][3], d[3], e[3];
    // A positive roll turns up toward the picture's right.
    zy::RotateX(90.0, rx);
    const double up[3] = {0, 0, 1};
    zy::RotateDc(up, rx, e);
    EXPECT_NEAR(e[0], 0.0, 1e-15);
    EXPECT_NEAR(e[1], 1.0, 1e-15);
    EXPECT_NEAR(e[2], 0.0, 1e-15);
    // The central latitude is brought to the viewer.
    zy::RotateY(35.0, ry);
    zy::AdToDc(0.0, 35.0, d);
    zy::RotateDc(d, ry, e);
    EXPECT_NEAR(e[0], 1.0, 1e-15);
    EXPECT_NEAR(e[1], 0.0, 1e-15);
    EXPECT_NEAR(e[2], 0.0, 1e-15);
    zy::AdToDc(90.0, 0.0, d);
    EXPECT_NEAR(d[1], 1.0, 1e-15);
    // MulMatrix: the product applies the right operand first.
    zy::MulMatrix(rx, ry, m);
    zy::AdToDc(0.0, 35.0, d);
    zy::RotateDc(d, m, e);
    EXPECT_NEAR(e[0], 1.0, 1e-15);
}

TEST(Expansion, SurfaceViewRotationTurnsThenTilts) {
    // Ground vectors (forward, right, 0) and where the view puts them.
    struct {
        double roll, pitch, in[3], out[3];
    } cases[] = {
        {0, 0, {1, 0, 0}, {1, 0, 0}},
        {0, 30, {1, 0, 0}, {std::cos(M_PI / 6), 0, 0.5}},  // the far side rises
        {0, 30, {0, 1, 0}, {0, 1, 0}},                     // the horizontal stays
        {90, 0, {1, 0, 0}, {0, -1, 0}},                    // as RotateZ turns
        {180, 45, {1, 0, 0}, {-std::sqrt(0.5), 0, -std::sqrt(0.5)}},
        {90, 90, {0, 1, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        double m[3][3], out[3];
        zy::RotatePrm1(c.roll, c.pitch, m);
        zy::RotateDc(c.in, m, out);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-12) << c.roll << " " << c.pitch << " " << i;
    }
}

struct ProjectionCase {
    const char* what;
    int sw, sh, dw, dh;
    double cx, cy, radius, lat, roll, ratio;
    int grid;
    bool partial;
    CRect rect;
};

TEST(Expansion, EqualsTheGeometryModel) {
    const ProjectionCase cases[] = {
        {"2:1, facing", 40, 30, 72, 36, 20.0, 15.0, 12.0, 0, 0, 1.0, 0, false, {}},
        {"wider, grid", 40, 30, 81, 30, 19.5, 14.2, 13.0, 25, 30, 0.9, 1, false, {}},
        {"taller, disc beyond the source", 40, 30, 60, 50, 18.0, 16.0, 25.0, -40, -75, 0.95, 1, false, {}},
        {"partial rectangle", 40, 30, 72, 40, 20.0, 15.0, 12.0, 10, 200, 1.0, 1, true, {5, 3, 61, 30}},
        {"720 x 360 grid", 64, 64, 720, 360, 32.0, 32.0, 30.0, 0, 0, 1.0, 1, false, {}},
    };
    for (const auto& store : kStores)
        for (const ProjectionCase& c : cases) {
            auto source = maptest::IntegerImage(store, c.sw, c.sh, 3, std::uint32_t(c.sw + c.dw));
            CImgExpansion op;
            static_cast<CZylImage&>(op) = *source;
            ASSERT_TRUE(op.ChangeSize(c.dw, c.dh));
            ASSERT_TRUE(op.Fill(-1, -7.0));
            lumivex::ImageProcExecuteContext context;
            if (c.partial) context.set_partial(&c.rect);
            op.Do(source.get(), c.cx, c.cy, c.radius, c.lat, c.roll, c.ratio, c.grid, c.partial ? &context : nullptr,
                  0);
            std::vector<double> levels;
            for (int p = 0; p < 3; ++p) {
                EXPECT_EQ(op.GetLevelMin(p), source->GetLevelMin(p));
                levels.push_back(op.GetLevelMin(p));
                levels.push_back(op.GetLevelMax(p));
            }
            const CRect r = c.partial ? c.rect : CRect{0, 0, c.dw, c.dh};
            std::vector<float> decided;
            const auto want = maptest::Oracle(
                "project", maptest::AllPlanes(*source),
                {"3", std::to_string(c.sh), std::to_string(c.sw), std::to_string(c.dw), std::to_string(c.dh),
                 geomtest::Num(c.cx), geomtest::Num(c.cy), geomtest::Num(c.radius), geomtest::Num(c.lat),
                 geomtest::Num(c.roll), geomtest::Num(c.ratio), std::to_string(c.grid), std::to_string(r.left),
                 std::to_string(r.top), std::to_string(r.right), std::to_string(r.bottom)},
                levels, &decided);
            const auto got = maptest::AllPlanes(op);
            ASSERT_EQ(got.size(), want.size()) << c.what;
            int checked = 0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                if (std::isnan(want[i])) {
                    ASSERT_EQ(got[i], -7.0f) << c.what << " outside the rectangle at " << i;
                    continue;
                }
                if (decided[i] == 0.0f) continue;
                ++checked;
                ASSERT_NEAR(got[i], want[i], 2e-3) << c.what << " " << store.name << " at " << i;
            }
            EXPECT_GT(checked, int(got.size()) / 4) << c.what;
        }
}

TEST(Expansion, GridLinesAndMarginsAtTheirPlaces) {
    auto source = maptest::IntegerImage(kStores[1], 64, 64, 1, 3);
    CImgExpansion op;
    static_cast<CZylImage&>(op) = *source;
    ASSERT_TRUE(op.ChangeSize(720, 360));
    op.Do(source.get(), 32, 32, 30, 0, 0, 1.0, 1, nullptr, 0);
    const float top = float(op.GetLevelMax(0));
    for (int y : {0, 59, 119, 179, 239, 299, 359}) EXPECT_EQ(op.GetPixelGrayRaw(400, y, 0), top) << y;
    for (int x : {0, 59, 119, 719}) EXPECT_EQ(op.GetPixelGrayRaw(x, 100, 0), top) << x;
    // The centre shows the disc centre; beyond 90 degrees of longitude the far side is 0.
    EXPECT_NEAR(op.GetPixelGrayRaw(360, 180, 0), source->GetPixelGrayRaw(32.0, 32.0, 0), 1e-3);
    EXPECT_EQ(op.GetPixelGrayRaw(100, 100, 0), 0.0f);

    // A map wider than 2:1 keeps margins of the level minimum on the left
    // and right (the right one a pixel wider when the excess is odd).
    CImgExpansion wide;
    static_cast<CZylImage&>(wide) = *source;
    ASSERT_TRUE(wide.ChangeSize(25, 10));
    wide.Do(source.get(), 32, 32, 30, 0, 0, 1.0, 0, nullptr, 0);
    const float margin = float(wide.GetLevelMin(0));
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(wide.GetPixelGrayRaw(1, y, 0), margin);
        EXPECT_EQ(wide.GetPixelGrayRaw(23, y, 0), margin);
        EXPECT_EQ(wide.GetPixelGrayRaw(22, y, 0), margin);
    }
    const auto lines = maptest::HistoryLines(wide);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("planetary_projection("), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("flattening=0.0"), std::string::npos) << lines.back();

    // Refusals leave the image and its history alone.
    CImgExpansion few;
    static_cast<CZylImage&>(few) = *maptest::IntegerImage(kStores[0], 8, 4, 3, 1);
    const auto before = lumivex::history_script_lines(few.HistoryNode());
    few.Do(source.get(), 1, 1, 1, 0, 0, 1, 0, nullptr, 0);
    few.Do(nullptr, 1, 1, 1, 0, 0, 1, 0, nullptr, 0);
    EXPECT_EQ(lumivex::history_script_lines(few.HistoryNode()), before);
}

}  // namespace
