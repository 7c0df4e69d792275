// The sampling grid of large images: the shuffled index orders (against an
// independent Mersenne Twister in numpy), the random index rule, the grid
// size rule and the settings.
#include "qorcim/Image.h"

#include "ChildProcess.h"
#include "qorreg/Config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Grid = std::optional<std::tuple<int, int>>;

// Opens the protected part of the sampling state to the tests.
struct CullImage : CImage {
    using CImage::CImage;
    using CImage::CreateHistogramCull;
    using CImage::DeleteHistogramCull;
    using CImage::GetHistogramCullRAND;
    std::mt19937& Random() { return m_HistogramCullRand; }
    double Ratio() const { return m_fHistogramCullRatio; }
    std::uint64_t Minimum() const { return m_nHistogramCullMin; }
    // Stored as given, without the setter's limits.
    void SetRaw(double ratio, std::uint64_t minimum) {
        m_fHistogramCullRatio = ratio;
        m_nHistogramCullMin = minimum;
    }

    // A description of this size with its orders built; no pixels.
    static CullImage Sized(int width, int height) {
        CullImage image;
        image.SetWidth(width);
        image.SetHeight(height);
        image.SetPlanes(1);
        image.CreateHistogramCull(width, height);
        return image;
    }
};

// The orders numpy gives for these (columns, lines) pairs, built one after
// another from a generator seeded 5489.
std::vector<std::vector<int>> OracleOrders(const std::vector<std::pair<int, int>>& sizes) {
    std::vector<std::string> argv{LUMIVEX_PYTHON, HISTOGRAM_CULL_ORACLE};
    for (const auto& [c, l] : sizes) argv.push_back(std::to_string(c) + "," + std::to_string(l));
    const auto r = lumivex::test::RunChild(argv);
    EXPECT_EQ(r.exit_code, 0);
    std::vector<std::vector<int>> orders;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        orders.emplace_back();
        for (int v; in >> v;) orders.back().push_back(v);
    }
    return orders;
}

TEST(HistogramCullOrders, MatchAnIndependentGeneratorAndContinueFromCallToCall) {
    const std::vector<std::pair<int, int>> sizes{{640, 480}, {37, 5}, {1, 0}, {0, 3}};
    const auto expected = OracleOrders(sizes);
    ASSERT_EQ(expected.size(), 2 * sizes.size());

    const auto manager = CVmManager::Create();
    manager->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
    CullImage cull(manager, DataTypeInt8, 640, 480, 1, 1.0, 0.0, false);
    EXPECT_TRUE(cull.IsHistogramCullParam());
    EXPECT_EQ(cull.GetHistogramCullXRef(), expected[0]);
    EXPECT_EQ(cull.GetHistogramCullYRef(), expected[1]);

    // The generator goes on where the first orders left it.
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        EXPECT_TRUE(cull.CreateHistogramCull(sizes[i].first, sizes[i].second));
        EXPECT_EQ(cull.GetHistogramCullXRef(), expected[2 * i]) << i;
        EXPECT_EQ(cull.GetHistogramCullYRef(), expected[2 * i + 1]) << i;
    }

    // Another image of the same size made the same way gets the same orders.
    CImage twin(manager, DataTypeInt8, 640, 480, 1, 1.0, 0.0, false);
    EXPECT_EQ(twin.GetHistogramCullXRef(), expected[0]);
    EXPECT_EQ(twin.GetHistogramCullYRef(), expected[1]);
}

TEST(HistogramCullOrders, DrawsTwoIndexesPerRoundAndNoneForAnEmptyOrder) {
    CullImage image;
    const std::mt19937 start = image.Random();
    image.CreateHistogramCull(0, 0);
    EXPECT_TRUE(image.GetHistogramCullXRef().empty());
    EXPECT_EQ(image.Random(), start) << "no draw";
    EXPECT_FALSE(image.IsHistogramCullParam());

    image.CreateHistogramCull(1, 2);
    EXPECT_EQ(image.GetHistogramCullXRef(), std::vector<int>{0});
    std::mt19937 expected = start;
    expected.discard(2 + 4);
    EXPECT_EQ(image.Random(), expected);

    image.DeleteHistogramCull();
    EXPECT_FALSE(image.IsHistogramCullParam());
    EXPECT_EQ(image.Random(), expected) << "the generator is left as it is";
}

TEST(HistogramCullRandom, IndexRuleEdges) {
    // The 60571532nd output of a generator seeded 5489 is 4294967265, which
    // gives u = 1 in single precision; float(16777219) rounds up to
    // 16777220, so that draw is too large and the next one (2027449882)
    // gives 7919728. Values computed with numpy (MT19937 seeded through
    // RandomState(5489), float32 arithmetic).
    {
        CullImage image;
        image.Random().discard(60571531);
        EXPECT_EQ(image.GetHistogramCullRAND(16777220), 7919728);
        EXPECT_EQ(image.Random()(), 1327820117u) << "exactly two outputs were used";
    }
    // Ten draws too large (every index is above n - 1 for n = 0), one more
    // output discarded, then the middle of the range.
    {
        CullImage image;
        std::mt19937 expected = image.Random();
        EXPECT_EQ(image.GetHistogramCullRAND(0), 0);
        expected.discard(11);
        EXPECT_EQ(image.Random(), expected);
    }
    // u x float(n - 1) never leaves the range; the first output of the
    // default seed, 3499211612, gives u = 0.8147237 (numpy float32).
    struct Case {
        int n;
        int index;
    };
    const Case cases[] = {{1, 0}, {2, 0}, {11, 8}, {1000, 813}, {std::numeric_limits<int>::max(), 1749605760}};
    for (const Case& c : cases) {
        CullImage image;
        EXPECT_EQ(image.GetHistogramCullRAND(c.n), c.index) << c.n;
    }
}

TEST(HistogramCullGrid, SizeRule) {
    struct Case {
        int width, height;
        double ratio;
        std::uint64_t minimum;
        Grid grid;
    };
    const Case cases[] = {
        {1000, 500, 4, 786432, std::tuple{1000, 500}},  // too few pixels
        {1024, 768, 4, 786432, std::tuple{1024, 768}},  // exactly the minimum: the aspect rule
        {4000, 3000, 4, 786432, std::tuple{1024, 768}},
        {6000, 4000, 4, 786432, std::tuple{1500, 1000}},
        {8000, 6000, 4, 786432, std::tuple{2000, 1500}},
        {2000, 2000, 4, 786432, std::tuple{886, 887}},
        {6000, 4000, 1, 786432, std::tuple{6000, 4000}},  // ratio 1: the full size
        {2000, 2000, 1, 786432, std::tuple{2000, 2000}},
        {1, 1000000, 4, 786432, std::tuple{1, 786432}},  // s = 0 becomes one column
        {6000, 4000, 0.5, 786432, std::nullopt},
        {6000, 4000, std::nan(""), 786432, std::nullopt},
        {6000, 4000, 4, 0, std::nullopt},
        // A negative minimum read from the settings, sign-extended.
        {6000, 4000, 4, static_cast<std::uint64_t>(std::int64_t{-1}), std::tuple{6000, 4000}},
        // Pixel counts of 2^32: a 32-bit product would wrap to 0.
        {65536, 65536, 4, 786432, std::tuple{16384, 16384}},
        {262144, 262144, 4, 786432, std::tuple{65536, 65536}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " r=" << c.ratio << " m=" << c.minimum);
        CullImage image;
        image.SetWidth(c.width);
        image.SetHeight(c.height);
        image.GetHistogramCullXRef().assign(1, 0);  // only "built or not" matters here
        image.SetRaw(c.ratio, c.minimum);
        EXPECT_EQ(image.GetHistogramCull(), c.grid);
        int columns = -1, lines = -1;
        EXPECT_EQ(image.GetHistogramCull(&columns, &lines), c.grid.has_value());
        if (c.grid) {
            EXPECT_EQ(std::tuple(columns, lines), *c.grid);
        }
    }
}

TEST(HistogramCullGrid, NoGridWithoutOrdersOrSize) {
    CullImage image;
    EXPECT_FALSE(image.GetHistogramCull());
    EXPECT_FALSE(image.IsHistogramCullParam());
    int columns = 7, lines = 9;
    EXPECT_FALSE(image.GetHistogramCull(&columns, &lines));
    EXPECT_EQ(columns, 7);

    CullImage sized = CullImage::Sized(4000, 3000);
    EXPECT_FALSE(sized.GetHistogramCull(nullptr, &lines));
    EXPECT_FALSE(sized.GetHistogramCull(&columns, nullptr));
    EXPECT_EQ(columns, 7);
    EXPECT_EQ(lines, 9);
    EXPECT_TRUE(sized.GetHistogramCull());
    sized.SetWidth(0);
    EXPECT_FALSE(sized.GetHistogramCull());
}

TEST(HistogramCullSettings, SetterLimitsAndSettingsRead) {
    struct Case {
        double ratio;
        unsigned minimum;
        double stored_ratio;
        std::uint64_t stored_minimum;
    };
    const Case cases[] = {
        {0.5, 1000, 1.0, 786432},
        {2.5, 1000000, 2.5, 1000000},
        {1.0, 786431, 1.0, 786432},
        {10.0, 4294967295u, 10.0, 4294967295u},
    };
    for (const Case& c : cases) {
        CullImage image;
        image.SetHistogramCullParam(c.ratio, c.minimum);
        EXPECT_EQ(image.Ratio(), c.stored_ratio);
        EXPECT_EQ(image.Minimum(), c.stored_minimum);
    }
    CullImage nan;
    nan.SetHistogramCullParam(std::nan(""), 786432);
    EXPECT_TRUE(std::isnan(nan.Ratio()));

    const auto config = lumivex::Config::DefaultConfig();
    CullImage image = CullImage::Sized(6000, 4000);
    image.InitHistogramCull();
    EXPECT_EQ(image.Ratio(), 4.0);
    EXPECT_EQ(image.Minimum(), 786432u);
    EXPECT_FALSE(image.IsHistogramCullParam()) << "the orders are emptied";

    config->set("ChannelPalette", "HistogramCullRatio", 0.5);
    config->set("ChannelPalette", "HistogramCullMin", std::int32_t{1000});
    image.InitHistogramCull();
    EXPECT_EQ(image.Ratio(), 0.5) << "no lower limit on what the settings hold";
    EXPECT_EQ(image.Minimum(), 1000u);
    config->set("ChannelPalette", "HistogramCullMin", std::int32_t{-1});
    image.InitHistogramCull();
    EXPECT_EQ(image.Minimum(), std::numeric_limits<std::uint64_t>::max());
    config->remove("ChannelPalette", "HistogramCullRatio");
    config->remove("ChannelPalette", "HistogramCullMin");
}

}  // namespace
