// Soft binning against numpy reshape-sums on both paths, its levels, its
// refusals and its history step.
#include "MappingTestSupport.h"
#include "qorimg/ImgMapping.h"

#include <gtest/gtest.h>

namespace {

using geomtest::kStores;

std::unique_ptr<CImgSoftBinning> Destination(const CZylImage& source) {
    auto op = std::make_unique<CImgSoftBinning>();
    static_cast<CZylImage&>(*op) = source;
    return op;
}

TEST(SoftBinning, EqualsNumpyReshapeSumsOnBothPaths) {
    struct Case {
        int w, h, x, y, ceiling;
    };
    const Case cases[] = {{5, 5, 2, 2, 1},   {5, 5, 2, 2, 0},  {7, 4, 3, 1, 1},    {7, 4, 1, 1, 0}, {33, 17, 4, 3, 1},
                          {33, 17, 4, 3, 0}, {64, 9, 1, 9, 0}, {10, 10, 11, 2, 1}, {3, 8, 3, 8, 0}};
    for (const Case& c : cases)
        for (const auto& store : kStores) {
            auto source = maptest::IntegerImage(store, c.w, c.h, 3, std::uint32_t(c.w * 31 + c.h));
            auto op = Destination(*source);
            ASSERT_EQ(op->Do(c.x, c.y, c.ceiling, 0, source.get(), 0), 1);
            const int nw = c.ceiling ? (c.w + c.x - 1) / c.x : c.w / c.x;
            const int nh = c.ceiling ? (c.h + c.y - 1) / c.y : c.h / c.y;
            ASSERT_EQ(op->GetWidth(), nw);
            ASSERT_EQ(op->GetHeight(), nh);
            const auto want = maptest::Oracle("bin", maptest::AllPlanes(*source),
                                              {"3", std::to_string(c.h), std::to_string(c.w), std::to_string(c.x),
                                               std::to_string(c.y), std::to_string(c.ceiling)});
            EXPECT_EQ(geomtest::FirstDifference(maptest::AllPlanes(*op), want), "")
                << c.w << "x" << c.h << " by " << c.x << "x" << c.y << " ceiling " << c.ceiling << " " << store.name;
            // The levels stay without the option.
            EXPECT_EQ(op->GetLevelMin(1), 11.0);
            EXPECT_EQ(op->GetLevelMax(2), 898.0);
        }
}

TEST(SoftBinning, LevelsScaleByTheBlockSize) {
    for (const auto& store : kStores) {
        auto source = maptest::IntegerImage(store, 6, 6, 3, 5);
        auto op = Destination(*source);
        ASSERT_EQ(op->Do(2, 2, 1, 1, source.get(), 0), 1);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(op->GetLevelMin(p), 4.0 * (10.0 + p)) << store.name;
            EXPECT_EQ(op->GetLevelMax(p), 4.0 * (900.0 - p)) << store.name;
        }
        auto copy = Destination(*source);
        ASSERT_EQ(copy->Do(1, 1, 0, 1, source.get(), 0), 1);
        EXPECT_EQ(copy->GetLevelMin(0), 10.0);
        EXPECT_EQ(maptest::AllPlanes(*copy), maptest::AllPlanes(*source));
    }
}

TEST(SoftBinning, RefusesFactorsAndShapesAndRecordsOneStep) {
    auto source = maptest::IntegerImage(kStores[1], 8, 6, 1, 9);
    const auto before = maptest::HistoryLines(*source);
    struct Refusal {
        const char* what;
        int x, y;
        bool otherSize, nullSource;
    };
    const Refusal refusals[] = {{"x 0", 0, 2, false, false},
                                {"y -1", 2, -1, false, false},
                                {"destination of another size", 2, 2, true, false},
                                {"null source", 2, 2, false, true}};
    for (const Refusal& r : refusals) {
        auto op = Destination(*source);
        if (r.otherSize) {
            ASSERT_TRUE(op->ChangeSize(9, 6));
        }
        const auto lines = lumivex::history_script_lines(op->HistoryNode());
        EXPECT_EQ(op->Do(r.x, r.y, 1, 1, r.nullSource ? nullptr : source.get(), 0), 0) << r.what;
        EXPECT_EQ(lumivex::history_script_lines(op->HistoryNode()), lines) << r.what;
        EXPECT_EQ(op->GetWidth(), r.otherSize ? 9 : 8) << r.what;
    }
    {
        // Pixels of another type than 32-bit real are refused, never summed
        // as floats past the end of their shorter rows.
        auto shorts = maptest::IntegerImage(kStores[1], 64, 48, 1, 9);
        ASSERT_TRUE(shorts->ChangeBits(DataTypeInt16, true, ImageChangeBitsLevel::Raw));
        auto binned = Destination(*shorts);
        EXPECT_EQ(binned->Do(2, 2, 1, 0, shorts.get(), 0), 0);
        EXPECT_EQ(binned->GetWidth(), 64);
    }
    auto op = Destination(*source);
    ASSERT_EQ(op->Do(3, 2, 1, 0, source.get(), 0), 1);
    const auto lines = maptest::HistoryLines(*op);
    ASSERT_EQ(lines.size(), before.size() + 1);
    EXPECT_EQ(lines.back(), "img2 = lumivex.processing.soft_binning(img1, x=3, y=2, ceiling=True, update_level=False)");
}

}  // namespace
